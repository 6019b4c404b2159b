#pragma once
// Adding many labels at once (IMPORT, PLATFORM) and writing them out (EXPORT): the plan of
// what would be added, the add question, and the label file text of the table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/document.hpp"
#include "document/generated_names.hpp"
#include "document/run_context.hpp"
#include "document/symbol_table.hpp"
#include "formats/label_file_formats.hpp"

namespace kova {

// Where the image's PRG ROM lies: `bytes` from image offset `start`. An iNES header that
// the file bears out says so for the NES (the image may start before it or hold the CHR ROM
// too), and whether the RAM at 6000 keeps its contents; else the image is all PRG ROM.
struct PrgRom {
    std::int64_t start = 0;
    std::int64_t bytes = 0;
    bool batteryRam = false;
    bool fromHeader = false;
    std::int64_t chrBytes = 0;  // from the header
};
PrgRom prgRomOf(const Document& document);

struct ImportPlan {
    ImportPlan() = default;
    explicit ImportPlan(const SymbolTable& symbols) : table(symbols), firstNewSlot(symbols.nextFreeSlot()) {}

    SymbolTable table;  // the symbol table as the import would leave it
    int firstNewSlot = firstLabelSlot;
    long skipped = 0;
    long renamed = 0;
    long notAdded = 0;  // labels that would pass the table's capacity
    std::vector<std::string> problems;  // the first few, one line each
    long problemCount = 0;
    // What the table's short names cannot hold: the name as the file wrote it, and comments.
    struct Extra {
        std::int32_t address;
        std::string longName;  // empty: the classic name is the name
        std::string classic;
        std::string comment;
    };
    std::vector<Extra> extras;

    long replacedGuesses = 0;  // TRACE's made-up names the file's names replace

    long added() const { return table.nextFreeSlot() - firstNewSlot + replacedGuesses; }
};

inline constexpr std::size_t namedProblems = 5;

// Decides label by label what an import adds, entering each in a copy of the table, whose
// indexes find both the records already there and the earlier labels of the import. A record
// at the address keeps it; a name already taken gets a numbered variant.
class ImportPlanner {
public:
    // A label TRACE made up (in `generated`) gives way to the file's name for its place.
    explicit ImportPlanner(const SymbolTable& symbols, const GeneratedNames* generated = nullptr)
        : plan_(symbols), generated_(generated) {}

    // A label at a shown address; line 0 when it comes from no file.
    void offer(int line, std::int64_t address, std::string_view rawName, std::string_view comment = {});
    // A line that should have been a label and is not used.
    void skip(int line, std::string_view reason);
    // A comment, section header or other line that holds no label.
    void skipQuietly() { ++plan_.skipped; }

    const ImportPlan& plan() const { return plan_; }
    ImportPlan takePlan() { return std::move(plan_); }

private:
    // Counts a problem; builds its line only while there are few enough to name.
    template <class MakeText>
    void note(int line, MakeText&& makeText);
    template <class MakeText>
    void skipWith(int line, MakeText&& makeText);
    bool nameTaken(const std::string& name) const { return plan_.table.findSlotByName(name) >= 0; }

    ImportPlan plan_;
    const GeneratedNames* generated_;
    std::unordered_map<std::string, int> nextNumber_;  // per taken name, the next variant to try
};

enum class PlanStatus { ready, notALabelFile, interrupted };

struct FilePlan {
    PlanStatus status = PlanStatus::ready;
    LabelFormat format = LabelFormat::vice;
    ImportPlan plan;
};

// Reads a label file's text (recognized by content, the name's extension as a hint) into a
// plan. Mesen ROM offsets go through the image: origin + offset, then the shown address.
FilePlan planLabelFile(const Document& document, const RunContext& run, std::string_view text,
                       std::string_view fileName);

// Prints "`title`: N labels to add, M skipped, K renamed" and the first problems, asks the
// add question when there is anything to add, takes the planned table on A and prints the
// summary line.
void confirmAndAdd(Document& document, const RunContext& run, std::string_view title, ImportPlan plan);

struct ExportText {
    std::string text;
    long written = 0;
    long leftOut = 0;  // addresses the format cannot hold
    long samePlace = 0;  // labels of a place an earlier label names (mirrors of one byte)
    long renamed = 0;  // names written as IMPORT would read them: other characters as "_"
};

// The table's labels and data constants, by address, as a file of the format; with `keep`,
// only the entries it keeps (one bank of a set of files). On an NES board an FCEUX list named
// for a bank (GAME.NES.3.NL) or for RAM holds that bank's labels only.
ExportText labelFileText(const Document& document, LabelFormat format, std::string_view fileName = {},
                         const std::function<bool(const ExportEntry&)>& keep = {});

}  // namespace kova
