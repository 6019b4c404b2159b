// The CPU command and the processor choice.
#include "commands/commands.hpp"
#include "document/messages.hpp"

namespace kova {

void selectCpuType(ProgramState& state, CpuType cpu) {
    state.document.cpu = cpu;
}

void runCpu(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.run.console.printLine(messages::cpuMissing);
        return;
    }
    // Empty arguments count too, so two blanks between CPU and the type make two arguments and end
    // here.
    if (args.count >= 2) {
        state.run.console.printLine(messages::cpuOnlyOne);
        return;
    }
    // An unknown name gives no value, and the document keeps the processor it had.
    if (const std::optional<CpuType> cpu = cpuTypeNamed(args.arg(1))) {
        selectCpuType(state, *cpu);
        return;
    }
    state.run.console.printLine(messages::cpuInvalid);
}

}  // namespace kova
