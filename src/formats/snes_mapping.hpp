#pragma once
// LoROM: image window n (0x8000 bytes) is shown at offsets 8000..FFFF of bank n.
#include <cstdint>

namespace kova {

std::int32_t loromAbsoluteToSfx(std::int32_t absolute);
std::int32_t loromSfxToAbsolute(std::int32_t shown);

}  // namespace kova
