/*
 * Follows program code from the given entry points and finds which bank a call, jump or read
 * through a switched window reaches. A path carries the register and board values it knows, with a
 * chain naming the instructions they passed; it runs along straight code, stacks branch, jump and
 * call targets, and asks resolve() for the bank behind an operand. Such a bank counts only if no
 * other path enters the chain, which is not known until a round has finished. So run() repeats the
 * whole trace with the doubtful call and jump sites blocked, keeping from round to round the
 * blocked sites and what routines may write. Where a limit on links or steps is hit, knowledge is
 * dropped.
 */
#include "analysis/bank_flow.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "analysis/flow_marks.hpp"
#include "analysis/image_reader.hpp"
#include "analysis/jump_tables.hpp"
#include "analysis/register_effects.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "isa/instruction.hpp"

namespace kova {
namespace {

using namespace trace_flag;

// Counted in traced instructions, over all paths of all rounds.
constexpr int interruptCheckEvery = 4096;
// Every round traces the whole image again, so this also bounds the total time.
constexpr int maxRounds = 8;
constexpr int simulationSteps = 512;     // a routine followed to its RTS
constexpr std::size_t simulationDepth = 16;
constexpr int writeScanBudget = 20000;   // instructions looked at for one routine's writes
constexpr int maxChainLinks = 64;        // jumps and branches a known value is carried across
constexpr std::int64_t longestLink = 4096;
// A ceiling on the memory of one round's chains, 65536 links; newLink() refuses more.
constexpr std::size_t maxLinks = std::size_t{1} << 16;

// One byte per PRG byte besides the trace's flags: the ways into an instruction (0, 1, 2 for
// more), whether a routine from there may write a bank register, and a mark for the look at
// a routine under way.
namespace fact {
// Two bits hold a count that stops at 2, since certain() asks only whether it is exactly 1.
inline constexpr std::uint8_t waysMask = 0x03;
// With neither this bit nor mayWrite set, the routine has not been judged yet. Both are cached
// answers, so they may depend only on the code, not on what some caller knew.
inline constexpr std::uint8_t writesNothing = 0x04;
inline constexpr std::uint8_t mayWrite = 0x08;
inline constexpr std::uint8_t seen = 0x10;
}  // namespace fact

// What a path knows.
struct PathState {
    // The order matters: get() and set() index with the Reg value less one, so A, X and Y have to
    // be numbered 1, 2 and 3.
    std::array<std::int16_t, 3> regs{-1, -1, -1};  // A, X, Y; -1 not known
    BoardState board;

    // runPath() keeps this true only while it has a chain, because a value without a chain could
    // not be checked by certain().
    bool anyKnown() const {
        return board.anyKnown() || std::any_of(regs.begin(), regs.end(), [](std::int16_t v) { return v >= 0; });
    }
    std::int16_t get(Reg reg) const { return reg == Reg::none ? std::int16_t{-1} : regs[static_cast<std::size_t>(reg) - 1]; }
    // A negative value means not known; others are cut to eight bits here, so callers may pass an
    // overflowing result. Shifting 0x81 left gives 0x102 and is stored as 0x02.
    void set(Reg reg, int value) {
        if (reg != Reg::none) {
            regs[static_cast<std::size_t>(reg) - 1] = static_cast<std::int16_t>(value >= 0 ? value & 0xFF : -1);
        }
    }
    void forgetRegisters() { regs = {-1, -1, -1}; }
};

// The instructions a known value was carried along: runs of straight code, each from where a
// path came in (or where the value became known) to an instruction, linked to the run before.
struct ChainRef {
    // An index into links_, or -1 for no chain. An index, not a pointer, because links_ moves its
    // elements as it grows.
    std::int32_t link = -1;
    // The last instruction of the run this reference covers. It is kept here and not in the link
    // because a branch hands out a copy that ends at the branch, while the path itself goes on in
    // the same link.
    std::int32_t end = 0;  // offsets fit: a trace covers at most 16 MiB
};
// One run of the chain. `before` ends at the instruction that led here, and `depth` counts the
// links up to and including this one.
struct ChainLink {
    std::int32_t from = 0;
    ChainRef before;
    std::int32_t depth = 1;
};

// A path waiting on the stack. The state is that at the instruction which led here, and the chain
// ends with that instruction; runPath() adds the link for the new run.
struct Pending {
    std::int64_t offset;
    PathState state;
    ChainRef chain;
    bool call;  // a routine's entry
};

// A bank a path showed for a switched window.
struct Found {
    // The offset of the instruction whose operand needed the bank, not of the place it reaches.
    std::int64_t site;
    int bank;
    bool followed;  // a call or jump the trace went along
    ChainRef chain;
};

// What resolve() answers. The offset may be used only with `image`; with `otherWindow` the bank is
// known, but the address does not lie in that bank's home window.
struct Target {
    enum Kind : std::uint8_t { image, outside, unknownBank, otherWindow } kind = outside;
    std::int64_t offset = -1;
    int bank = -1;
    bool fromState = false;  // the bank is one the path wrote, not the fixed or the own bank
};

// Single use: run() moves its results out. It keeps references to the document and the run
// context, so both must outlive it.
class BankTracer {
public:
    // Members are initialised in the order they are declared, so size_ has to stay above image_,
    // which is built from it. A negative size becomes an empty image.
    BankTracer(const Document& document, const RunContext& run, std::int64_t size)
        : document_(document), run_(run), layout_(document.nes), size_(std::max<std::int64_t>(size, 0)),
          origin_(document.symbols.origin()), cpu_(document.cpu), effects_(effectsOf(document.cpu)),
          image_(document.image, size_), tables_(document.symbols) {
        facts_.assign(static_cast<std::size_t>(size_), 0);
    }

    // Traces in rounds until no new call or jump site has to be blocked, then turns the findings
    // whose chains hold into references.
    BankFlowResult run(std::span<const TraceEntryPoint> entries) {
        BankFlowResult out;
        for (int round = 0; round < maxRounds; ++round) {
            runOnce(entries);
            // A round cut short has incomplete counts of ways in, so its chains prove nothing. The
            // result then carries no references and no flags, just the reason.
            if (result_.interrupted || image_.failed()) {
                out.flow.interrupted = result_.interrupted;
                out.flow.readFailed = image_.failed();
                return out;
            }
            bool blockedMore = false;
            for (const Found& found : found_) {
                // Only a followed call or jump can have led the trace astray, so a doubtful read
                // is left out later without another round. insert() reports true just for a site
                // not blocked before, so each further round has at least one new blocked site.
                if (found.followed && !certain(found.chain) && blocked_.insert(found.site).second) {
                    blockedMore = true;
                }
            }
            if (!blockedMore) {
                break;
            }
        }
        // This uses the links, flags and counts of the last round, so it has to come before
        // result_ is moved out below.
        for (const Found& found : found_) {
            if (certain(found.chain)) {
                out.references.push_back({static_cast<std::int32_t>(origin_ + found.site), static_cast<std::uint8_t>(found.bank)});
                out.callsFollowed += found.followed ? 1 : 0;
            }
        }
        std::sort(out.references.begin(), out.references.end(),
                  [](const BankReference& a, const BankReference& b) { return a.absolute < b.absolute; });
        out.references.erase(std::unique(out.references.begin(), out.references.end(),
                                         [](const BankReference& a, const BankReference& b) { return a.absolute == b.absolute; }),
                             out.references.end());
        std::sort(unresolved_.begin(), unresolved_.end(),
                  [](const UnresolvedBankCall& a, const UnresolvedBankCall& b) { return a.absolute < b.absolute; });
        // The count is taken before the list is cut, so it covers the entries dropped as well. As
        // the list is sorted, those with the lowest addresses remain.
        out.unresolvedCount = static_cast<int>(unresolved_.size());
        if (unresolved_.size() > maxUnresolvedBankCalls) {
            unresolved_.resize(maxUnresolvedBankCalls);
        }
        out.unresolved = std::move(unresolved_);
        out.flow = std::move(result_);
        return out;
    }

private:
    // --- Where bytes are.

    std::int64_t prgOf(std::int64_t offset) const { return document_.prgOffsetOf(origin_ + offset); }
    // Offsets here count from the start of the image, and a place in the image need not belong to
    // the PRG ROM; only places that do have a bank and a CPU address.
    bool isPrg(std::int64_t offset) const {
        const std::int64_t p = prgOf(offset);
        return p >= 0 && p < layout_.prgBytes();
    }
    // A shown address holds the bank above bit 16 and the CPU address below: 0x058123 is bank 5 at
    // 0x8123. bankOf() and cpuOf() split it.
    std::int32_t shownOf(std::int64_t offset) const { return layout_.shownOfPrg(prgOf(offset)); }
    int bankOf(std::int64_t offset) const { return isPrg(offset) ? static_cast<int>(shownOf(offset) >> 16) : -1; }
    std::uint16_t cpuOf(std::int64_t offset) const { return static_cast<std::uint16_t>(shownOf(offset) & 0xFFFF); }
    std::uint8_t byteAt(std::int64_t offset) const {
        std::array<std::uint8_t, 1> byte{};
        image_.read(offset, byte);
        return byte[0];
    }

    // Makes no range check; resolve() does that on the result. With banks of 0x4000 bytes, bank 3
    // and 0x0123 give PRG offset 0xC123.
    std::int64_t offsetInBank(int bank, std::uint16_t inWindow) const {
        const std::int64_t p = std::int64_t{bank} * layout_.bankSize() + inWindow;
        return document_.absoluteOfPrg(p) - origin_;
    }

    // A CPU address as code in `from` reaches it, with what the path knows of the registers.
    Target resolve(std::uint16_t cpu, int from, const PathState& state) const {
        Target target;
        // Below 0x8000 there is no PRG window here, so the answer stays `outside`.
        const NesWindow* window = cpu >= 0x8000 ? layout_.windowAt(cpu) : nullptr;
        if (window == nullptr) {
            return target;
        }
        // This has to be asked first: the fixed bank and the home windows used below mean
        // something only while the windows are where the layout puts them.
        if (!windowsHold(layout_, state.board, cpu)) {
            target.kind = Target::unknownBank;  // the board's mode moved the windows
            return target;
        }
        // A fixed bank needs neither the caller's bank nor the path's state, so it is found even
        // when nothing is known.
        if (const std::optional<int> fixed = layout_.fixedBankAt(cpu)) {
            target.kind = Target::image;
            target.bank = *fixed;
            target.offset = offsetInBank(*fixed, static_cast<std::uint16_t>(cpu - window->base));
        } else if (from >= 0 && layout_.homeHolds(from, cpu)) {
            // Code running in its own home window has its own bank mapped there, so this wins over
            // what the state says. fromState stays false, and no reference is made for it.
            target.kind = Target::image;
            target.bank = from;
            target.offset = offsetInBank(from, static_cast<std::uint16_t>(cpu - layout_.homeOf(from)));
        } else if (const std::optional<int> bank = switchedBank(layout_, state.board, *window)) {
            target.bank = *bank;
            target.fromState = true;
            // Offsets and shown addresses are reckoned from a bank's home window. A bank switched
            // in elsewhere has no such place for this address, so only its number is reported.
            if (!layout_.homeHolds(*bank, cpu)) {
                target.kind = Target::otherWindow;
                return target;
            }
            target.kind = Target::image;
            target.offset = offsetInBank(*bank, static_cast<std::uint16_t>(cpu - layout_.homeOf(*bank)));
        } else {
            target.kind = Target::unknownBank;
            return target;
        }
        // A bank number written by the program can lie beyond the image; the bank stays set, but
        // the offset must not be used.
        if (target.offset < 0 || target.offset >= size_) {
            target.kind = Target::outside;
        }
        return target;
    }

    // Four bytes are read whatever the instruction's length, so runPath() checks separately that
    // the instruction ends inside the image. A place without a bank decodes as bank 0, since -1
    // would turn into 255 in the cast.
    DecodedInstruction decodeAt(std::int64_t offset) const {
        std::array<std::uint8_t, 4> bytes{};
        image_.read(offset, bytes);
        return decodeInstruction(bytes, cpu_, WidthState::allEightBit(),
                                 {static_cast<std::int32_t>(origin_ + offset), static_cast<std::uint8_t>(std::max(0, bankOf(offset)))});
    }

    // The CPU address a branch goes to: it stays in the window the CPU runs it in.
    std::uint16_t branchTarget(std::int64_t offset, const DecodedInstruction& decoded) const {
        // The cast wraps within 16 bits. A two-byte branch at 0x8010 with displacement -4 goes to
        // 0x8010 + 2 - 4 = 0x800E.
        return static_cast<std::uint16_t>(cpuOf(offset) + decoded.length + branchDisplacement(decoded.mode, decoded.operand));
    }

    // --- What instructions do to the registers and the board.

    // The operand's value: an immediate, or a ROM byte at an address the path knows.
    int operandValue(const DecodedInstruction& decoded, int bank, const PathState& state) const {
        if (decoded.mode == AddressMode::immediate) {
            return static_cast<int>(decoded.operand & 0xFF);
        }
        // Other modes read through direct page or pointers, whose contents are not followed: -1,
        // not known.
        if (!isAbsoluteMode(decoded.mode)) {
            return -1;
        }
        int index = 0;
        if (decoded.mode != AddressMode::absolute) {
            index = state.get(decoded.mode == AddressMode::absoluteX ? Reg::x : Reg::y);
            if (index < 0) {
                return -1;
            }
        }
        // An operand of 0x9000 with X = 5 reads 0x9005. The byte counts as known only if the bank
        // behind that address is, which may itself come from the path's state.
        const Target at = resolve(static_cast<std::uint16_t>(decoded.operand + static_cast<std::uint32_t>(index)), bank, state);
        return at.kind == Target::image ? byteAt(at.offset) : -1;
    }

    // A value of -1 stands for a write of something not known; the write still has to reach the
    // board, or a stale bank would stay believed.
    void writeMemory(const DecodedInstruction& decoded, PathState& state, int value) const {
        if (!isAbsoluteMode(decoded.mode)) {
            return;  // direct page and pointers: RAM
        }
        const auto base = static_cast<std::uint16_t>(decoded.operand);
        if (decoded.mode == AddressMode::absolute) {
            if (base >= 0x8000) {
                writeBoardRegister(layout_.board(), state.board, base, value);
            }
            return;
        }
        const int index = state.get(decoded.mode == AddressMode::absoluteX ? Reg::x : Reg::y);
        if (index >= 0) {
            const auto address = static_cast<std::uint16_t>(base + index);
            if (address >= 0x8000) {
                writeBoardRegister(layout_.board(), state.board, address, value);
            }
            return;
        }
        // With the index not known, any address up to 255 past the base may be hit. The range can
        // start below 0x8000 and still reach a register, and it stops at 0xFFFF: base 0xFFF0 gives
        // 0xFFF0 to 0xFFFF.
        const std::uint32_t high = std::min<std::uint32_t>(std::uint32_t{base} + 0xFF, 0xFFFF);
        writeSomewhereInRange(layout_.board(), state.board, base, static_cast<std::uint16_t>(high), value);
    }

    // Changes the state by one instruction's data effect; where control goes is left to the
    // caller. `bank` is the bank the instruction runs in, needed to resolve a ROM operand.
    void apply(const DecodedInstruction& decoded, int bank, PathState& state) const {
        const EffectRow& row = effects_[decoded.opcode];
        const int a = state.get(Reg::a);
        switch (row.effect) {
            case Effect::none: return;
            case Effect::load: state.set(row.target, operandValue(decoded, bank, state)); return;
            case Effect::store: writeMemory(decoded, state, state.get(row.source)); return;
            case Effect::storeZero: writeMemory(decoded, state, 0); return;
            case Effect::transfer: state.set(row.target, state.get(row.source)); return;
            case Effect::increment:
            case Effect::decrement: {
                const int v = state.get(row.target);
                // Adding 255 is subtracting one once set() has cut the sum to a byte: 5 + 255 =
                // 260 = 0x104, stored as 4, and 0 becomes 255.
                state.set(row.target, v < 0 ? -1 : v + (row.effect == Effect::increment ? 1 : 255));
                return;
            }
            case Effect::shiftLeft: state.set(Reg::a, a < 0 ? -1 : a << 1); return;
            case Effect::shiftRight: state.set(Reg::a, a < 0 ? -1 : a >> 1); return;
            case Effect::andWith:
            case Effect::orWith:
            case Effect::xorWith: {
                // Both sides have to be known; even AND with a known 0 leaves A unknown when A
                // was.
                const int v = operandValue(decoded, bank, state);
                if (a < 0 || v < 0) {
                    state.set(Reg::a, -1);
                } else {
                    state.set(Reg::a, row.effect == Effect::andWith ? a & v : row.effect == Effect::orWith ? a | v : a ^ v);
                }
                return;
            }
            case Effect::clobber: state.set(row.target, -1); return;
            // The new value would depend on what the memory held, so it is written as not known.
            case Effect::modifyMemory: writeMemory(decoded, state, -1); return;
        }
    }

    // Errs towards yes, without looking at the index. The sum is wider than 16 bits and does not
    // wrap: a store to 0x7F01,X counts, as 0x7F01 + 0xFF = 0x8000, and one to 0x7F00,X does not.
    bool writes(const DecodedInstruction& decoded) const {
        const Effect effect = effects_[decoded.opcode].effect;
        if (effect != Effect::store && effect != Effect::storeZero && effect != Effect::modifyMemory) {
            return false;
        }
        if (!isAbsoluteMode(decoded.mode)) {
            return false;
        }
        const std::uint32_t high = decoded.mode == AddressMode::absolute ? decoded.operand : decoded.operand + 0xFF;
        return high >= 0x8000 && layout_.board().registers != BankRegisters::none;
    }

    std::uint8_t& factAt(std::int64_t offset) { return facts_[static_cast<std::size_t>(offset)]; }

    // Whether a routine, with what it calls, may write one of the board's registers.
    bool mayWriteBoard(std::int64_t entry) {
        // Code that cannot be looked at is taken to write.
        if (entry < 0 || entry >= size_) {
            return true;
        }
        if ((factAt(entry) & (fact::writesNothing | fact::mayWrite)) != 0) {
            return (factAt(entry) & fact::mayWrite) != 0;
        }
        // Lists the offsets given the `seen` bit, so that the bit can be taken off again below;
        // left behind, it would make a later scan skip them.
        std::vector<std::int64_t>& seen = scanned_;
        seen.clear();
        std::vector<std::int64_t> work{entry};
        bool may = false;
        int budget = writeScanBudget;
        while (!work.empty() && !may) {
            const std::int64_t at = work.back();
            work.pop_back();
            if (at < 0 || at >= size_ || (factAt(at) & fact::seen) != 0) {
                continue;
            }
            if ((factAt(at) & fact::writesNothing) != 0) {
                continue;  // looked at before: nothing from there writes
            }
            factAt(at) |= fact::seen;
            seen.push_back(at);
            // A routine too large to finish is taken to write, the answer that makes callers
            // forget more.
            if (--budget < 0) {
                may = true;
                break;
            }
            const DecodedInstruction decoded = decodeAt(at);
            // The scan ends this branch of the code here, as runPath() would.
            if (!decoded.valid) {
                continue;
            }
            if (writes(decoded)) {
                may = true;
                break;
            }
            const OpcodeDescriptor& d = decoded.descriptor();
            const auto follow = [&](std::uint16_t cpu) {
                // Resolved with an empty state on purpose: the answer is cached for all callers,
                // so one caller's banks must not shape it.
                const Target t = resolve(cpu, bankOf(at), PathState{});
                if (t.kind == Target::image) {
                    work.push_back(t.offset);
                } else if (t.kind != Target::outside) {
                    may = true;  // a bank not known: anything
                }
            };
            switch (d.flow) {
                case Flow::next: work.push_back(at + decoded.length); break;
                case Flow::branch:
                    work.push_back(at + decoded.length);
                    follow(branchTarget(at, decoded));
                    break;
                case Flow::call:
                    work.push_back(at + decoded.length);
                    follow(static_cast<std::uint16_t>(decoded.operand));
                    break;
                case Flow::jump: follow(static_cast<std::uint16_t>(decoded.operand)); break;
                case Flow::jumpIndirect:
                // The targets are not looked up here, so such a routine counts as writing.
                case Flow::callIndirect: may = true; break;
                case Flow::returns:
                case Flow::stops: break;
            }
        }
        // Nothing reachable writes: neither does anything reachable from what was looked at.
        for (const std::int64_t at : seen) {
            factAt(at) = static_cast<std::uint8_t>((factAt(at) & ~fact::seen) | (may ? 0 : fact::writesNothing));
        }
        // Only the entry is marked. Other code looked at may be harmless: if A calls B and then
        // writes a register, B must not be marked for it.
        if (may) {
            factAt(entry) |= fact::mayWrite;
        }
        return may;
    }

    // A routine that writes the board, followed from its entry to its RTS along straight code
    // with what the caller knows; nullopt where it branches, or goes where no bank is known.
    std::optional<PathState> followRoutine(std::int64_t at, PathState state) const {
        // Where nested calls come back to. Their callees are followed in line with the same state,
        // so a value set in an inner routine is seen by the outer one.
        std::vector<std::int64_t> returns;
        // The step limit also ends a routine that jumps round in a circle; the answer is then
        // nullopt.
        for (int step = 0; step < simulationSteps; ++step) {
            if (at < 0 || at >= size_) {
                return std::nullopt;
            }
            const DecodedInstruction decoded = decodeAt(at);
            if (!decoded.valid) {
                return std::nullopt;
            }
            const int bank = bankOf(at);
            apply(decoded, bank, state);
            const OpcodeDescriptor& d = decoded.descriptor();
            switch (d.flow) {
                case Flow::next: at += decoded.length; break;
                case Flow::call:
                case Flow::jump: {
                    const Target t = resolve(static_cast<std::uint16_t>(decoded.operand), bank, state);
                    if (t.kind != Target::image || (d.flow == Flow::call && returns.size() >= simulationDepth)) {
                        return std::nullopt;
                    }
                    if (d.flow == Flow::call) {
                        returns.push_back(at + decoded.length);
                    }
                    at = t.offset;
                    break;
                }
                case Flow::returns:
                    // Other returns do not match the calls stacked here.
                    if (d.mnemonic != "RTS") {
                        return std::nullopt;
                    }
                    // With no nested call open, this RTS is the routine's own, and the state is
                    // what the caller gets back.
                    if (returns.empty()) {
                        return state;
                    }
                    at = returns.back();
                    returns.pop_back();
                    break;
                default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // What the path knows after a call returns.
    void afterCall(PathState& state, const Target& callee) {
        // A callee that cannot be found may have changed any register or bank. A blocked call ends
        // up here too, as runPath() turns its target into unknownBank.
        if (callee.kind != Target::image) {
            state = PathState{};
            return;
        }
        if (!mayWriteBoard(callee.offset)) {
            // The board is as the caller left it, but the callee may have used A, X and Y.
            state.forgetRegisters();
            return;
        }
        // The routine may write the board, so it is played through with the caller's values, which
        // is how a bank number passed in a register is carried into the board's state.
        const std::optional<PathState> after = followRoutine(callee.offset, state);
        state = after.value_or(PathState{});
    }

    // --- The trace.

    void note(FlowNoteKind kind, std::int64_t offset) {
        addFlowNote(result_, kind, static_cast<std::int32_t>(origin_ + offset));
    }

    // One entry per site, the first to come: for a pointer table with several unresolved targets,
    // only the first target's address is kept.
    void unresolved(std::int64_t site, std::uint16_t cpu, int bank) {
        const auto absolute = static_cast<std::int32_t>(origin_ + site);
        const bool known = std::any_of(unresolved_.begin(), unresolved_.end(),
                                       [&](const UnresolvedBankCall& u) { return u.absolute == absolute; });
        if (!known) {
            unresolved_.push_back({absolute, cpu, bank});
        }
    }

    // Called for jump and call targets from push() and for falling through from runPath(). Both
    // are needed: an instruction that is fallen into and also branched to has two ways in.
    void countWay(std::int64_t offset) {
        if (offset >= 0 && offset < size_) {
            std::uint8_t& facts = factAt(offset);
            const int ways = std::min((facts & fact::waysMask) + 1, 2);
            facts = static_cast<std::uint8_t>((facts & ~fact::waysMask) | ways);
        }
    }

    // Puts a target on the stack unless it was reached before. The count comes ahead of that test,
    // since a second way in is exactly what certain() has to notice.
    void push(std::int64_t offset, std::uint8_t kind, const PathState& state, ChainRef chain) {
        if (offset < 0 || offset >= size_ || !isPrg(offset)) {
            ++result_.targetsOutside;
            return;
        }
        countWay(offset);
        std::uint8_t& flags = flags_[static_cast<std::size_t>(offset)];
        flags |= kind;
        if ((flags & start) != 0 || (flags & pending) != 0) {
            return;  // reached before: the first path's knowledge stays, and the way in is counted
        }
        flags = static_cast<std::uint8_t>((flags & ~widthMask) | eightBits_ | pending);
        // The stack is last in, first out. An entry point given as called is treated as a routine,
        // too.
        stack_.push_back({offset, state, chain, kind == called});
    }

    // The targets of a jump or call through a pointer that a DC A or B covers.
    bool pushTableTargets(std::int64_t site, const DecodedInstruction& decoded, std::uint8_t kind) {
        const int bank = bankOf(site);
        const std::int32_t pointer = layout_.seenFrom(static_cast<std::uint16_t>(decoded.operand), bank, std::nullopt);
        // Tables that overlap make one run of the entries they share: each is followed once.
        const CoveringRuns covering = tables_.covering(pointer);
        for (std::size_t r = 0; r < covering.count; ++r) {
            const TableRun& table = covering.runs[r];
            // The entries are read as addresses seen from the table's own bank, which need not be
            // the bank of the jump.
            const auto tableBank = static_cast<int>(table.first >> 16);
            for (std::int64_t e = 0; e < table.entries(); ++e) {
                const std::int64_t place = table.first + e * table.elementBytes;
                // The address is checked against 24 bits before it is narrowed to 32.
                const std::optional<std::int64_t> p =
                    place <= 0xFFFFFF ? layout_.prgOfShown(static_cast<std::int32_t>(place)) : std::nullopt;
                if (!p) {
                    ++result_.targetsOutside;
                    continue;
                }
                const std::int64_t at = document_.absoluteOfPrg(*p) - origin_;
                // Low byte first: 0x34, 0x92 give 0x9234.
                const auto value = static_cast<std::uint16_t>(byteAt(at) | (byteAt(at + 1) << 8));
                const Target t = resolve(value, tableBank, PathState{});
                if (t.kind == Target::image) {
                    // Nothing ties the entry taken to the values of this path, so the target
                    // starts with none.
                    push(t.offset, kind, PathState{}, {});
                } else if (t.kind == Target::outside) {
                    ++result_.targetsOutside;
                } else {
                    unresolved(site, value, t.bank);
                }
            }
        }
        // True when a table covers the pointer, even if none of its entries could be resolved;
        // runPath() goes on after an indirect call only then.
        return covering.count > 0;
    }

    bool mark(std::int64_t offset, int length) {
        return claimInstruction(result_, offset, length, eightBits_, static_cast<std::int32_t>(origin_ + offset));
    }

    // Links past the pool's size are not made: a path then starts knowing nothing, and memory
    // stays bounded whatever the image.
    ChainRef newLink(std::int64_t from, ChainRef before) {
        if (links_.size() >= maxLinks) {
            return {};
        }
        const int depth = before.link >= 0 ? links_[static_cast<std::size_t>(before.link)].depth + 1 : 1;
        links_.push_back({static_cast<std::int32_t>(from), before, depth});
        // The run starts with a single instruction; runPath() moves `end` along as it goes.
        return {static_cast<std::int32_t>(links_.size() - 1), static_cast<std::int32_t>(from)};
    }

    // Every instruction the chain passed, but the one where the value became known, has the
    // chain's path as its only way in.
    bool certain(ChainRef ref) const {
        // Walks from the newest run back to the first. It holds only once a round has finished, as
        // a later path can still add a way in.
        for (; ref.link >= 0; ref = links_[static_cast<std::size_t>(ref.link)].before) {
            const ChainLink& link = links_[static_cast<std::size_t>(ref.link)];
            for (std::int64_t at = link.from; at <= ref.end && at < size_; ++at) {
                const std::uint8_t flags = flags_[static_cast<std::size_t>(at)];
                // Skips bytes that start no instruction, and the chain's very first instruction:
                // that one makes the value, however it was reached. With a load at 0x100 and a
                // store at 0x102, a branch back to 0x100 does no harm, while one to 0x102 breaks
                // the chain.
                if ((flags & start) == 0 || (at == link.from && link.before.link < 0)) {
                    continue;
                }
                if ((facts_[static_cast<std::size_t>(at)] & fact::waysMask) != 1) {
                    return false;
                }
            }
        }
        return true;
    }

    // Traces everything once. blocked_ is deliberately not cleared, as it is what makes this round
    // differ from the last.
    void runOnce(std::span<const TraceEntryPoint> entries) {
        result_ = FlowResult{};
        result_.flags.assign(static_cast<std::size_t>(size_), 0);
        // A view into result_.flags, so it has to be set again after each assign(), and that
        // vector must not change size during the round.
        flags_ = std::span(result_.flags);
        // The ways in are counted afresh; what routines write stays true from round to round.
        for (std::uint8_t& facts : facts_) {
            facts = static_cast<std::uint8_t>(facts & ~fact::waysMask);
        }
        stack_.clear();
        links_.clear();
        found_.clear();
        unresolved_.clear();
        for (const TraceEntryPoint& entry : entries) {
            push(entry.absolute - origin_, entry.reachedAs, PathState{}, {});
        }
        while (!stack_.empty() && !result_.interrupted && !image_.failed()) {
            // Taken out of the stack before it is run, because runPath() pushes and may move the
            // stack's storage.
            Pending next = std::move(stack_.back());
            stack_.pop_back();
            runPath(next);
        }
    }

    // Follows one path until it returns, jumps away, fails to decode or meets code already traced.
    void runPath(Pending path) {
        std::int64_t offset = path.offset;
        std::uint8_t& first = flags_[static_cast<std::size_t>(offset)];
        if ((first & pending) == 0) {
            return;  // taken up by a path that ran into it
        }
        first = static_cast<std::uint8_t>(first & ~pending);
        PathState state = path.state;
        if (path.call) {
            // A routine takes the board from its caller, not what the registers held; that its
            // own window holds its own bank it knows anyway.
            state.forgetRegisters();
            // The window the routine itself sits in, if a switchable one with a register; its
            // entry in the state is forgotten.
            const NesWindow* window = layout_.windowAt(cpuOf(offset));
            if (window != nullptr && !window->fixed && window->which < nesRegisterCount) {
                state.board.registers[window->which] = -1;
            }
        }
        // The new run is linked to the one that led here, which makes its first instruction
        // subject to the check in certain().
        ChainRef chain = state.anyKnown() && path.chain.link >= 0 ? newLink(offset, path.chain) : ChainRef{};
        // Keeps the rule that known values have a chain. It also covers entry points, and a link
        // pool that is full.
        if (chain.link < 0) {
            state = PathState{};
        }
        for (bool entered = true;; entered = false) {
            if (offset >= size_ || !isPrg(offset)) {
                return;  // ran off the end of the PRG ROM
            }
            if (!entered) {
                std::uint8_t& flags = flags_[static_cast<std::size_t>(offset)];
                // Traced before. The way in was already counted at the end of the previous turn.
                if ((flags & start) != 0) {
                    return;
                }
                // Takes over a target still waiting on the stack; when its turn comes, the cleared
                // bit makes that path return at once.
                flags = static_cast<std::uint8_t>(flags & ~pending);
            }
            if (++sinceCheck_ >= interruptCheckEvery) {
                sinceCheck_ = 0;
                if (run_.interrupted()) {
                    result_.interrupted = true;
                    return;
                }
            }
            const DecodedInstruction decoded = decodeAt(offset);
            if (!decoded.valid) {
                note(FlowNoteKind::missingOpcode, offset);
                return;
            }
            if (offset + decoded.length > size_) {
                note(FlowNoteKind::pastImage, offset);
                return;
            }
            if (!mark(offset, decoded.length)) {
                return;
            }
            ++result_.instructions;
            // The chain: started where something became known, cut where all is forgotten.
            const bool knewBefore = state.anyKnown();
            const int bank = bankOf(offset);
            const OpcodeDescriptor& d = decoded.descriptor();
            const bool operandInWindow = isAbsoluteMode(decoded.mode) || d.flow == Flow::call || d.flow == Flow::jump;
            if (chain.link >= 0) {
                // Set before anything is recorded or pushed, so that the chain includes this very
                // instruction.
                chain.end = static_cast<std::int32_t>(offset);
            }
            // A bank the path shows for an operand in another bank's window, read before the
            // instruction's own effect.
            Target target;
            if (operandInWindow && decoded.descriptor().operandIsAddress) {
                // The operand is reached with the banks as they are before the instruction; a
                // store to a board register changes them only afterwards.
                target = resolve(static_cast<std::uint16_t>(decoded.operand), bank, state);
                // A store into a ROM window goes to the board, not to a byte of the bank, so it
                // makes no reference.
                const bool isStore = effects_[decoded.opcode].effect == Effect::store ||
                                     effects_[decoded.opcode].effect == Effect::storeZero ||
                                     effects_[decoded.opcode].effect == Effect::modifyMemory;
                const bool flow = d.flow == Flow::call || d.flow == Flow::jump;
                if (target.kind == Target::image && target.fromState && (flow || !isStore)) {
                    // An earlier round found this bank doubtful. The call or jump is reported and
                    // not followed, and the code behind it gets no way in from here.
                    if (flow && blocked_.count(offset) != 0) {
                        unresolved(offset, static_cast<std::uint16_t>(decoded.operand), -1);
                        target.kind = Target::unknownBank;
                    } else {
                        found_.push_back({offset, target.bank, flow, chain});
                    }
                } else if (flow && (target.kind == Target::unknownBank || target.kind == Target::otherWindow)) {
                    unresolved(offset, static_cast<std::uint16_t>(decoded.operand),
                               target.kind == Target::otherWindow ? target.bank : -1);
                }
            }
            apply(decoded, bank, state);
            const std::int64_t next = offset + decoded.length;
            switch (d.flow) {
                case Flow::next: break;
                case Flow::branch: {
                    const Target t = resolve(branchTarget(offset, decoded), bank, state);
                    if (t.kind == Target::image) {
                        push(t.offset, jumped, state, chain);
                    } else {
                        ++result_.targetsOutside;
                    }
                    break;
                }
                case Flow::call:
                    if (target.kind == Target::image) {
                        // Pushed before afterCall() replaces the state: the callee needs what held
                        // at the call, the code after it what holds on return.
                        push(target.offset, called, state, chain);
                    } else if (target.kind == Target::outside) {
                        ++result_.targetsOutside;
                    }
                    afterCall(state, target);
                    break;
                case Flow::jump:
                    if (target.kind == Target::image) {
                        push(target.offset, jumped, state, chain);
                    } else if (target.kind == Target::outside) {
                        ++result_.targetsOutside;
                    }
                    // Nothing falls through a jump, so the next instruction must not be counted.
                    return;
                case Flow::jumpIndirect: pushTableTargets(offset, decoded, jumped); return;
                case Flow::callIndirect:
                    if (!pushTableTargets(offset, decoded, called)) {
                        return;
                    }
                    // Any entry of the table may have run, so nothing is known afterwards.
                    state = PathState{};
                    break;
                case Flow::returns:
                case Flow::stops: return;
            }
            // Counted even when the next instruction was traced already and the path is about to
            // end there.
            countWay(next);
            if (!state.anyKnown()) {
                chain = {};
            } else if (!knewBefore || chain.link < 0) {
                chain = newLink(offset, {});  // the value became known here: its chain starts with it
                if (chain.link < 0) {
                    state = PathState{};
                }
            } else if (links_[static_cast<std::size_t>(chain.link)].depth > maxChainLinks ||
                       next - links_[static_cast<std::size_t>(chain.link)].from > longestLink) {
                state = PathState{};
                chain = {};
            }
            offset = next;
        }
    }

    const Document& document_;
    const RunContext& run_;
    const NesLayout& layout_;
    std::int64_t size_;
    std::int64_t origin_;
    CpuType cpu_;
    std::array<EffectRow, 256> effects_;
    // The width flags given to each instruction, as the trace runs with eight-bit registers
    // throughout.
    std::uint8_t eightBits_ = traceWidthBits(WidthState::allEightBit(), true);
    mutable ImageReader image_;  // a cache of the file: reading it changes nothing else
    FlowResult result_;
    std::span<std::uint8_t> flags_;
    std::vector<std::uint8_t> facts_;  // fact bits per PRG byte
    std::vector<std::int64_t> scanned_;
    std::vector<Pending> stack_;
    std::vector<ChainLink> links_;
    std::vector<Found> found_;
    std::vector<UnresolvedBankCall> unresolved_;
    // Offsets of calls and jumps whose bank proved doubtful. It only grows.
    std::unordered_set<std::int64_t> blocked_;
    JumpTables tables_;
    // Starts one short of the limit, so the first instruction traced looks at the interrupt flag
    // at once.
    int sinceCheck_ = interruptCheckEvery - 1;
};

}  // namespace

// Builds a new tracer for each call, so no facts or blocked sites carry over between calls.
BankFlowResult traceBankFlow(const Document& document, const RunContext& run, std::int64_t imageSize,
                             std::span<const TraceEntryPoint> entries) {
    return BankTracer(document, run, imageSize).run(entries);
}

}  // namespace kova
