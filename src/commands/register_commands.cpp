// DBANK and DPAGE: the data bank and the direct page from an address on, by hand. They win
// over what TRACE found; "TRACE" in place of the value hands the rest back to it.
#include <optional>
#include <string>

#include "analysis/data_regions.hpp"
#include "analysis/trace_analysis.hpp"
#include "commands/arguments.hpp"
#include "commands/commands.hpp"
#include "document/messages.hpp"
#include "document/register_settings.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

// The shared body of both commands; the setting supplies the texts, the highest value and the
// member that holds the runs. All checks come before the one change at the end.
void runRegisterSetting(ProgramState& state, const CommandArgs& args, const RegisterSetting& setting) {
    Console& console = state.run.console;
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    // Listing comes before the processor check, so it works whatever the processor is.
    if (args.count == 0) {
        const std::vector<std::string> lines = registerSettingLines(state.document, setting);
        if (lines.empty()) {
            console.printLine(setting.noneSet);
        }
        for (const std::string& line : lines) {
            console.printLine(line);
        }
        return;
    }
    if (args.count < 2) {
        console.printLine(messages::notEnoughParameters);
        return;
    }
    if (!state.document.is65816()) {
        console.printLine("Error - Only the 65816 has a data bank and a direct page");
        return;
    }
    const std::string& where = args.arg(1);
    const std::int32_t shown = addressOrName(state.document, where, args.typedArg(1));
    if (shown == -1) {
        console.printLine("Error - Label " + screenText(where) + " is not defined");
        return;
    }
    // The runs are kept by absolute image address, so a shown address without a byte in the image
    // cannot start one.
    const std::optional<std::int32_t> absolute = imageAddressOf(state.document, shown);
    if (!absolute) {
        console.printLine("Error - " + screenText(where) + " is outside the image");
        return;
    }
    const std::string& typedValue = args.arg(2);
    // This value is stored as it is when the hand-back word is given, which ends the manual
    // setting from that address on.
    std::int32_t value = unknownRegister;
    if (typedValue != handBackWord) {
        // Empty or non-hex text becomes -1 without being converted, so the one test below refuses
        // it with the setting's own message.
        const std::int32_t number =
            !typedValue.empty() && isHexText(typedValue) ? boundedHexValue(typedValue, setting.highest) : -1;
        if (number < 0) {
            console.printLine(setting.badValue);
            return;
        }
        value = number;
    }
    // setting.runs is a pointer to member: it picks which register's runs in userRegisters are
    // changed, so the other register keeps its own.
    setRegisterFrom(state.document.userRegisters.*setting.runs, *absolute, value);
    // The names of RAM follow the registers.
    refreshAnalysis(state.document, state.run);
}

}  // namespace

void runDbank(ProgramState& state, const CommandArgs& args) { runRegisterSetting(state, args, dataBankSetting); }

void runDpage(ProgramState& state, const CommandArgs& args) { runRegisterSetting(state, args, directPageSetting); }

}  // namespace kova
