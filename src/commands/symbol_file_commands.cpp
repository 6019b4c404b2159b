// SSYM name and LSYM name: the symbol table to and from NAME.DST.
#include <string>

#include "commands/commands.hpp"
#include "commands/file_names.hpp"
#include "commands/mark_files.hpp"
#include "document/messages.hpp"
#include "document/project_messages.hpp"
#include "document/symbol_files.hpp"
#include "platform/files.hpp"

namespace kova {

// Writes the records first and the marks last. A refused name, an empty table or a failed write
// returns early, so the marks are saved only beside a symbol file that was committed.
void runSsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.run.console, name, FileNameRule::baseName)) {
        return;
    }
    const SymbolTable& symbols = state.document.symbols;
    // The table counts as empty only if the first mode switch slot is unused and no label slot is
    // taken; one mode switch alone is worth a file.
    if (symbols.record(firstModeSwitchSlot).address == -1 && symbols.nextFreeSlot() == firstLabelSlot) {
        state.run.console.printLine(messages::noLabelsDefined);
        return;
    }
    const std::string fileName = name + ".DST";
    AtomicFileWriter file;
    // The chain stops at the first failure, so commit is reached only after the records were
    // written; a failure at any of the three steps leads to abandon and one message.
    const bool ok = file.open(pathForWriting(fileName)) && writeSymbolRecords(symbols, file) && file.commit();
    if (!ok) {
        file.abandon();
        state.run.console.printLine(messages::cannotWrite(fileName, file.errorText()));
        return;
    }
    // The record file holds each long name as its record's short one.
    if (const std::size_t shortened = state.document.names.countShown(symbols); shortened > 0) {
        state.run.console.printLine(messages::namesShortened(shortened, fileName));
    }
    saveMarksBeside(state, name);
}

// Loads into a local table and swaps it in at the end, so each error return leaves the document's
// symbols as they were.
void runLsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.run.console, name, FileNameRule::baseName)) {
        return;
    }
    const std::string fileName = name + ".DST";
    const std::optional<std::string> path = findExistingFile(fileName);
    if (!path) {
        state.run.console.printLine(messages::symbolFileNotFound);
        return;
    }
    ReadOnlyFile file;
    if (!file.open(*path)) {
        state.run.console.printLine(messages::cannotRead(fileName, file.errorText()));
        return;
    }
    const std::int64_t length = file.length();
    // A file shorter than one record, an empty one included, is an error and does not clear the
    // table.
    if (length < symbolRecordSize) {
        state.run.console.printLine(messages::noSymbolRecords(fileName));
        return;
    }
    // The table changes only once the whole file was read.
    SymbolTable loaded;
    // The division rounds down, so a partial record at the end of the file is not asked for.
    const SymbolLoad load = loadSymbolRecords(file, length / symbolRecordSize, loaded, state.run.interruptFlag);
    switch (load.end) {
        case SymbolLoadEnd::readError:
            state.run.console.printLine(messages::cannotRead(fileName, file.errorText()));
            return;
        case SymbolLoadEnd::interrupted:
            state.run.console.printLine(messages::interrupted);
            return;
        case SymbolLoadEnd::loaded:
            break;
    }
    // Records that were dropped or did not fit do not stop the load: the rest replaces the old
    // table, the marks follow, and the two counts are reported last.
    state.document.symbols = std::move(loaded);
    loadMarksBeside(state, name);
    if (load.dropped > 0) {
        state.run.console.printLine(messages::recordsNotLoaded(load.dropped, fileName));
    }
    if (load.pastCapacity > 0) {
        state.run.console.printLine(messages::tableFullRecordsNotLoaded(load.pastCapacity));
    }
}

}  // namespace kova
