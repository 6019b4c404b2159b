#pragma once
// The hardware registers and well-known entry points of the machines PLATFORM knows, with
// the names of the hardware documentation.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kova {

struct PlatformLabel {
    std::int32_t address;  // as listings look it up: the 16-bit operand of STA $2100 is 002100
    std::string name;
};

struct Platform {
    std::string_view word;         // the PLATFORM argument
    std::string_view description;  // the title of the add question
    std::vector<PlatformLabel> (*labels)();
};

std::span<const Platform> platforms();
// The platform named by the word, or nullptr.
const Platform* findPlatform(std::string_view word);

}  // namespace kova
