/*
 * Checks how planset.cfg is found, read, recovered and saved. The file holds four lines by
 * position: scale, resolution, X and Y. Loading fills the sheet settings, which work out the
 * sheet's size in metres and pixels from them; a missing or short file is replaced by defaults.
 * Saving writes back the texts the settings hold, so a value that can't be chosen in the window
 * still survives a load and a save.
 */
#include "forms/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/fs.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Keeps what one load produced together, so that a test can go on to change and save the same
// settings.
struct Loaded {
  SheetSettings settings;
  ScriptedPrompter prompter;
  LoadOutcome outcome;
};

// `formatted` stands for 3.75 as the system writes it. The default has a decimal point, so only
// the test of the comma has to pass its own.
void Load(Loaded& l, const std::string& path, const std::string& formatted = "3.75") {
  l.outcome = LoadSettings(FileSystem::Default(), l.settings, path, formatted, l.prompter);
}

TEST(SettingsFile, DirProgJoinsWithOneSeparator) {
  EXPECT_EQ(DirProgFor("C:\\"), "C:\\planset.cfg");
  EXPECT_EQ(DirProgFor("D:\\Work"), "D:\\Work\\planset.cfg");
  EXPECT_EQ(DirProgFor("/"), "/planset.cfg");
  EXPECT_EQ(DirProgFor("/home/op"), "/home/op/planset.cfg");
}

// The separator is checked before the file is touched: the program ends with an error message, and
// no planset.cfg is created.
TEST(SettingsFile, CommaSeparatorEndsTheProgram) {
  TempDir dir;
  Loaded l;
  Load(l, dir.Path("planset.cfg"), "3,75");
  EXPECT_EQ(l.outcome, LoadOutcome::kEndProgram);
  ASSERT_EQ(l.prompter.calls.size(), 1u);
  EXPECT_EQ(l.prompter.calls[0].title, "Измените установки!");
  EXPECT_EQ(l.prompter.calls[0].text,
            "В РЕГИОНАЛЬНЫХ настройках WINDOWS разделителем целой\r\n"
            "и дробной  части  чисел установлена запятая.    Измените на\r\n"
            "                              десятичную точку!");
  EXPECT_EQ(l.prompter.calls[0].icon, Icon::kError);
  EXPECT_FALSE(PathExists(dir.Path("planset.cfg")));
}

TEST(SettingsFile, FirstRunRecreatesTheFileWithDefaults) {
  TempDir dir;
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  EXPECT_EQ(l.outcome, LoadOutcome::kReady);
  EXPECT_TRUE(l.prompter.calls.empty());
  // X and Y are stored as empty lines, yet the settings show "0" for both.
  EXPECT_EQ(ReadBytes(dir.Path("planset.cfg")), "Scale   =2000\r\nDpi     =300\r\n\r\n\r\n");
  const SheetSettings& s = l.settings;
  EXPECT_EQ(s.chosenScale(), 2000);
  EXPECT_EQ(s.chosenResolution(), 300);
  EXPECT_EQ(s.X(), "0");
  EXPECT_EQ(s.Y(), "0");
  EXPECT_EQ(s.Dx(), "1000");
  // 50 cm at 300 dpi is 50 / 2.54 * 300 = 5905.5 pixels, rounded to 5906.
  EXPECT_EQ(s.XDpi(), "5906");
  EXPECT_EQ(s.YDpi(), "5906");
  EXPECT_EQ(s.sizeCaption(), "Размер 50х50см.");
  EXPECT_EQ(s.sizeTooltip(), "Снять ограничения. ");
  EXPECT_FALSE(s.loading());
}

TEST(SettingsFile, StoredFiveThousandAndEightHundred) {
  TempDir dir;
  WriteBytes(dir.Path("planset.cfg"),
             CrLf({"Scale   =5000", "Dpi     =800", "6123000", "1456000"}));
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  const SheetSettings& s = l.settings;
  EXPECT_EQ(s.chosenScale(), 5000);
  EXPECT_EQ(s.chosenResolution(), 800);
  // A 40 cm sheet at 1:5000 covers 2000 m, and at 800 dpi it is 40 / 2.54 * 800 = 12598.4, so
  // 12598 pixels.
  EXPECT_EQ(s.Dx(), "2000");
  EXPECT_EQ(s.XDpi(), "12598");
  EXPECT_EQ(s.YDpi(), "12598");
  // The corner is snapped down to a multiple of the 2000 m sheet: 6123000 becomes 6122000, while
  // 1456000 already is one.
  EXPECT_EQ(s.X(), "6122000");
  EXPECT_EQ(s.Y(), "1456000");
  EXPECT_EQ(s.sizeCaption(), "Размер 40х40см.");
}

TEST(SettingsFile, ReadingIsLenient) {
  TempDir dir;
  // Only the characters from the 10th count; blanks inside numbers are skipped;
  // further lines are ignored. A stored 1:2 000 corner is not snapped.
  WriteBytes(dir.Path("planset.cfg"),
             CrLf({"SCALE:   2000", "DPI:       600  ", "6 123 456", "1456000.5", "junk"}));
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  EXPECT_EQ(l.settings.scaleText(), "2000");
  EXPECT_EQ(l.settings.dpiText(), "600");
  EXPECT_EQ(l.settings.X(), "6123456");
  EXPECT_EQ(l.settings.Y(), "1456000.5");
  EXPECT_EQ(l.settings.XDpi(), "11811");
}

// "SCALE:" and three blanks fill nine characters, as "Scale   =" does, so the number starts at the
// tenth under either label.
TEST(SettingsFile, ScaleThousandFromTheTenthCharacter) {
  TempDir dir;
  WriteBytes(dir.Path("planset.cfg"), CrLf({"SCALE:   1000", "Dpi     =600", "0", "0"}));
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  EXPECT_EQ(l.settings.chosenScale(), 1000);
  EXPECT_EQ(l.settings.Dx(), "500");
}

// 2500 and 1200 are not among the choices, so the sheet is worked out with 1:2000 and 600 dpi:
// 1000 m, and 50 / 2.54 * 600 = 11811 pixels. The stored texts are kept beside these choices.
TEST(SettingsFile, UnknownStoredValuesAreKeptAndNeverDivideByZero) {
  TempDir dir;
  WriteBytes(dir.Path("planset.cfg"), CrLf({"Scale   =2500", "Dpi     =1200", "100", "200"}));
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  const SheetSettings& s = l.settings;
  EXPECT_EQ(s.chosenScale(), 2000);
  EXPECT_EQ(s.chosenResolution(), 600);
  EXPECT_EQ(s.Dx(), "1000");
  EXPECT_EQ(s.XDpi(), "11811");
  ASSERT_TRUE(SaveSettings(FileSystem::Default(), s, dir.Path("planset.cfg")).ok());
  // The file comes back byte for byte, with 2500 and 1200 and not the values used in their place.
  EXPECT_EQ(ReadBytes(dir.Path("planset.cfg")),
            CrLf({"Scale   =2500", "Dpi     =1200", "100", "200"}));
}

// With the X and Y lines missing, the two lines that are there are dropped as well: the scale is
// 2000 and not 500, the resolution 300 and not 200.
TEST(SettingsFile, ShortFileIsRecovered) {
  TempDir dir;
  WriteBytes(dir.Path("planset.cfg"), CrLf({"Scale   =500", "Dpi     =200"}));
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  EXPECT_EQ(l.settings.chosenScale(), 2000);
  EXPECT_EQ(l.settings.dpiText(), "300");
}

#ifndef _WIN32
// POSIX only: a directory's permission bits keep files out of it; Windows has no
// such bits (its read-only attribute on a directory means nothing to the system).
TEST(SettingsFile, UnwritableDirectoryDoesNotStopTheProgram) {
  TempDir dir;
  ::mkdir(dir.Path("ro").c_str(), 0555);
  Loaded l;
  // The directory "no" does not exist, so the defaults can't be stored. The load still ends ready,
  // with usable settings.
  Load(l, dir.Path("ro/no/planset.cfg"));
  EXPECT_EQ(l.outcome, LoadOutcome::kReady);
  EXPECT_EQ(l.settings.XDpi(), "5906");
  // The failure at the end is told to the operator.
  SaveSettingsOrReport(FileSystem::Default(), l.settings, dir.Path("ro/no/planset.cfg"),
                       l.prompter);
  // The only message is the one from saving: the failed write during the load showed none.
  ASSERT_EQ(l.prompter.calls.size(), 1u);
  EXPECT_EQ(l.prompter.calls[0].icon, Icon::kError);
}

#endif  // _WIN32

TEST(SettingsFile, SaveStoresTheStateAsTyped) {
  TempDir dir;
  Loaded l;
  Load(l, dir.Path("planset.cfg"));
  l.settings.SetArbitrarySize(true);
  l.settings.SetX("6123000.50");
  l.settings.ClickScale(1000);
  l.settings.ClickResolution(600);
  // X is typed again after the clicks, so the file must hold this text whatever the clicks did to
  // the earlier one.
  l.settings.SetX("6123000.50");
  ASSERT_TRUE(SaveSettings(FileSystem::Default(), l.settings, dir.Path("planset.cfg")).ok());
  // X is saved as text, not as a number, so its trailing zero stays.
  EXPECT_EQ(ReadBytes(dir.Path("planset.cfg")),
            CrLf({"Scale   =1000", "Dpi     =600", "6123000.50", "0"}));
}

}  // namespace
}  // namespace planset
