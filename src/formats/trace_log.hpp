#pragma once
// The bsnes-plus trace log: a text line per instruction that ran, with its bus address, the
// registers and the flags. Read in pieces of any size with a line of bounded length kept
// between them, so that a file of gigabytes streams in constant memory.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kova {

struct TracedInstruction {
    std::int32_t address = 0;  // 24-bit bus address
    bool accumulator8 = false;
    bool index8 = false;
    bool emulation = false;
    std::int32_t dataBank = 0;
    std::int32_t directPage = 0;
    friend bool operator==(const TracedInstruction&, const TracedInstruction&) = default;
};

// One line, without its end; nullopt for a line that is not an instruction of the main CPU.
std::optional<TracedInstruction> parseTraceLine(std::string_view line);

// Whether a file that starts with these bytes is a trace log: its first line that is not
// blank is an instruction line.
bool looksLikeTraceLog(std::span<const std::uint8_t> head);

class TraceLogReader {
public:
    // Far beyond any line the emulator writes; a longer one is skipped.
    static constexpr std::size_t longestLine = 512;

    // Hands each instruction of the complete lines in `bytes` to `visit`.
    template <class Visit>
    void feed(std::span<const std::uint8_t> bytes, Visit&& visit) {
        const char* text = reinterpret_cast<const char*>(bytes.data());
        std::size_t at = 0;
        while (at < bytes.size()) {
            const void* found = std::char_traits<char>::find(text + at, bytes.size() - at, '\n');
            const std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text)
                                                     : bytes.size();
            const std::string_view piece(text + at, end - at);
            if (found == nullptr) {
                keep(piece);
                return;
            }
            if (partial_.empty() && !overlong_) {
                if (piece.size() > longestLine) {
                    ++skipped_;
                } else {
                    line(piece, visit);
                }
            } else {
                keep(piece);
                if (!overlong_) {
                    line(partial_, visit);
                } else {
                    ++skipped_;
                }
                partial_.clear();
                overlong_ = false;
            }
            at = end + 1;
        }
    }
    // The last line when the file does not end with a line end.
    template <class Visit>
    void finish(Visit&& visit) {
        if (!partial_.empty() && !overlong_) {
            line(partial_, visit);
        }
        partial_.clear();
        overlong_ = false;
    }
    std::int64_t instructions() const { return instructions_; }
    std::int64_t skipped() const { return skipped_; }  // lines that are not instructions

private:
    void keep(std::string_view piece) {
        if (partial_.size() + piece.size() > longestLine) {
            overlong_ = true;
        } else {
            partial_.append(piece);
        }
    }
    template <class Visit>
    void line(std::string_view text, Visit& visit) {
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        if (text.empty()) {
            return;
        }
        if (const std::optional<TracedInstruction> instruction = parseTraceLine(text)) {
            ++instructions_;
            visit(*instruction);
        } else {
            ++skipped_;
        }
    }

    std::string partial_;
    bool overlong_ = false;
    std::int64_t instructions_ = 0;
    std::int64_t skipped_ = 0;
};

}  // namespace kova
