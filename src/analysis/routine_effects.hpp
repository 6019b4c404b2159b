#pragma once
// What a routine does to the widths, the emulation mode, the data bank and the direct page by
// the time it returns, for the flow analysis to carry on after each call to it. Worked out
// once per routine and entry widths along all its paths (calls inside through their own
// effects), within a budget of instructions; known only where every return agrees.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analysis/path_facts.hpp"
#include "isa/instruction.hpp"

namespace kova {

// The code the analysis reads: decoding at an image offset and the targets of its operands.
class FlowCode {
public:
    virtual ~FlowCode() = default;
    // The instruction at an image offset with these widths and the bank it runs in; nullopt
    // where the processor lacks the opcode or it runs past the image.
    virtual std::optional<DecodedInstruction> decodeAt(std::int64_t offset, WidthState widths, int& bank) = 0;
    // The image offset a jump, branch or call goes to, when the image holds it.
    virtual std::optional<std::int64_t> targetOffset(const DecodedInstruction& decoded) = 0;
    // The image offsets a jump or call through the pointer at `address` can go to (the first
    // few hundred); false when no table covers it.
    virtual bool tableTargets(std::int32_t address, int bank, std::vector<std::int64_t>& out) = 0;
    virtual const EffectRow& effectOf(std::uint8_t opcode) const = 0;
    virtual bool stopped() = 0;
};

struct RoutineEffect {
    bool returns = false;  // false: no return found, and nothing after a call to it is known
    WidthState widths;
    bool emulation = false;
    std::uint8_t unknownWidths = bothWidths;
    std::uint8_t inheritedWidths = 0;
    std::int32_t dataBank = unknownRegister;   // or enteredValue
    std::int32_t directPage = unknownRegister;

    // Facts after a call that enters the routine with `facts`.
    void applyTo(PathFacts& facts) const;
};

class RoutineEffects {
public:
    explicit RoutineEffects(FlowCode& code, std::int64_t imageSize);
    RoutineEffect of(std::int64_t offset, WidthState widths, bool emulation) { return effectAt(offset, widths, emulation, 0); }
    // After a call through a table, entered with `facts`: what every routine it may reach
    // leaves, where they agree.
    RoutineEffect ofAny(const std::vector<std::int64_t>& entries, const PathFacts& facts) {
        return combinedEffect(entries, facts, -1);
    }

private:
    RoutineEffect effectAt(std::int64_t offset, WidthState widths, bool emulation, int depth);
    RoutineEffect walk(std::int64_t offset, WidthState widths, bool emulation, int depth);
    RoutineEffect combinedEffect(const std::vector<std::int64_t>& entries, const PathFacts& facts, int depth);

    FlowCode& code_;
    std::int64_t budget_;  // instructions all routines' walks may still take
    std::unordered_map<std::uint64_t, std::optional<RoutineEffect>> known_;  // nullopt: under way
};

}  // namespace kova
