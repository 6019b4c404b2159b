#include "formats/snes_mapping.hpp"

namespace kova {

// Unsigned arithmetic: the shown form of a large absolute address may exceed 31 bits.
std::int32_t loromAbsoluteToSfx(std::int32_t absolute) {
    if (absolute < 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(absolute) + 0x8000u);
    }
    const auto a = static_cast<std::uint32_t>(absolute);
    return static_cast<std::int32_t>((a / 0x8000u) * 0x10000u + 0x8000u + (a % 0x8000u));
}

std::int32_t loromSfxToAbsolute(std::int32_t shown) {
    if (shown < 0x8000) {
        return shown;
    }
    const auto s = static_cast<std::uint32_t>(shown);
    return static_cast<std::int32_t>((s / 0x10000u) * 0x8000u + (s % 0x10000u) - 0x8000u);
}

}  // namespace kova
