/*
 * Reads emulator label files into the symbol table and writes the table out in the same formats.
 * An import has two stages: planLabelFile resolves each line to a shown address and offers it to
 * an ImportPlanner, which fills a table of its own, and confirmAndAdd puts that table into the
 * document once the user agrees. Export goes the other way, from sorted symbol slots through an
 * optional filter to the writer of the format. Both directions take the position of the PRG ROM
 * from prgRomOf, so that offsets mean the same in each.
 */
#include "document/label_import.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "document/label_names.hpp"
#include "document/long_names.hpp"
#include "document/nes_labels.hpp"
#include "document/replace_question.hpp"
#include "formats/rom_header.hpp"
#include "platform/console.hpp"
#include "platform/hex_text.hpp"
#include "platform/screen_text.hpp"

namespace kova {
namespace {

constexpr std::int64_t highestAddress = 0xFFFFFF;

// Variants are numbered from 2 up to this, which bounds the search when a name keeps colliding.
constexpr int lastNameVariant = 99999;
constexpr std::size_t shownNameLength = 40;  // of a file's name in a problem line

bool inAddressRange(std::int64_t address) { return address >= 0 && address <= highestAddress; }


// The memory a label's address names, as an emulator that tells memories apart reads it:
// the PRG ROM for an image byte (a mirror through the map is its byte; an NES PRG ROM of
// 16 KiB or less at the top of the bus shows again below it, down to 8000), else the
// console's RAM, registers or save RAM.
std::optional<MemoryPlace> memoryPlaceOf(const Document& document, const PrgRom& prg, std::int32_t address,
                                         MesenConsole console) {
    const std::int64_t origin = document.symbols.origin();
    const std::int32_t shown = document.toSymbolAddress(address);
    const std::int32_t absolute = document.toAbsolute(shown);
    // Offset from the first PRG byte: with the origin at 8000 and the PRG ROM 10 (hex) bytes into
    // the image, internal address 8133 gives 123.
    const std::int64_t inPrg = std::int64_t{absolute} - origin - prg.start;
    // The way back through toShown must give the same address. One that the map does not show at
    // that byte is left to the bus rules below.
    if (inPrg >= 0 && inPrg < prg.bytes && document.toShown(absolute) == shown) {
        return MemoryPlace{MemoryKind::prgRom, inPrg};
    }
    const std::int64_t prgBusStart = origin + prg.start;
    // A power of two up to 16 KiB divides 8000 evenly, so the copies line up and a remainder finds
    // the byte. With 8 KiB at E000, both 8123 and A123 give offset 123.
    const bool mirrored = prg.bytes > 0 && prg.bytes <= 0x4000 && (prg.bytes & (prg.bytes - 1)) == 0 &&
                          prgBusStart + prg.bytes == 0x10000;
    if (console == MesenConsole::nes && mirrored && address >= 0x8000 && address < prgBusStart) {
        return MemoryPlace{MemoryKind::prgRom, (address - 0x8000) % prg.bytes};
    }
    return busMemoryPlace(address, console, document.memoryMap->saveRam, prg.batteryRam);
}

std::string countsText(const ImportPlan& plan) {
    return std::to_string(plan.skipped) + " skipped, " + std::to_string(plan.renamed) + " renamed";
}

// A file's name as a problem line shows it: its start, under the screen's glyph rule.
std::string shownName(std::string_view raw) {
    // The cut comes before the clean-up, so only the first 40 bytes of an overlong name are
    // converted, and the dots depend on the raw length.
    std::string out = screenText(raw.substr(0, shownNameLength));
    return raw.size() > shownNameLength ? out + "..." : out;
}

}  // namespace

// Finds the PRG ROM inside the image. Without a usable iNES header the whole image length counts
// as PRG ROM; with one, its extent comes from the header. A 65816 document is not tested for a
// header at all.
PrgRom prgRomOf(const Document& document) {
    PrgRom prg;
    if (!document.image.fileOpen()) {
        return prg;
    }
    prg.bytes = document.image.imageLength();
    std::array<std::uint8_t, inesHeaderLength> bytes{};
    const std::int64_t fileLength = document.image.fileLength();
    if (document.is65816() || fileLength < static_cast<std::int64_t>(inesHeaderLength) ||
        !document.image.readAtFileOffset(0, bytes)) {
        return prg;
    }
    const std::optional<InesHeader> ines = parseInesHeader(bytes);
    // A file shorter than the PRG size its header claims is handled as if it had no header, so
    // offsets beyond the end of the file are not taken for PRG bytes.
    if (!ines || ines->prgBytes <= 0 || fileLength - ines->prgFileOffset() < ines->prgBytes) {
        return prg;
    }
    // The start is relative to the image, not the file: PRG data at file offset 16 starts at 0
    // when a 16-byte header was left out of the image, and at 16 when the header is part of it.
    return {ines->prgFileOffset() - document.image.headerLength, ines->prgBytes, ines->batteryRam, true, ines->chrBytes};
}

// The text comes from a callable so that it is built only while there is room among the named
// problems; after that a problem costs just a count. A line number of 0 leaves out the "Line"
// prefix.
template <class MakeText>
void ImportPlanner::note(int line, MakeText&& makeText) {
    ++plan_.problemCount;
    if (plan_.problems.size() < namedProblems) {
        std::string text = makeText();
        plan_.problems.push_back(line > 0 ? "Line " + std::to_string(line) + ": " + text : std::move(text));
    }
}

// Raises both the skip count and the problem count. Renames call note directly, so the problem
// count can be higher than the skip count.
template <class MakeText>
void ImportPlanner::skipWith(int line, MakeText&& makeText) {
    ++plan_.skipped;
    note(line, std::forward<MakeText>(makeText));
}

void ImportPlanner::skip(int line, std::string_view reason) {
    skipWith(line, [reason] { return std::string(reason); });
}

// Enters one label in the plan's table or records why it could not. The range and the name are
// checked first, so an unusable entry does not cost a place its generated name.
void ImportPlanner::offer(int line, std::int64_t address, std::string_view rawName, std::string_view comment) {
    if (!inAddressRange(address)) {
        skip(line, "address past FFFFFF");
        return;
    }
    // The range check above is what makes this narrowing lossless.
    const auto at = static_cast<std::int32_t>(address);
    CleanedName cleaned = cleanLabelName(rawName);
    if (cleaned.name.empty()) {
        skip(line, "no name");
        return;
    }
    SymbolTable& table = plan_.table;
    if (const int existing = table.findSlotByAddress(at);
        existing >= 0 && generated_ != nullptr && generated_->isGenerated(table, at)) {
        table.deleteSymbol(existing);  // a guess: the file's name replaces it
        ++plan_.replacedGuesses;
    }
    // Looked up again because the deletion above may have freed the address. A label still found
    // here can be the user's or one from an earlier line of the file.
    if (const int existing = table.findSlotByAddress(at); existing >= 0) {
        skipWith(line, [&] {
            return "address " + hexText(static_cast<std::uint32_t>(at), 6) + " already has label " +
                   screenText(table.record(existing).trimmedName());
        });
        return;
    }
    // A full table counts as "not added" rather than skipped and gets no problem line;
    // confirmAndAdd reports that number separately.
    if (table.labelsFull()) {
        ++plan_.notAdded;
        return;
    }
    // The address is free, so the table refuses the name only when it is taken; one probe
    // of the name index in the usual case.
    if (!enterSymbol(table, at, cleaned.name, "L", 1)) {
        // Remembers for each cleaned name the next number to try, so a file that repeats one name
        // does not search from 2 every time. If 2 is free, the first clash takes it and the next
        // clash starts at 3.
        int& next = nextNumber_.try_emplace(cleaned.name, 2).first->second;
        while (next <= lastNameVariant && nameTaken(numberedName(cleaned.name, next))) {
            ++next;
        }
        if (next > lastNameVariant) {
            skipWith(line, [&] { return "no free variant of the name " + cleaned.name; });
            return;
        }
        cleaned.name = numberedName(cleaned.name, next++);
        cleaned.changed = true;
        if (!enterSymbol(table, at, cleaned.name, "L", 1)) {
            skip(line, "not accepted by the table");  // address and name are free: not seen
            return;
        }
    }
    // Covers both kinds of change, characters cleaned out of the name and a number added for
    // uniqueness, so a label with both counts as one rename.
    if (cleaned.changed) {
        ++plan_.renamed;
        note(line, [&] { return shownName(rawName) + " renamed " + cleaned.name; });
    }
    // The name is kept whole beside the short one.
    const bool longName = rawName != cleaned.name && isLongName(rawName);
    // An empty long name marks an extra that carries only a comment. The short name goes along as
    // finally entered, number included, because confirmAndAdd files the long name with it.
    if (longName || !comment.empty()) {
        plan_.extras.push_back({at, longName ? std::string(rawName) : std::string(), cleaned.name, std::string(comment)});
    }
}

// Leaves the document as it is; everything found goes into the returned plan, which rests on the
// symbols as they are at this call.
FilePlan planLabelFile(const Document& document, const RunContext& run, std::string_view text,
                       std::string_view fileName) {
    const std::optional<LabelFormat> format = recognizeLabelFile(text, fileName);
    if (!format) {
        return {.status = PlanStatus::notALabelFile, .format = LabelFormat::vice, .plan = {}};
    }
    const LabelFormatRow& row = labelFormat(*format);
    // The -1 tells "no file open" apart from an empty image, so ROM offsets get their own message
    // below.
    const std::int64_t imageBytes =
        document.image.fileOpen() ? document.image.imageLength() : -1;
    const std::int64_t origin = document.symbols.origin();
    const PrgRom prg = prgRomOf(document);
    const SaveRamWindow& saveRam = document.memoryMap->saveRam;
    // On an NES board FCEUX's list of a bank holds that bank's addresses.
    const FceuxListName list = *format == LabelFormat::fceux ? fceuxListName(fileName) : FceuxListName{};

    ImportPlanner planner(document.symbols, &document.generated);
    ReadContext context;
    const bool finished = forEachLine(text, [&](int number, std::string_view line) {
        // Looks for an interruption only once per 4096 lines, to keep the check cheap on long
        // files.
        if (number % 4096 == 0 && run.interrupted()) {
            return false;
        }
        const LabelLine entry = row.read(line, context);
        switch (entry.kind) {
            case LineKind::blank: break;
            case LineKind::notLabel: planner.skipQuietly(); break;
            case LineKind::problem: planner.skip(number, entry.problem); break;
            case LineKind::label: {
                if (document.nes.active()) {
                    const NesLabelPlace place = entry.where == AddressKind::bus
                                                    ? nesBusLabel(document, list, entry.address)
                                                    : nesRomOffsetLabel(document, entry.address);
                    if (place.shown) {
                        planner.offer(number, *place.shown, entry.name, entry.comment);
                    } else {
                        planner.skip(number, place.problem);
                    }
                } else if (entry.where == AddressKind::bus) {
                    // A mirror: its byte's label. The range first, as the fold takes 32 bits
                    // and would cut a longer number to an address in range.
                    const std::int64_t address = inAddressRange(entry.address)
                                                     ? document.toSymbolAddress(static_cast<std::int32_t>(entry.address))
                                                     : entry.address;
                    planner.offer(number, address, entry.name, entry.comment);
                } else if (entry.where == AddressKind::saveRam) {
                    // Offsets count from 0, so one equal to the size is already outside: a window
                    // of 2000 (hex) bytes takes 0 to 1FFF.
                    if (entry.address >= saveRam.size()) {
                        planner.skip(number, "address past the end of " + std::string(entry.memoryType));
                    } else {
                        planner.offer(number, saveRam.addressOf(entry.address), entry.name, entry.comment);
                    }
                } else if (imageBytes < 0) {
                    planner.skip(number, "a ROM offset needs an open file");
                } else if (const std::int64_t at = prg.start + entry.address;
                           entry.address >= prg.bytes || at < 0 || at >= imageBytes || origin + at > highestAddress) {
                    // Capped before the cast, so an offset wider than 32 bits shows as FFFFFFFF
                    // and not as its low digits, which could look like a valid offset.
                    planner.skip(number, "ROM offset " + hexTextShort(static_cast<std::uint32_t>(
                                                             std::min<std::int64_t>(entry.address, 0xFFFFFFFF))) +
                                             (prg.fromHeader ? " is outside the PRG ROM" : " is outside the image"));
                } else {
                    // The offset is moved by the PRG start and the origin to an internal address,
                    // then to the shown one that symbols are stored under. The tests above keep
                    // the sum within 24 bits, so it fits the cast.
                    planner.offer(number, document.toShown(static_cast<std::int32_t>(origin + at)), entry.name,
                                  entry.comment);
                }
                break;
            }
        }
        return true;
    });
    // An interrupted plan holds just the lines read so far, so callers must look at the status
    // before using it.
    return {.status = finished ? PlanStatus::ready : PlanStatus::interrupted, .format = *format,
            .plan = planner.takePlan()};
}

// Changes nothing in the document until the user agrees. The plan's table then replaces the
// document's as a whole, so symbols changed between planning and this call would be lost.
void confirmAndAdd(Document& document, const RunContext& run, std::string_view title, ImportPlan plan) {
    Console& console = run.console;
    // Taken before the table is moved out of the plan, since the closing message still needs the
    // number.
    const long added = plan.added();
    std::string preview = std::string(title) + ": " + std::to_string(added) + " labels to add, " + countsText(plan);
    if (plan.notAdded > 0) {
        preview += "; " + std::to_string(plan.notAdded) + " more do not fit in the table";
    }
    console.printLine(preview);
    for (const std::string& problem : plan.problems) {
        console.printLine("  " + problem);
    }
    // The list of problems is capped but the count is not: with 25 problems and 10 kept, this
    // prints "and 15 more".
    if (plan.problemCount > static_cast<long>(plan.problems.size())) {
        console.printLine("  and " + std::to_string(plan.problemCount - static_cast<long>(plan.problems.size())) +
                          " more");
    }
    // With nothing to add no question is asked, and the summary below still reports what was
    // skipped.
    if (added > 0) {
        if (!confirmAdd(run.console)) {
            return;
        }
        document.symbols = std::move(plan.table);
        // Must follow the table swap, because pruning compares each generated name with the record
        // now at its address; guesses the file replaced with another name drop out here.
        document.generated.prune(document.symbols);
        // A name another place already shows, or a comment the user wrote, stays as it is.
        for (const ImportPlan::Extra& extra : plan.extras) {
            // Asked anew for each extra, after the earlier ones were set, so when two places in a
            // file share a long name the first one gets it.
            if (!extra.longName.empty() &&
                !nameShownElsewhere(document.names, document.symbols, extra.longName, extra.address)) {
                document.names.set(extra.address, extra.longName, extra.classic);
            }
            if (!extra.comment.empty() && document.annotations.commentAt(extra.address).empty()) {
                document.annotations.setComment(extra.address, extra.comment);
            }
        }
    }
    console.printLine(std::to_string(added) + " labels imported, " + countsText(plan));
    if (plan.notAdded > 0) {
        console.printLine(std::to_string(plan.notAdded) + " labels not added: the table holds " +
                          std::to_string(labelCapacity) + " labels and constants.");
    }
}

ExportText labelFileText(const Document& document, LabelFormat format, std::string_view fileName,
                         const std::function<bool(const ExportEntry&)>& keep) {
    const SymbolTable& symbols = document.symbols;
    std::vector<int> slots;
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        slots.push_back(slot);
    }
    // The order also settles which mirror is exported: the lowest address reaches the place check
    // first.
    std::sort(slots.begin(), slots.end(),
              [&symbols](int a, int b) { return symbols.record(a).address < symbols.record(b).address; });

    const MesenConsole console = document.is65816() ? MesenConsole::snes : MesenConsole::nes;
    const LabelFormatRow& row = labelFormat(format);
    const PrgRom prg = prgRomOf(document);
    // On an NES board an FCEUX list of one bank (or of RAM) holds only its own labels.
    const FceuxListName list = document.nes.active() && format == LabelFormat::fceux ? fceuxListName(fileName)
                                                                                     : FceuxListName{};

    ExportText out;
    out.text.append(row.fileStart);
    // Mirrors of one byte name one place of a memory: an emulator keeps one label there, and
    // IMPORT the first.
    std::set<std::pair<MemoryKind, std::int64_t>> places;
    for (int slot : slots) {
        const SymbolRecord& entry = symbols.record(slot);
        // A name from LAB may hold ":", "#", ";" and the like, which would break the line; a
        // long name holds none of them.
        const std::string_view longName = document.names.of(symbols, entry);
        const CleanedName name = longName.empty() ? cleanLabelName(entry.trimmedName()) : CleanedName{std::string(longName)};
        ExportEntry exported{entry.address, memoryPlaceOf(document, prg, entry.address, console), name.name,
                             format == LabelFormat::mesen || format == LabelFormat::fceux
                                 ? document.annotations.commentAt(entry.address)
                                 : std::string_view()};
        // An offset worked out from the board overrides the place found through the memory map; a
        // negative one means the address is no PRG byte and leaves that place alone.
        if (document.nes.active()) {
            if (const std::int64_t offset = nesRomOffsetOf(document, entry.address); offset >= 0) {
                exported.place = MemoryPlace{MemoryKind::prgRom, offset};
            }
            // Without a bank or RAM list in the file name, labels keep their own shown addresses
            // and none is dropped here.
            if (list.ram || list.bank >= 0) {
                const std::optional<std::int32_t> listed = nesListAddress(document, list, entry.address);
                if (!listed) {
                    continue;  // another bank's list
                }
                exported.address = *listed;
            }
        }
        // The filter runs before a place is claimed, so a label it drops neither blocks a mirror
        // nor enters the counts.
        if (keep && !keep(exported)) {
            continue;
        }
        // The insertion is itself the test and must come last in the condition, so that only
        // formats that go by memory claim places. Of two mirrors of PRG offset 0, the second adds
        // to samePlace and is not written.
        const bool placeTaken =
            row.placesByMemory && exported.place && !places.emplace(exported.place->kind, exported.place->offset).second;
        if (placeTaken) {
            ++out.samePlace;
        } else if (row.write(out.text, exported, console)) {
            ++out.written;
            out.renamed += name.changed ? 1 : 0;
        } else {
            ++out.leftOut;
        }
    }
    return out;
}

}  // namespace kova
