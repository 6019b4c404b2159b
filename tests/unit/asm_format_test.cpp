// The ASM writer's per-opcode fast way against the general printer it stands in for.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "formats/memory_maps.hpp"
#include "isa/instruction.hpp"
#include "output/asm_dialect.hpp"
#include "output/asm_format.hpp"
#include "platform/hex_text.hpp"
#include "support/edge_addresses.hpp"

namespace kova {
namespace {

// Shows addresses through the hook of the map under test and gives no names of its own, so that
// names reach the output only by way of Names.
class Shown final : public OperandContext {
public:
    explicit Shown(AddressHook hook) : OperandContext(false), hook_(hook) {}
    std::int32_t shownAddress(std::int32_t internalAddress) const override { return hook_(internalAddress); }
    std::string_view nameAt(std::int32_t) const override { return {}; }

private:
    AddressHook hook_;
};

// Names on some addresses, one of them longer than any line's room.
class Names final : public AsmNameLookup {
public:
    explicit Names(bool named) : named_(named) {}
    // Only multiples of 4 have a name. Those that are also multiples of 32 get the long one; for
    // the rest bit 2 decides, so 0x04 gives "name" and 0x08 "longer_name".
    std::string_view nameAt(std::int32_t shown) const override {
        if (!named_ || (shown & 3) != 0) {
            return {};
        }
        return (shown & 0x1C) == 0 ? std::string_view(longName) : std::string_view(shown & 4 ? "name" : "longer_name");
    }

private:
    // Static, so the views handed out do not depend on the life of a Names object.
    static constexpr std::string_view longName =
        "a_name_of_more_than_sixty_four_characters_that_no_line_room_can_take_whole";
    bool named_;
};

// Text and result alike for every opcode of every processor and width, random operands and
// places (half of them at an edge of the address space), both dialects, with and without names, contiguous or not, under kova's and telvo's
// addresses.
TEST(AsmInstructionWriter, SameAsTheGeneralPrinter) {
    constexpr CpuType cpus[] = {CpuType::mos6502, CpuType::wdc65c02, CpuType::wdc65816, CpuType::w65c02};
    std::mt19937 random(0xA5A5);
    for (const MemoryMap* map : {&identityMap, &loromMap}) {
        const Shown shown(map->absoluteToSfx);
        for (const AssemblerSyntax syntax : {AssemblerSyntax::ca65, AssemblerSyntax::tass64}) {
            const AsmDialect& dialect = asmDialect(syntax);
            for (const CpuType cpu : cpus) {
                const AsmInstructionWriter writer(dialect, cpu);
                for (const bool named : {true, false}) {
                    const Names names(named);
                    for (int i = 0; i < 2 * 4 * 256 * 4; ++i) {
                        std::array<std::uint8_t, 4> bytes;
                        for (std::uint8_t& b : bytes) {
                            b = test_support::edgeWeightedByte(random);
                        }
                        bytes[0] = static_cast<std::uint8_t>(i % 256);
                        const WidthState widths = WidthState::fromBits((i / 256) % 4);
                        const std::int32_t address = test_support::edgeWeightedAddress(random);
                        const DecodedInstruction decoded =
                            decodeInstruction(bytes, cpu, widths, {address, static_cast<std::uint8_t>(address >> 16)});
                        const AsmInstructionPlace place{shown.shownAddress(address), (i / 1024) % 2 == 0};
                        std::string general = "x";
                        std::string fast = "x";  // both append to what is there
                        const AsmFallback expected = appendAsmInstruction(general, decoded, place, dialect, shown, names);
                        const AsmFallback got = writer.append(fast, decoded, place, shown, names);
                        const std::string where = hexText(bytes[0], 2) + " cpu " + std::to_string(static_cast<int>(cpu)) +
                                                  " " + std::string(dialect.name);
                        ASSERT_EQ(fast, general) << where;
                        ASSERT_EQ(got, expected) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kova
