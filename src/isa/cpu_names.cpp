// The words the CPU command takes, one row a processor.
#include <array>

#include "isa/opcode_table.hpp"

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

std::optional<CpuType> cpuTypeNamed(std::string_view word) {
    for (const CpuName& entry : cpuNames) {
        if (word == entry.name) {
            return entry.cpu;
        }
    }
    return std::nullopt;
}

}  // namespace kova
