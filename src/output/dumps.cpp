#include "output/dumps.hpp"

#include <time.h>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>

#include "document/messages.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"
#include "platform/printer.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

constexpr int bytesPerLine = 16;
constexpr std::size_t nameFieldWidth = 10;
constexpr std::size_t hexColumnWidth = 48;
constexpr int progressColumn = 37;  // right after "Dumping to file.  Current address: $"
constexpr int escapeKey = 27;
constexpr long printerRetryNanoseconds = 50'000'000;

// How each destination lays out the end of a line.
struct DestinationStyle {
    std::string_view separator;
    bool screenGlyphs;  // the screen shows CP437 glyphs; files and the printer get raw bytes
};

constexpr std::array<DestinationStyle, 3> destinationStyles = {{
    {" -- ", true},   // screen
    {"-- ", false},   // printer
    {" -- ", false},  // file
}};

const DestinationStyle& styleOf(DumpDestination destination) {
    return destinationStyles[static_cast<std::size_t>(destination)];
}

void appendShownAddress(std::string& out, std::int32_t shown) {
    appendHex(out, static_cast<std::uint32_t>(shown), 6);
}

void pauseBeforeRetry() {
    timespec wait{0, printerRetryNanoseconds};
    while (::nanosleep(&wait, &wait) != 0) {
    }
}

// Sends one line, retrying while the printer is not ready. False when the dump must end:
// ESC, end of input, an interrupt, or any other printer error.
bool sendToPrinter(const RunContext& run, Printer& printer, std::string_view line) {
    Console& console = run.console;
    bool messageShown = false;
    for (;;) {
        const PrintResult result = printer.sendLine(line);
        if (result == PrintResult::sent) {
            break;
        }
        if (result == PrintResult::failed) {
            return false;  // ends the command at once, the message (if any) left as it is
        }
        if (!messageShown) {
            console.setCursorVisible(true);
            console.print(messages::printerNotReady);
            messageShown = true;
        }
        const int key = console.pollKey();
        if (key == escapeKey || (key == noKey && console.inputEnded()) || run.interrupted()) {
            console.print("  Aborted.\n");
            return false;
        }
        pauseBeforeRetry();
    }
    if (messageShown) {
        console.eraseLine(70);
    }
    return true;
}

// Lines of the dump file handed to the writer but not yet known to be on disk: after a
// failed write the file is cut back to the last whole line and the address goes back to the
// first line that is not there.
class UnconfirmedLines {
public:
    void add(std::int64_t size, std::int32_t address) {
        queued_ += size;
        lines_.push_back({queued_, address});
    }
    void confirmUpTo(std::int64_t bytesOnDisk) {
        while (!lines_.empty() && lines_.front().end <= bytesOnDisk) {
            confirmed_ = lines_.front().end;
            lines_.pop_front();
        }
    }
    std::int64_t confirmedBytes() const { return confirmed_; }
    // The address of the first line not on disk; `fallback` when every line is.
    std::int32_t firstAddress(std::int32_t fallback) const {
        return lines_.empty() ? fallback : lines_.front().address;
    }

private:
    struct Line {
        std::int64_t end;  // bytes handed over up to the end of this line
        std::int32_t address;
    };
    std::deque<Line> lines_;
    std::int64_t queued_ = 0;
    std::int64_t confirmed_ = 0;
};

// Moves currentAddress past a line; false when it would pass the largest address.
bool advance(std::int32_t& address, int n) {
    const std::int64_t next = static_cast<std::int64_t>(address) + n;
    if (next > std::numeric_limits<std::int32_t>::max()) {
        address = std::numeric_limits<std::int32_t>::max();
        return false;
    }
    address = static_cast<std::int32_t>(next);
    return true;
}

}  // namespace

void buildDumpLine(std::string& line, const SymbolTable& symbols, std::int32_t shownAddress,
                   std::span<const std::uint8_t> bytes, DumpDestination destination, bool withXor) {
    line.clear();
    const int slot = symbols.findSlotByAddress(shownAddress);
    if (slot >= 0) {
        const std::string_view name = symbols.record(slot).trimmedName();
        line.append(nameFieldWidth - std::min(name.size(), nameFieldWidth), ' ');
        if (styleOf(destination).screenGlyphs) {
            appendScreenText(line, name);
        } else {
            line.append(name);
        }
    } else {
        line.append("   $");
        appendShownAddress(line, shownAddress);
    }
    line.append(": ");
    const std::size_t hexStart = line.size();
    for (std::uint8_t byte : bytes) {
        appendHex(line, byte, 2);
        line.push_back(' ');
    }
    line.append(hexColumnWidth - std::min(line.size() - hexStart, hexColumnWidth), ' ');
    const DestinationStyle& style = styleOf(destination);
    line.append(style.separator);
    const bool highBytesAsDots = destination == DumpDestination::printer && !withXor;
    for (std::uint8_t byte : bytes) {
        if (byte < 32 || (highBytesAsDots && byte >= 128)) {
            line.push_back('.');
        } else if (style.screenGlyphs) {
            appendScreenChar(line, byte);
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
}

std::int32_t dumpBytes(const Document& document, const RunContext& run, std::int32_t from,
                       DumpDestination destination, std::int32_t count, std::optional<std::uint8_t> xorValue) {
    Console& console = run.console;
    std::int32_t address = from;

    AppendFile file;
    std::optional<Printer> printer;
    if (destination == DumpDestination::file) {
        if (!file.open(pathForWriting(dumpFileName))) {
            console.printLine(messages::cannotWrite(dumpFileName, file.errorText()));
            return address;
        }
        console.setCursorVisible(true);
        console.print("Dumping to file.  Current address: $");
    } else if (destination == DumpDestination::printer) {
        printer.emplace(std::string(run.printerPath));
    }

    UnconfirmedLines unconfirmed;
    std::string line;
    std::string progress;
    std::array<std::uint8_t, bytesPerLine> buffer{};
    bool more = true;
    while (more && count > 0 && !run.interrupted()) {
        // The last line stops at the largest address instead of showing bytes past it.
        const int n = static_cast<int>(std::min<std::int64_t>(
            {count, bytesPerLine, std::int64_t{std::numeric_limits<std::int32_t>::max()} - address + 1}));
        const std::span<std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
        const std::int32_t shown = document.toShown(address);
        document.image.readImageBytes(address, document.symbols.origin(), bytes);
        if (document.image.readFailed()) {
            break;  // the address stays at the line not read
        }
        if (xorValue) {
            for (std::uint8_t& byte : bytes) {
                byte = static_cast<std::uint8_t>(byte ^ *xorValue);
            }
        }
        buildDumpLine(line, document.symbols, shown, bytes, destination, xorValue.has_value());
        switch (destination) {
            case DumpDestination::screen:
                console.printLine(line);
                break;
            case DumpDestination::file:
                progress.clear();
                appendShownAddress(progress, shown);
                console.showProgressAt(progressColumn, progress);
                line.append("\r\n");
                unconfirmed.add(static_cast<std::int64_t>(line.size()), address);
                more = file.write(line);
                unconfirmed.confirmUpTo(file.bytesWritten());
                break;
            case DumpDestination::printer:
                more = sendToPrinter(run, *printer, line);
                break;
        }
        if (!more) {
            break;  // the line was not taken: the address stays at it
        }
        count -= n;
        more = advance(address, n);
    }

    if (destination == DumpDestination::file) {
        const bool flushed = file.flush();
        unconfirmed.confirmUpTo(file.bytesWritten());
        if (!flushed) {
            // Only whole lines stay, and the next dump starts at the first line not kept.
            file.cutBackTo(file.lengthAtOpen() + unconfirmed.confirmedBytes());
            address = unconfirmed.firstAddress(address);
        }
        progress.clear();
        // The last byte kept; unsigned so an address at the bottom of the range cannot overflow.
        appendShownAddress(progress, document.toShown(static_cast<std::int32_t>(static_cast<std::uint32_t>(address) - 1u)));
        console.moveToColumn(progressColumn);
        console.print(progress);
        console.print("\n");
        console.setCursorVisible(false);
        if (!file.close() || !flushed) {
            console.printLine(messages::cannotWrite(dumpFileName, file.errorText()));
        }
    }
    if (document.image.readFailed()) {
        console.printLine(messages::cannotReadTarget);
    }
    // Stopped by the loop's own check (a printer that gave up has said so already).
    if (more && count > 0 && run.interrupted()) {
        console.printLine(messages::interrupted);
    }
    return address;
}

}  // namespace kova
