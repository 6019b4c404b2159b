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
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // The text goes straight into the file's buffer, behind the line's address, bytes and
    // name fields: nothing to copy when the line comes.
    [[gnu::always_inline]] char* instructionTextRoom() override {
        takeRoom();
        // Only where the line's echo has room too: a line printed in place then needs no check.
        return fastEnd_ != nullptr ? file_.at + prefixWidth : nullptr;
    }

    [[gnu::always_inline]] void line(const ListingLine& line) override {
        if (line.text.size() <= longestFastText && !line.needsScreenForm() && !line.hasExtras()) {
            fastLine({line.shownAddress, line.bytes, line.text}, line.record, line.textRoom);
        } else {
            otherLine(line);
        }
        countLine();
    }
    // A usual run's line is always a fast one.
    [[gnu::always_inline]] void usualLine(const UsualLine& line) {
        fastLine(line, nullptr, longestInstructionText);
        countLine();
    }

    // After the walk, before anything else is printed or the file is committed.
    void finish() { giveBackRoom(); }

private:
    [[gnu::always_inline]] void countLine() {
        // Counting per line breaks a data constant across pages at the same line as
        // counting per item and re-checking inside constants would.
        if (layout == FileLayout::list && ++pageCounter_ > pageLines) {
            giveBackRoom();
            file_.writer.write(pageBreak);
            pageCounter_ = 0;
        }
    }

    static constexpr std::size_t longestFastText = 96;
    static constexpr std::size_t prefixWidth = (layout == FileLayout::list ? screenHeadWidth : 0) + 11;
    static constexpr std::size_t lineRoom = screenHeadWidth + 11 + longestFastText + 2;
    static_assert(lineRoom <= Console::plainBlock && lineRoom <= BufferedWriter::reserveLimit);
    // Instruction text comes in a buffer of this size, copied whole.
    static constexpr std::size_t textBlock = longestInstructionText;
    static_assert(prefixWidth + textBlock <= lineRoom);
    static_assert(prefixWidth + longestFastText < 256);  // a line's length in a byte

    // Room at the end of the file's buffer or the screen's, taken for many lines at once and
    // given back with what was laid out when it runs short or something else is written: no
    // bookkeeping in the writer or the console per line. `at` is null while none is held.
    struct Room {
        char* start = nullptr;
        char* at = nullptr;
        char* end = nullptr;
    };

    // Room for one more fast line in both places where there is any; on the screen for its
    // echo and the last line's, which may still be to come.
    static constexpr std::size_t screenRoom = 2 * Console::plainBlock;
    [[gnu::always_inline]] void takeRoom() {
        if (!(file_.at < fastEnd_)) [[unlikely]] {
            takeMoreRoom();
        }
    }
    [[gnu::noinline]] void takeMoreRoom() {
        giveBackRoom();
        char* const file = file_.writer.reserve(BufferedWriter::reserveLimit);
        file_ = file != nullptr ? Room{file, file, file + BufferedWriter::reserveLimit} : Room{};
        file_.flushAt = file != nullptr ? file + file_.writer.roomBeforeFlush() : nullptr;
        // Without the file's room a line is laid out aside and printed at once: no room is held
        // on the screen then, where that print goes.
        const std::span<char> screen = file != nullptr ? console_.plainLineRoom() : std::span<char>();
        screen_ = screen.size() >= screenRoom ? Room{screen.data(), screen.data(), screen.data() + screen.size()}
                                              : Room{};
        // A line takes at least as much of the file's room as of the screen's, its echo one
        // line later: while the file's position is below this, both have room for the next.
        fastEnd_ = file_.at != nullptr && screen_.at != nullptr
                       ? std::min(file_.end - lineRoom, file_.start + (screen.size() - screenRoom)) + 1
                       : nullptr;
    }
    void giveBackRoom() {
        echoPending();
        if (file_.at != nullptr) {
            file_.writer.commitReserved(static_cast<std::size_t>(file_.at - file_.start));
        }
        if (screen_.at != nullptr) {
            console_.commitPlainLines(static_cast<std::size_t>(screen_.at - screen_.start));
        }
        file_ = {};
        screen_ = {};
        fastEnd_ = nullptr;
    }

    // The usual line, whose screen form equals its file form: laid out in place in the
    // file's room, where an instruction's text already is, and copied from there to the
    // screen's with the other lines of the room when it is given back. By then their bytes
    // have long reached the cache: copied at once, or even a line later, the copy would wait
    // for the line's many narrow stores on every line.
    [[gnu::always_inline]] void fastLine(const UsualLine& line, const SymbolRecord* record, std::size_t textRoom) {
        // Printed in place, the line has room in the file and on the screen.
        const bool inPlace = fastEnd_ != nullptr && line.text.data() == file_.at + prefixWidth;
        if (!inPlace) {
            takeRoom();
        }
        std::array<char, lineRoom> spare;  // the file has failed
        char* const out = inPlace || file_.at != nullptr ? file_.at : spare.data();
        if (layout == FileLayout::list) {
            fillScreenHead(std::span<char, screenHeadWidth>(out, screenHeadWidth), line.shownAddress, line.bytes);
        }
        const std::string_view name = record != nullptr ? record->nameText() : blankName;
        char* const nameField = out + prefixWidth - 11;
        std::memcpy(nameField, name.data(), blankName.size());
        nameField[blankName.size()] = ' ';
        if (inPlace) {
            // printed there by the walk
        } else if (textRoom >= textBlock && line.text.size() <= textBlock) {
            copyBlock<textBlock>(out + prefixWidth, line.text.data());
        } else {
            std::memcpy(out + prefixWidth, line.text.data(), line.text.size());
        }
        const std::size_t n = prefixWidth + line.text.size();
        out[n] = '\r';
        out[n + 1] = '\n';
        if (inPlace || (file_.at != nullptr && screen_.at != nullptr)) {
            pendingLengths_[pendingCount_++] = static_cast<std::uint8_t>(n);
        } else {
            out[n] = '\n';
            console_.printPlain(std::string_view(out, n + 1));  // printable text: nothing to check
            out[n] = '\r';
        }
        if (inPlace || file_.at != nullptr) {
            file_.at += n + 2;
            // Where a commit per line would write the buffer out: so does this, and a write
            // that fails stops the walk after the same line.
            if (file_.at >= file_.flushAt) {
                giveBackRoom();
            }
        }
    }

    // Out of line: the fast path then needs fewer registers saved. Both forms are laid out
    // before the file's is written: the text may be in the room that write fills.
    [[gnu::noinline]] void otherLine(const ListingLine& line) {
        buffer_.clear();
        screenText_.clear();
        if (!line.note.empty()) {  // the note's lines above the item's first
            appendNoteLines(buffer_, line, "\r\n", false);
            appendNoteLines(screenText_, line, "\n", true);
        }
        const std::size_t lineStart = buffer_.size();
        append(buffer_, line, false);
        if (line.needsScreenForm()) {
            append(screenText_, line, true);
        } else {
            screenText_.append(buffer_, lineStart);
        }
        screenText_.push_back('\n');
        buffer_.append("\r\n");
        giveBackRoom();
        file_.writer.write(buffer_);
        console_.print(screenText_);
    }

    static void append(std::string& out, const ListingLine& line, bool forScreen) {
        if (layout == FileLayout::source) {
            appendSourceLayout(out, line, forScreen);
        } else {
            appendScreenLayout(out, line, forScreen);
        }
    }

    // The fast lines of the room to the screen, from the file's room, where they lie one after
    // the other from its start; each has room for a copy of plainBlock bytes there, as the
    // screen's room has.
    void echoPending() {
        const char* from = file_.start;
        char* to = screen_.at;
        for (std::size_t i = 0; i < pendingCount_; ++i) {
            const std::size_t length = pendingLengths_[i];
            // A copy of fixed size costs less than one of the line's length; most source file
            // lines fit the smallest, most list file lines the next.
            if (length < Console::plainBlock / 4) {
                copyBlock<Console::plainBlock / 4>(to, from);
            } else if (length < Console::plainBlock / 2) {
                copyBlock<Console::plainBlock / 2>(to, from);
            } else {
                copyBlock<Console::plainBlock>(to, from);
            }
            to[length] = '\n';
            to += length + 1;
            from += length + 2;
        }
        screen_.at = to;
        pendingCount_ = 0;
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

    struct FileRoom : Room {
        explicit FileRoom(AtomicFileWriter& writer) : writer(writer) {}
        FileRoom& operator=(const Room& room) {
            static_cast<Room&>(*this) = room;
            return *this;
        }
        AtomicFileWriter& writer;
        const char* flushAt = nullptr;
    };
    FileRoom file_;
    Room screen_;
    // Where the file's room ends for takeRoom's one comparison; null while either room is not held.
    const char* fastEnd_ = nullptr;
    // The lengths without the line end of the fast lines laid out in the file's room since it
    // was taken, until their echo; a line takes at least its fields and its line end.
    std::array<std::uint8_t, BufferedWriter::reserveLimit / (prefixWidth + 2) + 1> pendingLengths_;
    std::size_t pendingCount_ = 0;
    Console& console_;
    int pageCounter_ = 0;
    std::string buffer_;
    std::string screenText_;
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
    sink.finish();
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
