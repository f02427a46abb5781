// The same files on every system: one sequence of planset-cli commands
// (register, shift, retype, export, reregister, zoom rewrite) whose every
// output is gathered into one record. The Linux build keeps its record in
// its build directory; the Windows build, run under wine, compares its own
// record with it byte for byte (scripts/test-windows.sh names the Linux
// build through PLANSET_LINUX_BUILD).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Runs the sequence in a fresh directory and returns the record: each
// step's name, exit status and standard output, and the bytes of every file
// it wrote, each with its length.
std::string Record() {
  TempDir dir;
  std::string record;
  auto add = [&](const std::string& name, const std::string& bytes) {
    record += name + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
  };
  auto run = [&](const std::string& step, std::vector<std::string> args,
                 const std::vector<std::string>& files) {
    auto r = Cli(dir, std::move(args));
    add(step + " status " + std::to_string(r.status) + " out", r.out);
    EXPECT_EQ(r.status, 0) << step << ": " << r.err;
    for (const auto& f : files) add(step + " " + f, ReadBytes(dir.Path(f)));
  };
  for (const char* n : {"6123-1456.tif", "6123-1458.tif"}) WriteBytes(dir.Path(n), "");
  run("register",
      {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", "--step",
       "y", "6123-1456.tif", "6123-1458.tif"},
      {"6123-1456.TAB", "6123-1458.TAB"});
  run("shift", {"shift", "--x", "100.5", "--y", "-50", "6123-1456.TAB", "6123-1458.TAB"},
      {"6123-1456.TAB", "6123-1458.TAB"});
  run("retype", {"retype", "--type", "jpg", "--opaque", "6123-1458.TAB"}, {"6123-1458.TAB"});
  run("export", {"export", "6123-1456.TAB", "6123-1458.TAB"}, {});
  run("export-file", {"export", "-o", "cat.txt", "6123-1456.TAB", "6123-1458.TAB"}, {"cat.txt"});
  WriteBytes(dir.Path("new.txt"), CrLf({"6123-1456.tif 6124100.5 1455950 7000000 2000000",
                                        "6123-1456.tif 6124100.5 1456950 7000000 2001000",
                                        "6123-1456.tif 6123100.5 1456950 6999000 2001000",
                                        "6123-1456.tif 6123100.5 1455950 6999000 2000000"}));
  run("reregister", {"reregister", "--catalog", "new.txt", "6123-1456.TAB"}, {"6123-1456.TAB"});
  WriteBytes(dir.Path("city.WOR"),
             CrLf({"!Workspace", "!Version 600", "!Charset WindowsCyrillic",
                   "Open Table \"6123-1456\" As a Interactive", "Map From a",
                   "  Position (0.0520833,0.0520833) Units \"in\"", "Set Map",
                   "  CoordSys NonEarth Units \"m\"", "  Zoom 3.5 Units \"km\"", "  Layer 1",
                   "    Display Graphic", "    Zoom (0, 5) Units \"km\" Off"}));
  run("zoom", {"zoom", "--min", "0", "--max", "2000", "--on", "city.WOR"}, {"city.WOR"});
  return record;
}

TEST(CliSameBytes, EveryCommandWritesTheSameBytesOnEverySystem) {
  const std::string record = Record();
  // CR LF once, never the text mode's CR CR LF.
  EXPECT_EQ(record.find("\r\r"), std::string::npos);
#ifdef _WIN32
  const std::string linuxBuild = PLANSET_LINUX_BUILD;
  if (linuxBuild.empty()) GTEST_SKIP() << "no Linux build named to compare with";
  const std::string linuxRecord =
      ReadBytes(testsupport::ProgramPath(linuxBuild + "/tests/cli/same_bytes.record"));
  if (linuxRecord.empty()) GTEST_SKIP() << "the Linux tests have not run in " << linuxBuild;
  EXPECT_EQ(record, linuxRecord);
#else
  WriteBytes(PLANSET_CLI_TEST_DIR "/same_bytes.record", record);
#endif
}

}  // namespace
}  // namespace planset
