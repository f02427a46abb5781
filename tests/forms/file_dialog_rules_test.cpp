/*
 * Checks the rules behind a file dialog without opening a window. A mode gives the patterns, a
 * directory listing gives the names, and ListedNames keeps the names matching one pattern in the
 * order set by FileListBefore. The outcome of the dialog is then kept in a FileSelection, which
 * ConfirmSelection and CancelSelection change. The listing tests use real directories, with
 * separate expectations for Windows and POSIX because links and hidden files differ there; the
 * other tests work on plain values.
 */
#include "forms/file_dialog_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace planset {
namespace {

using Strings = std::vector<std::string>;

// The vectors are compared element by element, so the order of the raster patterns is fixed too,
// with "*.tif" first. A value outside the enumeration gives an empty list, like kNone.
TEST(FileDialogRules, PatternsPerMode) {
  EXPECT_EQ(PatternsForMode(DialogMode::kRasters),
            (Strings{"*.tif", "*.pcx", "*.jpg", "*.gif", "*.tga", "*.bmp"}));
  EXPECT_EQ(PatternsForMode(DialogMode::kWorkspace), Strings{"*.wor"});
  EXPECT_EQ(PatternsForMode(DialogMode::kRegistrationFiles), Strings{"*.tab"});
  EXPECT_TRUE(PatternsForMode(DialogMode::kNone).empty());
  EXPECT_TRUE(PatternsForMode(static_cast<DialogMode>(7)).empty());
}

// A pattern must cover the whole name, so "1.tif.bak" fails on "*.tif". A star may match nothing,
// as in ".tif", and must be able to grow: in "a.b.tif" the first dot is followed by b, so the star
// has to take "a.b". An empty pattern does not match "1.tif", while "*" matches even an empty
// name.
TEST(FileDialogRules, PatternMatching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"1.tif", "*.tif", true},
      {"1.TIF", "*.tif", true},
      {"Лист 12.Tif", "*.tif", true},
      {"1.tiff", "*.tif", false},
      {"1.tif.bak", "*.tif", false},
      {"tif", "*.tif", false},
      {".tif", "*.tif", true},
      {"a.b.tif", "*.tif", true},
      {"1.tab", "*.tif", false},
      {"карта.WOR", "*.wor", true},
      // Cyrillic letters are compared without case too, Ё included.
      {"ЛИСТ.tab", "лист.*", true},
      {"ёлка.tab", "Ё*", true},
      // "?" is one character, a two-byte Cyrillic letter included.
      {"я.tab", "?.tab", true},
      {"ab.tab", "?.tab", false},
      {"abc", "a*b*c", true},
      {"abcbd", "a*b*d", true},
      {"abcbe", "a*b*d", false},
      {"anything", "*", true},
      {"", "*", true},
      {"1.tif", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

TEST(FileDialogRules, InvalidUtf8IsComparedByteForByte) {
  // The byte 0xFF never occurs in valid UTF-8. It still counts as one character for "?", and it
  // must stay distinct from 0xFE: turning both into one replacement character would make the third
  // check match.
  std::string name = "a\xFF.tif";
  EXPECT_TRUE(MatchesPattern(name, "*.tif"));
  EXPECT_TRUE(MatchesPattern(name, "a?.tif"));
  EXPECT_FALSE(MatchesPattern(name, "a\xFE.tif"));
  EXPECT_TRUE(FileListBefore("a\xFE", name));
}

// Runs of digits compare as numbers, so 2 comes before 10 and x9y before x10y. Names equal in that
// sense still get a fixed order: 02 before 2, and A before a. Letter case does not keep 2.TIF from
// matching.
TEST(FileDialogRules, ListedNamesFilterAndSortNaturally) {
  Strings names = {"10.tif", "2.TIF",    "b.tif",     "A.tif",    "1.tab",   "a.tif",    "02.tif",
                   "1.tif",  "Лист.tif", "лист2.tif", "x10y.tif", "x9y.tif", "notes.txt"};
  EXPECT_EQ(ListedNames(names, "*.tif"),
            (Strings{"1.tif", "02.tif", "2.TIF", "10.tif", "A.tif", "a.tif", "b.tif", "x9y.tif",
                     "x10y.tif", "Лист.tif", "лист2.tif"}));
  EXPECT_EQ(ListedNames(names, "*.tab"), Strings{"1.tab"});
  EXPECT_TRUE(ListedNames(names, "").empty());
  EXPECT_TRUE(ListedNames({}, "*.tif").empty());
}

// std::sort needs a strict ordering. Pairs such as 1 and 01 or a and A are equal by number or
// letter, so a tie-break must still put exactly one of them first.
TEST(FileDialogRules, ListOrderIsStrict) {
  // Never both ways round, and a name is never before itself.
  Strings names = {"1.tif", "01.tif", "a.tif", "A.tif", "a1.tif", "a01.tif", "a", "", "1"};
  for (const auto& a : names) {
    EXPECT_FALSE(FileListBefore(a, a)) << a;
    for (const auto& b : names) {
      if (a != b) {
        EXPECT_NE(FileListBefore(a, b), FileListBefore(b, a)) << a << " / " << b;
      }
    }
  }
}

TEST(FileDialogRules, DirectoryFileNamesListsFilesOnly) {
  testsupport::TempDir dir;
  for (const char* n : {"1.tif", "2.TIF", "Лист.tif", ".hidden.tif"}) {
    testsupport::WriteBytes(dir.Path(n), "x");
  }
  std::filesystem::create_directory(dir.Path("sub.tif"));
#ifndef _WIN32
  // Symbolic links: POSIX only (on Windows they need a privilege).
  std::filesystem::create_symlink(dir.Path("1.tif"), dir.Path("link.tif"));
  // A link is judged by its target: the one to a file is listed, while the one to a directory and
  // the one whose target does not exist are left out.
  std::filesystem::create_symlink(dir.Path("sub.tif"), dir.Path("dirlink.tif"));
  std::filesystem::create_symlink(dir.Path("none.tif"), dir.Path("broken.tif"));
  const Strings expected{"1.tif", "2.TIF", "link.tif", "Лист.tif"};
#else
  const Strings expected{"1.tif", "2.TIF", "Лист.tif"};
#endif
  Strings names = DirectoryFileNames(dir.path(), FileSystem::Default());
  // DirectoryFileNames is not relied on for any order, so the names are sorted by bytes before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);

  // A missing directory, a path to a file and an empty path each give an empty list instead of an
  // exception.
  EXPECT_TRUE(DirectoryFileNames(dir.Path("missing"), FileSystem::Default()).empty());
  EXPECT_TRUE(DirectoryFileNames(dir.Path("1.tif"), FileSystem::Default()).empty());
  EXPECT_TRUE(DirectoryFileNames("", FileSystem::Default()).empty());
}

// The directory tree and the file list are filled from the same listing: its
// subdirectories come in the list's order, hidden ones and files left out.
TEST(FileDialogRules, ListDirectoryGivesSubdirectoriesInListOrder) {
  testsupport::TempDir dir;
  for (const char* d : {"10", "2", "b", "A", "Планшеты", ".config"}) {
    std::filesystem::create_directory(testsupport::FsPath(dir.Path(d)));
  }
  testsupport::WriteBytes(dir.Path("1.tif"), "x");
  testsupport::WriteBytes(dir.Path("sub.dir"), "x");  // a file, whatever its name
#ifndef _WIN32
  // A link to a directory is listed among the subdirectories under its own name.
  std::filesystem::create_symlink(dir.Path("b"), dir.Path("c-link"));
  const Strings expected{"2", "10", "A", "b", "c-link", "Планшеты"};
#else
  const Strings expected{"2", "10", "A", "b", "Планшеты"};
#endif
  DirectoryListing listing = ListDirectory(dir.path(), FileSystem::Default());
  EXPECT_TRUE(listing.listed);
  // The directories are compared as returned, since their order is part of the result: 2 before
  // 10. The files are sorted first, as their order is left open.
  EXPECT_EQ(listing.directories, expected);
  std::sort(listing.files.begin(), listing.files.end());
  EXPECT_EQ(listing.files, (Strings{"1.tif", "sub.dir"}));

#ifdef _WIN32
  // What Windows marks hidden is left out as a name beginning with "." is.
  std::filesystem::create_directory(testsupport::FsPath(dir.Path("Скрытая")));
  testsupport::WriteBytes(dir.Path("скрытый.tif"), "x");
  for (const char* n : {"Скрытая", "скрытый.tif"}) {
    ASSERT_TRUE(SetFileAttributesW(testsupport::FsPath(dir.Path(n)).c_str(), FILE_ATTRIBUTE_HIDDEN))
        << n;
  }
  DirectoryListing without = ListDirectory(dir.path(), FileSystem::Default());
  // The same expectation as before the two hidden entries were added, so neither may appear.
  EXPECT_EQ(without.directories, expected);
  std::sort(without.files.begin(), without.files.end());
  EXPECT_EQ(without.files, (Strings{"1.tif", "sub.dir"}));
  EXPECT_EQ(DirectoryFileNames(dir.path(), FileSystem::Default()).size(), size_t{2});
#endif

  for (const std::string& unlistable : {dir.Path("missing"), dir.Path("1.tif")}) {
    DirectoryListing none = ListDirectory(unlistable, FileSystem::Default());
    // The listed flag is what separates a directory that could not be read from one that is merely
    // empty; both have empty vectors.
    EXPECT_FALSE(none.listed) << unlistable;
    EXPECT_TRUE(none.files.empty() && none.directories.empty()) << unlistable;
  }
}

// A separator is added only if the directory does not already end with one, so the roots "C:\" and
// "/" do not get two. Without a file name the label still ends in a separator.
TEST(FileDialogRules, PathLabel) {
  struct Case {
    const char* directory;
    const char* name;
    char separator;
    const char* label;
  } cases[] = {
      {"C:\\", "1.tif", '\\', "C:\\1.tif"},
      {"C:\\Maps", "1.tif", '\\', "C:\\Maps\\1.tif"},
      {"C:\\", "", '\\', "C:\\"},
      {"C:\\Maps", "", '\\', "C:\\Maps\\"},
      {"/", "1.tif", '/', "/1.tif"},
      {"/srv/scans", "1.tif", '/', "/srv/scans/1.tif"},
      {"/srv/scans", "", '/', "/srv/scans/"},
      {"/", "", '/', "/"},
      // On a system whose separator is "/", a backslash is part of a name.
      {"/srv/a\\", "1.tif", '/', "/srv/a\\/1.tif"},
      {"/srv/Карты", "лист.tif", '/', "/srv/Карты/лист.tif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathLabelText(c.directory, c.name, c.separator), c.label)
        << c.directory << " + " << c.name;
  }
}

// A new selection has FileYes false, and OkRefusal returns the message to show. An empty optional
// means that OK may go ahead.
TEST(FileDialogRules, OkIsRefusedUntilTheFirstFileClick) {
  FileSelection s;
  auto refusal = OkRefusal(s);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->title, "Сообщение об ошибке!");
  EXPECT_EQ(refusal->text, "Нет выбранных файлов!");
  EXPECT_EQ(refusal->icon, Icon::kError);
  EXPECT_EQ(refusal->buttons, Buttons::kOk);
  s.FileYes = true;
  EXPECT_FALSE(OkRefusal(s).has_value());
}

TEST(FileDialogRules, DriveNotReadyMessage) {
  DialogMessage m = DriveNotReadyMessage();
  EXPECT_EQ(m.title, "Ошибка доступа к диску!");
  EXPECT_EQ(m.text, "Устройство не готово!");
  EXPECT_EQ(m.icon, Icon::kExclamation);
  EXPECT_EQ(m.buttons, Buttons::kOk);
}

// Cancelling clears the path and sets otmena but leaves NameFilReG at its last value, so that name
// alone does not prove a confirmed choice. Confirming clears otmena again.
TEST(FileDialogRules, ConfirmAndCancelWriteTheRecord) {
  FileSelection s;
  s.directory = "/srv";
  s.A = "*.tif";
  s.otmena = true;
  ConfirmSelection(s, "/srv/1.tif", "1.tif");
  EXPECT_EQ(s.confirmedPath, "/srv/1.tif");
  EXPECT_EQ(s.NameFilReG, "1.tif");
  EXPECT_FALSE(s.otmena);

  CancelSelection(s);
  EXPECT_EQ(s.confirmedPath, "");
  EXPECT_TRUE(s.otmena);
  EXPECT_EQ(s.NameFilReG, "1.tif");
  EXPECT_EQ(s.directory, "/srv");
  EXPECT_EQ(s.A, "*.tif");

  // Confirming with an empty name is accepted here and overwrites the name kept from before.
  ConfirmSelection(s, "/srv/", "");
  EXPECT_EQ(s.confirmedPath, "/srv/");
  EXPECT_EQ(s.NameFilReG, "");
  EXPECT_FALSE(s.otmena);
}

}  // namespace
}  // namespace planset
