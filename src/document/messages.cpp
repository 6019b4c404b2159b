/*
 * Builds the message texts that have a part filled in at run time and returns each as a string.
 * File names and rebuild commands go through screenText or appendScreenText, while reasons and the
 * dialect are added as they stand. No function here checks whether its message applies; that is up
 * to the caller.
 */
#include "document/messages.hpp"

#include <vector>

#include "document/symbol_table.hpp"
#include "platform/screen_text.hpp"

namespace kova::messages {
namespace {

// Shared by the three messages below. Each start must end in a blank, since the name follows it
// directly.
std::string withReason(std::string_view start, std::string_view name, std::string_view reason) {
    std::string out(start);
    appendScreenText(out, name);
    out.append(": ");
    out.append(reason);
    return out;
}

}  // namespace

std::string cannotWrite(std::string_view name, std::string_view reason) {
    return withReason("Error - Cannot write ", name, reason);
}

std::string cannotRead(std::string_view name, std::string_view reason) {
    return withReason("Error - Cannot read ", name, reason);
}

std::string cannotOpen(std::string_view name, std::string_view reason) {
    return withReason("Error - Cannot open ", name, reason);
}

std::string fileNotFound(std::string_view name) { return "File not found - " + screenText(name); }

std::string startFileNotFound(std::string_view name) { return "Error-" + screenText(name) + " not found."; }

std::string noSymbolRecords(std::string_view fileName) {
    return "Error - " + screenText(fileName) + " holds no symbol records";
}

std::string recordsNotLoaded(std::int64_t count, std::string_view fileName) {
    return "Error - " + std::to_string(count) + " records of " + screenText(fileName) +
           " were not loaded (repeated or out of range)";
}

std::string tableFullRecordsNotLoaded(std::int64_t count) {
    // The limit is taken from labelCapacity, so the text follows the constant when it changes.
    return "Error - " + std::to_string(labelCapacity) + " labels and constants already defined; " +
           std::to_string(count) + " records not loaded.";
}

std::string tableFull() { return "Error - " + std::to_string(labelCapacity) + " labels and constants already defined."; }

std::string modeSwitchesFull() {
    return "Error - " + std::to_string(lastModeSwitchSlot) + " Mode switches already defined.";
}

std::string assemblerSyntax(std::string_view dialect) { return "Assembler syntax: " + std::string(dialect); }

std::string assemblerFilesWritten(std::string_view sourceFile, std::string_view configFile, std::string_view rebuild) {
    std::string out = "Wrote ";
    appendScreenText(out, sourceFile);
    // An empty configFile means there is none to name, and the text goes straight on: "Wrote
    // game.s; rebuild with: ".
    if (!configFile.empty()) {
        out.append(" and ");
        appendScreenText(out, configFile);
    }
    out.append("; rebuild with: ");
    appendScreenText(out, rebuild);
    return out;
}

// Takes the name without an extension and adds .S and .CFG itself, unlike assemblerFilesWritten,
// which gets finished file names.
std::string assemblerSourceWritten(std::string_view name, bool withConfig, std::string_view rebuild) {
    std::string out = "Wrote ";
    appendScreenText(out, name);
    out.append(".S");
    if (withConfig) {
        out.append(" and ");
        appendScreenText(out, name);
        out.append(".CFG");
    }
    out.append("; rebuild with: ");
    appendScreenText(out, rebuild);
    return out;
}

std::string rebuildReplacesTarget(std::string_view outputName) {
    // The file open for disassembly: running the rebuild as given would lose what the source leaves out.
    std::string out = "Note - The rebuild overwrites ";
    appendScreenText(out, outputName);
    out.append(", which holds more than this source.");
    return out;
}

std::string wholeSourceWritten(std::string_view name, bool withConfig, bool withSideFile, std::string_view rebuild) {
    // The source is in the list in every case; the other files join it in the order they are to be
    // named, because the loop below only adds separators.
    std::vector<std::string> files{".S"};
    if (withConfig) {
        files.emplace_back(".CFG");
    }
    if (withSideFile) {
        files.emplace_back(".CHR");
    }
    std::string out = "Wrote ";
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The first file gets no separator even when it is also the last, so that test comes
        // first. Three files read "A.S, A.CFG and A.CHR", two read "A.S and A.CHR".
        out.append(i == 0 ? "" : i + 1 == files.size() ? " and " : ", ");
        appendScreenText(out, name);
        out.append(files[i]);
    }
    out.append("; rebuild with: ");
    appendScreenText(out, rebuild);
    return out;
}

}  // namespace kova::messages
