// Every tool on the odd files an office meets: read-only files, directories
// and file systems, a directory where a file should be (or where a tool's
// temporary file goes), a missing file, an empty one, a binary one, a 50 MB
// single line, NUL bytes, LF-only and CR-only line ends, Cyrillic names and
// names outside Windows-1251. Each run gives the system's message (or the
// command line's own clear one), does not crash, and changes nothing but what
// the tool is there to change: every file's bytes are compared before and
// after. Each tool's table states for every case the exit status, the text
// and the new bytes written out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>

#include "tests/fault/fault_files.h"
#include "tests/fault/fault_support.h"

namespace planset {
namespace {

using namespace faulttest;
using testsupport::TempDir;
using testsupport::WriteBytes;

enum class Kind {
  kContent,       // a file with the case's bytes
  kReadOnlyFile,  // the file is read-only (no write bits)
  kReadOnlyDir,   // its directory has no write bits
  kReadOnlyFs,    // its file system is mounted read-only (root only)
  kDirectory,     // a directory carries the file's name
  kTempTaken,     // directories carry the names of the tools' temporary files
  kTempReadOnly,  // read-only files carry those names
  kMissing,       // there is no such file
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

// The case's registration file with a NUL byte in the label of its second
// point and a line of NUL bytes at its end.
std::string WithNuls(std::string bytes) {
  bytes.replace(bytes.find("Point 2"), 7, std::string("Po\0nt 2", 7));
  return bytes + std::string("\0\0\r\n", 4);
}

// The line of dots put before the line starting with `before` so that the
// line end `end` falls on the last byte of the readers' 64 KB buffer: CR LF
// split across two reads, or a lone CR with the next line's first byte after
// it.
std::string BufferFiller(const std::string& bytes, const std::string& before) {
  size_t at = bytes.find(before);
  return "  Note " + std::string((1u << 16) - 1 - at - 7, '.');
}
std::string WithLineBefore(const std::string& bytes, const std::string& before,
                           const std::string& line) {
  size_t at = bytes.find(before);
  return bytes.substr(0, at) + line + bytes.substr(at);
}

// The input every case starts from, and its variants.
const std::string kTab = TabBytes("x.tif", 6123000, 0);
const std::string kWor = WorkspaceBytes(2);
const std::string kTabNul = [] {
  std::string b = WithNuls(kTab);
  return b.replace(b.find("(1000,"), 6, std::string("(10\0 00,", 8));
}();
const std::string kWorNul = [] {
  std::string b = kWor;
  b.replace(b.find("Map From"), 3, std::string("M\0p", 3));
  return b + std::string("\0Zoom (1, 2)\r\n", 14);
}();
const std::string kTabFiller = BufferFiller(kTab, "CoordSys");
const std::string kWorFiller = BufferFiller(kWor, "Set Window");
const std::string kLongLine = "    Zoom (" + std::string(50u << 20, '7') + ", 2000) Units \"m\"";

std::vector<OddCase> MakeCases() {
  return {
      {"valid file", Kind::kContent, "x", kTab, kWor, true},
      {"read-only file", Kind::kReadOnlyFile, "x", kTab, kWor, true},
      {"read-only directory", Kind::kReadOnlyDir, "x", kTab, kWor, true},
      {"read-only file system", Kind::kReadOnlyFs, "x", kTab, kWor, true},
      {"directory named like the file", Kind::kDirectory, "x", "", "", true},
      {"temporary names taken by directories", Kind::kTempTaken, "x", kTab, kWor, false},
      {"read-only files of the temporary names", Kind::kTempReadOnly, "x", kTab, kWor, false},
      {"missing file", Kind::kMissing, "x", "", "", true},
      {"file of 0 bytes", Kind::kContent, "x", "", "", false},
      {"binary file", Kind::kContent, "x", Binary(), Binary(), false},
      {"50 MB single line", Kind::kContent, "x", kLongLine, kLongLine, false},
      {"NUL bytes", Kind::kContent, "x", kTabNul, kWorNul, false},
      {"CR LF across the read buffer", Kind::kContent, "x",
       WithLineBefore(kTab, "CoordSys", kTabFiller + "\r\n"),
       WithLineBefore(kWor, "Set Window", kWorFiller + "\r\n"), false},
      {"lone CR at the end of the read buffer", Kind::kContent, "x",
       WithLineBefore(kTab, "CoordSys", kTabFiller + "\r"),
       WithLineBefore(kWor, "Set Window", kWorFiller + "\r"), false},
      {"LF-only line ends", Kind::kContent, "x", Ends(kTab, "\n"), Ends(kWor, "\n"), false},
      {"CR-only line ends", Kind::kContent, "x", Ends(kTab, "\r"), Ends(kWor, "\r"), false},
      {"Cyrillic name", Kind::kContent, "Лист-12", kTab, kWor, true},
      {"name outside Windows-1251", Kind::kContent, "地図-Ω", kTab, kWor, true},
      {"name in Windows-1251 bytes", Kind::kContent, "\xcb\xe8\xf1\xf2-7", kTab, kWor, true},
  };
}

const std::vector<OddCase>& Cases() {
  static const std::vector<OddCase> cases = MakeCases();
  return cases;
}

// What one tool makes of one case: its exit status, a text its output holds
// (empty: it prints nothing at all) and the new bytes of the file it writes
// (the case's file, the catalog for the export), when it writes one.
struct Result {
  int status = 0;
  std::string message;
  std::optional<std::string> bytes;
};
// A tool's results, by the cases' labels.
using Results = std::map<std::string, Result>;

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

// The names the tools give their copies: "x.tmp" beside "x.TAB", "x_.wor"
// beside "x.WOR", "kat.Tmp" for the catalog's, "cat.txt.tmp" for the
// export's.
std::string TabCopyName(const std::string& stem) { return stem + ".tmp"; }
std::string WorCopyName(const std::string& stem) { return stem + "_.wor"; }

// Sets the place up for `c`: the target `target` (stem and extension) with
// `bytes`, a bystander registration file and workspace, the catalog and an
// earlier export. `extra` adds files before the place is locked.
std::optional<Place> MakePlace(const OddCase& c, const std::string& target,
                               const std::string& bytes,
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
    for (const std::string& t : {TabCopyName(c.stem), WorCopyName(c.stem), std::string("kat.Tmp"),
                                 std::string("cat.txt.tmp")}) {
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
    bool ok =
        now != after.end() && (change == expected.changes.end()
                                   ? now->second == entry
                                   : !now->second.directory && now->second.bytes == change->second);
    if (!ok) {
      ++tally.lost;
      ADD_FAILURE() << name
                    << (change == expected.changes.end() ? " changed" : " is not as expected");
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

// The row of `results` for `c`. A directory without write bits holds back
// everybody but root: run as root, the read-only directory's case gives what
// the valid file's gives.
const Result* RowFor(const Results& results, const OddCase& c, const Place& place) {
  const std::string& label =
      c.kind == Kind::kReadOnlyDir && place.writable ? std::string("valid file") : c.label;
  auto row = results.find(label);
  if (row == results.end()) {
    ADD_FAILURE() << "no expected result for the case " << label;
    return nullptr;
  }
  return &row->second;
}

// Runs one tool over every case. `written` names the file a result's bytes
// are for, `mayLeave` the copies the tool may leave beside it.
void RunTool(const std::string& tool, const std::string& extension,
             const std::vector<std::string>& args, bool workspace, const Results& results,
             const std::function<std::string(const std::string& target)>& written,
             const std::function<std::set<std::string>(const OddCase&)>& mayLeave) {
  Tally tally;
  for (const OddCase& c : Cases()) {
    std::string target = c.stem + extension;
    auto place = MakePlace(c, target, workspace ? c.wor : c.tab, {});
    if (!place) {
      tally.skipped += (tally.skipped.empty() ? "" : ", ") + c.label;
      continue;
    }
    const Result* row = RowFor(results, c, *place);
    if (row == nullptr) continue;
    Outcome o;
    o.status = row->status;
    o.message = row->message;
    if (row->bytes) o.changes[written(target)] = *row->bytes;
    o.mayLeave = mayLeave(c);
    std::vector<std::string> a = args;
    a.push_back(target);
    Check(c, *place, a, o, tally);
  }
  PrintSummary("odd files, " + tool, tally.cases, tally.checked, tally.lost,
               tally.skipped.empty() ? "" : "skipped, needing root: " + tally.skipped);
  EXPECT_EQ(tally.lost, 0);
}

std::string TheTarget(const std::string& target) { return target; }

// The cases that name no file the tool can take: the command line refuses
// them before anything is touched.
void AddUsageErrors(Results& results, const std::string& target) {
  results["directory named like the file"] = {2, "не файл: " + target, {}};
  results["missing file"] = {2, "нет такого файла: " + target, {}};
}

TEST(OddFiles, Shift) {
  // The points (easting, northing) moved 100 m north and 50 m west; the
  // shift writes the Type line upper-case.
  const std::string shifted =
      TabWithPoints("x.tif", {"(-50,6124100)", "(950,6124100)", "(950,6123100)", "(-50,6123100)"},
                    0, "TYPE \"RASTER\"");
  const Result done{0, EndOfRun(1), shifted};
  const Result unknown{1, "x.TAB" + kUnknownType, {}};
  Results results = {
      {"valid file", done},
      {"read-only file", {1, kReadOnlyHint, {}}},
      {"read-only directory", unknown},
      {"read-only file system", {1, "x.TAB" + kReadOnlyFsFailure, {}}},
      {"temporary names taken by directories", done},
      {"read-only files of the temporary names", done},
      {"file of 0 bytes", unknown},
      {"binary file", unknown},
      {"50 MB single line", unknown},
      // The second point's easting "10\0 00" is no number (neither 10 nor
      // 1000): the file is left as it is.
      {"NUL bytes",
       {1, "x.TAB" + kUnknownType + " (\"x.TAB\": координата контрольной точки - не число", {}}},
      {"CR LF across the read buffer",
       {0, EndOfRun(1), WithLineBefore(shifted, "CoordSys", kTabFiller + "\r\n")}},
      {"lone CR at the end of the read buffer",
       {0, EndOfRun(1), WithLineBefore(shifted, "CoordSys", kTabFiller + "\r\n")}},
      {"LF-only line ends", done},
      {"CR-only line ends", done},
      {"Cyrillic name", done},
      {"name outside Windows-1251", done},
      {"name in Windows-1251 bytes", done},
  };
  AddUsageErrors(results, "x.TAB");
  RunTool("shift", ".TAB", ShiftArgs(), false, results, TheTarget,
          [](const OddCase& c) { return std::set<std::string>{TabCopyName(c.stem)}; });
}

TEST(OddFiles, Retype) {
  // The raster's extension changed; everything after the Units line is the
  // transparent raster's two style lines (so the NUL line at the end goes).
  const std::string retyped = TabBytes("x.jpg", 6123000, 0);
  std::string retypedNul = TabBytes("x.jpg", 6123000, 0);
  retypedNul.replace(retypedNul.find("Point 2"), 7, std::string("Po\0nt 2", 7));
  retypedNul.replace(retypedNul.find("(1000,"), 6, std::string("(10\0 00,", 8));
  const Result done{0, EndOfRun(1), retyped};
  const Result readOnly{1, kReadOnlyHint, {}};
  Results results = {
      {"valid file", done},
      {"read-only file", readOnly},
      {"read-only directory", readOnly},
      {"read-only file system", {1, "x.TAB" + kReadOnlyFsFailure, {}}},
      {"temporary names taken by directories", done},
      {"read-only files of the temporary names", done},
      // Said to be what they are, not read-only.
      {"file of 0 bytes", {1, "x.TAB" + kUnknownType + " (файл пуст)", {}}},
      {"binary file", {1, "x.TAB" + kUnknownType, {}}},
      {"50 MB single line",
       {1,
        "x.TAB" + kUnknownType + " (строк в файле: 1 (" + std::to_string(kLongLine.size()) +
            " байт",
        {}}},
      {"NUL bytes", {0, EndOfRun(1), retypedNul}},
      {"CR LF across the read buffer",
       {0, EndOfRun(1), WithLineBefore(retyped, "CoordSys", kTabFiller + "\r\n")}},
      {"lone CR at the end of the read buffer",
       {0, EndOfRun(1), WithLineBefore(retyped, "CoordSys", kTabFiller + "\r\n")}},
      {"LF-only line ends", done},
      {"CR-only line ends", done},
      {"Cyrillic name", done},
      {"name outside Windows-1251", done},
      {"name in Windows-1251 bytes", done},
  };
  AddUsageErrors(results, "x.TAB");
  RunTool("retype", ".TAB", RetypeArgs(), false, results, TheTarget,
          [](const OddCase& c) { return std::set<std::string>{TabCopyName(c.stem)}; });
}

TEST(OddFiles, ExportToFile) {
  // The raster's name and each point's northing and easting.
  const std::string exported =
      CrLf({"x.tif 6124000 0", "x.tif 6124000 1000", "x.tif 6123000 1000", "x.tif 6123000 0"});
  const std::string exportedNul = CrLf({"x.tif 6124000 0", std::string("x.tif 6124000 10\0 00", 20),
                                        "x.tif 6123000 1000", "x.tif 6123000 0"});
  const Result done{0, kExportDone, exported};
  const Result failed{1, kExportFailed, {}};
  Results results = {
      {"valid file", done},
      {"read-only file", done},
      {"read-only directory", failed},
      {"read-only file system", failed},
      {"temporary names taken by directories", done},
      {"read-only files of the temporary names", done},
      {"file of 0 bytes", failed},
      // No point in it: the earlier catalog stays, and the run says why.
      {"binary file",
       {1, "каталог не записан: среди файлов нет ни одного файла регистрации растра", {}}},
      {"50 MB single line", failed},
      {"NUL bytes", {0, kExportDone, exportedNul}},
      {"CR LF across the read buffer", done},
      {"lone CR at the end of the read buffer", done},
      {"LF-only line ends", done},
      {"CR-only line ends", done},
      {"Cyrillic name", done},
      {"name outside Windows-1251", done},
      {"name in Windows-1251 bytes", done},
  };
  AddUsageErrors(results, "x.TAB");
  RunTool(
      "export -o", ".TAB", {"export", "-o", "cat.txt"}, false, results,
      [](const std::string&) { return std::string("cat.txt"); },
      [](const OddCase&) { return std::set<std::string>{}; });
}

TEST(OddFiles, Reregister) {
  // The catalog's line for the upper-left point (northing 6124000, easting
  // 0) gives it its new coordinates; the other points stay.
  const std::string reregistered = TabWithPoints(
      "x.tif", {"  (300000,7000000.5)", "(1000,6124000)", "(1000,6123000)", "(0,6123000)"});
  std::string reregisteredNul = WithNuls(reregistered);
  reregisteredNul.replace(reregisteredNul.find("(1000,"), 6, std::string("(10\0 00,", 8));
  const Result done{0, ReregisterDone(1, 0), reregistered};
  const Result skipped{1, ReregisterDone(0, 1), {}};
  const Result noCopy{1, "x.TAB" + kReregisterTempFailed, {}};
  Results results = {
      {"valid file", done},
      {"read-only file", skipped},
      {"read-only directory", noCopy},
      {"read-only file system", noCopy},
      {"temporary names taken by directories", done},
      {"read-only files of the temporary names", done},
      {"file of 0 bytes", skipped},
      {"binary file", skipped},
      {"50 MB single line", skipped},
      {"NUL bytes", {0, ReregisterDone(1, 0), reregisteredNul}},
      {"CR LF across the read buffer",
       {0, ReregisterDone(1, 0), WithLineBefore(reregistered, "CoordSys", kTabFiller + "\r\n")}},
      {"lone CR at the end of the read buffer",
       {0, ReregisterDone(1, 0), WithLineBefore(reregistered, "CoordSys", kTabFiller + "\r\n")}},
      {"LF-only line ends", done},
      {"CR-only line ends", done},
      {"Cyrillic name", done},
      {"name outside Windows-1251", done},
      {"name in Windows-1251 bytes", done},
  };
  AddUsageErrors(results, "x.TAB");
  RunTool("reregister", ".TAB", ReregisterArgs("kat.txt"), false, results, TheTarget,
          [](const OddCase& c) {
            return std::set<std::string>{"kat.Tmp", TabCopyName(c.stem)};
          });
}

TEST(OddFiles, ZoomRewrite) {
  const std::string rewritten = WorkspaceBytes(2, "    Zoom (0, 2000) Units \"m\"");
  std::string rewrittenNul = rewritten;
  rewrittenNul.replace(rewrittenNul.find("Map From"), 3, std::string("M\0p", 3));
  // A line that begins with a NUL byte is no zoom line: kept.
  rewrittenNul += std::string("\0Zoom (1, 2)\r\n", 14);
  const Result done{0, ZoomDone(2), rewritten};
  const Result noCopy{1, kZoomTempFailed, {}};
  Results results = {
      {"valid file", done},
      {"read-only file", {1, kZoomReadOnly, {}}},
      {"read-only directory", noCopy},
      {"read-only file system", noCopy},
      {"temporary names taken by directories", done},
      {"read-only files of the temporary names", done},
      {"file of 0 bytes", {0, ZoomDone(0), {}}},
      // No text: left as it is, and no count of layers.
      {"binary file", {1, "x.WOR - рабочий набор не перезаписан (не текстовый файл", {}}},
      {"50 MB single line", {0, ZoomDone(1), "    Zoom (0, 2000) Units \"m\"\r\n"}},
      {"NUL bytes", {0, ZoomDone(2), rewrittenNul}},
      {"CR LF across the read buffer",
       {0, ZoomDone(2), WithLineBefore(rewritten, "Set Window", kWorFiller + "\r\n")}},
      {"lone CR at the end of the read buffer",
       {0, ZoomDone(2), WithLineBefore(rewritten, "Set Window", kWorFiller + "\r\n")}},
      {"LF-only line ends", done},
      {"CR-only line ends", done},
      {"Cyrillic name", done},
      {"name outside Windows-1251", done},
      {"name in Windows-1251 bytes", done},
  };
  AddUsageErrors(results, "x.WOR");
  RunTool("zoom rewrite", ".WOR", ZoomRewriteArgs(), true, results, TheTarget,
          [](const OddCase& c) {
            return c.kind == Kind::kReadOnlyFile ? std::set<std::string>{WorCopyName(c.stem)}
                                                 : std::set<std::string>{};
          });
}

TEST(OddFiles, ZoomRead) {
  // The first layer's zoom range, read only: whatever may be written.
  const Result range{0, "0 5 on\n", {}};
  // No zoom range: like grep finding nothing, exit status 1 and no text.
  const Result none{1, "", {}};
  Results results = {
      {"valid file", range},
      {"read-only file", range},
      {"read-only directory", range},
      {"read-only file system", range},
      {"temporary names taken by directories", range},
      {"read-only files of the temporary names", range},
      {"file of 0 bytes", none},
      {"binary file", none},
      // A minimum of fifty million digits is no 0.
      {"50 MB single line",
       {1, "x.WOR - диапазон не прочитан (строка 1: в строке Zoom слишком большое число)\n", {}}},
      {"NUL bytes", range},
      {"CR LF across the read buffer", range},
      {"lone CR at the end of the read buffer", range},
      {"LF-only line ends", range},
      {"CR-only line ends", range},
      {"Cyrillic name", range},
      {"name outside Windows-1251", range},
      {"name in Windows-1251 bytes", range},
  };
  AddUsageErrors(results, "x.WOR");
  RunTool("zoom read", ".WOR", {"zoom"}, true, results, TheTarget,
          [](const OddCase&) { return std::set<std::string>{}; });
}

TEST(OddFiles, Register) {
  // The sheet of 1000 m at northing 6123000, easting 1456000, the raster's
  // name in Windows-1251.
  auto registered = [](const std::string& raster) {
    return TabWithPoints(raster, {"(1456000,6124000)", "(1457000,6124000)", "(1457000,6123000)",
                                  "(1456000,6123000)"});
  };
  const Result badName{1, kRegisterBadName, {}};
  const Results results = {
      {"valid file", {0, RegisterDone(1), registered("x.tif")}},
      {"read-only file", {1, "x.tif" + kRegisterFailed + "файл только для чтения)", {}}},
      {"read-only directory", {1, "x.tif" + kRegisterFailed, {}}},
      {"read-only file system",
       {1, "x.tif" + kRegisterFailed + "файловая система только для чтения)", {}}},
      {"directory named like the file",
       {1, "x.tif" + kRegisterFailed + "\"x.TAB\" - каталог)", {}}},
      {"missing file", {2, "нет такого файла: x.tif", {}}},
      {"Cyrillic name", {0, RegisterDone(1), registered("\xcb\xe8\xf1\xf2-12.tif")}},
      {"name outside Windows-1251", badName},
      {"name in Windows-1251 bytes", badName},
  };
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
        WriteBytes(path, TabBytes("x.tif", 1, 2));
        ::chmod(path.c_str(), 0444);
      }
      if (c.kind == Kind::kDirectory) std::filesystem::create_directory(path);
    });
    if (!place) {
      tally.skipped += (tally.skipped.empty() ? "" : ", ") + c.label;
      continue;
    }
    const Result* row = RowFor(results, c, *place);
    if (row == nullptr) continue;
    Outcome o;
    o.status = row->status;
    o.message = row->message;
    if (row->bytes) o.changes[tab] = *row->bytes;
    Check(
        c, *place,
        {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", raster},
        o, tally);
  }
  PrintSummary("odd files, register", tally.cases, tally.checked, tally.lost,
               tally.skipped.empty() ? "" : "skipped, needing root: " + tally.skipped);
  EXPECT_EQ(tally.lost, 0);
}

}  // namespace
}  // namespace planset
