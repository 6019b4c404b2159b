// SFX and ABS: one address converted each way, rightmost six digits shown.
#include "shell/arguments.hpp"
#include "shell/commands.hpp"
#include "shell/messages.hpp"

namespace kova {
namespace {

void printConverted(ProgramState& state, const CommandArgs& args, AddressHook convert) {
    const std::string& text = args.arg(1);
    if (!isHexText(text)) {
        state.console.printLine(messages::addressInvalid);
        return;
    }
    state.console.printLine(hexText(static_cast<std::uint32_t>(convert(hexValue(text))), 6));
}

}  // namespace

void runSfx(ProgramState& state, const CommandArgs& args) {
    printConverted(state, args, state.profile.absoluteToSfx);
}

void runAbs(ProgramState& state, const CommandArgs& args) {
    printConverted(state, args, state.profile.sfxToAbsolute);
}

}  // namespace kova
