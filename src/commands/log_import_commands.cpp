/*
 * Brings emulator logs of code and data into the document, and writes the document's analysis back
 * out as such a log. Trace logs are read in pieces and code/data logs whole, but both become a
 * LogImport that goes to confirmAndApply, which prints the counts, asks, merges the facts with the
 * log already held and refreshes the analysis. Until the answer is yes the document's log is not
 * replaced, so a failed, interrupted or declined import leaves it as it was.
 */
#include "commands/log_import_commands.hpp"

#include <algorithm>
#include <vector>

#include "analysis/data_regions.hpp"
#include "commands/whole_files.hpp"
#include "document/log_import.hpp"
#include "document/messages.hpp"
#include "document/replace_question.hpp"
#include "platform/ascii_case.hpp"
#include "platform/files.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

// The largest of the logs read whole: the usage map with every coprocessor's part.
constexpr std::int64_t largestCodeDataLog = 64 * 1024 * 1024;
// Trace logs are read through one buffer of this size, so they need no limit like the one above.
constexpr std::size_t tracePiece = 4 * 1024 * 1024;

std::string count(std::int64_t n, std::string_view what) { return std::to_string(n) + " " + std::string(what); }

// The counts of an import, one line.
std::string importSummary(std::string_view title, const LogImport& import) {
    // These three counts are printed even when they are zero; the later ones appear only when
    // there is something to tell.
    std::string line = std::string(title) + ": " + count(import.instructions, "instructions, ") +
                       count(import.dataBytes, "data bytes, ") + count(import.targets, "jump targets and subroutines");
    if (import.codeAndData > 0) {
        line += ", " + count(import.codeAndData, "bytes both code and data (taken as code)");
    }
    if (import.otherWidths > 0) {
        line += ", " + count(import.otherWidths, "instructions also run with other widths (the first kept)");
    }
    if (import.outside > 0) {
        line += ", " + count(import.outside, "places outside the image skipped");
    }
    return line;
}

// Asks, then makes the log the document's: its facts over those of an earlier log of the same
// image, byte by byte where it says something; its registers where it has any.
void confirmAndApply(ProgramState& state, const std::string& title, LogImport import) {
    Console& console = state.run.console;
    console.printLine(importSummary(title, import));
    // Jump targets alone do not count as content. Returning here means that no question is asked
    // about an import that would add no facts.
    if (import.instructions == 0 && import.dataBytes == 0) {
        console.printLine("Error - The log holds nothing for this image");
        return;
    }
    if (!confirmAdd(console)) {
        return;
    }
    Document& document = state.document;
    LoggedFacts logged = std::move(import.logged);
    // Facts are merged by index, so both logs must cover the same number of bytes. The pointer may
    // refer to document.logged itself, so everything wanted from the old log is copied before the
    // assignment below overwrites it.
    if (const LoggedFacts* before = document.currentLog(); before != nullptr && before->facts.size() == logged.facts.size()) {
        for (std::size_t i = 0; i < logged.facts.size(); ++i) {
            // Zero means that the new log says nothing of this byte. An old 5 under a new 0 stays
            // 5, while under a new 3 it becomes 3; the values are not combined bit by bit.
            if (logged.facts[i] == 0) {
                logged.facts[i] = before->facts[i];
            }
        }
        // Registers come whole from one log or the other and are never mixed.
        if (logged.registers.empty()) {
            logged.registers = before->registers;
        }
    }
    // Counted from the stored log and not from before, which may be null, so the number also rises
    // when nothing was merged.
    logged.version = document.logged.version + 1;
    document.logged = std::move(logged);
    // The new log has to be in place before the refresh, and the conflicts are printed afterwards
    // because they come from the refreshed analysis.
    refreshAnalysis(document, state.run);
    printLogConflicts(console, document.analysis);
}

std::string shownRomBytes(std::int64_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

bool isTraceLogFile(const ProgramState& /*state*/, const ImportProbe& probe) { return looksLikeTraceLog(probe.head); }

bool isCodeDataLogFile(const ProgramState& state, const ImportProbe& probe) {
    return looksLikeCodeDataLog(probe.head, probe.name, probe.length, state.document.is65816());
}

// Streams the log through the reader into the collected facts. Nothing reaches the document before
// the last step, so every early return can simply drop what was gathered.
void importTraceLogFile(ProgramState& state, const ImportProbe& probe) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    ReadOnlyFile file;
    if (!file.open(probe.path)) {
        console.printLine(messages::cannotRead(probe.name, file.errorText()));
        return;
    }
    TraceLogImport facts(state.document);
    TraceLogReader reader;
    const auto collect = [&](const TracedInstruction& instruction) { facts.add(instruction); };
    std::vector<std::uint8_t> piece(tracePiece);
    const std::int64_t length = file.length();
    for (std::int64_t at = 0; at < length; at += static_cast<std::int64_t>(tracePiece)) {
        // Polled once per piece, so an interruption takes effect before the next 4 MiB are read.
        if (state.run.interrupted()) {
            console.printLine(messages::interrupted);
            return;
        }
        // The last piece may be shorter: a log of 10 MiB is read as 4, 4 and 2.
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(length - at, tracePiece));
        if (!file.readAt(at, std::span(piece.data(), size))) {
            console.printLine(messages::cannotRead(probe.name, file.errorText()));
            return;
        }
        // A piece can end in the middle of a line. One reader therefore serves the whole file and
        // has to be fed the pieces in order.
        reader.feed(std::span<const std::uint8_t>(piece.data(), size), collect);
    }
    // Lets the reader hand over what it still holds after the last piece, so it has to come before
    // facts.finish.
    reader.finish(collect);
    LogImport import = facts.finish(state.run);
    if (import.interrupted) {
        console.printLine(messages::interrupted);
        return;
    }
    confirmAndApply(state, screenText(probe.name) + " (bsnes-plus trace log)", std::move(import));
}

// Reads the whole log, checks that it belongs to this image, and only then turns it into facts.
void importCodeDataLogFile(ProgramState& state, const ImportProbe& probe) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    std::optional<std::string> bytes = readWholeFile(console, probe.name, largestCodeDataLog, "a code/data log");
    if (!bytes) {
        return;
    }
    const LogTarget target = logTargetOf(state.document);
    LogRead read = readCodeDataLog(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), probe.name, target);
    bytes.reset();  // the facts are read: the file's bytes are not needed again
    const std::string shownName = screenText(probe.name);
    switch (read.status) {
        case LogReadStatus::notALog:
        case LogReadStatus::malformed:
            console.printLine("Error - " + shownName + " is not a code/data log this program reads");
            return;
        case LogReadStatus::otherRom:
            // Outside SNES the size shown is the sum of both parts: 32768 and 8192 appear as 40960
            // bytes.
            console.printLine("Error - " + shownName + " was logged for a ROM of " + shownRomBytes(read.loggedBytes) +
                              ", not this one of " + shownRomBytes(target.romBytes + (target.snes ? 0 : target.chrBytes)));
            return;
        case LogReadStatus::read:
            break;
    }
    // Only a log that carries a CRC-32 is compared this way; for others the status above has to be
    // enough.
    if (read.log.crc32) {
        const std::optional<std::uint32_t> crc = romCrc32(state.document, state.run);
        if (!crc) {
            console.printLine(state.run.interrupted() ? std::string(messages::interrupted)
                                                      : std::string(messages::cannotReadTarget));
            return;
        }
        if (*crc != *read.log.crc32) {
            const std::string line = shownName + " was logged for a ROM whose CRC-32 is " + hexText(*read.log.crc32, 8) +
                                     "; this image's is " + hexText(*crc, 8);
            if (!console.asksQuestions()) {
                console.printLine("Error - " + line);  // a script does not take another ROM's log
                return;
            }
            // No answer is read here. The question that counts is the one confirmAndApply asks
            // after printing the counts.
            console.printLine(line + ". Add it all the same?");
        }
    }
    LogImport import = importCodeDataLog(state.document, state.run, read.log);
    // Swapping with an empty temporary releases the memory at once, where clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(read.log.bits);  // not needed while the analysis is worked out
    if (import.interrupted) {
        console.printLine(messages::interrupted);
        return;
    }
    confirmAndApply(state, shownName + " (" + std::string(codeDataLogRow(read.log.format).description) + ")",
                    std::move(import));
}

void printLogConflicts(Console& console, const AnalysisState& analysis) {
    if (analysis.logConflictCount == 0) {
        return;
    }
    std::string line = count(analysis.logConflictCount, "places where the flow disagrees with the log, the log kept:");
    // logConflicts may hold fewer addresses than logConflictCount says; the dots added below mark
    // a list that was cut short.
    for (std::int32_t shown : analysis.logConflicts) {
        line.push_back(' ');
        // Addresses up to FFFF take four digits and higher ones six, so 8000 and 018000 stay
        // distinct.
        appendHex(line, static_cast<std::uint32_t>(shown), shown <= 0xFFFF ? 4 : 6);
    }
    if (analysis.logConflictCount > static_cast<std::int64_t>(analysis.logConflicts.size())) {
        line += " ...";
    }
    console.printLine(line);
}

bool isCodeDataLogName(std::string_view name) {
    // More than four characters are required, so ".cdl" alone is no log name while "a.cdl" and
    // "GAME.CDL" are.
    return name.size() > 4 && lowerCased(name.substr(name.size() - 4)) == ".cdl";
}

void exportCodeDataLog(ProgramState& state, const std::string& name) {
    Console& console = state.run.console;
    Document& document = state.document;
    if (!document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    // Refreshed first so that the export works from the current state; if there is still no
    // analysis afterwards, there is nothing to write.
    refreshAnalysis(document, state.run);
    if (document.currentAnalysis() == nullptr) {
        console.printLine("Error - Nothing is known of the code yet: TRACE, mark or IMPORT a log first");
        return;
    }
    // The checksum becomes part of the written log, so the export stops when it cannot be worked
    // out.
    const std::optional<std::uint32_t> crc = romCrc32(document, state.run);
    if (!crc) {
        console.printLine(state.run.interrupted() ? std::string(messages::interrupted) : std::string(messages::cannotReadTarget));
        return;
    }
    const std::vector<std::uint8_t> bits = loggedBitsOfAnalysis(document);
    const std::vector<std::uint8_t> file = mesen2CodeDataLog(bits, *crc, document.is65816());
    AtomicFileWriter writer;
    const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (!(writer.open(pathForWriting(name)) && writer.write(text) && writer.commit())) {
        writer.abandon();
        console.printLine(messages::cannotWrite(screenText(name), writer.errorText()));
        return;
    }
    // A byte flagged as both code and data is counted in both totals, so their sum can exceed the
    // number of bytes marked.
    const auto code = std::count_if(bits.begin(), bits.end(), [](std::uint8_t b) { return (b & log_bit::code) != 0; });
    const auto data = std::count_if(bits.begin(), bits.end(), [](std::uint8_t b) { return (b & log_bit::data) != 0; });
    console.printLine(std::to_string(code) + " code bytes and " + std::to_string(data) + " data bytes written to " +
                      screenText(name) + " (Mesen 2 code/data log)");
}

}  // namespace kova
