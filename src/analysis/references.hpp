#pragma once
// Where the code refers to an address: one listing walk over the image that hands each
// instruction with an address operand to a visitor. XREF prints them; PAGE links them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/document.hpp"
#include "document/run_context.hpp"
#include "isa/instruction.hpp"

namespace kova {

struct ListingLine;
class OperandContext;

enum class ReferenceKind : std::uint8_t { call, jump, access };

struct CodeReference {
    std::int32_t from = 0;    // shown address of the instruction
    // The address the operand's symbol is kept under: the shown address it refers to, or
    // for a mirror of an image byte the byte's shown address (where its label would be).
    std::int32_t target = 0;
    ReferenceKind kind = ReferenceKind::access;
};

// Calls (through a pointer too) call, branches and jumps jump, everything else accesses.
ReferenceKind referenceKindOf(const OpcodeDescriptor& descriptor);

// The places one instruction refers to, in the order its text names them, each once: for
// BBR/BBS the byte it tests (an access) and then its target; for the others at most one.
struct ReferencedPlace {
    std::int32_t target = 0;  // the address its symbol is kept under, as in CodeReference
    ReferenceKind kind = ReferenceKind::access;
};
struct ReferencedPlaces {
    std::array<ReferencedPlace, 2> places{};
    int count = 0;
    std::span<const ReferencedPlace> view() const { return std::span(places.data(), static_cast<std::size_t>(count)); }
};
ReferencedPlaces referencedPlaces(const DecodedInstruction& decoded, const OperandContext& operands);

class ReferenceVisitor {
public:
    // `line` is the instruction's listing line; its text is empty unless the walk was asked for it.
    virtual void reference(const CodeReference& reference, const ListingLine& line) = 0;

protected:
    ~ReferenceVisitor() = default;
};

enum class WalkEnd : std::uint8_t { complete, interrupted, readFailed };

// Walks the image from the origin as DASM would and gives the visitor every instruction
// whose operand names a place, with the address that operand formatting looks a name up
// for. Where TRACE has run on this image, only the traced instructions count. Ctrl-C or a
// failed read of the file stops it.
WalkEnd walkReferences(const Document& document, const RunContext& run, ReferenceVisitor& visitor, bool withText);

// The references to one address as typed (a mirror counts as the byte it mirrors), in
// address order; nullopt when interrupted or the file could not be read.
std::optional<std::vector<CodeReference>> findReferences(const Document& document, const RunContext& run,
                                                         std::int32_t shownTarget);

// Whether the byte at an internal address is part of an instruction that TRACE found in
// this image; false everywhere when it has not run on it.
bool isTracedCode(const Document& document, std::int32_t absolute);

}  // namespace kova
