/*
 * Writes an address range to a text file, either as assembler source or as a paged list, and
 * echoes its item lines on the screen. The command's arguments are first checked and turned into
 * an internal range. writeFile then opens the file, writes the header and steps a listing walk
 * over the range, with FileSink receiving the lines. The file is committed only if neither a read
 * failure nor an interruption ended the work. The steps share the program state: current address,
 * register widths, image errors and the interrupt.
 */
#include "disasm/source_files.hpp"

#include <array>
#include <optional>
#include <cstring>
#include <span>
#include <string>

#include "disasm/listing.hpp"
#include "platform/files.hpp"
#include "shell/arguments.hpp"
#include "shell/commands.hpp"
#include "shell/file_names.hpp"
#include "shell/messages.hpp"
#include "shell/program_context.hpp"

namespace kova {
namespace {

constexpr int pageLines = 60;  // a page breaks once it holds more item lines than this
// Goes to the file alone; the screen echo has no pages.
constexpr std::string_view pageBreak = "\f\r\n\r\n\r\n";
// Ten blanks, the width of the name column; fastLine copies names by this size.
constexpr std::string_view blankName = "          ";

// `list` puts the screen head before the name and breaks pages; `source` does neither.
enum class FileLayout { source, list };

// Each line goes to the file, then to the screen in the same form.
class FileSink final : public ListingSink {
public:
    FileSink(AtomicFileWriter& file, Console& console, FileLayout layout)
        : file_(file), console_(console), layout_(layout) {}

    // The quick path is only for text that fits its reserved space and looks the same on the
    // screen as in the file.
    void line(const ListingLine& line) override {
        if (line.text.size() <= longestFastText && !line.needsScreenForm()) {
            fastLine(line);
        } else {
            bufferedLine(line);
        }
        // Counting per line breaks a data constant across pages at the same line as
        // counting per item and re-checking inside constants would.
        if (layout_ == FileLayout::list && ++pageCounter_ > pageLines) {
            // The break follows the 61st line, the first count above 60, and counting restarts at
            // 0. Header lines are not counted.
            file_.write(pageBreak);
            pageCounter_ = 0;
        }
    }

private:
    static constexpr std::size_t longestFastText = 96;

    // The usual line, whose screen form equals its file form: laid out once, in place at
    // the end of the file's buffer, and the same bytes go to the screen.
    void fastLine(const ListingLine& line) {
        // Room for the head, ten name characters and a blank, the text, and CR LF. It stands in
        // when reserve() gives null, so the line still reaches the screen.
        std::array<char, screenHeadWidth + 11 + longestFastText + 2> spare;  // the file has failed
        char* const reserved = file_.reserve(spare.size());
        char* const out = reserved != nullptr ? reserved : spare.data();
        std::size_t n = 0;
        if (layout_ == FileLayout::list) {
            fillScreenHead(std::span<char, screenHeadWidth>(out, screenHeadWidth), line);
            n = screenHeadWidth;
        }
        const std::string_view name = line.record != nullptr ? line.record->nameText() : blankName;
        // Copies ten bytes whatever the name's length, so nameText() has to be padded to the
        // column width.
        std::memcpy(out + n, name.data(), blankName.size());
        n += blankName.size();
        out[n++] = ' ';
        std::memcpy(out + n, line.text.data(), line.text.size());
        n += line.text.size();
        // The screen takes a bare newline. CR LF then overwrites it for the file, so the printing
        // has to come first.
        out[n] = '\n';
        console_.printPlain(std::string_view(out, n + 1));  // printable text: nothing to check
        out[n] = '\r';
        out[n + 1] = '\n';
        if (reserved != nullptr) {
            file_.commitReserved(n + 2);
        }
    }

    // Lays out the file form first, and builds the line a second time only if the screen needs
    // another form.
    void bufferedLine(const ListingLine& line) {
        buffer_.clear();
        append(buffer_, line, false);
        buffer_.append("\r\n");
        file_.write(buffer_);
        if (line.needsScreenForm()) {
            buffer_.clear();
            append(buffer_, line, true);
            buffer_.push_back('\n');
        } else {
            // Both forms are equal here, so only the line end changes: CR LF comes off and a
            // newline goes on.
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

void writeHeader(AtomicFileWriter& file, const ProgramState& state, std::int32_t start) {
    std::string header;
    for (std::string_view line : {state.profile.sourceHeaderStars, std::string_view(";"),
                                  state.profile.sourceHeaderTitle, std::string_view(";"),
                                  state.profile.sourceHeaderStars}) {
        header.append(line);
        header.append("\r\n");
    }
    header.append("          ORG   $");
    // ORG takes the shown address, while the walk runs on internal ones.
    header.append(hexTextShort(static_cast<std::uint32_t>(state.toShown(start))));
    header.append("\r\n");
    file.write(header);
}

bool writeFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end,
               FileLayout layout) {
    const std::string fileName = std::string(name) + ".TXT";
    AtomicFileWriter file;
    const auto reportFailure = [&] {
        state.console.printLine(messages::cannotWrite(fileName, file.errorText()));
        return false;
    };
    if (!file.open(pathForWriting(fileName))) {
        return reportFailure();
    }
    writeHeader(file, state, start);
    // The walk is handed no start address, so this has to be set before it runs.
    state.image.currentAddress = start;
    FileSink sink(file, state.console, layout);
    const ProgramListingContext program(state);
    ListingWalk walk(program.context());
    // In 64 bits: an end at the top of the address range is passed, not wrapped around.
    std::int64_t position = start;
    // The end is inclusive: with end $8002, a two-byte item at $8000 leads to $8002, and the item
    // there is still written whole.
    while (position <= end && !file.failed() && !state.interrupted() && !state.image.readFailed()) {
        position = walk.item(sink).next;
    }
    if (state.image.readFailed()) {
        file.abandon();
        state.console.printLine(messages::cannotReadTarget);
        return false;
    }
    // A write failure takes precedence over an interruption: it skips this branch and is left to
    // commit() to report.
    if (state.interrupted() && !file.failed()) {
        file.abandon();  // an old file of that name stays as it was
        state.console.printLine(messages::interrupted);
        return false;
    }
    if (!file.commit()) {
        return reportFailure();
    }
    return true;
}

void runFileCommand(ProgramState& state, const CommandArgs& args, FileLayout layout) {
    const std::optional<FileCommandRange> range = resolveFileCommandRange(state, args);
    if (!range) {
        return;
    }
    if (layout == FileLayout::source) {
        // The result can be dropped, as the writers print their own error line.
        writeSourceFile(state, range->name, range->start, range->end);
    } else {
        writeListFile(state, range->name, range->start, range->end);
    }
}

}  // namespace

std::optional<FileCommandRange> resolveFileCommandRange(ProgramState& state, const CommandArgs& args) {
    if (!state.image.fileOpen()) {
        state.console.printLine(messages::noFileOpenForCommand);
        return std::nullopt;
    }
    const std::string name = args.count >= 1 ? args.arg(1) : std::string();
    const std::int32_t origin = state.symbols.origin();
    // Defaults are turned into text in shown form, so they take the same path as typed addresses.
    const std::string startText =
        args.count >= 2 ? args.arg(2) : hexTextShort(static_cast<std::uint32_t>(state.toShown(origin)));
    // Origin $8000 with $8000 bytes gives $10000, the address just behind the last byte.
    const auto fileEnd = static_cast<std::uint32_t>(static_cast<std::int64_t>(origin) + state.image.fileLength());
    const std::string endText = args.count >= 3
                                    ? args.arg(3)
                                    : hexTextShort(static_cast<std::uint32_t>(
                                          state.toShown(static_cast<std::int32_t>(fileEnd))));
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return std::nullopt;
    }
    // Both texts are resolved before either is judged. -1 marks one that gives no address, and a
    // bad start is reported ahead of a bad end.
    const std::int32_t startValue = addressOrLabel(state.symbols, startText);
    const std::int32_t endValue = addressOrLabel(state.symbols, endText);
    if (startValue == -1) {
        state.console.printLine(messages::invalidStart);
        return std::nullopt;
    }
    if (endValue == -1) {
        state.console.printLine(messages::invalidEnd);
        return std::nullopt;
    }
    std::int32_t start = state.toAbsolute(startValue);
    const std::int32_t end = state.toAbsolute(endValue);
    // Compared as internal addresses; equal ones pass and give a single item.
    if (end < start) {
        state.console.printLine(messages::startAfterEnd);
        return std::nullopt;
    }
    // A label or constant at the start keeps the widths as they are.
    const std::int32_t startSymbol = state.toSymbolAddress(startValue);
    if (state.symbols.findSlotByAddress(startSymbol) == -1) {
        // Is given widthState to update, so it comes after the last check and a refused command
        // leaves the widths alone. A negative result keeps the start as given.
        const int covering = state.symbols.resolveListingStart(startSymbol, state.widthState);
        if (covering >= 0) {
            start = state.toAbsolute(state.symbols.record(covering).address);
        }
    }
    return FileCommandRange{name, start, end};
}

bool writeSourceFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end) {
    return writeFile(state, name, start, end, FileLayout::source);
}

bool writeListFile(ProgramState& state, std::string_view name, std::int32_t start, std::int32_t end) {
    return writeFile(state, name, start, end, FileLayout::list);
}

// DASM and FOUT differ only in the layout they pass on.
void runDasm(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::source); }

void runFout(ProgramState& state, const CommandArgs& args) { runFileCommand(state, args, FileLayout::list); }

}  // namespace kova
