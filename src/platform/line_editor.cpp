#include "platform/line_editor.hpp"

#ifdef KOVA_HAVE_LIBEDIT
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdio>

#include "platform/terminal_signals.hpp"
#endif

namespace kova {

#ifdef KOVA_HAVE_LIBEDIT
namespace {

constexpr int historySize = 500;

class EditLineEditor final : public LineEditor {
public:
    EditLineEditor(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    ~EditLineEditor() override {
        if (editor_ != nullptr) {
            el_end(editor_);  // puts the terminal back as el_init found it
        }
        if (history_ != nullptr) {
            history_end(history_);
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
        editor_ = el_init("kova", in_, out_, stderr);
        history_ = history_init();
        if (editor_ == nullptr || history_ == nullptr) {
            return false;
        }
        HistEvent event;
        history(history_, &event, H_SETSIZE, historySize);
        history(history_, &event, H_SETUNIQUE, 1);
        el_set(editor_, EL_CLIENTDATA, this);
        el_set(editor_, EL_PROMPT, &EditLineEditor::promptOf);
        el_set(editor_, EL_EDITOR, "emacs");
        el_set(editor_, EL_HIST, history, history_);
        // Our own handlers deal with signals: libedit's would pass each one on to the
        // whole process group, ending the shell that started us along with us.
        el_set(editor_, EL_SIGNAL, 0);
        // Home, End and Delete as the usual terminals send them.
        for (const char* key : {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"}) {
            el_set(editor_, EL_BIND, key, "ed-move-to-beg", nullptr);
        }
        for (const char* key : {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"}) {
            el_set(editor_, EL_BIND, key, "ed-move-to-end", nullptr);
        }
        el_set(editor_, EL_BIND, "\\e[3~", "ed-delete-next-char", nullptr);
        return true;
    }

    Result read(std::string_view prompt, std::string_view typeAhead, std::string& line) override {
        prompt_.assign(prompt);
        if (!typeAhead.empty()) {
            const std::string pushed(typeAhead);
            el_push(editor_, pushed.c_str());
        }
        int count = 0;
        errno = 0;
        const char* text = el_gets(editor_, &count);
        if (text == nullptr || count <= 0) {
            if (terminal::interruptPending()) {
                el_reset(editor_);
                return Result::interrupted;
            }
            return count < 0 && errno == EINTR ? Result::interrupted : Result::ended;
        }
        line.assign(text, static_cast<std::size_t>(count));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            HistEvent event;
            history(history_, &event, H_ENTER, line.c_str());
        }
        return Result::line;
    }

private:
    static char* promptOf(EditLine* editor) {
        void* self = nullptr;
        el_get(editor, EL_CLIENTDATA, &self);
        return static_cast<EditLineEditor*>(self)->prompt_.data();
    }

    std::FILE* in_;
    std::FILE* out_;
    EditLine* editor_ = nullptr;
    History* history_ = nullptr;
    std::string prompt_;
};

}  // namespace

std::unique_ptr<LineEditor> LineEditor::open(int inputFd, int outputFd) {
    const int inCopy = dup(inputFd);
    const int outCopy = dup(outputFd);
    std::FILE* in = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
    std::FILE* out = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
    if (in == nullptr || out == nullptr) {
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
    auto editor = std::make_unique<EditLineEditor>(in, out);
    if (!editor->start()) {
        return nullptr;
    }
    return editor;
}

#else

std::unique_ptr<LineEditor> LineEditor::open(int, int) { return nullptr; }

#endif

}  // namespace kova
