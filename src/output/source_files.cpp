#include "output/source_files.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <cstring>
#include <span>
#include <string>
#include <utility>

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
template <FileLayout layout>
class FileSink final : public ListingSink {
public:
    FileSink(AtomicFileWriter& file, Console& console) : file_(file), console_(console) {}

    // The text goes straight into the file's buffer, behind the line's address, bytes and
    // name fields: nothing to copy when the line comes.
    [[gnu::always_inline]] char* instructionTextRoom() override {
        room_ = file_.reserve(lineRoom);
        return room_ != nullptr ? room_ + prefixWidth : nullptr;
    }

    [[gnu::always_inline]] void line(const ListingLine& line) override {
        if (line.text.size() <= longestFastText && !line.needsScreenForm()) {
            fastLine(line);
        } else {
            otherLine(line);
        }
        // Counting per line breaks a data constant across pages at the same line as
        // counting per item and re-checking inside constants would.
        if (layout == FileLayout::list && ++pageCounter_ > pageLines) {
            file_.write(pageBreak);
            pageCounter_ = 0;
        }
    }

private:
    static constexpr std::size_t longestFastText = 96;
    static constexpr std::size_t prefixWidth = (layout == FileLayout::list ? screenHeadWidth : 0) + 11;
    static constexpr std::size_t lineRoom = screenHeadWidth + 11 + longestFastText + 2;
    static_assert(lineRoom <= Console::plainBlock && lineRoom <= BufferedWriter::reserveLimit);
    // Instruction text comes in a buffer of this size, copied whole.
    static constexpr std::size_t textBlock = longestInstructionText;
    static_assert(prefixWidth + textBlock <= lineRoom);

    // The usual line, whose screen form equals its file form: laid out in place at the end of
    // the file's buffer, where an instruction's text already is, and copied from there to the
    // screen.
    [[gnu::always_inline]] void fastLine(const ListingLine& line) {
        char* file = std::exchange(room_, nullptr);
        const bool inPlace = file != nullptr && line.text.data() == file + prefixWidth;
        if (!inPlace) {
            file = file_.reserve(lineRoom);
        }
        std::array<char, lineRoom> spare;  // the file has failed
        char* const out = file != nullptr ? file : spare.data();
        if (layout == FileLayout::list) {
            fillScreenHead(std::span<char, screenHeadWidth>(out, screenHeadWidth), line);
        }
        const std::string_view name = line.record != nullptr ? line.record->nameText() : blankName;
        char* const nameField = out + prefixWidth - 11;
        std::memcpy(nameField, name.data(), blankName.size());
        nameField[blankName.size()] = ' ';
        if (inPlace) {
            // printed there by the walk
        } else if (line.textRoom >= textBlock && line.text.size() <= textBlock) {
            copyBlock<textBlock>(out + prefixWidth, line.text.data());
        } else {
            std::memcpy(out + prefixWidth, line.text.data(), line.text.size());
        }
        const std::size_t n = prefixWidth + line.text.size();
        out[n] = '\n';
        echo(out, n);
        out[n] = '\r';
        out[n + 1] = '\n';
        if (file != nullptr) {
            file_.commitReserved(n + 2);
        }
    }

    // Out of line: the fast path then needs fewer registers saved. Both forms are laid out
    // before the file's is written: the text may be in the room that write fills.
    [[gnu::noinline]] void otherLine(const ListingLine& line) {
        room_ = nullptr;
        buffer_.clear();
        append(buffer_, line, false);
        screen_.clear();
        if (line.needsScreenForm()) {
            append(screen_, line, true);
        } else {
            screen_.assign(buffer_);
        }
        screen_.push_back('\n');
        buffer_.append("\r\n");
        file_.write(buffer_);
        console_.print(screen_);
    }

    static void append(std::string& out, const ListingLine& line, bool forScreen) {
        if (layout == FileLayout::source) {
            appendSourceLayout(out, line, forScreen);
        } else {
            appendScreenLayout(out, line, forScreen);
        }
    }

    // The n bytes of a fast line and its line end to the screen, from a buffer with room for
    // a copy of plainBlock bytes.
    void echo(const char* line, std::size_t n) {
        char* const room = console_.plainLineRoom();
        if (room == nullptr) {
            console_.printPlain(std::string_view(line, n + 1));  // printable text: nothing to check
        } else if (n < Console::plainBlock / 2) {
            // A copy of fixed size costs less than one of the line's length; most lines
            // fit the smaller.
            copyBlock<Console::plainBlock / 2>(room, line);
            console_.commitPlainLine(n + 1);
        } else {
            copyBlock<Console::plainBlock>(room, line);
            console_.commitPlainLine(n + 1);
        }
    }

    // A copy of fixed size in words of 16 bytes: a copy of the whole at once may be made a
    // string move, which costs more at these lengths.
    template <std::size_t size>
    static void copyBlock(char* to, const char* from) {
        static_assert(size % 16 == 0);
        for (std::size_t at = 0; at < size; at += 16) {
            struct Word {
                char bytes[16];
            } word;
            std::memcpy(&word, from + at, 16);
            std::memcpy(to + at, &word, 16);
        }
    }

    AtomicFileWriter& file_;
    Console& console_;
    int pageCounter_ = 0;
    // The room given for the next instruction's text, until its line comes.
    char* room_ = nullptr;
    std::string buffer_;
    std::string screen_;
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

template <FileLayout layout>
WalkedFile writeFile(const Document& document, const RunContext& run, std::string_view name, std::int32_t start,
                     std::int32_t end) {
    const std::string fileName = std::string(name) + ".TXT";
    AtomicFileWriter file;
    if (!file.open(pathForWriting(fileName))) {
        run.console.printLine(messages::cannotWrite(fileName, file.errorText()));
        return {false, documentCursor(document)};
    }
    writeHeader(file, document, run.profile, start);
    FileSink<layout> sink(file, run.console);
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
    return writeFile<FileLayout::source>(document, run, name, start, end);
}

WalkedFile writeListFile(const Document& document, const RunContext& run, std::string_view name,
                         std::int32_t start, std::int32_t end) {
    return writeFile<FileLayout::list>(document, run, name, start, end);
}

}  // namespace kova
