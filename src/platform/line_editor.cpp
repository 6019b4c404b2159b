#include "platform/line_editor.hpp"

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <optional>
#include <utility>

#include "platform/ascii_case.hpp"
#include "platform/command_history.hpp"
#include "platform/libedit_abi.hpp"
#include "platform/terminal_signals.hpp"
#include "platform/wide_input.hpp"

namespace kova {
namespace {

// ASCII letters only. A partial word of digits or signs counts as having no lower case, so its
// continuation keeps the spelling of the list.
bool hasLowerCase(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

CompletionStep planCompletion(std::string_view partial, const Completion& completion) {
    const std::vector<std::string>& words = completion.words;
    // Nothing to insert and no list, which completeWord() answers with a beep. It also guards the
    // front() calls below.
    if (words.empty()) {
        return {};
    }
    std::size_t common = words.front().size();
    // Shrinks `common` to the prefix shared by the words so far. The min() comes first so that
    // mismatch() reads past the end of neither the word nor the first word. LOAD and LOCK give 4,
    // then 2.
    for (const std::string& word : words) {
        common = std::min(common, word.size());
        common = static_cast<std::size_t>(std::mismatch(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(common),
                                                        words.front().begin())
                                              .first -
                                          word.begin());
    }
    CompletionStep step;
    // Only the part beyond the typed text is inserted; what was typed stays as it is. With LOAD
    // and LOCK, "l" gains "o", while "lo" gains nothing and leads to the list.
    if (common > partial.size()) {
        step.insert = words.front().substr(partial.size(), common - partial.size());
        if (hasLowerCase(partial)) {
            std::transform(step.insert.begin(), step.insert.end(), step.insert.begin(), asciiLower);
        }
    }
    // A single word is complete, so it gets its blank even when it was already typed in full: "lo"
    // with only LOAD gives "ad ".
    if (words.size() == 1) {
        if (completion.blankAfter) {
            step.insert.push_back(' ');
        }
    } else if (step.insert.empty()) {
        step.showList = true;
    }
    return step;
}

std::string completionColumns(const std::vector<std::string>& words, int width) {
    std::size_t widest = 0;
    for (const std::string& word : words) {
        widest = std::max(widest, word.size());
    }
    // Two blanks separate the columns. Five words of at most 6 characters in width 20 make columns
    // of 8, so 2 columns and 3 rows: words 0 and 3, then 1 and 4, then 2.
    const std::size_t columnWidth = widest + 2;
    // The inner max() keeps a negative width from turning into a huge unsigned number; the outer
    // one leaves a column when even one word is too wide.
    const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(width, 1)) / columnWidth);
    const std::size_t rows = (words.size() + columns - 1) / columns;
    std::string out;
    // Down the columns, as ls and the shells list them.
    for (std::size_t row = 0; row < rows; ++row) {
        std::string line;
        for (std::size_t column = 0; column < columns; ++column) {
            const std::size_t index = column * rows + row;
            // Indexes grow by `rows` along a row, so the columns further right have no word
            // either.
            if (index >= words.size()) {
                break;
            }
            // Pads up to the column's start just before a word is added, so rows carry no padding
            // at their end. It cannot cut a word, since none is longer than `widest`.
            line.resize(column * columnWidth, ' ');
            line += words[index];
        }
        out += line;
        out.push_back('\n');
    }
    return out;
}

namespace {

using namespace libedit;

// Limit for the list of one Tab press; the rest is only counted.
constexpr std::size_t mostListedWords = 300;

// libedit, and the libraries under it, are loaded only when a person at a terminal needs
// them: linked in, they would cost every run, scripts included, about 0.4 ms of start-up, and
// a build would need its development files.
struct EditLineApi {
    InitFunction init;
    EndFunction end;
    SetFunction set;
    WideSetFunction wideSet;
    GetFunction get;
    WideGetsFunction wideGets;
    WidePushFunction widePush;
    ResetFunction reset;
    ResizeFunction resize;
    LineFunction line;
    WideLineFunction wideLine;
    InsertStringFunction insertString;
    HistoryInitFunction historyInit;
    HistoryEndFunction historyEnd;
    HistoryFunction history;
};

std::optional<EditLineApi> bindEditLine() {
    void* library = ::dlopen(sharedObject, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    EditLineApi api{};
    bool complete = true;
    const auto bind = [&](auto& function, const char* name) {
        void* symbol = ::dlsym(library, name);
        complete = complete && symbol != nullptr;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
    };
    bind(api.init, "el_init");
    bind(api.end, "el_end");
    bind(api.set, "el_set");
    bind(api.wideSet, "el_wset");
    bind(api.get, "el_get");
    bind(api.wideGets, "el_wgets");
    bind(api.widePush, "el_wpush");
    bind(api.reset, "el_reset");
    bind(api.resize, "el_resize");
    bind(api.line, "el_line");
    bind(api.wideLine, "el_wline");
    bind(api.insertString, "el_insertstr");
    bind(api.historyInit, "history_init");
    bind(api.historyEnd, "history_end");
    bind(api.history, "history");
    if (!complete) {
        ::dlclose(library);
        return std::nullopt;
    }
    return api;  // stays loaded: editors come and go, the library is needed again
}

// Binds on the first call and remembers the outcome, a failure included. The result lives in a
// static, so the reference each editor keeps stays valid.
const EditLineApi* editLine() {
    static const std::optional<EditLineApi> api = bindEditLine();
    return api ? &*api : nullptr;
}

class EditLineEditor final : public LineEditor {
public:
    EditLineEditor(const EditLineApi& api, int inputFd, std::FILE* in, std::FILE* out, LineEditorSettings settings)
        : el_(api), inputFd_(inputFd), in_(in), out_(out), settings_(std::move(settings)) {}

    ~EditLineEditor() override {
        history_.save(settings_.historyPath);
        if (editor_ != nullptr) {
            // The editor goes before the history and the streams, because it was given all three.
            // The null tests cover a start() that stopped halfway.
            el_.end(editor_);  // puts the terminal back as el_init found it
        }
        if (libeditHistory_ != nullptr) {
            el_.historyEnd(libeditHistory_);
        }
        if (in_ != nullptr) {
            std::fclose(in_);
        }
        if (out_ != nullptr) {
            std::fclose(out_);
        }
    }
    EditLineEditor(const EditLineEditor&) = delete;
    EditLineEditor& operator=(const EditLineEditor&) = delete;

    bool start() {
        // libedit shows and edits characters of the terminal's encoding (UTF-8, say); the
        // program's own text does not depend on the locale.
        std::setlocale(LC_CTYPE, "");
        editor_ = el_.init("kova", in_, out_, stderr);
        libeditHistory_ = el_.historyInit();
        if (editor_ == nullptr || libeditHistory_ == nullptr) {
            return false;
        }
        HistEvent event;
        el_.history(libeditHistory_, &event, hSetSize, static_cast<int>(CommandHistory::capacity));
        el_.history(libeditHistory_, &event, hSetUnique, 1);
        history_.load(settings_.historyPath);
        for (const std::string& line : history_.lines()) {
            el_.history(libeditHistory_, &event, hEnter, line.c_str());
        }
        el_.set(editor_, elClientData, this);
        el_.set(editor_, elPrompt, &EditLineEditor::promptOf);
        el_.set(editor_, elReadChar, &EditLineEditor::readChar);
        el_.set(editor_, elEditor, "emacs");
        el_.set(editor_, elHistory, el_.history, libeditHistory_);
        // Our own handlers deal with signals: libedit's would pass each one on to the
        // whole process group, ending the shell that started us along with us.
        el_.set(editor_, elSignal, 0);
        // Home, End and Delete as the usual terminals send them.
        for (const char* key : {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"}) {
            el_.set(editor_, elBind, key, "ed-move-to-beg", nullptr);
        }
        for (const char* key : {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"}) {
            el_.set(editor_, elBind, key, "ed-move-to-end", nullptr);
        }
        el_.set(editor_, elBind, "\\e[3~", "ed-delete-next-char", nullptr);
        // Insertion by the terminal's insert mode goes wrong where the line wraps (libedit
        // forces the wrap and then clears the row it has left): without it the rest of
        // the line is written anew.
        for (const char* capability : {"im", "ic", "IC", "ei"}) {
            el_.set(editor_, elSetTerminalCapability, capability, "", nullptr);
        }
        if (settings_.completer) {
            // The wide form keeps our names: the narrow one copies them and never frees the copies.
            el_.wideSet(editor_, elAddFunction, L"kova-complete", L"Complete the word before the cursor",
                        &EditLineEditor::completeWord);
            el_.set(editor_, elBind, "^I", "kova-complete", nullptr);
        }
        terminal::watchWindowSize();
        return true;
    }

    Result read(std::string_view prompt, std::string_view typeAhead, std::string& line) override {
        // Kept in a member because promptOf() hands libedit a pointer into it, which must stay
        // valid while the line is edited.
        prompt_.assign(prompt);
        if (!typeAhead.empty()) {
            // Queued inside libedit, so these characters are consumed before readChar() is asked
            // for new ones.
            el_.widePush(editor_, wideTextOfBytes(typeAhead).c_str());
        }
        terminal::takeContinued();  // a stop during the last command needs no redraw here
        int count = 0;
        // Cleared so that an EINTR left from earlier work cannot make a failed read look
        // interrupted.
        errno = 0;
        const wchar_t* text = el_.wideGets(editor_, &count);
        if (text == nullptr || count <= 0) {
            // Asked before the end-of-input test, because a Ctrl-C also arrives here as a failed
            // read. The reset brings terminal and key parser back to a known state for the next
            // read().
            if (terminal::interruptPending()) {
                el_.reset(editor_);
                return Result::interrupted;
            }
            return count < 0 && errno == EINTR ? Result::interrupted : Result::ended;
        }
        // Copied at once: the text sits in libedit's buffer, which the next call may overwrite.
        line = bytesOfWideText(std::wstring_view(text, static_cast<std::size_t>(count)));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        // libedit's history gets the line only when add() reports true, so a line refused there is
        // not recalled with the arrow keys either.
        if (history_.add(line)) {
            HistEvent event;
            el_.history(libeditHistory_, &event, hEnter, line.c_str());
        }
        return Result::line;
    }

private:
    // Callable only once start() has stored the client data; an editor exists by then, so
    // editLine() is not null.
    static EditLineEditor& of(EditLine* editor) {
        void* self = nullptr;
        editLine()->get(editor, elClientData, &self);
        return *static_cast<EditLineEditor*>(self);
    }

    static char* promptOf(EditLine* editor) { return of(editor).prompt_.data(); }

    // libedit's own reader would take an interrupted read for a retry; this one ends the line
    // on Ctrl-C, draws it again after Ctrl-Z and fg, and lays it out anew when the window
    // changes size.
    static int readChar(EditLine* editor, wchar_t* out) {
        EditLineEditor& self = of(editor);
        for (;;) {
            if (self.input_.take(*out)) {
                return 1;
            }
            unsigned char byte = 0;
            const ssize_t n = ::read(self.inputFd_, &byte, 1);
            if (n == 1) {
                self.input_.push(byte);
                continue;
            }
            if (n == 0) {
                if (self.input_.hasPendingBytes()) {
                    self.input_.finish();
                    continue;
                }
                return 0;
            }
            if (errno != EINTR || terminal::interruptPending()) {
                return -1;
            }
            const bool continued = terminal::takeContinued();
            const bool resized = terminal::takeResized();
            if (continued) {
                // The shell has written its lines since: the prompt and the line start afresh
                // on the cursor's row, at whatever width the window has now (the shell, in
                // front while we were stopped, may have had the resize).
                self.el_.resize(editor);
                std::fputs("\r", self.out_);
                std::fflush(self.out_);
                self.el_.set(editor, elRefresh);
            } else if (resized) {
                self.layOutForNewWidth(editor);
            }
        }
    }

    // The terminal has wrapped the line anew for its new width, as tmux, VTE and most
    // terminals of today do, with the cursor on the same character: back to the prompt's
    // first row, everything below cleared, and the line drawn again. libedit alone would
    // draw from the row it last left the cursor on, leaving the old rows' text behind.
    void layOutForNewWidth(EditLine* editor) {
        const int width = windowWidth();
        const LineInfoW* info = el_.wideLine(editor);
        std::size_t columns = 0;
        for (char c : prompt_) {
            columns += static_cast<unsigned char>(c) < 0x20 ? 2 : 1;
        }
        for (const wchar_t* at = info->buffer; at < info->cursor; ++at) {
            columns += shownColumns(*at);
        }
        std::string back = "\r";
        if (const std::size_t row = columns / static_cast<std::size_t>(width); row > 0) {
            back += "\x1b[" + std::to_string(row) + "A";
        }
        back += "\x1b[J";
        std::fwrite(back.data(), 1, back.size(), out_);
        std::fflush(out_);
        el_.resize(editor);
        el_.set(editor, elRefresh);
    }

    // The columns libedit gives a character: ^X for a control, \U+XXXX for what the locale
    // cannot print.
    static std::size_t shownColumns(wchar_t c) {
        if (c < 0x20 || c == 0x7F) {
            return 2;
        }
        const int width = ::wcwidth(c);
        if (width >= 0) {
            return static_cast<std::size_t>(width);
        }
        return c > 0xFFFF ? 8 : 7;
    }

    int windowWidth() const {
        winsize size{};
        return ::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    }

    static unsigned char completeWord(EditLine* editor, int) {
        EditLineEditor& self = of(editor);
        const LineInfo* info = self.el_.line(editor);
        // A view into libedit's own line buffer, valid only until insertString() changes it.
        const std::string_view before(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
        const Completion completion = self.settings_.completer(before);
        // Capped at the text present, or the substr() start below would wrap around.
        const std::size_t partialLength = std::min(completion.partialLength, before.size());
        const CompletionStep step = planCompletion(before.substr(before.size() - partialLength), completion);
        if (!step.insert.empty()) {
            self.el_.insertString(editor, step.insert.c_str());
            // The return code tells libedit what to repaint: the changed line after an insertion,
            // a beep when there is nothing to offer, prompt and line anew below a list.
            return ccRefresh;
        }
        if (!step.showList) {
            return ccRefreshBeep;
        }
        self.showList(completion.words);
        return ccRedisplay;
    }

    void showList(const std::vector<std::string>& words) {
        const int width = windowWidth();
        std::string text = "\n";
        if (words.size() > mostListedWords) {
            const std::vector<std::string> shown(words.begin(), words.begin() + mostListedWords);
            text += completionColumns(shown, width);
            text += '(';
            text += std::to_string(words.size() - mostListedWords);
            text += " more)\n";
        } else {
            text += completionColumns(words, width);
        }
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);
    }

    const EditLineApi& el_;
    // The caller's descriptor, read directly by readChar(), so it must stay open as long as the
    // editor.
    int inputFd_;
    std::FILE* in_;
    std::FILE* out_;
    LineEditorSettings settings_;
    // The lines loaded from and saved to the history file; `libeditHistory_` is the copy that the
    // editing keys walk through.
    CommandHistory history_;
    WideInput input_;
    EditLine* editor_ = nullptr;
    History* libeditHistory_ = nullptr;
    std::string prompt_;
};

}  // namespace

std::unique_ptr<LineEditor> LineEditor::open(int inputFd, int outputFd, LineEditorSettings settings) {
    const EditLineApi* api = editLine();
    if (api == nullptr) {
        return nullptr;
    }
    // Duplicates, so closing the streams later leaves the caller's descriptors open.
    const int inCopy = dup(inputFd);
    const int outCopy = dup(outputFd);
    std::FILE* in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
    std::FILE* out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
    if (in == nullptr || out == nullptr) {
        // A stream closes its descriptor with it; a bare copy is closed by hand only when fdopen()
        // failed.
        if (in != nullptr) {
            std::fclose(in);
        } else if (inCopy >= 0) {
            close(inCopy);
        }
        if (out != nullptr) {
            std::fclose(out);
        } else if (outCopy >= 0) {
            close(outCopy);
        }
        return nullptr;
    }
    auto editor = std::make_unique<EditLineEditor>(*api, inputFd, in, out, std::move(settings));
    // Dropping the editor here also closes the streams it took over.
    if (!editor->start()) {
        return nullptr;
    }
    return editor;
}

}  // namespace kova
