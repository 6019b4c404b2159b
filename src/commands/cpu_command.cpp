// The CPU command and the processor choice.
#include <array>

#include "commands/commands.hpp"
#include "document/messages.hpp"

namespace kova {
namespace {

struct CpuName {
    std::string_view name;
    CpuType cpu;
};

// The messages name the classic types only; W65C02 is an extended one, shown by HELPX.
constexpr std::array<CpuName, 4> cpuNames = {{{"6502", CpuType::mos6502},
                                              {"65C02", CpuType::wdc65c02},
                                              {"65816", CpuType::wdc65816},
                                              {"W65C02", CpuType::w65c02}}};

}  // namespace

std::string_view cpuTypeName(CpuType cpu) {
    for (const CpuName& entry : cpuNames) {
        if (entry.cpu == cpu) {
            return entry.name;
        }
    }
    return {};
}

void selectCpuType(ProgramState& state, CpuType cpu) {
    state.document.cpu = cpu;
}

void runCpu(ProgramState& state, const CommandArgs& args) {
    if (args.count == 0) {
        state.run.console.printLine(messages::cpuMissing);
        return;
    }
    if (args.count >= 2) {
        state.run.console.printLine(messages::cpuOnlyOne);
        return;
    }
    for (const CpuName& entry : cpuNames) {
        if (args.arg(1) == entry.name) {
            selectCpuType(state, entry.cpu);
            return;
        }
    }
    state.run.console.printLine(messages::cpuInvalid);
}

}  // namespace kova
