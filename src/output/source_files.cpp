#include "output/source_files.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <span>
#include <string>

#include "document/messages.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"
#include "profiles/build_profile.hpp"
#include "walk/document_operands.hpp"

namespace kova {
namespace {

constexpr int pageLines = 60;  // a page breaks once it holds more item lines than this
constexpr std::string_view pageBreak = "\f\r\n\r\n\r\n";
constexpr std::string_view blankName = "          ";

enum class FileLayout { source, list };

// Each line goes to the file, then to the screen in the same form.
class FileSink final : public ListingSink {
public:
    FileSink(AtomicFileWriter& file, Console& console, FileLayout layout)
        : file_(file), console_(console), layout_(layout) {}

    [[gnu::always_inline]] void line(const ListingLine& line) override {
        if (line.text.size() <= longestFastText && !line.needsScreenForm()) {
            fastLine(line);
        } else {
            bufferedLine(line);
        }
        // Counting per line breaks a data constant across pages at the same line as
        // counting per item and re-checking inside constants would.
        if (layout_ == FileLayout::list && ++pageCounter_ > pageLines) {
            file_.write(pageBreak);
            pageCounter_ = 0;
        }
    }

private:
    static constexpr std::size_t longestFastText = 96;

    static constexpr std::size_t lineRoom = screenHeadWidth + 11 + longestFastText + 2;
    static_assert(lineRoom <= Console::plainBlock);
    // Instruction text comes in a buffer of this size, copied whole.
    static constexpr std::size_t textBlock = longestInstructionText;
    static_assert(screenHeadWidth + 11 + textBlock <= lineRoom);

    // The usual line, whose screen form equals its file form: laid out in place at the end of
    // the file's buffer and of the screen's at once. Each piece is stored in both, so neither
    // is read back while its stores are still on their way (a stall on every line).
    [[gnu::always_inline]] void fastLine(const ListingLine& line) {
        std::array<char, lineRoom> fileSpare;  // the file has failed
        std::array<char, lineRoom> screenSpare;  // no room lent on the screen
        char* const reserved = file_.reserve(lineRoom);
        char* const file = reserved != nullptr ? reserved : fileSpare.data();
        char* const lent = console_.plainLineRoom();
        char* const screen = lent != nullptr ? lent : screenSpare.data();
        std::size_t n = 0;
        if (layout_ == FileLayout::list) {
            fillScreenHead(std::span<char, screenHeadWidth>(file, screenHeadWidth), line);
            fillScreenHead(std::span<char, screenHeadWidth>(screen, screenHeadWidth), line);
            n = screenHeadWidth;
        }
        const char* const name = line.record != nullptr ? line.record->nameText().data() : blankName.data();
        copyToBoth<blankName.size()>(file + n, screen + n, name);
        n += blankName.size();
        file[n] = ' ';
        screen[n] = ' ';
        ++n;
        if (line.textRoom >= textBlock && line.text.size() <= textBlock) {
            copyToBoth<textBlock>(file + n, screen + n, line.text.data());
        } else {
            std::memcpy(file + n, line.text.data(), line.text.size());
            std::memcpy(screen + n, line.text.data(), line.text.size());
        }
        n += line.text.size();
        file[n] = '\r';
        file[n + 1] = '\n';
        screen[n] = '\n';
        if (lent != nullptr) {
            console_.commitPlainLine(n + 1);
        } else {
            console_.printPlain(std::string_view(screen, n + 1));  // printable text: nothing to check
        }
        if (reserved != nullptr) {
            file_.commitReserved(n + 2);
        }
    }

    // A copy of fixed size to both places, word by word, each word loaded once and stored
    // twice: a copy of the whole at once may be made a string move or go through the stack,
    // both of which cost more at these lengths.
    template <std::size_t size>
    static void copyToBoth(char* a, char* b, const char* from) {
        if constexpr (size >= 16) {
            copyWordToBoth<16>(a, b, from);
            copyToBoth<size - 16>(a + 16, b + 16, from + 16);
        } else if constexpr (size >= 8) {
            copyWordToBoth<8>(a, b, from);
            copyToBoth<size - 8>(a + 8, b + 8, from + 8);
        } else if constexpr (size >= 2) {
            copyWordToBoth<2>(a, b, from);
            copyToBoth<size - 2>(a + 2, b + 2, from + 2);
        } else if constexpr (size == 1) {
            a[0] = from[0];
            b[0] = from[0];
        }
    }
    template <std::size_t size>
    static void copyWordToBoth(char* a, char* b, const char* from) {
        struct Word {
            char bytes[size];
        };
        Word word;
        std::memcpy(&word, from, size);
        std::memcpy(a, &word, size);
        std::memcpy(b, &word, size);
    }

    // Out of line: the fast path then needs fewer registers saved.
    [[gnu::noinline]] void bufferedLine(const ListingLine& line) {
        buffer_.clear();
        append(buffer_, line, false);
        buffer_.append("\r\n");
        file_.write(buffer_);
        if (line.needsScreenForm()) {
            buffer_.clear();
            append(buffer_, line, true);
            buffer_.push_back('\n');
        } else {
            buffer_.resize(buffer_.size() - 2);
            buffer_.push_back('\n');
        }
        console_.print(buffer_);
    }

    void append(std::string& out, const ListingLine& line, bool forScreen) const {
        if (layout_ == FileLayout::source) {
            appendSourceLayout(out, line, forScreen);
        } else {
            appendScreenLayout(out, line, forScreen);
        }
    }

    AtomicFileWriter& file_;
    Console& console_;
    FileLayout layout_;
    int pageCounter_ = 0;
    std::string buffer_;
};

void writeHeader(AtomicFileWriter& file, const Document& document, const BuildProfile& profile, std::int32_t start) {
    std::string header;
    for (std::string_view line : {profile.sourceHeaderStars, std::string_view(";"), profile.sourceHeaderTitle,
                                  std::string_view(";"), profile.sourceHeaderStars}) {
        header.append(line);
        header.append("\r\n");
    }
    header.append("          ORG   $");
    header.append(hexTextShort(static_cast<std::uint32_t>(document.toShown(start))));
    header.append("\r\n");
    file.write(header);
}

WalkedFile writeFile(const Document& document, const RunContext& run, std::string_view name, std::int32_t start,
                     std::int32_t end, FileLayout layout) {
    const std::string fileName = std::string(name) + ".TXT";
    AtomicFileWriter file;
    if (!file.open(pathForWriting(fileName))) {
        run.console.printLine(messages::cannotWrite(fileName, file.errorText()));
        return {false, documentCursor(document)};
    }
    writeHeader(file, document, run.profile, start);
    FileSink sink(file, run.console, layout);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, {start, document.widthState});
    // Read once: the loop's checks then cost no reloads.
    const volatile std::sig_atomic_t* const interrupt = run.interruptFlag;
    const TargetImage& image = document.image;
    walk.walkThrough(sink, end, [&] {
        return !file.failed() && (interrupt == nullptr || *interrupt == 0) && !image.readFailed();
    });
    const auto failed = [&](auto message) {
        run.console.printLine(message);
        return WalkedFile{false, walk.cursor()};
    };
    if (image.readFailed()) {
        file.abandon();
        return failed(messages::cannotReadTarget);
    }
    if (run.interrupted() && !file.failed()) {
        file.abandon();  // an old file of that name stays as it was
        return failed(messages::interrupted);
    }
    if (!file.commit()) {
        return failed(messages::cannotWrite(fileName, file.errorText()));
    }
    return {true, walk.cursor()};
}

}  // namespace

WalkedFile writeSourceFile(const Document& document, const RunContext& run, std::string_view name,
                           std::int32_t start, std::int32_t end) {
    return writeFile(document, run, name, start, end, FileLayout::source);
}

WalkedFile writeListFile(const Document& document, const RunContext& run, std::string_view name,
                         std::int32_t start, std::int32_t end) {
    return writeFile(document, run, name, start, end, FileLayout::list);
}

}  // namespace kova
