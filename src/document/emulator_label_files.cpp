#include "document/emulator_label_files.hpp"

namespace kova {
namespace {

constexpr std::int64_t fceuxBankBytes = 0x4000;
// FCEUX's RAM list holds the addresses below the cartridge's ROM.
constexpr std::int32_t fceuxRomStart = 0x8000;

// The directory part of a path with its "/", or "" for a bare name.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// GAME.nes gives GAME; a name without an extension (or only a leading dot) stays whole.
std::string withoutExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::vector<EmulatorLabelFile> emulatorLabelFiles(const Document& document, bool nes) {
    const std::string& rom = document.image.path();
    const std::string directory = directoryOf(rom);
    const std::string name = fileNameOf(rom);
    std::vector<EmulatorLabelFile> files;
    files.push_back({directory + withoutExtension(name) + ".mlb", labelFileText(document, LabelFormat::mesen)});
    if (!nes) {
        return files;
    }
    const std::int64_t banks = (document.image.imageLength() + fceuxBankBytes - 1) / fceuxBankBytes;
    for (std::int64_t bank = 0; bank < banks; ++bank) {
        ExportText text = labelFileText(document, LabelFormat::fceux, {}, [bank](const ExportEntry& entry) {
            return entry.place && entry.place->kind == MemoryKind::prgRom && entry.place->offset / fceuxBankBytes == bank;
        });
        if (text.written > 0) {
            files.push_back({directory + name + "." + std::to_string(bank) + ".nl", std::move(text)});
        }
    }
    ExportText ram = labelFileText(document, LabelFormat::fceux, {}, [](const ExportEntry& entry) {
        return !(entry.place && entry.place->kind == MemoryKind::prgRom) && entry.address < fceuxRomStart;
    });
    if (ram.written > 0) {
        files.push_back({directory + name + ".ram.nl", std::move(ram)});
    }
    return files;
}

}  // namespace kova
