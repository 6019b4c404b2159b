#pragma once
// Every message the commands print, in one place: each text is written once, and a test
// reaches each one (tests/unit/messages_test.cpp). Texts with a part filled in at run time
// are built by the functions below.
#include <cstdint>
#include <string>
#include <string_view>

namespace kova::messages {

// Files and names.
inline constexpr std::string_view fileNameRule = "Error - Filename must be 8 characters or less, and may not contain";
inline constexpr std::string_view fileNameRuleEnd = "        an extension";
inline constexpr std::string_view grabNameTooLong = "Error - Filename must be 11 characters or less.";
inline constexpr std::string_view grabNameMissing = "Error - A filename must be specified.";
inline constexpr std::string_view symbolFileNotFound = "Error - Symbol table file not found";
inline constexpr std::string_view noLabelsDefined = "Error - No labels defined";
inline constexpr std::string_view cannotReadTarget = "Error - Cannot read the target file.";
inline constexpr std::string_view grabTooLarge = "Error - The file is over 2 GiB: specify an end address.";

// The target file.
inline constexpr std::string_view noFileOpen = "No file open for disassembly.";
inline constexpr std::string_view noFileOpenForCommand = "Error - No file open for disassembly";
inline constexpr std::string_view noFileToSearch = "Error - No file open to search";
inline constexpr std::string_view headerLengthMissing = "Error - A header length must be specified.";
inline constexpr std::string_view headerLengthInvalid =
    "Error - Header length must be a valid hexadecimal number from 0 to FFFFFF.";
inline constexpr std::string_view onlyOneArgument = "Error - Only one argument allowed.";
inline constexpr std::string_view startAddressMissing = "Error - Specify a start address.";
inline constexpr std::string_view onlyStartAddress = "Error - Only a start address may be specified.";

// Addresses and ranges.
inline constexpr std::string_view addressInvalid =
    "Error - Address must be a valid hexadecimal number from 0 to FFFFFF.";
inline constexpr std::string_view invalidStart = "Error - Invalid start address";
inline constexpr std::string_view invalidEnd = "Error - Invalid end address";
inline constexpr std::string_view startAfterEnd = "Error - Start address is larger than end address.";
inline constexpr std::string_view noStartAddress = "Error - No start address specified";

// Labels, constants and mode switches.
inline constexpr std::string_view labelDoesNotExist = "Error - Label does not exist";
inline constexpr std::string_view addressHasNoLabel = "Error - Address has no label";
inline constexpr std::string_view labelTooLong = "Error - Label must be 10 characters or less";
inline constexpr std::string_view labelAndAddressExist = "Error - This label AND address both exist.";
inline constexpr std::string_view labelAndAddressDiffer =
    "Error - This label AND address both exist, but are associated with";
inline constexpr std::string_view labelAndAddressDifferEnd = "        different memory locations.";
inline constexpr std::string_view labelOrAddressOnly = "Error - Only a label or address may be specified.";
inline constexpr std::string_view labelOrAddressMissing = "Error - A valid label or address must be specified.";
inline constexpr std::string_view alreadyDefined = "Error - Either this address or label is already defined.";
inline constexpr std::string_view notEnoughParameters = "Error - Not enough parameters";
inline constexpr std::string_view invalidConstantType = "Error - Invalid constant type";
inline constexpr std::string_view constantLengthInvalid = "Error - Length must be 1 or greater";

// The processor.
inline constexpr std::string_view cpuMissing = "Error - Specify a CPU type: 6502, 65C02 or 65816.";
inline constexpr std::string_view cpuOnlyOne = "Error - Only a single CPU type may be specified.";
inline constexpr std::string_view cpuInvalid = "Error - CPU type must be 6502, 65C02 or 65816.";

// Dumps and search.
inline constexpr std::string_view xorMissing = "Error - Exclusive or value must be specified.";
inline constexpr std::string_view xorInvalid = "Error - Exclusive or value must be from 0 to FF";
inline constexpr std::string_view dumpLengthInvalid = "Error - If defined, length must be 1 or more";
inline constexpr std::string_view noBytesToFind = "Error - No bytes to be found specified";
inline constexpr std::string_view byteInvalid = "Error - All bytes in sequence must be 0 to FF.";
inline constexpr std::string_view sequenceNotFound = "Sequence not found.";
// Printed without a line end: "  Aborted." or the erase follows on the same line.
inline constexpr std::string_view printerNotReady = "Error - Printer not ready.  Correct problem or press <ESC>.";

// Reassemblable source.
inline constexpr std::string_view syntaxInvalid = "Error - Syntax must be CA65 or 64TASS";

// The command line.
inline constexpr std::string_view redoFromStart = "Redo from start";
inline constexpr std::string_view lineTooLong = "Error - Line too long";
// The one line a long command prints when Ctrl-C ends it early.
inline constexpr std::string_view interrupted = "Interrupted.";

// Outside text (typed names, names from files) goes through the screen's glyph rule.
std::string cannotWrite(std::string_view name, std::string_view reason);
std::string cannotRead(std::string_view name, std::string_view reason);
std::string cannotOpen(std::string_view name, std::string_view reason);
std::string fileNotFound(std::string_view name);
std::string startFileNotFound(std::string_view name);
std::string noSymbolRecords(std::string_view fileName);
std::string recordsNotLoaded(std::int64_t count, std::string_view fileName);
std::string tableFullRecordsNotLoaded(std::int64_t count);
std::string tableFull();
std::string modeSwitchesFull();
std::string assemblerSyntax(std::string_view dialect);
// "Wrote NAME.S[ and NAME.CFG]; rebuild with: COMMAND".
std::string assemblerSourceWritten(std::string_view name, bool withConfig, std::string_view rebuild);
// The same with the files as spelt on disk.
std::string assemblerFilesWritten(std::string_view sourceFile, std::string_view configFile, std::string_view rebuild);
std::string rebuildReplacesTarget(std::string_view outputName);
// "Wrote NAME.S, NAME.CFG and NAME.CHR; rebuild with: COMMAND", each file where there is one.
std::string wholeSourceWritten(std::string_view name, bool withConfig, bool withSideFile, std::string_view rebuild);

}  // namespace kova::messages
