// The rules of the file selection window: which patterns each mode offers,
// which names a pattern lists and in what order, how the path label is formed,
// when OK is refused and what OK and Cancel leave in the FileSelection record.
//
// Names and paths are UTF-8. The window only asks the file system and shows
// what these functions decide.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/prompter.h"

namespace planset {

// A message box as the window shows it through the Prompter.
struct DialogMessage {
  std::string title;
  std::string text;
  Icon icon = Icon::kNone;
  Buttons buttons = Buttons::kOk;
};

// The patterns of the pattern selector for `mode`, in the order offered; the
// first one is chosen on each activation. A mode outside 1..3 offers none.
std::vector<std::string> PatternsForMode(DialogMode mode);

// True when `name` matches `pattern`: "*" stands for any run of characters,
// "?" for exactly one; letter case is ignored for Latin and Cyrillic letters
// ("*.tif" matches "1.TIF"). An empty pattern matches nothing. Invalid UTF-8
// bytes are compared one by one as they are.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The order of the file list: natural and case-insensitive — runs of digits
// compare by their value ("2.tif" before "10.tif"), letters without regard
// to case; names equal under these rules are ordered by their bytes, so the
// order is total. True when `a` comes before `b`.
bool FileListBefore(std::string_view a, std::string_view b);

// The names of the files in `directory` (UTF-8), in no particular order:
// regular files and links to them; subdirectories, names beginning with "."
// and files the system marks hidden (Windows) are left out. A directory
// that cannot be listed gives no names. One listing through `fs`, nothing
// asked of each entry.
std::vector<std::string> DirectoryFileNames(std::string_view directory, FileSystem& fs);

// One listing of a directory as the window shows it: the names of its files
// (as DirectoryFileNames gives them, in no particular order) and of its
// subdirectories in list order (FileListBefore), names beginning with "."
// and entries the system marks hidden (Windows) left out of both. One listing through `fs`, nothing
// asked of each entry but a link's target (the listing follows links). `listed` is false, and both
// lists empty, for a directory that cannot be listed.
struct DirectoryListing {
  bool listed = false;
  std::vector<std::string> files;
  std::vector<std::string> directories;
};
DirectoryListing ListDirectory(std::string_view directory, FileSystem& fs);

// The names of a directory's files (in any order) that the list shows under
// `pattern`, in list order. No pattern (empty) lists nothing.
std::vector<std::string> ListedNames(std::vector<std::string> names, std::string_view pattern);

// The path label: the directory, one `separator` and the name of the entry
// in focus. A directory that already ends in a separator (a root such as
// "C:\" or "/") is followed by the name directly, so no separator is doubled;
// with no entry in focus (`focusedName` empty) the label is the directory
// with a trailing separator ("/srv/scans/", "C:\").
std::string PathLabelText(std::string_view directory, std::string_view focusedName, char separator);

// The message that refuses OK, or nothing when OK is accepted. OK is refused
// until the operator has clicked a file once in the program's run (FileYes).
std::optional<DialogMessage> OkRefusal(const FileSelection& selection);

// The message for a drive (volume) that cannot be read.
DialogMessage DriveNotReadyMessage();

// The message for a path typed into the path box (or chosen from the recent
// directories) that names no directory or file: the path as typed, on a line
// of its own.
DialogMessage PathNotFoundMessage(std::string_view path);

// What an accepted OK writes: confirmedPath gets the path label's text,
// NameFilReG the name of the entry in focus (empty when none), otmena false.
void ConfirmSelection(FileSelection& selection, std::string_view pathLabel,
                      std::string_view focusedName);

// What Cancel (and the close box) writes: confirmedPath empty, otmena true.
// NameFilReG and the rest stay as they were.
void CancelSelection(FileSelection& selection);

}  // namespace planset
