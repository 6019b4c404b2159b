/*
 * Builds the texts shown to the user: fixed ones are constants, and those with a name or number in
 * them are small functions that return a new string. Every string argument passes through
 * screenText before it is joined in, while numbers and the fixed wording do not. Texts for a
 * refused or failed command start with "Error - "; results, the notice of a changed image and the
 * two texts on unsaved work do not.
 */
#pragma once
// The messages of batch runs, long names, comments, notes, undo and the project file.
#include <string>
#include <string_view>

#include "platform/screen_text.hpp"

namespace kova::messages {

inline constexpr std::string_view notReplacedInBatch = "Error - Not replaced: a batch run asks no questions";
inline std::string unknownCommand(std::string_view word) { return "Error - Unknown command: " + screenText(word); }

inline constexpr std::string_view nameMissing = "Error - NAME takes an address or label and a name";
// By this wording FADE is refused, since all its letters are hex digits, while FADE_1 is a name.
inline constexpr std::string_view nameRule =
    "Error - A name is 1 to 64 letters, digits, _, @ and ., and not only hex digits";
inline std::string nameTaken(std::string_view name) {
    return "Error - The name " + screenText(name) + " is already in use";
}
inline std::string nameNotDefined(std::string_view name) { return "Error - Label " + screenText(name) + " is not defined"; }

inline std::string namesShortened(std::size_t count, std::string_view fileName) {
    return std::to_string(count) + " long names written as their short names in " + screenText(fileName);
}

inline constexpr std::string_view nothingToUndo = "Error - Nothing to undo";
inline constexpr std::string_view nothingToRedo = "Error - Nothing to redo";
inline std::string undone(std::string_view line) { return "Undone: " + screenText(line); }
inline std::string redone(std::string_view line) { return "Redone: " + screenText(line); }

inline constexpr std::string_view saveTakesOneName = "Error - SAVE takes at most one file name";
inline constexpr std::string_view openTakesOneName = "Error - OPEN takes one file name, such as GAME.kproj";
inline std::string projectSaved(std::string_view name) { return "Project saved to " + screenText(name); }
// Takes the line and reason in the form ProjectReadError carries them, so the reason is a fragment
// such as "a bad crc32", set after the colon.
inline std::string projectLineWrong(std::string_view name, int line, std::string_view reason) {
    return "Error - " + screenText(name) + " line " + std::to_string(line) + ": " + screenText(reason);
}
inline std::string projectNotOpened(std::string_view name, std::string_view reason) {
    return "Error - " + screenText(name) + " not opened: " + screenText(reason);
}
inline std::string imageChanged(std::string_view image) {
    return screenText(image) + " is not the image the project was saved with: its analysis is left out";
}
inline constexpr std::string_view quitWithoutSaving = "Press 'Q' to quit without saving, any other key to cancel: ";
inline constexpr std::string_view unsavedFacts = "Names, comments, notes or analysis are not saved (SAVE keeps them).";

}  // namespace kova::messages
