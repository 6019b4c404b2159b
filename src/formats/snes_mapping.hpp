#pragma once
// LoROM: image window n (0x8000 bytes) is shown at offsets 8000..FFFF of bank n.
#include <cstdint>

namespace kova {

std::int32_t loromAbsoluteToSfx(std::int32_t absolute);
std::int32_t loromSfxToAbsolute(std::int32_t shown);

// The SNES bus in the system banks 00-3F and 80-BF: low RAM (0000-1FFF) is work RAM
// 7E0000-7E1FFF, and the registers (2100-21FF, 4000-43FF) are the same in every such bank.
// Where such a place is named: 7E0000-7E1FFF for low RAM, bank 00 for a register; any other
// address is itself.
std::int32_t snesSystemPlace(std::int32_t bus);
// Work RAM (7E0000-7FFFFF), after the fold above.
inline bool isSnesWorkRam(std::int32_t place) { return place >= 0x7E0000 && place <= 0x7FFFFF; }

}  // namespace kova
