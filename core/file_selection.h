// What the file selection dialog leaves behind each time it closes, and the
// interface through which operations open it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace planset {

struct FileEntry {
  std::string name;  // without directory, UTF-8
  bool selected = false;
};

// The dialog's mode, held in the main window's `Wub` before it is opened.
enum class DialogMode : uint8_t { kNone = 0, kRasters = 1, kWorkspace = 2, kRegistrationFiles = 3 };

struct FileSelection {
  // Empty when the operator cancelled; otherwise the path label's text at OK.
  std::string confirmedPath;
  // True after Cancel, false after OK.
  bool otmena = false;
  // The directory the list shows: no trailing separator except at a root.
  std::string directory;
  // Every listed file in list order, with the selection flags as left.
  std::vector<FileEntry> entries;
  // The chosen file type pattern, such as "*.tif".
  std::string A;
  // The drive (volume) the dialog last switched to successfully.
  std::string d;
  // True once the operator has clicked a file in any use of the dialog.
  bool FileYes = false;
  // Name of the entry that had the focus when the dialog was confirmed.
  std::string NameFilReG;
};

// Opens the file selection dialog modally in `mode` and returns when the
// operator confirms or cancels; `selection` then holds the outcome.
class FileSelectionDialog {
 public:
  virtual ~FileSelectionDialog() = default;
  virtual void Run(DialogMode mode, FileSelection& selection) = 0;
};

// Full paths of the selected entries, in list order: the directory and each
// selected name with one separator between them (C:\ and A.TAB give C:\A.TAB).
std::vector<std::string> SelectedPaths(const FileSelection& selection);

}  // namespace planset
