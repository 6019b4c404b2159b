// SAVE and OPEN: the whole state of a disassembly in one text file.
#include "commands/project_commands.hpp"

#include <filesystem>
#include <vector>

#include "commands/commands.hpp"
#include "commands/whole_files.hpp"
#include "document/messages.hpp"
#include "document/project_file.hpp"
#include "document/project_messages.hpp"
#include "document/project_state.hpp"
#include "platform/crc32.hpp"
#include "platform/files.hpp"

namespace kova {
namespace {

// Far beyond the project of any image: a mistaken OPEN of a disc image is refused.
constexpr std::int64_t largestProjectFile = 512 * 1024 * 1024;
// One buffer of this size serves the whole file, so memory use does not grow with the image.
constexpr std::size_t crcPiece = 64 * 1024;

// CRC-32 and length of a file, read piece by piece. A file of 150000 bytes is read as 65536, 65536
// and 18928. An empty file reads nothing and gives 0, which is a valid result; failure is nullopt,
// with the cause in reason.
std::optional<std::uint32_t> fileCrc(const std::string& path, std::int64_t& length, std::string& reason) {
    ReadOnlyFile file;
    if (!file.open(path)) {
        reason = file.errorText();
        return std::nullopt;
    }
    length = file.length();
    std::vector<std::uint8_t> piece(crcPiece);
    std::uint32_t crc = 0;
    for (std::int64_t offset = 0; offset < length; offset += static_cast<std::int64_t>(crcPiece)) {
        // The last piece is cut to what is left, so no read goes past the end.
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(length - offset, crcPiece));
        if (!file.readAt(offset, std::span(piece.data(), size))) {
            reason = file.errorText();
            return std::nullopt;
        }
        crc = crc32Update(crc, std::span(piece.data(), size));
    }
    return crc;
}

// A bare file name has an empty parent; "." stands for the current directory, so the result can be
// joined or made absolute like any other.
std::string directoryOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The image as the project names it: relative to the project's directory when it lies
// within it, else absolute.
std::string imageNameFor(const std::string& imagePath, const std::string& projectPath) {
    std::error_code error;
    const std::filesystem::path image = std::filesystem::absolute(imagePath, error);
    const std::filesystem::path directory = std::filesystem::absolute(directoryOf(projectPath), error);
    // Compares the paths as text, without following links, so both have to be normalized first or
    // a "." or ".." inside them would spoil the result.
    const std::filesystem::path relative = image.lexically_normal().lexically_relative(directory.lexically_normal());
    // For a project in /p, the image /p/rom/a.bin becomes rom/a.bin. /q/a.bin would be ../q/a.bin,
    // which leaves the directory, so the absolute path is used. An empty result means no relative
    // path exists, as between two drives.
    if (!relative.empty() && *relative.begin() != "..") {
        return relative.string();
    }
    return image.lexically_normal().string();
}

}  // namespace

std::string projectPathBesideRom(const Document& document) {
    if (!document.image.fileOpen()) {
        return {};
    }
    const std::filesystem::path rom(document.image.path());
    std::filesystem::path project = rom;
    project.replace_extension(projectExtension);
    return project.string();
}

// The text is parsed in full before the image is looked at, and the image is found and its CRC
// taken before it is opened. applyProject comes last, because it needs to know whether the trace
// still fits.
bool openProjectFile(ProgramState& state, const std::string& name) {
    Console& console = state.run.console;
    const std::optional<std::string> path = findExistingFile(name);
    std::optional<std::string> text = readWholeFile(console, name, largestProjectFile, "a project file");
    if (!path || !text) {
        return false;
    }
    const std::variant<Project, ProjectReadError> read = readProjectText(*text);
    text.reset();  // the project holds all it needs
    if (const ProjectReadError* error = std::get_if<ProjectReadError>(&read)) {
        console.printLine(messages::projectLineWrong(name, error->line, error->reason));
        return false;
    }
    const Project& project = std::get<Project>(read);
    // Stays false for a project that names no image.
    bool withTrace = false;
    if (!project.image.empty()) {
        // The counterpart of imageNameFor: a relative name is taken from the project's directory,
        // not the current one, so project and image can be moved together.
        const std::filesystem::path imagePath = std::filesystem::path(project.image).is_absolute()
                                                    ? std::filesystem::path(project.image)
                                                    : std::filesystem::path(directoryOf(*path)) / project.image;
        const std::optional<std::string> image = findExistingFile(imagePath.string());
        if (!image) {
            console.printLine(messages::fileNotFound(project.image));
            return false;
        }
        std::int64_t length = 0;
        std::string reason;
        const std::optional<std::uint32_t> crc = fileCrc(*image, length, reason);
        if (!crc) {
            console.printLine(messages::cannotRead(project.image, reason));
            return false;
        }
        // An image already open from this path is kept; open runs only for a different one.
        if (!state.document.image.isStoredAt(*image) && !state.document.image.open(*image, reason)) {
            console.printLine(messages::cannotOpen(project.image, reason));
            return false;
        }
        // A trace describes particular bytes, so it is taken over only when both size and CRC
        // match. Otherwise the user is told and the project is applied without it.
        withTrace = length == project.size && *crc == project.crc32;
        if (!withTrace) {
            console.printLine(messages::imageChanged(project.image));
        }
    }
    if (const std::optional<std::string> reason = applyProject(state.document, project, withTrace)) {
        console.printLine(messages::projectNotOpened(name, *reason));
        return false;
    }
    // The old undo steps belong to the state just replaced.
    state.document.undo = UndoLog{};
    rememberSaved(state.document, *path);
    return true;
}

void runSave(ProgramState& state, const CommandArgs& args) {
    Console& console = state.run.console;
    if (args.count > 1) {
        console.printLine(messages::saveTakesOneName);
        return;
    }
    if (!state.document.image.fileOpen()) {
        console.printLine(messages::noFileOpenForCommand);
        return;
    }
    // The typed name comes first, then the path remembered in the document, then the name beside
    // the ROM.
    std::string name = args.count == 1 ? std::string(args.typedArg(1)) : state.document.saved.path;
    if (name.empty()) {
        name = projectPathBesideRom(state.document);
    }
    std::int64_t length = 0;
    std::string reason;
    // Taken from the file on disk at each save; openProjectFile compares size and CRC with these
    // values to decide about the trace.
    const std::optional<std::uint32_t> crc = fileCrc(state.document.image.path(), length, reason);
    if (!crc) {
        console.printLine(messages::cannotRead(state.document.image.path(), reason));
        return;
    }
    // Settled before the image is named, because imageNameFor works relative to the project's
    // final place.
    const std::string path = pathForWriting(name);
    Project project = projectOf(state.document, false);
    project.image = imageNameFor(state.document.image.path(), path);
    project.size = length;
    project.crc32 = *crc;
    const TraceMap* trace = state.document.currentTrace();
    if (trace != nullptr) {
        project.traceRegisters = trace->registers;  // the flags go straight from the trace
    }
    if (const BankTrace* banks = state.document.currentBankTrace()) {
        project.traceBanks = banks->references;
    }
    AtomicFileWriter file;
    bool written = file.open(path);
    if (written) {
        // The pieces arrive through the callback, which cannot stop the writer. After a failed
        // write, written stays false and the remaining pieces are skipped. Without a trace the
        // flags are an empty span.
        writeProjectText(project, trace != nullptr ? std::span<const std::uint8_t>(trace->flags) : std::span<const std::uint8_t>(),
                         [&](std::string_view piece) { written = written && file.write(piece); });
    }
    if (!(written && file.commit())) {
        file.abandon();
        console.printLine(messages::cannotWrite(name, file.errorText()));
        return;
    }
    // Remembered only after the commit, so a failed save does not count as saved.
    rememberSaved(state.document, path);
    console.printLine(messages::projectSaved(name));
}

void runOpen(ProgramState& state, const CommandArgs& args) {
    if (args.count != 1) {
        state.run.console.printLine(messages::openTakesOneName);
        return;
    }
    // The result is not needed here: openProjectFile prints its own message on failure.
    openProjectFile(state, std::string(args.typedArg(1)));
}

}  // namespace kova
