/*
 * Changes the user's data bank or direct page runs and lists them as the commands that would set
 * them again.
 */
#include "document/register_settings.hpp"

#include "document/document.hpp"
#include "platform/hex_text.hpp"

namespace kova {

void setRegisterFrom(RegisterRuns& runs, std::int32_t absolute, std::int32_t value) {
    runs.set(absolute, value);
    // Appending the changes anew drops repeats: with 7E from 8000 and 7F from 9000, setting 7E at
    // 9000 leaves only the change at 8000.
    RegisterRuns kept;
    for (const RegisterChange& change : runs.changes()) {
        kept.append(change.absolute, change.value);
    }
    runs = std::move(kept);
}

std::vector<std::string> registerSettingLines(const Document& document, const RegisterSetting& setting) {
    std::vector<std::string> lines;
    // setting.runs is a member pointer that picks the bank or page runs.
    for (const RegisterChange& change : (document.userRegisters.*setting.runs).changes()) {
        std::string line(setting.word);
        line.push_back(' ');
        appendHex(line, static_cast<std::uint32_t>(document.toShown(change.absolute)), 6);
        line.push_back(' ');
        if (change.value == unknownRegister) {
            line.append(handBackWord);
        } else {
            appendHex(line, static_cast<std::uint32_t>(change.value), setting.digits);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kova
