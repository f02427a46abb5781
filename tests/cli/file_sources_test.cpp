// Files from whole directory trees (--recursive) and from lists
// (--files-from): one run over all of them, each file once, in the file
// selection window's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/archive_fixture.h"
#include "tests/support/cli.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// arch/B2.TAB, arch/b10.TAB, arch/sub/c.TAB, and files the tools never take
// from a directory: a hidden directory's, a hidden file, no registration
// file. Each sheet's upper edge at northing 6000250.
void MakeTree(const TempDir& dir) {
  namespace fs = std::filesystem;
  for (const char* d : {"arch", "arch/sub", "arch/.hid"})
    fs::create_directory(testsupport::FsPath(dir.Path(d)));
  testsupport::RegisterSheet(dir.Path("arch"), "b10", 6000000, 1400000, 250);
  testsupport::RegisterSheet(dir.Path("arch"), "B2", 6000000, 1400250, 250);
  testsupport::RegisterSheet(dir.Path("arch/sub"), "c", 6000000, 1400500, 250);
  testsupport::RegisterSheet(dir.Path("arch/.hid"), "d", 6000000, 1400750, 250);
  testsupport::RegisterSheet(dir.Path("arch/sub"), ".e", 6000000, 1401000, 250);
  WriteBytes(dir.Path("arch/notes.txt"), "");
}

// How many times the shift of 1 m moved each file: its first point's
// northing above 6000250.
int Shifted(const TempDir& dir, const std::string& tab) {
  std::string bytes = ReadBytes(dir.Path(tab));
  for (int n = 0; n < 5; ++n) {
    if (bytes.find("," + std::to_string(6000250 + n) + ") (0,0)") != std::string::npos) return n;
  }
  return -1;
}

struct SourceCase {
  const char* what;
  std::vector<std::string> args;  // after "shift --x 1 --y 0 --done-list done.txt"
  std::string list;               // list.txt, when not empty
  std::string doneList;           // the done list expected, names ended by LF
};

TEST(CliFileSources, EachFileOnceInOneRunInTheDialogsOrder) {
  const std::vector<SourceCase> cases = {
      {"a tree",
       {"--recursive", "arch"},
       "",
       "arch/b 1.TAB\narch/B2.TAB\narch/b10.TAB\narch/sub/c.TAB\n"},
      {"a tree named twice and a file of it first",
       {"arch/sub/c.TAB", "--recursive", "arch", "arch/sub/"},
       "",
       "arch/sub/c.TAB\narch/b 1.TAB\narch/B2.TAB\narch/b10.TAB\n"},
      {"a list as the done list writes it, a name twice",
       {"--files-from", "list.txt"},
       "arch/b10.TAB\narch/sub/c.TAB\narch/b10.TAB\n",
       "arch/b10.TAB\narch/sub/c.TAB\n"},
      {"a list with a byte-order mark, CR LF and an empty line",
       {"--files-from", "list.txt"},
       "\xEF\xBB\xBF"
       "arch/sub/c.TAB\r\n\r\narch/B2.TAB\r\n",
       "arch/sub/c.TAB\narch/B2.TAB\n"},
      {"a list ended by NUL (--null), a name with a blank",
       {"--files-from", "list.txt"},
       std::string("arch/B2.TAB\0arch/b 1.TAB\0", 26),
       "arch/B2.TAB\narch/b 1.TAB\n"},
  };
  for (const SourceCase& c : cases) {
    TempDir dir;
    MakeTree(dir);
    testsupport::RegisterSheet(dir.Path("arch"), "b 1", 6000000, 1401250, 250);
    if (!c.list.empty()) WriteBytes(dir.Path("list.txt"), c.list);
    std::vector<std::string> args = {"shift", "--x", "1", "--y", "0", "--done-list", "done.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = Cli(dir, args);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
    std::string done = ReadBytes(dir.Path("done.txt"));
    std::replace(done.begin(), done.end(), '\\', '/');
    EXPECT_EQ(done, c.doneList) << c.what;
    size_t count = static_cast<size_t>(std::count(c.doneList.begin(), c.doneList.end(), '\n'));
    // One run, one counter.
    EXPECT_EQ(r.out, "Перезаписано файлов - " + std::to_string(count) + "\n") << c.what;
    for (const char* tab : {"arch/B2.TAB", "arch/b10.TAB", "arch/sub/c.TAB", "arch/b 1.TAB",
                            "arch/.hid/d.TAB", "arch/sub/.e.TAB"}) {
      const bool listed = c.doneList.find(std::string(tab) + "\n") != std::string::npos;
      EXPECT_EQ(Shifted(dir, tab), listed ? 1 : 0) << c.what << ": " << tab;
    }
  }
}

TEST(CliFileSources, EveryToolAndTheCheckTakeTreesAndLists) {
  TempDir dir;
  MakeTree(dir);
  WriteBytes(dir.Path("list.txt"), "arch/b10.TAB\narch/sub/c.TAB\n");
  // The check of a tree (its own listing takes hidden names too) and of a list.
  auto tree = Cli(dir, {"check", "--no-raster-sizes", "--recursive", "arch/sub"});
  EXPECT_NE(tree.out.find("Файлов регистрации: 2,"), std::string::npos) << tree.out;
  auto listed = Cli(dir, {"check", "--no-raster-sizes", "--files-from", "list.txt"});
  EXPECT_NE(listed.out.find("Файлов регистрации: 2,"), std::string::npos) << listed.out;
  // The export in the tree's order.
  auto exported = Cli(dir, {"export", "--recursive", "arch"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  const size_t b2 = exported.out.find("B2.tif"), b10 = exported.out.find("b10.tif"),
               c = exported.out.find("c.tif");
  EXPECT_TRUE(b2 < b10 && b10 < c && c != std::string::npos) << exported.out;
  EXPECT_EQ(exported.out.find("d.tif"), std::string::npos) << exported.out;
  // Register over a tree of rasters, by the six raster types.
  auto registered = Cli(dir, {"register", "--scale", "500", "--dpi", "300", "--x", "6100000", "--y",
                              "1400000", "--step", "y", "--recursive", "arch/sub"});
  EXPECT_EQ(registered.status, 0) << registered.err;
  EXPECT_NE(ReadBytes(dir.Path("arch/sub/c.TAB")).find(",6100250) (0,0)"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir.Path("arch/sub/.e.TAB")).find("6100"), std::string::npos);
  // No file at all, and a directory that is not there: usage errors.
  EXPECT_EQ(Cli(dir, {"shift", "--x", "1", "--y", "0"}).status, 2);
  EXPECT_EQ(Cli(dir, {"retype", "--recursive", "no-such-dir"}).status, 2);
  EXPECT_EQ(
      Cli(dir, {"reregister", "--catalog", "list.txt", "--files-from", "no-such-list"}).status, 2);
}

#ifndef _WIN32
TEST(CliFileSources, AListOnStandardInput) {
  TempDir dir;
  MakeTree(dir);
  auto r = testsupport::RunProcess({"/bin/sh", "-c",
                                    "printf 'arch/sub/c.TAB\\narch/B2.TAB\\n' | '" PLANSET_CLI
                                    "' shift --x 1 --y 0 --files-from -"},
                                   dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Перезаписано файлов - 2\n");
  EXPECT_EQ(Shifted(dir, "arch/sub/c.TAB"), 1);
  EXPECT_EQ(Shifted(dir, "arch/B2.TAB"), 1);
  EXPECT_EQ(Shifted(dir, "arch/b10.TAB"), 0);
}
#endif

}  // namespace
}  // namespace planset
