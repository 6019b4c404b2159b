/*
 * Converts between a Document and the Project value that a project file holds, and tells whether
 * the document has changed since it was last saved. Going out, projectOf copies records, names,
 * settings, trace and log; coming back, applyProject checks the project against local tables and
 * touches the document only once every check has passed. Trace and log bytes travel as blocks
 * keyed by offset, with blocks of nothing but zeros left out and filled in again on the way back.
 * rememberSaved takes a snapshot after a save or open, and hasUnsavedFacts compares the document
 * with it.
 */
#include "document/project_state.hpp"

#include <algorithm>
#include <span>
#include <utility>

#include "document/document.hpp"
#include "document/replace_question.hpp"
#include "platform/ascii_case.hpp"
#include "platform/crc32.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

// The words CPU takes, as the project file writes them.
struct CpuWord {
    CpuType cpu;
    std::string_view word;
};
// Read in both directions: a processor without a row here leaves project.cpu as the Project began,
// and a word without a row is refused by applyProject.
constexpr CpuWord cpuWords[] = {
    {CpuType::mos6502, "6502"}, {CpuType::wdc65c02, "65C02"}, {CpuType::wdc65816, "65816"}, {CpuType::w65c02, "W65C02"}};

struct SyntaxWord {
    AssemblerSyntax syntax;
    std::string_view word;
};
constexpr SyntaxWord syntaxWords[] = {{AssemblerSyntax::ca65, "CA65"}, {AssemblerSyntax::tass64, "64TASS"}};

// The blanks that pad the name and type fields are cut here; symbolRecordOf puts them back.
ProjectRecord projectRecordOf(const SymbolRecord& record) {
    return {record.address, std::string(record.trimmedType()), record.count, std::string(record.trimmedName())};
}

// setName and setType pad short text with blanks and cut what exceeds the field, ten characters
// for a name and two for a type.
SymbolRecord symbolRecordOf(const ProjectRecord& record) {
    SymbolRecord out;
    out.address = record.address;
    out.count = record.count;
    out.setName(record.name);
    out.setType(record.type);
    return out;
}

// Six digits hold a 24-bit address, so 0x18000 reads 018000 in the error texts.
std::string addressText(std::int32_t address) {
    std::string text;
    appendHex(text, static_cast<std::uint32_t>(address), 6);
    return text;
}

}  // namespace

Project projectOf(const Document& document, bool withTrace) {
    Project project;
    project.headerLength = document.image.headerLength;
    for (const CpuWord& row : cpuWords) {
        if (row.cpu == document.cpu) {
            project.cpu = std::string(row.word);
        }
    }
    // The map is stored by name only, and memoryMap is read without a null check, so the document
    // must have one.
    project.map = std::string(document.memoryMap->name);
    for (const SyntaxWord& row : syntaxWords) {
        if (row.syntax == document.assemblerSyntax) {
            project.syntax = std::string(row.word);
        }
    }
    const SymbolTable& symbols = document.symbols;
    project.origin = projectRecordOf(symbols.record(originSlot));
    // The switches fill their slots from the first one without gaps, so address -1 marks the end
    // of the list.
    for (int slot = firstModeSwitchSlot; slot <= lastModeSwitchSlot && symbols.record(slot).address != -1; ++slot) {
        project.modeSwitches.push_back(projectRecordOf(symbols.record(slot)));
    }
    // The labels lie without gaps up to nextFreeSlot, because deleteSymbol moves the last one into
    // the hole it makes.
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        project.records.push_back(projectRecordOf(symbols.record(slot)));
    }
    // Slot order depends on past deletions; sorting by address gives the same labels the same
    // order whatever their history. Switches that share an address keep their slot order, as the
    // sort is stable.
    const auto byAddress = [](const ProjectRecord& a, const ProjectRecord& b) { return a.address < b.address; };
    std::stable_sort(project.modeSwitches.begin(), project.modeSwitches.end(), byAddress);
    std::stable_sort(project.records.begin(), project.records.end(), byAddress);
    // A long name goes along only while the record at its address still bears the short name it
    // was given with. When the record was deleted or renamed since, the long name is stale and
    // stays behind.
    for (const auto& [address, entry] : document.names.all()) {
        const int slot = symbols.findSlotByAddress(address);
        if (slot >= 0 && symbols.record(slot).trimmedName() == entry.classic) {
            project.longNames.emplace(address, entry.name);
        }
    }
    // Only the address is stored; applyProject takes the name from the record it finds there.
    for (const auto& [address, name] : document.generated.byAddress) {
        if (document.generated.isGenerated(symbols, address)) {
            project.generated.push_back(address);
        }
    }
    project.annotations = document.annotations;
    project.registers = document.userRegisters;
    // Without withTrace the pointer is null, which leaves out the registers and bank references
    // along with the flags.
    if (const TraceMap* trace = withTrace ? document.currentTrace() : nullptr) {
        project.traceLength = static_cast<std::int64_t>(trace->flags.size());
        project.traceRegisters = trace->registers;
        if (const BankTrace* banks = document.currentBankTrace()) {
            project.traceBanks = banks->references;
        }
        const std::uint8_t* flags = trace->flags.data();
        // The last block may be shorter: with blocks of B bytes and 2B + 5 flags, the blocks start
        // at 0, B and 2B, and the last holds 5 bytes.
        for (std::size_t offset = 0; offset < trace->flags.size(); offset += traceBlockBytes) {
            const std::size_t length = std::min(traceBlockBytes, trace->flags.size() - offset);
            bool any = false;
            for (std::size_t i = 0; i < length && !any; ++i) {
                any = flags[offset + i] != 0;
            }
            if (any) {
                // The string serves as a byte container; passing the length keeps zero bytes
                // inside the block.
                project.traceBlocks.emplace(static_cast<std::int64_t>(offset),
                                            std::string(reinterpret_cast<const char*>(flags + offset), length));
            }
        }
    }
    if (const LoggedFacts* log = document.currentLog()) {  // small beside the trace: always in the project
        project.logLength = static_cast<std::int64_t>(log->facts.size());
        for (std::size_t offset = 0; offset < log->facts.size(); offset += traceBlockBytes) {
            const std::size_t length = std::min(traceBlockBytes, log->facts.size() - offset);
            const auto block = std::span(log->facts).subspan(offset, length);
            if (std::any_of(block.begin(), block.end(), [](std::uint8_t fact) { return fact != 0; })) {
                project.logBlocks.emplace(static_cast<std::int64_t>(offset),
                                          std::string(reinterpret_cast<const char*>(block.data()), length));
            }
        }
        // Changes are kept relative to the origin: with the origin at 0x8000, a change at 0x8123
        // is stored as 0x123, and applyProject adds its own origin back.
        const std::int64_t origin = document.symbols.origin();
        for (const RegisterChange& change : log->registers.dataBank.changes()) {
            project.logBanks.emplace(change.absolute - origin, change.value);
        }
        for (const RegisterChange& change : log->registers.directPage.changes()) {
            project.logPages.emplace(change.absolute - origin, change.value);
        }
    }
    return project;
}

// Each refusal returns before the first assignment to the document, which is what keeps the
// document whole on an error. A new check therefore belongs above the line that sets document.cpu.
std::optional<std::string> applyProject(Document& document, const Project& project, bool withTrace) {
    const CpuType* cpu = nullptr;
    for (const CpuWord& row : cpuWords) {
        if (row.word == project.cpu) {
            cpu = &row.cpu;
        }
    }
    if (cpu == nullptr) {
        return "no processor " + project.cpu;
    }
    const MemoryMap* map = document.memoryMap;
    // A project that names the map in use keeps it without a lookup. A document on identityMap
    // thus accepts only a project with that same map name, and other documents may switch to
    // another SNES map.
    if (project.map != map->name) {
        map = findSnesMemoryMap(project.map);
        if (map == nullptr || document.memoryMap == &identityMap) {
            return "no memory map " + project.map + " in this program";
        }
    }
    const SyntaxWord* syntax = nullptr;
    for (const SyntaxWord& row : syntaxWords) {
        syntax = row.word == project.syntax ? &row : syntax;
    }
    if (syntax == nullptr) {
        return "no assembler syntax " + project.syntax;
    }

    // The new table is built aside; the document keeps its own symbols until all records are
    // accepted.
    SymbolTable table;
    table.record(originSlot) = symbolRecordOf(project.origin);
    // lastModeSwitchSlot serves as a count here, which holds as long as the switch slots start at
    // 1.
    if (project.modeSwitches.size() > static_cast<std::size_t>(lastModeSwitchSlot)) {
        return "more mode switches than the table holds";
    }
    int switchSlot = firstModeSwitchSlot;
    for (const ProjectRecord& record : project.modeSwitches) {
        // The test for an empty type comes first because type[0] is read next.
        if (record.type.empty() || record.type[0] != 'E') {
            return "the switch at " + addressText(record.address) + " is no mode switch";
        }
        table.record(switchSlot++) = symbolRecordOf(record);
    }
    for (const ProjectRecord& record : project.records) {
        // enterSymbol returns false for a full table too, so fullness is tested beforehand to give
        // it a message of its own.
        if (table.labelsFull()) {
            return "more records than the table holds";
        }
        if (!record.type.empty() && record.type[0] == 'E') {
            return "the record at " + addressText(record.address) + " is a mode switch";
        }
        if (!enterSymbol(table, record.address, record.name, record.type, record.count)) {
            return "a second record at " + addressText(record.address) + " or of the name " + record.name;
        }
    }
    LongNames names;
    for (const auto& [address, name] : project.longNames) {
        // Looked up in the new table, not the document's, so a long name must belong to a record
        // of this same project.
        const int slot = table.findSlotByAddress(address);
        if (slot < 0 || !isLongName(name)) {
            return "the name " + name + " at " + addressText(address) + " has no record";
        }
        if (names.addressOf(table, name)) {
            return "the name " + name + " twice";
        }
        // The short name is stored beside the long one; projectOf compares it later to see whether
        // the record was renamed.
        names.set(address, name, table.record(slot).trimmedName());
    }

    GeneratedNames generated;
    for (const std::int32_t address : project.generated) {
        const int slot = table.findSlotByAddress(address);
        if (slot < 0) {
            return "the generated name at " + addressText(address) + " has no record";
        }
        generated.byAddress[address] = std::string(table.record(slot).trimmedName());
    }

    // Nothing is refused from here on. The symbols must be in place before the trace and log are
    // handled, as both read the origin from them.
    document.cpu = *cpu;
    document.memoryMap = map;
    document.assemblerSyntax = syntax->syntax;
    document.image.headerLength = project.headerLength;
    document.symbols = std::move(table);
    document.names = std::move(names);
    document.annotations = project.annotations;
    document.userRegisters = project.registers;
    document.generated = std::move(generated);
    // The old trace goes even when the project brings none, since it described the document before
    // the change.
    document.trace = TraceMap{};
    // The analysis of another length belongs to another image.
    if (withTrace && project.traceLength > 0 && project.traceLength == document.codeEnd() - document.symbols.origin()) {
        document.trace.key = document.traceKey();
        // The zeros stand for the blocks that projectOf left out.
        document.trace.flags.assign(static_cast<std::size_t>(project.traceLength), 0);
        for (const auto& [offset, bytes] : project.traceBlocks) {
            std::copy(bytes.begin(), bytes.end(), document.trace.flags.begin() + offset);
        }
        document.trace.registers = project.traceRegisters;
        // The bank references get the same key as the flags, so both count for the same image.
        document.bankTrace = {document.trace.key, project.traceBanks};
    }
    // A fresh LoggedFacts would restart the version; counting on from the old value, say from 7 to
    // 8, lets a holder of the old number see that the log was replaced.
    const std::uint64_t logVersion = document.logged.version;
    document.logged = LoggedFacts{};
    document.logged.version = logVersion + 1;
    // Unlike the trace, a log may be shorter than the image.
    if (withTrace && project.logLength > 0 && project.logLength <= document.image.imageLength()) {
        document.logged.key = document.traceKey();
        document.logged.facts.assign(static_cast<std::size_t>(project.logLength), 0);
        for (const auto& [offset, bytes] : project.logBlocks) {
            std::copy(bytes.begin(), bytes.end(), document.logged.facts.begin() + offset);
        }
        const std::int64_t origin = document.symbols.origin();
        for (const auto& [offset, value] : project.logBanks) {
            document.logged.registers.dataBank.append(static_cast<std::int32_t>(origin + offset), value);
        }
        for (const auto& [offset, value] : project.logPages) {
            document.logged.registers.directPage.append(static_cast<std::int32_t>(origin + offset), value);
        }
    }
    return std::nullopt;
}

// Covers the log as well as the flags, so a log without a trace also gives a value other than 0.
// The log's CRC continues from the trace's, which makes the result depend on both.
std::uint32_t traceCrcOf(const Document& document) {
    const TraceMap* trace = document.currentTrace();
    std::uint32_t crc = trace == nullptr ? 0 : crc32Update(0, trace->flags) | 1u;  // never 0 with a trace
    if (const LoggedFacts* log = document.currentLog()) {
        crc = crc32Update(crc, log->facts) | 1u;  // an imported log is unsaved work too
    }
    return crc;
}

void rememberSaved(Document& document, std::string path) {
    // Pruning comes before the copy, so the document and the snapshot hold the same names;
    // otherwise hasUnsavedFacts could report a change right after a save.
    document.names.prune(document.symbols);
    document.saved =
        SavedProject{std::move(path), document.names, document.annotations, traceCrcOf(document), document.userRegisters};
}

// Symbol records, processor, memory map and syntax are not compared, so a change to them alone
// does not make this true.
bool hasUnsavedFacts(const Document& document) {
    // A name whose record has gone since counts as a change: the question errs on the safe side.
    return !(document.names == document.saved.names) || !(document.annotations == document.saved.annotations) ||
           traceCrcOf(document) != document.saved.traceCrc || !(document.userRegisters == document.saved.registers);
}

}  // namespace kova
