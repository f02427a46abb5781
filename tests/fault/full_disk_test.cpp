// Every tool and the registration writer on a full disk: a 64 KB tmpfs
// filled to the last byte, or with a little room left. Each fails with its
// message where it cannot write, and every file is byte for byte either as
// it was or completely rewritten; the only files left behind are the tools'
// own temporary files. Needs root to mount the tmpfs; skipped otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "tests/fault/fault_files.h"
#include "tests/fault/fault_support.h"
#include "tools/tab_rewrite.h"

namespace planset {
namespace {

using namespace faulttest;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Room left on the disk for each case, in bytes.
constexpr long kRoom[] = {0, 4096, 12288, 45056};

// Fills the file system of `dir` to the last byte with a file of its own,
// then frees `room` bytes of it again.
void FillDisk(const std::string& dir, long room) {
  std::string path = dir + "/filler.bin";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string chunk(4096, 'f');
  long total = 0;
  for (;;) {
    ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    total += n;
  }
  ASSERT_EQ(::ftruncate(fd, total > room ? total - room : 0), 0);
  ::close(fd);
}

// One tool over the files of one case: each file's complete new bytes (or
// nothing for a file that must stay as it is), the names the tool may leave
// behind, and its messages.
struct Expectation {
  std::map<std::string, std::optional<std::string>> complete;
  std::set<std::string> mayLeave;
  std::string failure;  // printed whenever a file is left as it was
  std::string done;     // printed when every file is complete
};

struct Tally {
  int cases = 0;
  int checked = 0;
  int lost = 0;
};

// Runs `args` in `dir` and checks the outcome against `expect` and the
// snapshot taken before.
void CheckRun(const std::string& what, const std::string& dir, const std::vector<std::string>& args,
              const Expectation& expect, Tally& tally) {
  SCOPED_TRACE(what);
  Tree before = Snapshot(dir);
  ProcessResult r = Cli(dir, args);
  Tree after = Snapshot(dir);
  ++tally.cases;
  ASSERT_NE(r.status, -1) << "crashed: " << r.err;

  bool allComplete = true;
  for (const auto& [name, complete] : expect.complete) {
    ++tally.checked;
    auto was = before.find(name);
    auto now = after.find(name);
    bool same = (was == before.end() && now == after.end()) ||
                (was != before.end() && now != after.end() && was->second == now->second);
    bool whole = complete && now != after.end() && now->second.bytes == *complete;
    if (!whole) allComplete = false;
    if (!same && !whole) {
      ++tally.lost;
      ADD_FAILURE() << name << " is neither as it was nor complete";
    }
  }
  // Nothing else changed, and nothing else appeared but temporary files.
  for (const auto& [name, entry] : after) {
    if (expect.complete.contains(name)) continue;
    auto was = before.find(name);
    if (was == before.end()) {
      EXPECT_TRUE(expect.mayLeave.contains(name)) << "left behind: " << name;
    } else {
      ++tally.checked;
      EXPECT_TRUE(was->second == entry) << name << " changed";
    }
  }
  for (const auto& [name, entry] : before) EXPECT_TRUE(after.contains(name)) << name << " vanished";

  std::string all = r.out + r.err;
  if (allComplete) {
    EXPECT_EQ(r.status, 0) << all;
    EXPECT_NE(all.find(expect.done), std::string::npos) << all;
  } else {
    EXPECT_EQ(r.status, 1) << all;
    EXPECT_NE(all.find(expect.failure), std::string::npos) << all;
  }
}

class FullDisk : public ::testing::Test {
 protected:
  // A fresh 64 KB tmpfs for one case; false (and the test skipped) when it
  // cannot be mounted.
  bool Mount() {
    disk_ = std::make_unique<TmpfsMount>("size=64k,mode=0755");
    if (!disk_->ok()) {
      std::cout << "[fault] full disk: skipped, " << disk_->error()
                << " (a tmpfs can be mounted by root only)" << std::endl;
    }
    return disk_->ok();
  }
  std::string Path(const std::string& name) const { return disk_->Path(name); }
  const std::string& dir() const { return disk_->path(); }

  void TearDown() override { disk_.reset(); }

  std::unique_ptr<TmpfsMount> disk_;
};

// The three registration files of a case (a small one, one of some 20 KB
// and another small one, in that order), and what each tool makes of them.
struct TabFile {
  std::string name;
  std::string bytes;
  std::string shifted;                // shift --x 100 --y=-50
  std::string retyped;                // retype --type jpg
  std::string reregistered;           // reregister with CatalogBytes(6123000)
  std::vector<std::string> exported;  // its lines of the catalog export
};
const std::vector<TabFile>& TabFiles() {
  const std::string upper = "TYPE \"RASTER\"";
  static const std::vector<TabFile> files = {
      {"a.TAB",
       TabBytes("a.tif", 6123000, 0),
       TabWithPoints("a.tif", {"(-50,6124100)", "(950,6124100)", "(950,6123100)", "(-50,6123100)"},
                     0, upper),
       TabBytes("a.jpg", 6123000, 0),
       TabWithPoints("a.tif",
                     {"  (300000,7000000.5)", "(1000,6124000)", "(1000,6123000)", "(0,6123000)"}),
       {"a.tif 6124000 0", "a.tif 6124000 1000", "a.tif 6123000 1000", "a.tif 6123000 0"}},
      {"b.TAB",
       TabBytes("b.tif", 6123000, 2000, 300),
       TabWithPoints("b.tif",
                     {"(1950,6124100)", "(2950,6124100)", "(2950,6123100)", "(1950,6123100)"}, 300,
                     upper),
       TabBytes("b.jpg", 6123000, 2000, 300),
       TabWithPoints("b.tif",
                     {"  (300001,7000000.5)", "(3000,6124000)", "(3000,6123000)", "(2000,6123000)"},
                     300),
       {"b.tif 6124000 2000", "b.tif 6124000 3000", "b.tif 6123000 3000", "b.tif 6123000 2000"}},
      {"c.TAB",
       TabBytes("c.tif", 6123000, 4000),
       TabWithPoints("c.tif",
                     {"(3950,6124100)", "(4950,6124100)", "(4950,6123100)", "(3950,6123100)"}, 0,
                     upper),
       TabBytes("c.jpg", 6123000, 4000),
       TabWithPoints(
           "c.tif", {"  (300002,7000000.5)", "(5000,6124000)", "(5000,6123000)", "(4000,6123000)"}),
       {"c.tif 6124000 4000", "c.tif 6124000 5000", "c.tif 6123000 5000", "c.tif 6123000 4000"}},
  };
  return files;
}

void WriteTabFiles(const std::string& dir) {
  for (const TabFile& f : TabFiles()) WriteBytes(dir + "/" + f.name, f.bytes);
}

std::vector<std::string> WithTabNames(std::vector<std::string> args) {
  for (const TabFile& f : TabFiles()) args.push_back(f.name);
  return args;
}

// The shift and the raster type change: each file ends original or
// completely rewritten, whatever room the disk has left.
TEST_F(FullDisk, ShiftAndRetype) {
  struct Tool {
    std::string name;
    std::vector<std::string> args;
    std::string TabFile::*complete;  // what it makes of a file
    std::string failure;             // the run's message when a copy cannot be written
  };
  const Tool tools[] = {
      {"shift", ShiftArgs(), &TabFile::shifted, kFullDiskFailure},
      {"retype", RetypeArgs(), &TabFile::retyped, kFullDiskFailure},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.name);
    Tally tally;
    for (long room : kRoom) {
      if (!Mount()) GTEST_SKIP() << disk_->error();
      WriteTabFiles(dir());
      FillDisk(dir(), room);
      Expectation e;
      for (const TabFile& f : TabFiles()) {
        e.complete[f.name] = f.*tool.complete;
        e.mayLeave.insert(TemporaryPathFor(f.name));
      }
      e.failure = tool.failure;
      e.done = EndOfRun(3);
      CheckRun("room " + std::to_string(room), dir(), WithTabNames(tool.args), e, tally);
    }
    PrintSummary("full disk, " + tool.name, tally.cases, tally.checked, tally.lost);
  }
}

TEST_F(FullDisk, ExportToFile) {
  Tally tally;
  for (long room : kRoom) {
    if (!Mount()) GTEST_SKIP() << disk_->error();
    WriteTabFiles(dir());
    WriteBytes(Path("cat.txt"), "an earlier catalog\r\n");
    FillDisk(dir(), room);
    // The registration files are only read: they are bystanders, checked to
    // stay as they are; the catalog is either the earlier one or complete.
    std::vector<std::string> catalog;
    for (const TabFile& f : TabFiles())
      catalog.insert(catalog.end(), f.exported.begin(), f.exported.end());
    Expectation onCatalog;
    onCatalog.complete["cat.txt"] = CrLf(catalog);
    onCatalog.failure = kExportFailed;
    onCatalog.done = kExportDone;
    CheckRun("room " + std::to_string(room), dir(), WithTabNames({"export", "-o", "cat.txt"}),
             onCatalog, tally);
  }
  PrintSummary("full disk, export -o", tally.cases, tally.checked, tally.lost);
}

TEST_F(FullDisk, Reregister) {
  Tally tally;
  for (long room : kRoom) {
    if (!Mount()) GTEST_SKIP() << disk_->error();
    WriteTabFiles(dir());
    std::string catalog = CatalogBytes(6123000);
    WriteBytes(Path("kat.txt"), catalog);
    FillDisk(dir(), room);
    Expectation e;
    for (const TabFile& f : TabFiles()) {
      e.complete[f.name] = f.reregistered;
      e.mayLeave.insert(TemporaryPathFor(f.name));
    }
    e.mayLeave.insert("kat.Tmp");
    e.failure = kReregisterTempFailed;
    e.done = ReregisterDone(3, 0);
    CheckRun("room " + std::to_string(room), dir(), WithTabNames(ReregisterArgs("kat.txt")), e,
             tally);
  }
  // The catalog, and with it the run's temporary file, on another file
  // system: the copy cannot be moved onto the full disk and is written beside
  // each file instead, where there is room.
  for (long room : kRoom) {
    if (!Mount()) GTEST_SKIP() << disk_->error();
    testsupport::TempDir elsewhere;
    WriteTabFiles(dir());
    std::string catalog = CatalogBytes(6123000);
    WriteBytes(elsewhere.Path("kat.txt"), catalog);
    FillDisk(dir(), room);
    Expectation e;
    for (const TabFile& f : TabFiles()) {
      e.complete[f.name] = f.reregistered;
      e.mayLeave.insert(TemporaryPathFor(f.name));
    }
    e.failure = kReregisterTempFailed;
    e.done = ReregisterDone(3, 0);
    CheckRun("catalog elsewhere, room " + std::to_string(room), dir(),
             WithTabNames(ReregisterArgs(elsewhere.Path("kat.txt"))), e, tally);
    EXPECT_EQ(ReadBytes(elsewhere.Path("kat.txt")), catalog);
  }
  PrintSummary("full disk, reregister", tally.cases, tally.checked, tally.lost);
}

TEST_F(FullDisk, ZoomRewrite) {
  Tally tally;
  for (long room : kRoom) {
    for (int layers : {3, 400}) {
      if (!Mount()) GTEST_SKIP() << disk_->error();
      std::string bytes = WorkspaceBytes(layers);
      WriteBytes(Path("map.WOR"), bytes);
      FillDisk(dir(), room);
      Expectation e;
      e.complete["map.WOR"] = WorkspaceBytes(layers, "    Zoom (0, 2000) Units \"m\"");
      e.failure = kZoomTempFailed;
      e.done = ZoomDone(layers);
      std::vector<std::string> args = ZoomRewriteArgs();
      args.push_back("map.WOR");
      CheckRun("room " + std::to_string(room) + ", layers " + std::to_string(layers), dir(), args,
               e, tally);
    }
  }
  PrintSummary("full disk, zoom rewrite", tally.cases, tally.checked, tally.lost);
}

TEST_F(FullDisk, Register) {
  Tally tally;
  for (long room : kRoom) {
    if (!Mount()) GTEST_SKIP() << disk_->error();
    for (const char* r : {"a.tif", "b.tif", "c.tif"}) WriteBytes(Path(r), "");
    // An earlier registration of a.tif at another corner.
    WriteBytes(Path("a.TAB"), TabBytes("a.tif", 1000, 2000));
    FillDisk(dir(), room);
    Expectation e;
    e.complete["a.TAB"] = TabBytes("a.tif", 6123000, 1456000);
    e.complete["b.TAB"] = TabBytes("b.tif", 6124000, 1456000);
    e.complete["c.TAB"] = TabBytes("c.tif", 6125000, 1456000);
    e.failure = kRegisterFailed;
    e.done = RegisterDone(3);
    CheckRun("room " + std::to_string(room), dir(),
             {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000",
              "--step", "x", "a.tif", "b.tif", "c.tif"},
             e, tally);
  }
  PrintSummary("full disk, register", tally.cases, tally.checked, tally.lost);
}

}  // namespace
}  // namespace planset
