// planset-cli zoom, run as a process on workspaces in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_step.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// A workspace of three raster layers; `zoom` is each layer's zoom line.
Lines Workspace(const std::string& zoom) {
  Lines lines = {"!Workspace",
                 "!Version 600",
                 "!Charset WindowsCyrillic",
                 "Open Table \"a\" As a Interactive",
                 "Map From a, b, c",
                 "Set Map",
                 "  CoordSys NonEarth Units \"m\"",
                 "  Zoom 3.5 Units \"km\"",
                 "  Preserve Zoom Display Zoom"};
  for (const char* layer : {"  Layer 1", "  Layer 2", "  Layer 3"}) {
    lines.push_back(layer);
    lines.push_back("    Display Graphic");
    lines.push_back("    Selectable Off");
    lines.push_back(zoom);
  }
  return lines;
}

TEST(CliZoom, RewritesEveryZoomLineAndReadsItBack) {
  struct Case {
    const char* flag;
    std::string line;
    std::string read;
  } cases[] = {
      {"--on", "    Zoom (0, 2000) Units \"m\"", "0 2000 on\n"},
      {"--off", "    Zoom (0, 2000) Units \"m\" Off", "0 2000 off\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("ws.wor"), CrLf(Workspace("    Zoom (0, 5) Units \"km\"")));
    const auto before = testsupport::Snapshot(dir);
    auto r = Cli(dir, {"zoom", "--min", "0", "--max", "2000", c.flag, "ws.wor"});
    EXPECT_EQ(r.status, 0) << c.flag << r.err;
    EXPECT_EQ(r.out, "Рабочий набор перезаписан! В наборе -3 растров.\n") << c.flag;
    EXPECT_EQ(r.err, "") << c.flag;
    EXPECT_EQ(ReadBytes(dir.Path("ws.wor")), CrLf(Workspace(c.line))) << c.flag;
    EXPECT_FALSE(std::filesystem::exists(dir.Path("ws_.wor"))) << c.flag;
    auto read = Cli(dir, {"zoom", "ws.wor"});
    EXPECT_EQ(read.status, 0) << c.flag;
    EXPECT_EQ(read.out, c.read) << c.flag;
    EXPECT_EQ(read.err, "") << c.flag;
    testsupport::ExpectUndoRestores(dir, before, 1);
  }
}

// A zoom line holds its numbers in single precision: a --min or --max past
// it is refused before anything is written (no copy beside it), in the
// words of the other refused numbers; the largest that fits is written and
// read back.
TEST(CliZoom, ANumberPastSinglePrecisionIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string min, max;
    std::string err;  // empty: the rewrite is done
  } cases[] = {
      {"0", "1e39",
       "planset-cli: --max: «1e39» - слишком большое число для границы масштаба (больше 3.4e38)\n"},
      {"-3.5e38", "5",
       "planset-cli: --min: «-3.5e38» - слишком большое число для границы масштаба (больше "
       "3.4e38)\n"},
      {"0", "1e400", "planset-cli: --max: «1e400» - слишком большое число\n"},
      {"1e-50", "3.4028e38", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.min + " " + c.max);
    TempDir dir;
    const std::string before = CrLf(Workspace("    Zoom (0, 5) Units \"km\""));
    WriteBytes(dir.Path("ws.wor"), before);
    auto r = Cli(dir, {"zoom", "--min", c.min, "--max", c.max, "--on", "ws.wor"});
    if (!c.err.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(ReadBytes(dir.Path("ws.wor")), before);
      EXPECT_EQ(testsupport::Names(dir), Lines{"ws.wor"});
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    auto read = Cli(dir, {"zoom", "ws.wor"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "0 3.4028E+38 on\n");
  }
}

TEST(CliZoom, PrintsTheLastZoomLine) {
  struct Case {
    Lines workspace;
    int status;
    std::string out;
    std::string err;  // no range printed: why, unless there is just no zoom line (as grep)
  } cases[] = {
      {{"Set Map", "  Zoom (1, 2) Units \"m\"", "  Zoom (100, 2500) Units \"m\" Off"},
       0,
       "100 2500 off\n",
       ""},
      {{"  Zoom (1, 2) Units \"m\" Off", "    Zoom (0.5, 12345.67) Units \"km\""},
       0,
       "0.5 12345.67 on\n",
       ""},
      // Zoom lines are only those that begin with "Zoom (" after blanks.
      {{"Set Map", "  Zoom 3.5 Units \"km\"", "\tZoom (1, 2) Units \"m\""}, 1, "", ""},
      {{}, 1, "", ""},
      // A zoom line that cannot be read before any that can.
      {{"Set Map", "  Layer 1", "    Zoom (1 2) Units \"m\"", "    Zoom (1, 2) Units \"m\""},
       1,
       "",
       "ws.wor - диапазон не прочитан (строка 3: строка Zoom без «(», «,» или «)» после них)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteBytes(dir.Path("ws.wor"), CrLf(c.workspace));
    auto r = Cli(dir, {"zoom", "ws.wor"});
    EXPECT_EQ(r.status, c.status) << c.out;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CliZoom, ReadOnlyWorkspaceStaysAndTheNewTextIsBesideIt) {
  TempDir dir;
  const std::string before = CrLf(Workspace("    Zoom (0, 5) Units \"km\""));
  WriteBytes(dir.Path("ws.wor"), before);
  // Mode 0444 takes away write permission for everyone; it is set after the fixture is written,
  // since the file has to exist with its content first.
  ASSERT_EQ(::chmod(dir.Path("ws.wor").c_str(), 0444), 0);
  auto r = Cli(dir, {"zoom", "--min", "0", "--max", "2000", "--off", "ws.wor"});
  EXPECT_EQ(r.status, 1);
  // Nothing on standard output: the workspace was not rewritten.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ws.wor - Невозможно перезаписать рабочий набор (файл только для чтения; новый текст в "
            "ws_.wor)\n");
  EXPECT_EQ(ReadBytes(dir.Path("ws.wor")), before);
  // The file beside it holds the complete rewritten workspace, with the " Off" that --off adds, so
  // the result can still be used although the original kept its bytes.
  EXPECT_EQ(ReadBytes(dir.Path("ws_.wor")), CrLf(Workspace("    Zoom (0, 2000) Units \"m\" Off")));
}

}  // namespace
}  // namespace planset
