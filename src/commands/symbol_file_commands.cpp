// SSYM name and LSYM name: the symbol table to and from NAME.DST.
#include <string>

#include "platform/files.hpp"
#include "commands/commands.hpp"
#include "commands/file_names.hpp"
#include "document/messages.hpp"
#include "document/symbol_files.hpp"

namespace kova {

void runSsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return;
    }
    const SymbolTable& symbols = state.symbols;
    if (symbols.record(firstModeSwitchSlot).address == -1 && symbols.nextFreeSlot() == firstLabelSlot) {
        state.console.printLine(messages::noLabelsDefined);
        return;
    }
    const std::string fileName = name + ".DST";
    AtomicFileWriter file;
    const bool ok = file.open(pathForWriting(fileName)) && writeSymbolRecords(symbols, file) && file.commit();
    if (!ok) {
        file.abandon();
        state.console.printLine(messages::cannotWrite(fileName, file.errorText()));
    }
}

void runLsym(ProgramState& state, const CommandArgs& args) {
    const std::string& name = args.arg(1);
    if (!acceptFileName(state.console, name, FileNameRule::baseName)) {
        return;
    }
    const std::string fileName = name + ".DST";
    const std::optional<std::string> path = findExistingFile(fileName);
    if (!path) {
        state.console.printLine(messages::symbolFileNotFound);
        return;
    }
    ReadOnlyFile file;
    if (!file.open(*path)) {
        state.console.printLine(messages::cannotRead(fileName, file.errorText()));
        return;
    }
    const std::int64_t length = file.length();
    if (length < symbolRecordSize) {
        state.console.printLine(messages::noSymbolRecords(fileName));
        return;
    }
    // The table changes only once the whole file was read.
    SymbolTable loaded;
    const SymbolLoad load = loadSymbolRecords(file, length / symbolRecordSize, loaded, state.interruptFlag);
    switch (load.end) {
        case SymbolLoadEnd::readError:
            state.console.printLine(messages::cannotRead(fileName, file.errorText()));
            return;
        case SymbolLoadEnd::interrupted:
            state.console.printLine(messages::interrupted);
            return;
        case SymbolLoadEnd::loaded:
            break;
    }
    state.symbols = std::move(loaded);
    if (load.dropped > 0) {
        state.console.printLine(messages::recordsNotLoaded(load.dropped, fileName));
    }
    if (load.pastCapacity > 0) {
        state.console.printLine(messages::tableFullRecordsNotLoaded(load.pastCapacity));
    }
}

}  // namespace kova
