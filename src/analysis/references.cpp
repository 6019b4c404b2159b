/*
 * Walks the listing of the code from start to end and reports to a visitor which addresses each
 * instruction refers to, and whether as a call, jump or access. The sink filters listing lines
 * down to instructions with address operands, works out their places and passes them on. A search
 * for one target is the same walk with a visitor that keeps only the matches. Targets are compared
 * and reported as symbol addresses throughout.
 */
#include "analysis/references.hpp"

#include <algorithm>

#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "document/trace_map.hpp"
#include "isa/operand_format.hpp"
#include "walk/document_operands.hpp"
#include "walk/listing.hpp"

namespace kova {
namespace {

constexpr int interruptCheckEvery = 4096;

class ReferenceSink final : public ListingSink {
public:
    // The visitor and operands are held by reference and must outlive the sink. The trace may be
    // null.
    ReferenceSink(ReferenceVisitor& visitor, const OperandContext& operands, const TraceMap* trace, bool withText)
        : visitor_(visitor), operands_(operands), trace_(trace), withText_(withText) {}

    void line(const ListingLine& line) override {
        if (line.instruction == nullptr || !line.instruction->valid || !line.instruction->descriptor().operandIsAddress) {
            return;
        }
        // With a trace, lines that are not traced instruction starts are left out, as they may be
        // data that merely decodes. Without one, every decoded instruction counts.
        if (trace_ != nullptr && !trace_->isInstructionStart(line.absoluteAddress)) {
            return;
        }
        const ReferencedPlaces places = referencedPlaces(*line.instruction, operands_);
        for (const ReferencedPlace& place : places.view()) {
            // One line can cause several calls, one for each distinct place.
            visitor_.reference({line.shownAddress, place.target, place.kind}, line);
        }
    }
    bool needsInstructionText() const override { return withText_; }

private:
    ReferenceVisitor& visitor_;
    const OperandContext& operands_;
    const TraceMap* trace_;
    bool withText_;
};

class CollectingVisitor final : public ReferenceVisitor {
public:
    explicit CollectingVisitor(std::int32_t target) : target_(target) {}
    void reference(const CodeReference& reference, const ListingLine&) override {
        if (reference.target == target_) {
            found.push_back(reference);
        }
    }
    std::vector<CodeReference> found;

private:
    std::int32_t target_;
};

}  // namespace

ReferenceKind referenceKindOf(const OpcodeDescriptor& descriptor) {
    switch (descriptor.flow) {
        case Flow::call:
        case Flow::callIndirect: return ReferenceKind::call;
        case Flow::branch:
        case Flow::jump:
        case Flow::jumpIndirect: return ReferenceKind::jump;
        default: return ReferenceKind::access;
    }
}

ReferencedPlaces referencedPlaces(const DecodedInstruction& decoded, const OperandContext& operands) {
    ReferencedPlaces out;
    const OperandPlaces places = operandPlaces(decoded, operands);
    for (int i = 0; i < places.count; ++i) {
        const std::int32_t target = operands.symbolAddress(places.places[static_cast<std::size_t>(i)].value);
        // Only the last place is where the flow goes; a byte BBR/BBS tests is read.
        const ReferenceKind kind = i + 1 == places.count ? referenceKindOf(decoded.descriptor()) : ReferenceKind::access;
        // If both places of an instruction have the same target, only the first is kept, with its
        // kind: a BBR that tests the byte it branches to is reported once, as an access.
        if (out.count == 0 || out.places[0].target != target) {
            out.places[static_cast<std::size_t>(out.count++)] = {target, kind};
        }
    }
    return out;
}

WalkEnd walkReferences(const Document& document, const RunContext& run, ReferenceVisitor& visitor, bool withText) {
    // The image, or under an NES board its PRG ROM.
    const std::int64_t origin = document.codeStart();
    const std::int64_t end = document.codeEnd();
    WidthState widths = WidthState::allEightBit();
    // The widths begin as 8 bits and are handed to the symbol table with the shown start address,
    // so they must be settled before the walk is built from them.
    document.symbols.resolveListingStart(document.toShown(static_cast<std::int32_t>(origin)), widths);
    const DocumentOperands operands(document, run.profile);
    ListingWalk walk(document, operands, {static_cast<std::int32_t>(origin), widths});
    ReferenceSink sink(visitor, operands, document.currentTrace(), withText);
    int sinceCheck = interruptCheckEvery - 1;  // the first item checks
    for (std::int64_t at = origin; at < end;) {
        // The counter starts at 4095, so the first item raises it to 4096 and checks; the next
        // check comes 4096 items later.
        if (++sinceCheck >= interruptCheckEvery) {
            sinceCheck = 0;
            if (run.interrupted()) {
                return WalkEnd::interrupted;
            }
        }
        const std::int64_t next = walk.item(sink).next;
        // Checked after each item, when the visitor may already have received references from it.
        // Anything gathered is therefore valid only if the walk returns complete.
        if (document.image.readFailed()) {
            return WalkEnd::readFailed;
        }
        if (next >= end) {
            break;  // the walk cannot pass the largest address
        }
        // This only bounds the loop; the walk keeps its own position.
        at = next;
    }
    return WalkEnd::complete;
}

std::optional<std::vector<CodeReference>> findReferences(const Document& document, const RunContext& run,
                                                         std::int32_t shownTarget) {
    // The target is converted once here, because the references arrive as symbol addresses and a
    // shown address might not compare equal.
    CollectingVisitor visitor(document.toSymbolAddress(shownTarget));
    if (walkReferences(document, run, visitor, false) != WalkEnd::complete) {
        // A partial list is thrown away, so an empty vector means that the whole walk found
        // nothing, and nullopt that it did not finish.
        return std::nullopt;
    }
    // A member of a local is not moved implicitly on return, so without std::move the vector would
    // be copied.
    return std::move(visitor.found);
}

bool isTracedCode(const Document& document, std::int32_t absolute) {
    const TraceMap* trace = document.currentTrace();
    // Without a current trace nothing counts as traced, whereas the reference walk then accepts
    // every instruction.
    return trace != nullptr && trace->isCode(absolute);
}

}  // namespace kova
