#include "document/label_import.hpp"

#include <algorithm>
#include <utility>

#include "document/label_names.hpp"
#include "document/nes_labels.hpp"
#include "document/replace_question.hpp"
#include "platform/console.hpp"
#include "platform/hex_text.hpp"

namespace kova {
namespace {

constexpr std::int64_t highestAddress = 0xFFFFFF;
constexpr int lastNameVariant = 99999;
constexpr std::size_t shownNameLength = 40;  // of a file's name in a problem line

std::string countsText(const ImportPlan& plan) {
    return std::to_string(plan.skipped) + " skipped, " + std::to_string(plan.renamed) + " renamed";
}

// A file's name as a problem line shows it: bytes a terminal could take as control codes
// become "?".
std::string shownName(std::string_view raw) {
    std::string out(raw.substr(0, shownNameLength));
    for (char& c : out) {
        if (c < ' ' || c > '~') {
            c = '?';
        }
    }
    return raw.size() > shownNameLength ? out + "..." : out;
}

}  // namespace

template <class MakeText>
void ImportPlanner::note(int line, MakeText&& makeText) {
    ++plan_.problemCount;
    if (plan_.problems.size() < namedProblems) {
        std::string text = makeText();
        plan_.problems.push_back(line > 0 ? "Line " + std::to_string(line) + ": " + text : std::move(text));
    }
}

template <class MakeText>
void ImportPlanner::skipWith(int line, MakeText&& makeText) {
    ++plan_.skipped;
    note(line, std::forward<MakeText>(makeText));
}

void ImportPlanner::skip(int line, std::string_view reason) {
    skipWith(line, [reason] { return std::string(reason); });
}

void ImportPlanner::offer(int line, std::int64_t address, std::string_view rawName) {
    if (address < 0 || address > highestAddress) {
        skip(line, "address past FFFFFF");
        return;
    }
    const auto at = static_cast<std::int32_t>(address);
    CleanedName cleaned = cleanLabelName(rawName);
    if (cleaned.name.empty()) {
        skip(line, "no name");
        return;
    }
    SymbolTable& table = plan_.table;
    if (const int existing = table.findSlotByAddress(at); existing >= 0) {
        skipWith(line, [&] {
            return "address " + hexText(static_cast<std::uint32_t>(at), 6) + " already has label " +
                   std::string(table.record(existing).trimmedName());
        });
        return;
    }
    if (table.labelsFull()) {
        ++plan_.notAdded;
        return;
    }
    // The address is free, so the table refuses the name only when it is taken; one probe
    // of the name index in the usual case.
    if (!enterSymbol(table, at, cleaned.name, "L", 1)) {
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
    if (cleaned.changed) {
        ++plan_.renamed;
        note(line, [&] { return shownName(rawName) + " renamed " + cleaned.name; });
    }
}

FilePlan planLabelFile(const Document& document, const RunContext& run, std::string_view text,
                       std::string_view fileName) {
    const std::optional<LabelFormat> format = recognizeLabelFile(text, fileName);
    if (!format) {
        return {.status = PlanStatus::notALabelFile, .format = LabelFormat::vice, .plan = {}};
    }
    const LabelFormatRow& row = labelFormat(*format);
    const std::int64_t imageBytes =
        document.image.fileOpen() ? document.image.imageLength() : -1;
    const std::int64_t origin = document.symbols.origin();
    // On an NES board FCEUX's list of a bank holds that bank's addresses.
    const FceuxListName list = *format == LabelFormat::fceux ? fceuxListName(fileName) : FceuxListName{};

    ImportPlanner planner(document.symbols);
    ReadContext context;
    const bool finished = forEachLine(text, [&](int number, std::string_view line) {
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
                        planner.offer(number, *place.shown, entry.name);
                    } else {
                        planner.skip(number, place.problem);
                    }
                } else if (entry.where == AddressKind::bus) {
                    planner.offer(number, document.toSymbolAddress(entry.address), entry.name);  // a mirror: its byte's label
                } else if (imageBytes < 0) {
                    planner.skip(number, "a ROM offset needs an open file");
                } else if (entry.address >= imageBytes || origin + entry.address > highestAddress) {
                    planner.skip(number, "ROM offset " + hexTextShort(static_cast<std::uint32_t>(
                                                             std::min<std::int64_t>(entry.address, 0xFFFFFFFF))) +
                                             " is outside the image");
                } else {
                    planner.offer(number, document.toShown(static_cast<std::int32_t>(origin + entry.address)), entry.name);
                }
                break;
            }
        }
        return true;
    });
    return {.status = finished ? PlanStatus::ready : PlanStatus::interrupted, .format = *format,
            .plan = planner.takePlan()};
}

void confirmAndAdd(Document& document, const RunContext& run, std::string_view title, ImportPlan plan) {
    Console& console = run.console;
    const long added = plan.added();
    std::string preview = std::string(title) + ": " + std::to_string(added) + " labels to add, " + countsText(plan);
    if (plan.notAdded > 0) {
        preview += "; " + std::to_string(plan.notAdded) + " more do not fit in the table";
    }
    console.printLine(preview);
    for (const std::string& problem : plan.problems) {
        console.printLine("  " + problem);
    }
    if (plan.problemCount > static_cast<long>(plan.problems.size())) {
        console.printLine("  and " + std::to_string(plan.problemCount - static_cast<long>(plan.problems.size())) +
                          " more");
    }
    if (added > 0) {
        if (!confirmAdd(run.console)) {
            return;
        }
        document.symbols = std::move(plan.table);
    }
    console.printLine(std::to_string(added) + " labels imported, " + countsText(plan));
    if (plan.notAdded > 0) {
        console.printLine(std::to_string(plan.notAdded) + " labels not added: the table holds " +
                          std::to_string(labelCapacity) + " labels and constants.");
    }
}

ExportText labelFileText(const Document& document, LabelFormat format, std::string_view fileName) {
    const SymbolTable& symbols = document.symbols;
    std::vector<int> slots;
    for (int slot = firstLabelSlot; slot < symbols.nextFreeSlot(); ++slot) {
        slots.push_back(slot);
    }
    std::sort(slots.begin(), slots.end(),
              [&symbols](int a, int b) { return symbols.record(a).address < symbols.record(b).address; });

    const std::int64_t imageBytes =
        document.image.fileOpen() ? document.image.imageLength() : 0;
    const std::int64_t origin = document.symbols.origin();
    const MesenConsole console = document.is65816() ? MesenConsole::snes : MesenConsole::nes;
    const LabelFormatRow& row = labelFormat(format);
    // On an NES board an FCEUX list of one bank (or of RAM) holds only its own labels.
    const FceuxListName list = document.nes.active() && format == LabelFormat::fceux ? fceuxListName(fileName)
                                                                                     : FceuxListName{};

    ExportText out;
    out.text.append(row.fileStart);
    for (int slot : slots) {
        const SymbolRecord& entry = symbols.record(slot);
        const std::int32_t absolute = document.toAbsolute(entry.address);
        const bool inImage = absolute >= origin && absolute - origin < imageBytes && document.toShown(absolute) == entry.address;
        // A name from LAB may hold ":", "#", ";" and the like, which would break the line.
        const CleanedName name = cleanLabelName(entry.trimmedName());
        ExportEntry exported{entry.address, inImage ? absolute - origin : -1, name.name};
        if (document.nes.active()) {
            exported.romOffset = nesRomOffsetOf(document, entry.address);
            if (list.ram || list.bank >= 0) {
                const std::optional<std::int32_t> listed = nesListAddress(document, list, entry.address);
                if (!listed) {
                    continue;  // another bank's list
                }
                exported.address = *listed;
            }
        }
        if (row.write(out.text, exported, console)) {
            ++out.written;
            out.renamed += name.changed ? 1 : 0;
        } else {
            ++out.leftOut;
        }
    }
    return out;
}

}  // namespace kova
