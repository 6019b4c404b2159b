#pragma once
// DBANK and DPAGE: the user's data bank and direct page from an address on, and the lines
// that list them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/code_registers.hpp"

namespace kova {

struct Document;

// One of the two registers the user can set, with its command word and its digits.
struct RegisterSetting {
    std::string_view word;  // DBANK, DPAGE
    RegisterRuns CodeRegisterRuns::*runs;
    std::int32_t highest;  // FF, FFFF
    int digits;
    std::string_view noneSet;   // the listing when nothing is set
    std::string_view badValue;  // the error for a value out of range
};
inline constexpr RegisterSetting dataBankSetting{"DBANK", &CodeRegisterRuns::dataBank, 0xFF, 2, "No data bank set",
                                                 "Error - Data bank must be 00 to FF, or TRACE"};
inline constexpr RegisterSetting directPageSetting{"DPAGE", &CodeRegisterRuns::directPage, 0xFFFF, 4,
                                                   "No direct page set",
                                                   "Error - Direct page must be 0000 to FFFF, or TRACE"};

// Sets the value from `absolute` on, up to the next change; unknownRegister hands the range
// to TRACE. A change that repeats the value in force before it is dropped.
void setRegisterFrom(RegisterRuns& runs, std::int32_t absolute, std::int32_t value);

// "DBANK 018000 7E", "DBANK 01A000 TRACE": each change as the command that makes it, by
// shown address, in the order of the internal addresses.
std::vector<std::string> registerSettingLines(const Document& document, const RegisterSetting& setting);

// The word that hands a range back.
inline constexpr std::string_view handBackWord = "TRACE";

}  // namespace kova
