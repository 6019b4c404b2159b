#include "isa/instruction.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kova {

DecodedInstruction decodeInstruction(std::span<const std::uint8_t> bytes, CpuType cpu, WidthState widths,
                                     InstructionPlace place) {
    // The four bytes an instruction can have, zero past the end of `bytes`.
    std::array<std::uint8_t, 4> b{};
    std::memcpy(b.data(), bytes.data(), std::min(bytes.size(), b.size()));
    DecodedInstruction out;
    decodeInstructionInto(out, b, cpu, widths, place);
    return out;
}

}  // namespace kova
