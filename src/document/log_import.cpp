/*
 * Turns emulator logs into one fact byte per image byte, and turns a finished analysis back into
 * log bits. A code/data log is first brought to image offsets, then walked upwards once, decoding
 * where instruction lengths are needed. A trace log goes through TraceLogImport instead: add()
 * takes its lines in the order they ran, since each is judged against the one before, and finish()
 * then marks operand bytes and collects the registers. Both imports share the address folding and
 * decoding helpers, and both set `interrupted` and return early, so a caller must look at that
 * flag before using the facts.
 */
#include "document/log_import.hpp"

#include <algorithm>
#include <array>

#include "document/analysis_state.hpp"
#include "document/document.hpp"
#include "document/label_import.hpp"
#include "document/run_context.hpp"
#include "isa/instruction.hpp"
#include "platform/crc32.hpp"

namespace kova {
namespace {

using namespace logged_fact;

// What 24-bit addresses can reach, as TRACE's image.
constexpr std::int64_t largestImage = std::int64_t{1} << 24;
constexpr std::int64_t readPiece = std::int64_t{1} << 16;
// Must stay a power of two, because the loops test it with the mask `interruptStride - 1` to poll
// for an interrupt once per 65536 steps.
constexpr std::int64_t interruptStride = std::int64_t{1} << 16;

// An end below the origin gives 0 and hence empty vectors; the upper bound limits what the
// per-byte arrays can take.
std::int64_t imageSpan(const Document& document) {
    return std::clamp<std::int64_t>(document.codeEnd() - document.symbols.origin(), 0, largestImage);
}

std::vector<std::uint8_t> imageBytes(const Document& document, std::int64_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    for (std::int64_t at = 0; at < size; at += readPiece) {
        const std::int64_t count = std::min(readPiece, size - at);
        document.image.readAtImageOffset(at, std::span(bytes.data() + at, static_cast<std::size_t>(count)));
    }
    return bytes;
}

// The image offset of a bus address the map shows an image byte at, or -1; a mirror is its byte.
std::int64_t imageOffsetOfBus(const Document& document, std::int32_t bus, std::int64_t size) {
    // The address goes to the byte it shows, then to its absolute place, and back again at the
    // end. If the way back does not give the same shown address, the map does not really show that
    // byte there and the place is refused.
    const std::int32_t byteShown = document.toSymbolAddress(bus);
    const std::int32_t absolute = document.toAbsolute(byteShown);
    const std::int64_t offset = std::int64_t{absolute} - document.symbols.origin();
    if (offset < 0 || offset >= size || document.toShown(absolute) != byteShown) {
        return -1;
    }
    return offset;
}

DecodedInstruction decodeAt(const Document& document, const std::vector<std::uint8_t>& image, std::int64_t offset,
                            WidthState widths) {
    // Bytes past the end of the image stay zero, so an instruction cut off by the end is still
    // decoded from four bytes without reading beyond the vector.
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t b = 0; b < bytes.size() && offset + static_cast<std::int64_t>(b) < static_cast<std::int64_t>(image.size());
         ++b) {
        bytes[b] = image[static_cast<std::size_t>(offset) + b];
    }
    const auto absolute = static_cast<std::int32_t>(document.symbols.origin() + offset);
    // The bank handed to the decoder is that of the shown address, which can differ from the upper
    // byte of the absolute one.
    return decodeInstruction(bytes, document.cpu, widths, {absolute, static_cast<std::uint8_t>(document.toShown(absolute) >> 16)});
}

// The length of the instruction at an image offset with these widths.
int instructionLength(const Document& document, const std::vector<std::uint8_t>& image, std::int64_t offset,
                      WidthState widths) {
    // At least 1, so that a walk adding this length always moves forward.
    return std::max(1, static_cast<int>(decodeAt(document, image, offset, widths).length));
}

// Width bits count only on a 65816 in native mode. There the accumulator bit weighs 2 and the
// index bit 1, so an 8-bit accumulator with 16-bit index registers gives fromBits(2).
WidthState widthsOf(const Document& document, std::uint8_t bits) {
    if (!document.is65816() || (bits & log_bit::emulation) != 0) {
        return WidthState::allEightBit();
    }
    return WidthState::fromBits(((bits & log_bit::accumulator8) != 0 ? 2 : 0) + ((bits & log_bit::index8) != 0 ? 1 : 0));
}

// The key ties the facts to the present image; its origin is also what LoggedFacts::at() subtracts
// to find a byte.
LoggedFacts emptyFacts(const Document& document, std::int64_t size) {
    LoggedFacts logged;
    logged.key = document.traceKey();
    logged.facts.assign(static_cast<std::size_t>(size), 0);
    return logged;
}

}  // namespace

LogTarget logTargetOf(const Document& document) {
    LogTarget target;
    target.snes = document.is65816();
    const PrgRom prg = prgRomOf(document);
    target.romBytes = prg.bytes;
    target.chrBytes = prg.fromHeader ? prg.chrBytes : 0;
    return target;
}

// Reads PRG and CHR ROM as one stretch from prg.start, in pieces of 64 KiB, carrying the CRC from
// piece to piece. With 128 KiB of PRG and 8 KiB of CHR that makes three reads, the last of 8 KiB.
// A failed read gives up rather than return the CRC of a part.
std::optional<std::uint32_t> romCrc32(const Document& document, const RunContext& run) {
    const PrgRom prg = prgRomOf(document);
    const LogTarget target = logTargetOf(document);
    const std::int64_t length = target.romBytes + target.chrBytes;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(readPiece));
    std::uint32_t crc = 0;
    for (std::int64_t at = 0; at < length; at += readPiece) {
        if (run.interrupted()) {
            return std::nullopt;
        }
        const auto count = static_cast<std::size_t>(std::min(readPiece, length - at));
        if (!document.image.readAtImageOffset(prg.start + at, std::span(piece.data(), count))) {
            return std::nullopt;
        }
        crc = crc32Update(crc, std::span(piece.data(), count));
    }
    return crc;
}

// Works in two steps: the log's bits are made readable by image offset, then one upward walk turns
// them into facts. When a log does not mark opcodes, the walk finds the starts itself by adding up
// decoded lengths, so it has to go in address order.
LogImport importCodeDataLog(const Document& document, const RunContext& run, const CodeDataLog& log) {
    LogImport out;
    const std::int64_t size = imageSpan(document);
    out.logged = emptyFacts(document, size);
    // The log's bits by image offset: a ROM offset's are read in place, bus addresses are
    // folded into a copy.
    std::vector<std::uint8_t> folded;
    const auto bitCount = static_cast<std::int64_t>(log.bits.size());
    const PrgRom prg = prgRomOf(document);
    if (log.byBusAddress) {
        folded.assign(static_cast<std::size_t>(size), 0);
        for (std::int64_t bus = 0; bus < bitCount; ++bus) {
            if ((bus & (interruptStride - 1)) == 0 && run.interrupted()) {
                out.interrupted = true;
                return out;
            }
            const std::uint8_t bits = log.bits[static_cast<std::size_t>(bus)];
            // Addresses the log says nothing about are passed over before the lookup, so they
            // never count as outside.
            if ((bits & (log_bit::code | log_bit::data)) == 0) {
                continue;
            }
            const std::int64_t offset = imageOffsetOfBus(document, static_cast<std::int32_t>(bus), size);
            if (offset < 0) {
                ++out.outside;
                continue;
            }
            // Mirrors of one byte are merged: read as data through one address and run through
            // another, it carries both bits and is later taken as code.
            folded[static_cast<std::size_t>(offset)] |= bits;
        }
    } else {
        // This loop only counts logged bytes that fall outside the image. It stops at the shorter
        // of PRG ROM and log, so a short log is not read past its end and entries after the PRG
        // ROM are ignored.
        for (std::int64_t rom = 0; rom < std::min(prg.bytes, bitCount); ++rom) {
            const std::int64_t offset = prg.start + rom;
            if ((offset < 0 || offset >= size) &&
                (log.bits[static_cast<std::size_t>(rom)] & (log_bit::code | log_bit::data)) != 0) {
                ++out.outside;
            }
        }
    }
    // Image bytes before or after the PRG ROM, or beyond the log's end, read as 0, that is, as not
    // logged.
    const auto bitsAt = [&](std::int64_t offset) -> std::uint8_t {
        if (log.byBusAddress) {
            return folded[static_cast<std::size_t>(offset)];
        }
        const std::int64_t rom = offset - prg.start;
        return rom >= 0 && rom < std::min(prg.bytes, bitCount) ? log.bits[static_cast<std::size_t>(rom)] : std::uint8_t{0};
    };
    const std::vector<std::uint8_t> image = imageBytes(document, size);
    std::vector<std::uint8_t>& facts = out.logged.facts;
    std::int64_t nextStart = 0;  // where the instruction before ends
    for (std::int64_t i = 0; i < size; ++i) {
        if ((i & (interruptStride - 1)) == 0 && run.interrupted()) {
            out.interrupted = true;
            return out;
        }
        const std::uint8_t bits = bitsAt(i);
        if ((bits & log_bit::code) == 0) {
            // A byte that did not run ends the instruction before it, even if its decoded length
            // reached further, so the next code byte counts as a start.
            nextStart = i + 1;
            if ((bits & log_bit::data) != 0) {
                facts[static_cast<std::size_t>(i)] = data;
                ++out.dataBytes;
            }
            continue;
        }
        out.codeAndData += (bits & log_bit::data) != 0 ? 1 : 0;
        // Without opcode marks, a code byte is a start once the instruction before has ended. For
        // example, A9 (LDA immediate) at offset 100 on a 65816 ends at 102 with an 8-bit
        // accumulator and at 103 with a 16-bit one; the code bytes up to there become operands.
        const bool opcode = log.startsLogged ? (bits & log_bit::opcode) != 0 : i >= nextStart;
        if (!opcode) {
            facts[static_cast<std::size_t>(i)] = operand;
            continue;
        }
        // The widths are taken from the bits of the start byte alone; those on operand bytes play
        // no part.
        const WidthState widths = widthsOf(document, bits);
        const bool emulated = (bits & log_bit::emulation) != 0;
        nextStart = i + instructionLength(document, image, i, widths);
        std::uint8_t fact = static_cast<std::uint8_t>(start | loggedWidthBits(widths, emulated));
        fact |= (bits & log_bit::jumpTarget) != 0 ? jumpTarget : 0;
        fact |= (bits & log_bit::subroutine) != 0 ? subroutine : 0;
        // A byte that is both jump target and subroutine entry counts once.
        out.targets += (fact & (jumpTarget | subroutine)) != 0 ? 1 : 0;
        facts[static_cast<std::size_t>(i)] = fact;
        ++out.instructions;
    }
    return out;
}

// image_ is read with size_, which works because size_ is declared first in the class. The
// document is held by reference and must outlive this object.
TraceLogImport::TraceLogImport(const Document& document)
    : document_(document), size_(imageSpan(document)), image_(imageBytes(document, size_)) {
    facts_.assign(static_cast<std::size_t>(size_), 0);
    dataBank_.assign(static_cast<std::size_t>(size_), 0);
    directPage_.assign(static_cast<std::size_t>(size_), 0);
    mixedBank_.assign(static_cast<std::size_t>(size_), false);
    mixedPage_.assign(static_cast<std::size_t>(size_), false);
}

// Lines must come in the order they were run. The first visit to an instruction sets its widths
// and registers; later visits can only add target flags, count differing widths or mark a register
// as mixed.
void TraceLogImport::add(const TracedInstruction& instruction) {
    const std::int64_t offset = imageOffsetOfBus(document_, instruction.address, size_);
    if (offset < 0) {
        ++outside_;
        previous_ = -1;  // code in RAM: where it goes is not known
        return;
    }
    const auto at = static_cast<std::size_t>(offset);
    const WidthState widths =
        !document_.is65816() || instruction.emulation
            ? WidthState::allEightBit()
            : WidthState::fromBits((instruction.accumulator8 ? 2 : 0) + (instruction.index8 ? 1 : 0));
    std::uint8_t target = 0;
    // A target is recorded only when the program did not simply run on. A three-byte JSR at offset
    // 0x100 followed by a line at 0x200 makes 0x200 a subroutine, while a two-byte branch at 0x100
    // followed by 0x102 was not taken and marks nothing. After other kinds of flow, such as a
    // return, the new place gets no flag.
    if (previous_ >= 0 && offset != previous_ + previousLength_) {
        const bool call = previousFlow_ == Flow::call || previousFlow_ == Flow::callIndirect;
        const bool jump = previousFlow_ == Flow::branch || previousFlow_ == Flow::jump || previousFlow_ == Flow::jumpIndirect;
        target = call ? subroutine : jump ? jumpTarget : std::uint8_t{0};
    }
    const DecodedInstruction decoded = decodeAt(document_, image_, offset, widths);
    previous_ = offset;
    previousLength_ = std::max(1, static_cast<int>(decoded.length));
    // An opcode that does not decode is given a flow that is neither call nor jump, so the next
    // line cannot become its target.
    previousFlow_ = decoded.valid ? decoded.descriptor().flow : Flow::stops;
    // Set ahead of the first-visit test, so an instruction first reached by running on still gains
    // its flag when a later line jumps to it.
    facts_[at] |= target;
    const auto fact = static_cast<std::uint8_t>(start | loggedWidthBits(widths, instruction.emulation));
    if ((facts_[at] & start) == 0) {
        // The flag just set above is the only thing the byte can hold here, and it is carried over
        // into the new fact.
        facts_[at] = static_cast<std::uint8_t>(fact | (facts_[at] & (jumpTarget | subroutine)));
        dataBank_[at] = static_cast<std::uint8_t>(instruction.dataBank);
        directPage_[at] = static_cast<std::uint16_t>(instruction.directPage);
        return;
    }
    // Target flags are masked out, as they may differ between visits; what remains to compare is
    // widths and emulation mode. It counts log lines, so an instruction run five more times with
    // other widths adds 5.
    otherWidths_ += (facts_[at] & ~(jumpTarget | subroutine)) != fact ? 1 : 0;
    // Once set, the mark stays, even if later visits agree with the first value again.
    if (dataBank_[at] != instruction.dataBank) {
        mixedBank_[at] = true;
    }
    if (directPage_[at] != instruction.directPage) {
        mixedPage_[at] = true;
    }
}

// To be called once, after the last add(): it moves facts_ out while size_ stays, so neither
// method may run afterwards. If interrupted, it returns with no facts, but with the counts and
// registers gathered so far.
LogImport TraceLogImport::finish(const RunContext& run) {
    LogImport out;
    out.logged.key = document_.traceKey();
    out.outside = outside_;
    out.otherWidths = otherWidths_;
    // The later bytes of each instruction are marked in place: they hold no start, so the walk
    // up the addresses never takes one for an instruction.
    std::vector<std::uint8_t>& facts = facts_;
    const std::int64_t origin = document_.symbols.origin();
    for (std::int64_t i = 0; i < size_; ++i) {
        if ((i & (interruptStride - 1)) == 0 && run.interrupted()) {
            out.interrupted = true;
            return out;
        }
        const std::uint8_t fact = facts[static_cast<std::size_t>(i)];
        if ((fact & start) == 0) {
            continue;
        }
        ++out.instructions;
        out.targets += (fact & (jumpTarget | subroutine)) != 0 ? 1 : 0;
        const int length = instructionLength(document_, image_, i, loggedWidths(fact));
        for (std::int64_t b = i + 1; b < std::min(size_, i + length); ++b) {
            // A byte that itself began an instruction keeps its start. If a three-byte instruction
            // at 0x10 overlaps one logged at 0x11, 0x11 stays a start and 0x12 becomes an operand.
            if ((facts[static_cast<std::size_t>(b)] & start) == 0) {
                facts[static_cast<std::size_t>(b)] = operand;
            }
        }
        const auto absolute = static_cast<std::int32_t>(origin + i);
        // The walk goes upwards, so the runs are built in address order. An instruction that ran
        // with differing values is entered as unknown instead of with its first value.
        out.logged.registers.dataBank.append(
            absolute, mixedBank_[static_cast<std::size_t>(i)] ? unknownRegister : dataBank_[static_cast<std::size_t>(i)]);
        out.logged.registers.directPage.append(
            absolute, mixedPage_[static_cast<std::size_t>(i)] ? unknownRegister : directPage_[static_cast<std::size_t>(i)]);
    }
    out.logged.facts = std::move(facts_);
    facts_.clear();
    return out;
}

}  // namespace kova

namespace kova {

// The reverse of the import: kinds, widths and targets of the current analysis become log bits by
// ROM offset. Without a current analysis the result has its full size and is all zero, and the CHR
// part after the PRG ROM stays zero in any case.
std::vector<std::uint8_t> loggedBitsOfAnalysis(const Document& document) {
    const LogTarget target = logTargetOf(document);
    const PrgRom prg = prgRomOf(document);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(std::max<std::int64_t>(0, target.romBytes + target.chrBytes)), 0);
    const AnalysisState* analysis = document.currentAnalysis();
    if (analysis == nullptr) {
        return bits;
    }
    const TraceMap* trace = document.currentTrace();
    const LoggedFacts* log = document.currentLog();
    const std::int64_t origin = document.symbols.origin();
    // Kept across loop steps, since widths are known at the start byte only and its later bytes
    // repeat them.
    std::uint8_t widthBits = 0;  // of the instruction the code byte belongs to
    for (std::int64_t rom = 0; rom < target.romBytes; ++rom) {
        const std::int64_t absolute = origin + prg.start + rom;
        const ByteKind kind = analysis->kindAt(absolute);
        std::uint8_t out = 0;
        if (analysis->isInstructionStart(absolute)) {
            const WidthState widths = analysis->startWidths(absolute);
            widthBits = static_cast<std::uint8_t>((widths.accumulator8() ? log_bit::accumulator8 : 0) |
                                                  (widths.index8() ? log_bit::index8 : 0));
            const std::uint8_t traced = trace != nullptr ? trace->at(absolute) : std::uint8_t{0};
            const std::uint8_t logged = log != nullptr ? log->at(absolute) : std::uint8_t{0};
            out = static_cast<std::uint8_t>(log_bit::code | widthBits);
            // Either source is enough for a target flag: the trace or an imported log. Each may be
            // absent and then counts as 0.
            out |= (traced & trace_flag::jumped) != 0 || (logged & logged_fact::jumpTarget) != 0 ? log_bit::jumpTarget : 0;
            out |= (traced & trace_flag::called) != 0 || (logged & logged_fact::subroutine) != 0 ? log_bit::subroutine : 0;
        } else if (kind == ByteKind::code) {
            out = static_cast<std::uint8_t>(log_bit::code | widthBits);
        } else if (isDataKind(kind)) {
            out = log_bit::data;
        }
        bits[static_cast<std::size_t>(rom)] = out;
    }
    return bits;
}

}  // namespace kova
