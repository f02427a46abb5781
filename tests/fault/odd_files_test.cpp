// Every tool on the odd files an office meets: read-only files, directories
// and file systems, a directory where a file should be (or where a tool's
// temporary file goes), a missing file, an empty one, a binary one, a 50 MB
// single line, NUL bytes, LF-only and CR-only line ends, Cyrillic names and
// names outside Windows-1251. Each run gives the system's message (or the
// command line's own clear one), does not crash, and changes nothing but what
// the tool is there to change: every file's bytes are compared before and
// after.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

#include "core/encoding.h"
#include "core/numbers.h"
#include "tests/fault/fault_files.h"
#include "tests/fault/fault_support.h"
#include "tools/tab_rewrite.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_scan.h"

namespace planset {
namespace {

using namespace faulttest;
using testsupport::TempDir;
using testsupport::WriteBytes;

enum class Kind {
  kContent,         // a file with the case's bytes
  kReadOnlyFile,    // the file is read-only (no write bits)
  kReadOnlyDir,     // its directory has no write bits
  kReadOnlyFs,      // its file system is mounted read-only (root only)
  kDirectory,       // a directory carries the file's name
  kTempTaken,       // directories carry the names of the tools' temporary files
  kTempReadOnly,    // read-only files carry those names
  kMissing,         // there is no such file
};

struct OddCase {
  std::string label;
  Kind kind = Kind::kContent;
  std::string stem = "x";  // the file's name without extension
  std::string tab;         // the registration file's bytes
  std::string wor;         // the workspace's bytes
  bool forRegister = false;
};

std::string Binary() {
  std::mt19937 rng(7);
  std::string s(4096, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Ends(const std::string& crlf, const std::string& end) {
  std::string out;
  for (size_t i = 0; i < crlf.size(); ++i) {
    if (crlf.compare(i, 2, "\r\n") == 0) {
      out += end;
      ++i;
    } else {
      out += crlf[i];
    }
  }
  return out;
}

std::vector<OddCase> MakeCases() {
  const std::string tab = TabBytes("x.tif", 6123000, 0);
  const std::string wor = WorkspaceBytes(2);
  std::string withNul = tab;
  withNul.replace(withNul.find("Point 2"), 7, std::string("Po\0nt 2", 7));
  withNul.replace(withNul.find("(1000,"), 6, std::string("(10\0 00,", 8));
  withNul += std::string("\0\0\r\n", 4);
  std::string worNul = wor;
  worNul.replace(worNul.find("Map From"), 3, std::string("M\0p", 3));
  worNul += std::string("\0Zoom (1, 2)\r\n", 14);
  // A line end at the last byte of the readers' 64 KB buffer: CR LF split
  // across two reads, and a lone CR with the next line's first byte after it.
  auto atBuffer = [](const std::string& bytes, const std::string& end) {
    size_t at = bytes.find(bytes.starts_with("!table") ? "CoordSys" : "Set Window");
    std::string filler = "  Note " + std::string((1u << 16) - 1 - at - 7, '.');
    return bytes.substr(0, at) + filler + end + bytes.substr(at);
  };
  const std::string longLine = "    Zoom (" + std::string(50u << 20, '7') + ", 2000) Units \"m\"";
  return {
      {"valid file", Kind::kContent, "x", tab, wor, true},
      {"read-only file", Kind::kReadOnlyFile, "x", tab, wor, true},
      {"read-only directory", Kind::kReadOnlyDir, "x", tab, wor, true},
      {"read-only file system", Kind::kReadOnlyFs, "x", tab, wor, true},
      {"directory named like the file", Kind::kDirectory, "x", "", "", true},
      {"temporary names taken by directories", Kind::kTempTaken, "x", tab, wor, false},
      {"read-only files of the temporary names", Kind::kTempReadOnly, "x", tab, wor, false},
      {"missing file", Kind::kMissing, "x", "", "", true},
      {"file of 0 bytes", Kind::kContent, "x", "", "", false},
      {"binary file", Kind::kContent, "x", Binary(), Binary(), false},
      {"50 MB single line", Kind::kContent, "x", longLine, longLine, false},
      {"NUL bytes", Kind::kContent, "x", withNul, worNul, false},
      {"CR LF across the read buffer", Kind::kContent, "x", atBuffer(tab, "\r\n"),
       atBuffer(wor, "\r\n"), false},
      {"lone CR at the end of the read buffer", Kind::kContent, "x", atBuffer(tab, "\r"),
       atBuffer(wor, "\r"), false},
      {"LF-only line ends", Kind::kContent, "x", Ends(tab, "\n"), Ends(wor, "\n"), false},
      {"CR-only line ends", Kind::kContent, "x", Ends(tab, "\r"), Ends(wor, "\r"), false},
      {"Cyrillic name", Kind::kContent, "Лист-12", tab, wor, true},
      {"name outside Windows-1251", Kind::kContent, "地図-Ω", tab, wor, true},
      {"name in Windows-1251 bytes", Kind::kContent, "\xcb\xe8\xf1\xf2-7", tab, wor, true},
  };
}

const std::vector<OddCase>& Cases() {
  static const std::vector<OddCase> cases = MakeCases();
  return cases;
}

// What a run must do: the files it changes and their new bytes, the new
// names it may leave, the text its output must hold and its exit status.
struct Outcome {
  std::map<std::string, std::string> changes;
  std::set<std::string> mayLeave;
  std::string message;  // empty: the run prints nothing at all
  int status = 0;
};

// The place of one run: a directory with the case's file and bystanders.
struct Place {
  std::unique_ptr<TempDir> temp;
  std::unique_ptr<TmpfsMount> mount;
  std::string dir;
  bool writable = true;  // new files can be made in it
};

const std::string kCatalog = CatalogBytes(6123000);

struct Tally {
  int cases = 0;
  int checked = 0;
  int lost = 0;
  std::string skipped;
};

// Sets the place up for `c`: the target `target` (stem and extension) with
// `bytes`, a bystander registration file and workspace, the catalog and an
// earlier export. `extra` adds files before the place is locked.
std::optional<Place> MakePlace(const OddCase& c, const std::string& target, const std::string& bytes,
                               const std::function<void(const std::string&)>& extra) {
  Place p;
  if (c.kind == Kind::kReadOnlyFs) {
    p.mount = std::make_unique<TmpfsMount>("size=1m,mode=0755");
    if (!p.mount->ok()) return std::nullopt;
    p.dir = p.mount->path();
  } else {
    p.temp = std::make_unique<TempDir>();
    p.dir = p.temp->path() + "/work";
    std::filesystem::create_directory(p.dir);
  }
  const std::string& d = p.dir;
  WriteBytes(d + "/other.TAB", TabBytes("other.tif", 6000000, 0));
  WriteBytes(d + "/other.WOR", WorkspaceBytes(1));
  WriteBytes(d + "/kat.txt", kCatalog);
  WriteBytes(d + "/cat.txt", "an earlier catalog\r\n");
  std::string path = d + "/" + target;
  switch (c.kind) {
    case Kind::kDirectory:
      std::filesystem::create_directory(path);
      break;
    case Kind::kMissing:
      break;
    default:
      WriteBytes(path, bytes);
  }
  if (c.kind == Kind::kTempTaken || c.kind == Kind::kTempReadOnly) {
    for (const std::string& t : {TemporaryPathFor(target), WorkspaceTempName(target),
                                 std::string("kat.Tmp"), std::string("cat.txt.tmp")}) {
      std::string temp = d + "/" + t;
      if (c.kind == Kind::kTempTaken) {
        std::filesystem::create_directory(temp);
      } else {
        WriteBytes(temp, "somebody's file, not to be overwritten\r\n");
        ::chmod(temp.c_str(), 0444);
      }
    }
  }
  if (extra) extra(d);
  if (c.kind == Kind::kReadOnlyFile) ::chmod(path.c_str(), 0444);
  if (c.kind == Kind::kReadOnlyDir) ::chmod(d.c_str(), 0555);
  if (c.kind == Kind::kReadOnlyFs && !p.mount->RemountReadOnly()) return std::nullopt;
  // A name taken by somebody else's file or directory does not stop a
  // copy: it takes another name beside the file.
  p.writable = c.kind != Kind::kReadOnlyFs && ::access(d.c_str(), W_OK) == 0;
  return p;
}

// Runs `args` in the place and checks the run against `expected`.
void Check(const OddCase& c, Place& place, const std::vector<std::string>& args,
           const Outcome& expected, Tally& tally) {
  SCOPED_TRACE(c.label);
  Tree before = Snapshot(place.dir);
  ProcessResult r = Cli(place.dir, args);
  Tree after = Snapshot(place.dir);
  ++tally.cases;
  ASSERT_NE(r.status, -1) << "crashed: " << r.err;
  std::string all = r.out + r.err;
  EXPECT_EQ(r.status, expected.status) << all;
  if (expected.message.empty()) {
    EXPECT_EQ(all, "");
  } else {
    EXPECT_NE(all.find(expected.message), std::string::npos)
        << "wanted: " << expected.message << "\ngot: " << all;
  }

  for (const auto& [name, entry] : before) {
    ++tally.checked;
    auto now = after.find(name);
    auto change = expected.changes.find(name);
    bool ok = now != after.end() &&
              (change == expected.changes.end()
                   ? now->second == entry
                   : !now->second.directory && now->second.bytes == change->second);
    if (!ok) {
      ++tally.lost;
      ADD_FAILURE() << name << (change == expected.changes.end() ? " changed" : " is not as expected");
    }
  }
  for (const auto& [name, entry] : after) {
    if (before.contains(name)) continue;
    auto change = expected.changes.find(name);
    if (change != expected.changes.end()) {
      ++tally.checked;
      EXPECT_EQ(entry.bytes, change->second) << name;
    } else {
      EXPECT_TRUE(expected.mayLeave.contains(name)) << "left behind: " << name;
    }
  }
  for (const auto& [name, bytes] : expected.changes) {
    EXPECT_TRUE(after.contains(name)) << name << " was not written";
  }
}

// A usage error of the command line: nothing is touched.
std::optional<Outcome> UsageOutcome(const OddCase& c, const std::string& target) {
  if (c.kind == Kind::kMissing) return Outcome{{}, {}, "no such file: " + target, 2};
  if (c.kind == Kind::kDirectory) return Outcome{{}, {}, "not a file: " + target, 2};
  return std::nullopt;
}

using Expect = std::function<Outcome(const OddCase&, const Place&, const std::string& target)>;

// Runs one tool over every case.
void RunTool(const std::string& tool, const std::string& extension,
             const std::vector<std::string>& args, bool workspace, const Expect& expect) {
  Tally tally;
  for (const OddCase& c : Cases()) {
    std::string target = c.stem + extension;
    auto place = MakePlace(c, target, workspace ? c.wor : c.tab, {});
    if (!place) {
      tally.skipped += (tally.skipped.empty() ? "" : ", ") + c.label;
      continue;
    }
    std::vector<std::string> a = args;
    a.push_back(target);
    std::optional<Outcome> usage = UsageOutcome(c, target);
    Check(c, *place, a, usage ? *usage : expect(c, *place, target), tally);
  }
  PrintSummary("odd files, " + tool, tally.cases, tally.checked, tally.lost,
               tally.skipped.empty() ? "" : "skipped, needing root: " + tally.skipped);
  EXPECT_EQ(tally.lost, 0);
}

TEST(OddFiles, Shift) {
  RunTool("shift", ".TAB", ShiftArgs(), false, [](const OddCase& c, const Place& p, const std::string& t) {
    Outcome o;
    o.mayLeave = {TemporaryPathFor(t)};
    FileOutcome res = ShiftResult(c.tab);
    if (res == FileOutcome::kRewritten && c.kind == Kind::kReadOnlyFs) {
      // Not the file's fault: said as it is.
      o.message = t + kReadOnlyFsFailure;
      o.status = 1;
    } else if (res != FileOutcome::kRewritten || !p.writable) {
      // Refused, unreadable, or no copy can be written: the question.
      o.message = t + kUnknownType;
      o.status = 1;
    } else if (c.kind == Kind::kReadOnlyFile) {
      o.message = kReadOnlyHint;
      o.status = 1;
    } else {
      o.changes[t] = *Shifted(c.tab);
      o.message = EndOfRun(1);
    }
    return o;
  });
}

TEST(OddFiles, Retype) {
  RunTool("retype", ".TAB", RetypeArgs(), false, [](const OddCase& c, const Place& p, const std::string& t) {
    Outcome o;
    o.mayLeave = {TemporaryPathFor(t)};
    o.status = 1;
    FileOutcome res = RetypeResult(c.tab);
    if (res == FileOutcome::kRefused) {
      o.message = t + kUnknownType;
    } else if (res != FileOutcome::kFailed && c.kind == Kind::kReadOnlyFs) {
      o.message = t + kReadOnlyFsFailure;
    } else if (res == FileOutcome::kFailed || !p.writable || c.kind == Kind::kReadOnlyFile) {
      o.message = kReadOnlyHint;
    } else {
      o.changes[t] = *Retyped(c.tab);
      o.message = EndOfRun(1);
      o.status = 0;
    }
    return o;
  });
}

TEST(OddFiles, ExportToFile) {
  RunTool("export -o", ".TAB", {"export", "-o", "cat.txt"}, false,
          [](const OddCase& c, const Place& p, const std::string&) {
            Outcome o;
            o.status = 1;
            CatalogLinesResult res = Exported(c.tab);
            if (res.kind == FilePointsKind::kError || !p.writable) {
              o.message = kExportFailed;
            } else {
              o.changes["cat.txt"] = CrLf(res.lines);
              o.message = kExportDone;
              if (res.kind == FilePointsKind::kPoints) o.status = 0;
            }
            return o;
          });
}

TEST(OddFiles, Reregister) {
  RunTool("reregister", ".TAB", ReregisterArgs("kat.txt"), false,
          [](const OddCase& c, const Place& p, const std::string& t) {
            Outcome o;
            o.mayLeave = {"kat.Tmp", TemporaryPathFor(t)};
            o.status = 1;
            ReregisteredLines res = Reregistered(c.tab, kCatalog);
            if (!p.writable) {
              o.message = t + kReregisterTempFailed;
            } else if (res.report.outcome == FileOutcome::kCatalogError) {
              o.message = kCatalogFormat;
            } else if (res.report.outcome != FileOutcome::kRewritten || c.kind == Kind::kReadOnlyFile) {
              o.message = ReregisterDone(0, 1);
            } else {
              o.changes[t] = CrLf(res.lines);
              o.message = ReregisterDone(1, 0);
              o.status = 0;
            }
            return o;
          });
}

TEST(OddFiles, ZoomRewrite) {
  RunTool("zoom rewrite", ".WOR", ZoomRewriteArgs(), true,
          [](const OddCase& c, const Place& p, const std::string& t) {
            Outcome o;
            o.status = 1;
            if (!p.writable) {
              o.message = kZoomTempFailed;
            } else if (c.kind == Kind::kReadOnlyFile) {
              o.message = kZoomReadOnly;
              o.mayLeave = {WorkspaceTempName(t)};
            } else {
              std::string rewritten = ZoomRewritten(c.wor);
              if (rewritten != c.wor) o.changes[t] = rewritten;
              o.message = ZoomDone(RewriteZoomText(c.wor, "0", "2000", ZoomAction::kTurnOn)->count);
              o.status = 0;
            }
            return o;
          });
}

TEST(OddFiles, ZoomRead) {
  RunTool("zoom read", ".WOR", {"zoom"}, true, [](const OddCase& c, const Place&, const std::string&) {
    Outcome o;
    ZoomScan scan = ScanZoomText(c.wor);
    if (scan.range) {
      o.message = NumberText(scan.range->minimum) + " " + NumberText(scan.range->maximum) +
                  (scan.range->off ? " off\n" : " on\n");
    } else {
      // No zoom range: like grep finding nothing, exit status 1 and no text.
      o.status = 1;
    }
    return o;
  });
}

TEST(OddFiles, Register) {
  Tally tally;
  for (const OddCase& c : Cases()) {
    if (!c.forRegister) continue;
    const std::string raster = c.stem + ".tif";
    const std::string tab = c.stem + ".TAB";
    // The raster is the case's file, except that for a read-only file and for
    // a directory of that name the registration file is the odd one: an
    // earlier, read-only registration file, or a directory.
    OddCase setup = c;
    if (c.kind == Kind::kReadOnlyFile || c.kind == Kind::kDirectory) setup.kind = Kind::kContent;
    auto place = MakePlace(setup, raster, "", [&](const std::string& d) {
      std::string path = d + "/" + tab;
      if (c.kind == Kind::kReadOnlyFile) {
        WriteBytes(path, *Registered("x.tif", 1, 2));
        ::chmod(path.c_str(), 0444);
      }
      if (c.kind == Kind::kDirectory) std::filesystem::create_directory(path);
    });
    if (!place) {
      tally.skipped += (tally.skipped.empty() ? "" : ", ") + c.label;
      continue;
    }
    Outcome o;
    o.status = 1;
    std::optional<std::string> written = Registered(raster, 6123000, 1456000);
    if (c.kind == Kind::kMissing) {
      o = Outcome{{}, {}, "no such file: " + raster, 2};
    } else if (!written) {
      o.message = kRegisterBadName;
    } else if (!place->writable || c.kind == Kind::kReadOnlyFile || c.kind == Kind::kDirectory) {
      o.message = kRegisterFailed;
    } else {
      o.changes[tab] = *written;
      o.message = RegisterDone(1);
      o.status = 0;
    }
    Check(c, *place,
          {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", raster},
          o, tally);
  }
  PrintSummary("odd files, register", tally.cases, tally.checked, tally.lost,
               tally.skipped.empty() ? "" : "skipped, needing root: " + tally.skipped);
  EXPECT_EQ(tally.lost, 0);
}

}  // namespace
}  // namespace planset
