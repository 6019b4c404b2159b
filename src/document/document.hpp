#pragma once
// The one document: everything a disassembly keeps between commands (the image and its map,
// the symbols, the processor and widths, the analysis, the settings of the writers). Engine
// functions take the part they read; commands change it.
#include <cstdint>

#include "document/analysis_state.hpp"
#include "document/annotations.hpp"
#include "document/code_registers.hpp"
#include "document/bank_trace.hpp"
#include "document/generated_names.hpp"
#include "document/logged_facts.hpp"
#include "document/long_names.hpp"
#include "document/marks.hpp"
#include "document/project_state.hpp"
#include "document/symbol_table.hpp"
#include "document/target_image.hpp"
#include "document/trace_map.hpp"
#include "document/undo_log.hpp"
#include "formats/memory_maps.hpp"
#include "formats/nes_mappers.hpp"
#include "isa/opcode_table.hpp"
#include "isa/width_state.hpp"

namespace kova {

// The assembler ASM writes for.
enum class AssemblerSyntax : std::uint8_t { ca65, tass64 };

struct Document {
    explicit Document(const MemoryMap& startupMap) : memoryMap(&startupMap) {}

    TargetImage image;
    SymbolTable symbols;
    CpuType cpu = CpuType::wdc65816;
    const MemoryMap* memoryMap;  // never null; MAP changes it in telvo
    WidthState widthState;       // as the last listing left them, or a mode switch set them
    AssemblerSyntax assemblerSyntax = AssemblerSyntax::ca65;
    // The last TRACE that ran to its end, with the image it belongs to.
    TraceMap trace;
    // The user's long names of records, comments and notes.
    LongNames names;
    Annotations annotations;
    GeneratedNames generated;
    // The steps UNDO and REDO take.
    UndoLog undo;
    // The project file in use and what it holds.
    SavedProject saved;
    // The PRG banks of an iNES image as NES set them up; while inactive the memory map decides
    // every address. The banks TRACE found for operands in switched windows go with its trace.
    NesLayout nes;
    BankTrace bankTrace;
    // The user's marks, and what each byte is from the trace and the marks (empty before both).
    MarkSet marks;
    AnalysisState analysis;
    // The data bank and direct page the user set with DBANK and DPAGE, by internal address.
    CodeRegisterRuns userRegisters;
    // What the last imported emulator log recorded, with the image it belongs to.
    LoggedFacts logged;

    // The address hooks of the memory map in use, or of the NES board.
    std::int32_t toShown(std::int32_t absolute) const {
        return nes.active() ? nes.shownOfPrg(prgOffsetOf(absolute)) : memoryMap->absoluteToSfx(absolute);
    }
    std::int32_t toAbsolute(std::int32_t shown) const {
        return nes.active() ? nesAbsolute(shown) : memoryMap->sfxToAbsolute(shown);
    }
    // Where the symbol of a typed address or operand value is stored and looked up: a mirror
    // of an image byte becomes the shown address of that byte, so one label serves all its
    // mirrors. Unchanged under the start-up maps.
    std::int32_t toSymbolAddress(std::int32_t address) const {
        return nes.active() ? nes.symbolAddress(address) : memoryMap->symbolAddress(address);
    }
    // The same for an operand of the item shown at `placeShown`: on an NES board a 16-bit
    // address is read as the CPU sees it from the bank the item lies in.
    std::int32_t operandSymbolAddress(std::int32_t value, std::int32_t placeShown, std::int64_t placeAbsolute) const;
    // The shown address a 16-bit operand of the code at `placeShown` names: in the code's own
    // bank, or on an NES board in the bank its window holds there.
    std::int32_t codeOperandPlace(std::uint16_t value, std::int32_t placeShown, std::int64_t placeAbsolute) const {
        return nes.active() ? operandSymbolAddress(value, placeShown, placeAbsolute) : (placeShown & 0xFF0000) | value;
    }
    // True when every shown address is the internal one.
    bool showsInternalAddresses() const { return !nes.active() && memoryMap == &identityMap; }
    // Internal addresses and PRG ROM offsets under an NES board.
    std::int64_t prgOffsetOf(std::int64_t absolute) const {
        return absolute - symbols.origin() + image.headerLength - nes.prgFileOffset();
    }
    std::int64_t absoluteOfPrg(std::int64_t prgOffset) const {
        return prgOffset + nes.prgFileOffset() - image.headerLength + symbols.origin();
    }
    // Where the code lies, internal addresses with the end excluded: the image, or the part of
    // it that holds the PRG ROM under an NES board.
    std::int64_t codeStart() const;
    std::int64_t codeEnd() const;
    // The name outputs show for a record: its long name, else its classic name.
    std::string_view shownNameOf(const SymbolRecord& record) const { return shownName(names, symbols, record); }
    bool is65816() const { return cpu == CpuType::wdc65816; }
    TraceKey traceKey() const {
        return {image.openCount(), symbols.origin(), image.headerLength, image.fileLength(), cpu};
    }
    // The trace of the image as it is now, or null when TRACE has not run on it.
    const TraceMap* currentTrace() const { return !trace.empty() && trace.key == traceKey() ? &trace : nullptr; }
    // The analysis of the image as it is now, or null: the outputs are then the classic ones.
    const AnalysisState* currentAnalysis() const {
        return !analysis.empty() && analysis.key == traceKey() ? &analysis : nullptr;
    }
    // The logged facts of the image as it is now, or null.
    const LoggedFacts* currentLog() const { return !logged.empty() && logged.key == traceKey() ? &logged : nullptr; }
    const BankTrace* currentBankTrace() const {
        return nes.active() && currentTrace() != nullptr && bankTrace.key == trace.key ? &bankTrace : nullptr;
    }
    // operandSymbolAddress with the bank trace already at hand: a walk asks for every operand,
    // and currentBankTrace looks at the file.
    std::int32_t operandSymbolAddress(std::int32_t value, std::int32_t placeShown, std::int64_t placeAbsolute,
                                      const BankTrace* banks) const;

    // The data bank and direct page of the code at an internal address, from the strongest
    // source that knows each; unknown where none does.
    CodeRegisters codeRegistersAt(std::int32_t absolute) const {
        return codeRegistersAt(absolute, currentAnalysis(), currentLog());
    }
    // The same with the analysis and the log already at hand (a walk asks once per item, and
    // currentAnalysis and currentLog look at the file).
    CodeRegisters codeRegistersAt(std::int32_t absolute, const AnalysisState* traced, const LoggedFacts* log) const {
        return {strongestRegisterAt({&userRegisters.dataBank, log ? &log->registers.dataBank : nullptr,
                                     traced ? &traced->registers.dataBank : nullptr},
                                    absolute),
                strongestRegisterAt({&userRegisters.directPage, log ? &log->registers.directPage : nullptr,
                                     traced ? &traced->registers.directPage : nullptr},
                                    absolute)};
    }

private:
    std::int32_t nesAbsolute(std::int32_t shown) const;
};

}  // namespace kova
