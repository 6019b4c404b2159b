/*
 * Checks a map of register values by address: a value holds from its address up to the next
 * change, repeats add no change, and of several such maps the first with a known value wins.
 */
#include "document/code_registers.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(CodeRegisters, RunsHoldFromTheirAddressToTheNextChange) {
    RegisterRuns runs;
    EXPECT_EQ(runs.at(0x8000), unknownRegister);
    runs.set(0x9000, 0x7E);
    // Entered after the higher address, yet 8FFF must read 00: the order of the calls does not
    // matter.
    runs.set(0x8000, 0x00);
    runs.set(0x9000, 0x7F);  // the same address again replaces
    struct Case { std::int32_t absolute; std::int32_t value; };
    for (const Case c : {Case{0x7FFF, unknownRegister}, Case{0x8000, 0x00}, Case{0x8FFF, 0x00},
                         Case{0x9000, 0x7F}, Case{0xFFFFFF, 0x7F}}) {
        EXPECT_EQ(runs.at(c.absolute), c.value) << std::hex << c.absolute;
    }
    EXPECT_EQ(runs.changes().size(), 2u);
}

TEST(CodeRegisters, AppendKeepsOnlyTheChanges) {
    RegisterRuns runs;
    runs.append(0x10, unknownRegister);
    runs.append(0x20, 0x80);
    runs.append(0x30, 0x80);
    runs.append(0x40, unknownRegister);
    // Four appends leave two changes, at 20 and 40: neither the leading unknown nor the second 80
    // changes anything.
    ASSERT_EQ(runs.changes().size(), 2u);
    EXPECT_EQ(runs.at(0x35), 0x80);
    EXPECT_EQ(runs.at(0x40), unknownRegister);
}

TEST(CodeRegisters, TheStrongestLayerThatKnowsDecides) {
    RegisterRuns user;
    RegisterRuns traced;
    traced.set(0x8000, 0x7E);
    user.set(0x9000, 0x00);
    user.set(0xA000, unknownRegister);  // handed back to the weaker source
    EXPECT_EQ(strongestRegisterAt({&user, &traced}, 0x8800), 0x7E);
    EXPECT_EQ(strongestRegisterAt({&user, &traced}, 0x9800), 0x00);
    // The null layer is passed over, and the user's unknown at A800 lets the traced 7E through.
    EXPECT_EQ(strongestRegisterAt({&user, nullptr, &traced}, 0xA800), 0x7E);
    EXPECT_EQ(strongestRegisterAt({&user}, 0x100), unknownRegister);
}

}  // namespace
}  // namespace kova
