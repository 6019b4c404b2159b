/*
 * Gives the commands one common signature, so that a table can hold them as plain function
 * pointers. Handlers receive the split command line and a mutable ProgramState, through which they
 * share the document and the console. The signature says nothing about how many arguments a
 * command takes, so a handler has to check args.count itself. It also returns nothing: a failure
 * is reported by printing a message, and the caller cannot tell it from success.
 */
#pragma once
// Every command's entry point; the dispatcher's table maps command words to these.
#include <string_view>

#include "commands/command_args.hpp"
#include "commands/program_state.hpp"

namespace kova {

using CommandHandler = void (*)(ProgramState&, const CommandArgs&);

// shell/
void runQuit(ProgramState& state, const CommandArgs& args);
void runHelp(ProgramState& state, const CommandArgs& args);
void runHelpx(ProgramState& state, const CommandArgs& args);
// image/
void runLoad(ProgramState& state, const CommandArgs& args);
void runHedr(ProgramState& state, const CommandArgs& args);
void runOrg(ProgramState& state, const CommandArgs& args);
void runSfx(ProgramState& state, const CommandArgs& args);
void runAbs(ProgramState& state, const CommandArgs& args);
void runMap(ProgramState& state, const CommandArgs& args);
void runInfo(ProgramState& state, const CommandArgs& args);
void runNes(ProgramState& state, const CommandArgs& args);
// symbols/
void runLab(ProgramState& state, const CommandArgs& args);
void runDell(ProgramState& state, const CommandArgs& args);
void runDc(ProgramState& state, const CommandArgs& args);
void runReg(ProgramState& state, const CommandArgs& args);
void runSsym(ProgramState& state, const CommandArgs& args);
void runLsym(ProgramState& state, const CommandArgs& args);
void runImport(ProgramState& state, const CommandArgs& args);
void runExport(ProgramState& state, const CommandArgs& args);
void runPlatform(ProgramState& state, const CommandArgs& args);
// Also keeps a short classic label in the symbol table at the same address, entering one where
// there is none.
void runName(ProgramState& state, const CommandArgs& args);
void runRem(ProgramState& state, const CommandArgs& args);
// With text it adds one more line to the note, so repeated calls build it up; without text it
// erases the note.
void runNote(ProgramState& state, const CommandArgs& args);
void runUndo(ProgramState& state, const CommandArgs& args);
void runRedo(ProgramState& state, const CommandArgs& args);
void runSave(ProgramState& state, const CommandArgs& args);
void runOpen(ProgramState& state, const CommandArgs& args);
// disasm/
void runCpu(ProgramState& state, const CommandArgs& args);
void runList(ProgramState& state, const CommandArgs& args);  // "L" and "[addr/label]L"
void runDasm(ProgramState& state, const CommandArgs& args);
void runFout(ProgramState& state, const CommandArgs& args);
void runPage(ProgramState& state, const CommandArgs& args);
void runSyntax(ProgramState& state, const CommandArgs& args);
// When no source could be written, the document's width state is put back to what it was before
// the command.
void runAsm(ProgramState& state, const CommandArgs& args);
void runTrace(ProgramState& state, const CommandArgs& args);
void runXref(ProgramState& state, const CommandArgs& args);
void runCode(ProgramState& state, const CommandArgs& args);
void runData(ProgramState& state, const CommandArgs& args);
void runUnmark(ProgramState& state, const CommandArgs& args);
void runDbank(ProgramState& state, const CommandArgs& args);
void runDpage(ProgramState& state, const CommandArgs& args);
// tools/
void runDump(ProgramState& state, const CommandArgs& args);
void runPdump(ProgramState& state, const CommandArgs& args);
void runFdump(ProgramState& state, const CommandArgs& args);
// A single argument is the exclusive-or value, not the address: XDUMP FF starts at the current
// address. With two words the address comes first, with three the length stands between them.
void runXdump(ProgramState& state, const CommandArgs& args);
void runPxdump(ProgramState& state, const CommandArgs& args);
void runFxdump(ProgramState& state, const CommandArgs& args);
void runFind(ProgramState& state, const CommandArgs& args);
void runGrab(ProgramState& state, const CommandArgs& args);

}  // namespace kova
