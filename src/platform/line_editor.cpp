#include "platform/line_editor.hpp"

#ifdef KOVA_HAVE_LIBEDIT
#include <dlfcn.h>
#include <histedit.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <cstdio>
#include <optional>
#include <type_traits>

#include "platform/terminal_signals.hpp"
#endif

namespace kova {

#ifdef KOVA_HAVE_LIBEDIT
namespace {

constexpr int historySize = 500;

// libedit, and the libraries under it, are loaded only when a person at a terminal needs
// them: linked in, they cost every run, scripts included, about 0.4 ms of start-up.
struct EditLineApi {
    decltype(&::el_init) init;
    decltype(&::el_end) end;
    decltype(&::el_set) set;
    decltype(&::el_get) get;
    decltype(&::el_gets) gets;
    decltype(&::el_push) push;
    decltype(&::el_reset) reset;
    decltype(&::history_init) historyInit;
    decltype(&::history_end) historyEnd;
    decltype(&::history) history;
};

std::optional<EditLineApi> bindEditLine() {
    void* library = ::dlopen(KOVA_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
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
    bind(api.get, "el_get");
    bind(api.gets, "el_gets");
    bind(api.push, "el_push");
    bind(api.reset, "el_reset");
    bind(api.historyInit, "history_init");
    bind(api.historyEnd, "history_end");
    bind(api.history, "history");
    if (!complete) {
        ::dlclose(library);
        return std::nullopt;
    }
    return api;  // stays loaded: editors come and go, the library is needed again
}

const EditLineApi* editLine() {
    static const std::optional<EditLineApi> api = bindEditLine();
    return api ? &*api : nullptr;
}

class EditLineEditor final : public LineEditor {
public:
    EditLineEditor(const EditLineApi& api, std::FILE* in, std::FILE* out) : el_(api), in_(in), out_(out) {}

    ~EditLineEditor() override {
        if (editor_ != nullptr) {
            el_.end(editor_);  // puts the terminal back as el_init found it
        }
        if (history_ != nullptr) {
            el_.historyEnd(history_);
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
        editor_ = el_.init("kova", in_, out_, stderr);
        history_ = el_.historyInit();
        if (editor_ == nullptr || history_ == nullptr) {
            return false;
        }
        HistEvent event;
        el_.history(history_, &event, H_SETSIZE, historySize);
        el_.history(history_, &event, H_SETUNIQUE, 1);
        el_.set(editor_, EL_CLIENTDATA, this);
        el_.set(editor_, EL_PROMPT, &EditLineEditor::promptOf);
        el_.set(editor_, EL_EDITOR, "emacs");
        el_.set(editor_, EL_HIST, el_.history, history_);
        // Our own handlers deal with signals: libedit's would pass each one on to the
        // whole process group, ending the shell that started us along with us.
        el_.set(editor_, EL_SIGNAL, 0);
        // Home, End and Delete as the usual terminals send them.
        for (const char* key : {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"}) {
            el_.set(editor_, EL_BIND, key, "ed-move-to-beg", nullptr);
        }
        for (const char* key : {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"}) {
            el_.set(editor_, EL_BIND, key, "ed-move-to-end", nullptr);
        }
        el_.set(editor_, EL_BIND, "\\e[3~", "ed-delete-next-char", nullptr);
        return true;
    }

    Result read(std::string_view prompt, std::string_view typeAhead, std::string& line) override {
        prompt_.assign(prompt);
        if (!typeAhead.empty()) {
            const std::string pushed(typeAhead);
            el_.push(editor_, pushed.c_str());
        }
        int count = 0;
        errno = 0;
        const char* text = el_.gets(editor_, &count);
        if (text == nullptr || count <= 0) {
            if (terminal::interruptPending()) {
                el_.reset(editor_);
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
            el_.history(history_, &event, H_ENTER, line.c_str());
        }
        return Result::line;
    }

private:
    static char* promptOf(EditLine* editor) {
        void* self = nullptr;
        editLine()->get(editor, EL_CLIENTDATA, &self);
        return static_cast<EditLineEditor*>(self)->prompt_.data();
    }

    const EditLineApi& el_;
    std::FILE* in_;
    std::FILE* out_;
    EditLine* editor_ = nullptr;
    History* history_ = nullptr;
    std::string prompt_;
};

}  // namespace

std::unique_ptr<LineEditor> LineEditor::open(int inputFd, int outputFd) {
    const EditLineApi* api = editLine();
    if (api == nullptr) {
        return nullptr;
    }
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
    auto editor = std::make_unique<EditLineEditor>(*api, in, out);
    if (!editor->start()) {
        return nullptr;
    }
    return editor;
}

#else

std::unique_ptr<LineEditor> LineEditor::open(int, int) { return nullptr; }

#endif

}  // namespace kova
