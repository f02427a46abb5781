/*
 * Checks how the raster's extension and transparency are changed in MapInfo registration files,
 * first as pure functions on strings and lines, then as a whole run over files on disk. The line
 * tests build a file in memory, pass it with a choice (extension code, transparent or not) to
 * RasterTypeTabLines, and compare both the outcome and the exact lines. The run tests write such
 * files into a temporary directory, call ChangeRasterType, and read the bytes back. Messages are
 * recorded by a scripted prompter and window changes by two hooks, so their order and number can
 * be checked too.
 */
#include "tools/raster_type.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/fs.h"
#include "forms/tool_runs.h"
#include "tests/support/run_context.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// Holds five lines; the sixth, at index 5, is the File line that WithFileLine adds. The fourth
// entry has to stay empty, as a file with a blank there is refused.
const Lines kHeader6 = {"!table", "!version 400", "!charset WindowsCyrillic", "",
                        "Definition Table"};

Lines WithFileLine(const std::string& fileLine, const Lines& rest) {
  Lines l = kHeader6;
  l.push_back(fileLine);
  l.insert(l.end(), rest.begin(), rest.end());
  return l;
}

// Codes 1 to 6 name an extension. Code 0 and codes past the end of the list give an empty text,
// which RasterTypeTabLines takes as "keep the extension".
TEST(RasterTypeExtension, Codes) {
  const char* expected[] = {"", "tif", "pcx", "bmp", "gif", "jpg", "tga", ""};
  for (uint8_t code = 0; code < 8; ++code) EXPECT_EQ(RasterTypeExtension(code), expected[code]);
  EXPECT_EQ(RasterTypeExtension(255), "");
}

TEST(TransparencyCaption, FollowsTheCheckBox) {
  EXPECT_EQ(TransparencyCaption(true), "Прозрачный растр");
  EXPECT_EQ(TransparencyCaption(false), "Не прозрачный растр");
}

// A dot counts only in the file name itself: in C:\scan.v2\a12 it belongs to the directory, so the
// line stays as it is. Text before and after the quoted name is kept.
TEST(ReplaceRasterExtension, FileLines) {
  struct Case {
    std::string line, extension, written;
  } cases[] = {
      {"File \"C:\\scan\\a12.tif\"", "jpg", "File \"C:\\scan\\a12.jpg\""},
      {"  File \"A12.TIF\"", "bmp", "  File \"A12.bmp\""},
      // Lines the three-characters rule would break: another length of
      // extension, blanks after the closing quote.
      {"File \"a.tiff\"", "jpg", "File \"a.jpg\""},
      {"File \"a.tif\"  ", "pcx", "File \"a.pcx\"  "},
      // Nothing to replace: no quoted name, no extension.
      {"File a.tif", "jpg", "File a.tif"},
      {"File \"a", "jpg", "File \"a"},
      {"File \"C:\\scan.v2\\a12\"", "jpg", "File \"C:\\scan.v2\\a12\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceRasterExtension(c.line, c.extension), c.written);
}

TEST(RasterTypeTabLines, JpgTransparent) {
  Lines in = testsupport::WrittenTab();
  in[5] = "File \"C:\\scan\\a12.tif\"";
  // The fixture already ends with the style lines that the transparent choice writes, so only the
  // File line differs from the input.
  TransformedLines out = RasterTypeTabLines(in, RasterTypeChoice{5, true});
  ASSERT_EQ(out.result, FileOutcome::kRewritten);
  Lines expected = in;
  expected[5] = "File \"C:\\scan\\a12.jpg\"";
  EXPECT_EQ(out.lines, expected);
}

TEST(RasterTypeTabLines, UnitsLineEndsTheCopy) {
  Lines in = WithFileLine("File \"a.tif\"", {"Type \"RASTER\"", "(1,2) (0,0) Label \"Point 1\"",
                                             "CoordSys NonEarth Units \"m\"", "  Units \"m\"",
                                             "  RasterStyle 4 1", "Anything"});
  // Keeps indexes 0 to 9, the indented Units line included. The CoordSys line at index 8 also
  // contains Units but does not end the copy, because the word does not begin that line.
  Lines upToUnits(in.begin(), in.begin() + 10);
  // No option, no transparency: the raster becomes opaque.
  EXPECT_EQ(RasterTypeTabLines(in, RasterTypeChoice{0, false}).lines, upToUnits);
  // No option, transparency: only the style lines are set.
  Lines styled = upToUnits;
  // These two lines are written anew after the Units line. The old style line and "Anything"
  // behind it are dropped, so the result has 12 lines: 10 copied and 2 added.
  styled.push_back("  RasterStyle 4 1");
  styled.push_back("  RasterStyle 7 16777215");
  EXPECT_EQ(RasterTypeTabLines(in, RasterTypeChoice{0, true}).lines, styled);
}

// The match is case-sensitive. Without a Units line the copy runs to the end of the file, old
// style lines included, and the two new ones follow them. Code 1 writes tif over tif, so the File
// line looks untouched.
TEST(RasterTypeTabLines, LowerCaseUnitsIsNoUnitsLine) {
  Lines in = WithFileLine("File \"a.tif\"", {"Type \"RASTER\"", "units \"m\"", "  RasterStyle 4 1",
                                             "  RasterStyle 7 16777215"});
  TransformedLines out = RasterTypeTabLines(in, RasterTypeChoice{1, true});
  ASSERT_EQ(out.result, FileOutcome::kRewritten);
  Lines expected = in;
  expected.push_back("  RasterStyle 4 1");
  expected.push_back("  RasterStyle 7 16777215");
  EXPECT_EQ(out.lines, expected);
}

TEST(RasterTypeTabLines, SixLineTestOnly) {
  // Line 7 is not tested; a file of six lines is rewritten too.
  Lines in = WithFileLine("File \"a.tif\"", {"Type \"IMAGE\"", "Units \"m\""});
  EXPECT_EQ(RasterTypeTabLines(in, RasterTypeChoice{2, false}).lines,
            WithFileLine("File \"a.pcx\"", {"Type \"IMAGE\"", "Units \"m\""}));
  // With no Units line, code 0 and an opaque raster, nothing is cut, replaced or added.
  EXPECT_EQ(
      RasterTypeTabLines(WithFileLine("File \"a.tif\"", {}), RasterTypeChoice{0, false}).lines,
      WithFileLine("File \"a.tif\"", {}));
  // One blank in the fourth line is enough for a refusal. A file of fewer than six lines is a
  // failure instead, and the two differ in a run: a refusal lets it go on, a failure ends it.
  Lines refused = in;
  refused[3] = " ";
  EXPECT_EQ(RasterTypeTabLines(refused, RasterTypeChoice{}).result, FileOutcome::kRefused);
  Lines five(in.begin(), in.begin() + 5);
  EXPECT_EQ(RasterTypeTabLines(five, RasterTypeChoice{}).result, FileOutcome::kFailed);
}

class RasterTypeRunTest : public ::testing::Test {
 protected:
  std::string WriteTab(const std::string& name, const Lines& lines) {
    std::string p = dir.Path(name);
    WriteBytes(p, CrLf(lines));
    return p;
  }
  TempDir dir;
  ScriptedPrompter prompter;
  std::vector<std::string> events;
  // Both hooks write to the same list, so a test sees their order as well as whether they were
  // called.
  RunHooks hooks{[this] { events.push_back("hide frmRash"); },
                 [this] { events.push_back("show main"); }};
};

TEST_F(RasterTypeRunTest, RefusedFilesAreReportedAndTheRunGoesOn) {
  Lines good = testsupport::WrittenTab();
  Lines other = good;
  other[0] = "!tab";
  std::string a = WriteTab("a.TAB", other);
  std::string b = WriteTab("b.TAB", good);
  RunOutcome r = ChangeRasterType(Context(), {a, b}, RasterTypeChoice{6, false}, prompter, hooks);
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(a), CrLf(other));
  // An opaque raster keeps the fixture's first 13 lines, up to its Units line, and loses the style
  // lines after it.
  Lines expected(good.begin(), good.begin() + 13);
  expected[5] = "File \"6123-1456.tga\"";
  EXPECT_EQ(ReadBytes(b), CrLf(expected));
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Сообщение об ошибке!");
  EXPECT_EQ(prompter.calls[0].text, a + " - неизвестный тип файла!");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kExclamation);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);
  EXPECT_EQ(prompter.calls[1].title, "Окончание работы!");
  EXPECT_EQ(prompter.calls[1].text, "Перезаписано файлов - 1");
  EXPECT_EQ(events, (std::vector<std::string>{"hide frmRash", "show main"}));
}

TEST_F(RasterTypeRunTest, AllRefusedOrNoneChosenShowZero) {
  Lines other = testsupport::WrittenTab();
  other[2] = "!charset WindowsLatin1";
  std::string a = WriteTab("a.TAB", other);
  RunOutcome r = ChangeRasterType(Context(), {a}, RasterTypeChoice{}, prompter, hooks);
  // The refusal message comes first, so the count is looked up in the last call.
  EXPECT_EQ(prompter.calls.back().text, "Перезаписано файлов - 0");
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  // Cleared so that the empty run is counted alone: it shows just the completion message.
  prompter.calls.clear();
  r = ChangeRasterType(Context(), {}, RasterTypeChoice{}, prompter);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Перезаписано файлов - 0");
}

TEST_F(RasterTypeRunTest, FailuresEndTheRunAtOnce) {
  Lines good = testsupport::WrittenTab();
  Lines fiveLines(good.begin(), good.begin() + 5);
  struct Case {
    std::string name;
    Lines lines;
    bool readOnly;
    FileOutcome outcome;
  } cases[] = {
      {"short.TAB", fiveLines, false, FileOutcome::kFailed},
      {"ro.TAB", good, true, FileOutcome::kReplaceFailed},
  };
  for (const auto& c : cases) {
    // Written again in each round, because the round before has rewritten a.TAB.
    std::string a = WriteTab("a.TAB", good);
    std::string bad = WriteTab(c.name, c.lines);
    std::string z = WriteTab("z.TAB", good);
    // Set after the content is written, since WriteTab needs write access to the file.
    if (c.readOnly) ::chmod(bad.c_str(), 0444);
    prompter.calls.clear();
    events.clear();
    RunOutcome r =
        ChangeRasterType(Context(), {a, bad, z}, RasterTypeChoice{1, false}, prompter, hooks);
    EXPECT_EQ(r.end, RunEnd::kStopped);
    EXPECT_EQ(r.rewritten, 1);
    // The failing file has the last report; z.TAB behind it is not taken up.
    EXPECT_EQ(r.files.back().outcome, c.outcome);
    EXPECT_EQ(ReadBytes(bad), CrLf(c.lines));
    EXPECT_EQ(ReadBytes(z), CrLf(good));
    // The file done before the failure stays rewritten: the run does not roll it back. Its bytes
    // differ because the opaque choice cuts the style lines.
    EXPECT_NE(ReadBytes(a), CrLf(good));
    // A stopped run shows the error alone, without the count of rewritten files.
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].title, "Ошибка записи на диск!");
    EXPECT_EQ(prompter.calls[0].text, "Снимите с файлов атрибут < Только чтение >");
    EXPECT_EQ(prompter.calls[0].icon, Icon::kError);
    EXPECT_TRUE(events.empty());  // frmRash stays open
  }
}

}  // namespace
}  // namespace planset
