#pragma once
// The screen and keyboard as the commands see them.
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova {

inline constexpr int noKey = -1;
inline constexpr std::size_t longestInputLine = 64 * 1024;

class Console {
public:
    virtual ~Console() = default;

    // Output is buffered; implementations flush before every read of input.
    virtual void print(std::string_view text) = 0;
    // Text the caller knows to hold no control byte but line ends (generated listing lines,
    // names checked where they entered the symbol table): the screen check is skipped. Whole
    // lines go straight into the room a console with its own buffer lends: no call per line.
    void printPlain(std::string_view text) {
        if (text.size() <= plainRoom_ && !text.empty() && text.back() == '\n') {
            std::memcpy(plainEnd_, text.data(), text.size());
            plainEnd_ += text.size();
            plainRoom_ -= text.size();
            return;
        }
        printPlainSlow(text);
    }
    // The longest line plainLineRoom gives room for.
    static constexpr std::size_t plainBlock = 128;
    // The lent room, for a caller that lays out whole plain lines in place; empty when less
    // than plainBlock is lent (printPlain then takes the line). commitPlainLines(n) adds the
    // first n bytes, which end with a line end; nothing else may be printed before that.
    std::span<char> plainLineRoom() const {
        return plainRoom_ >= plainBlock ? std::span<char>(plainEnd_, plainRoom_) : std::span<char>();
    }
    void commitPlainLines(std::size_t n) {
        plainEnd_ += n;
        plainRoom_ -= n;
    }
    void printLine(std::string_view text) {
        print(text);
        print("\n");
    }
    virtual void clearScreen() = 0;
    virtual void moveToColumn(int column) = 0;  // 1-based, on the current line
    virtual void setCursorVisible(bool visible) = 0;
    virtual void bell() = 0;
    virtual void flush() = 0;
    // Wipes a message on the current line: column 1, blanks, column 1 on a terminal;
    // elsewhere a plain line end.
    virtual void eraseLine(int width) = 0;
    // Transient text at a column of the current line (file dump progress); terminal only.
    virtual void showProgressAt(int column, std::string_view text) = 0;

    // One line typed at the prompt, without its line end; nullopt at end of input. A line
    // longer than longestInputLine is read to its end and given as empty, and
    // lastLineTooLong() then says so.
    virtual std::optional<std::string> readLine() = 0;
    virtual bool lastLineTooLong() const { return false; }
    // One key press without Enter; noKey at end of input.
    virtual int readKey() = 0;
    // One key if one is waiting, else noKey; never blocks.
    virtual int pollKey() = 0;
    // True once input has ended and nothing of it is left unread (pollKey's noKey then
    // means no key will ever come).
    virtual bool inputEnded() const = 0;
    // True when keys come from a person at a terminal.
    virtual bool isInteractive() const = 0;
    // False when no question may be asked (a script in batch mode): the asker decides alone.
    virtual bool asksQuestions() const { return true; }

protected:
    // What printPlain cannot put into the lent room.
    virtual void printPlainSlow(std::string_view text) { print(text); }

    // The free part of an output buffer that printPlain fills without a call: the owner lends
    // it (plainEnd_ at the end of what it holds) and takes it back, with what was added, before
    // it touches the buffer itself. Null and 0: nothing lent.
    char* plainEnd_ = nullptr;
    std::size_t plainRoom_ = 0;
};

}  // namespace kova
