// planset-cli --dry-run: the run reads and decides as it would and writes
// nothing (every file's bytes, modification time and inode stay, no
// temporary file appears), and the changes it lists are exactly those the
// real run then makes, line by line, with the same messages and status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "core/encoding.h"
#include "tests/support/cli.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

struct Entry {
  std::string bytes;
  ino_t inode = 0;
  int64_t mtimeNs = 0;
  bool operator==(const Entry&) const = default;
};

// Every file and directory below `dir`, by its path relative to it (a
// directory's time shows a name made and removed in it meanwhile).
std::map<std::string, Entry> Snapshot(const TempDir& dir) {
  std::map<std::string, Entry> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    Entry entry;
    if (S_ISREG(st.st_mode)) entry.bytes = ReadBytes(e.path().string());
    entry.inode = st.st_ino;
    entry.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    out[std::filesystem::relative(e.path(), dir.path()).string()] = entry;
  }
  return out;
}

// Every file below `dir` dated an hour back, so that a write in the same
// clock tick would still show in its time.
void DateBack(const TempDir& dir) {
  const auto back = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (e.is_regular_file()) std::filesystem::last_write_time(e.path(), back);
  }
}

Lines LinesOf(const std::string& text) {
  Lines out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// What a dry run's standard output says it would do: the files (relative
// to the run's directory) with the word for each, and each line change.
struct Plan {
  std::map<std::string, std::string> files;  // path -> "перезаписан", "создан", "удалён"
  struct Change {
    std::string path;
    bool added;
    size_t line;
    std::string text;
  };
  std::vector<Change> changes;
};

Plan PlanOf(const std::string& out) {
  Plan plan;
  std::string current;
  for (const std::string& line : LinesOf(out)) {
    for (const char* word : {"перезаписан", "создан", "удалён"}) {
      const std::string mark = std::string(" - будет ") + word;
      size_t at = line.rfind(mark);
      if (at != std::string::npos && at + mark.size() == line.size()) {
        current = line.substr(0, at);
        if (current.rfind("./", 0) == 0) current = current.substr(2);
        plan.files[current] = word;
      }
    }
    if (line.rfind("  + ", 0) == 0 || line.rfind("  - ", 0) == 0) {
      size_t colon = line.find(": ", 4);
      EXPECT_NE(colon, std::string::npos) << line;
      if (colon == std::string::npos) continue;
      plan.changes.push_back(
          {current, line[2] == '+', std::stoul(line.substr(4, colon - 4)), line.substr(colon + 2)});
    }
  }
  return plan;
}

// The standard output without the lines only a dry run prints, its count
// line worded as the real run's.
std::string WithoutPlan(const std::string& out) {
  std::string kept;
  for (std::string line : LinesOf(out)) {
    for (auto [would, did] :
         {std::pair<std::string, std::string>{"Было бы перезаписано", "Перезаписано"},
          {"Было бы удалено", "Удалено"},
          {"Было бы зарегистрировано", "Зарегистрировано"}}) {
      if (line.rfind(would, 0) == 0) line = did + line.substr(would.size());
    }
    const std::string wouldBe = "был бы перезаписан";
    if (size_t at = line.find(wouldBe); at != std::string::npos)
      line.replace(at, wouldBe.size(), "перезаписан");
    if (line.find(" - будет ") != std::string::npos || line.rfind("  + ", 0) == 0 ||
        line.rfind("  - ", 0) == 0 || line.rfind("Пробный прогон:", 0) == 0) {
      continue;
    }
    kept += line + '\n';
  }
  return kept;
}

const Lines kWritten = testsupport::WrittenTab();

Lines With(Lines lines, size_t index, const std::string& line) {
  lines[index] = line;
  return lines;
}

// Refused by the header test: every tool passes it over.
const Lines kForeign = {
    "!table",         "!version 400",    "!charset WindowsLatin1",       "", "Definition Table",
    "File \"b.tif\"", "Type \"NATIVE\"", "(1,2) (0,0) Label \"Point 1\""};

struct Case {
  std::string name;
  std::map<std::string, std::string> files;  // relative path -> bytes
  std::vector<std::string> args;             // the command first; --dry-run is put after it
  // The real run's standard output is the dry run's without its plan (a
  // catalog's "Усё!" says it was written, the index and the registration
  // name the files written: a dry run does not say them).
  bool sameOut = true;
};

// A workspace of two raster layers with the zoom line given.
std::string Workspace(const std::string& zoom) {
  return CrLf({"!Workspace", "!Version 600", "!Charset WindowsCyrillic",
               "Open Table \"a\" As a Interactive", "Map From a, b", "Set Map",
               "  CoordSys NonEarth Units \"m\"", "  Zoom 2.5 Units \"km\"", "  Layer 1",
               "    Display Graphic", zoom, "  Layer 2", "    Display Graphic", zoom});
}

std::vector<Case> Cases() {
  const std::string written = CrLf(kWritten);
  const std::string other =
      CrLf(With(With(kWritten, 5, "File \"6124-1456.jpg\""), 13, "RasterStyle 4 0"));
  const std::string opaque = CrLf(Lines(kWritten.begin(), kWritten.end() - 1));
  return {
      {"shift",
       {{"a.TAB", written}, {"b.TAB", other}},
       {"shift", "--x", "+6125000", "--y", "-1458000", "a.TAB", "b.TAB"}},
      {"shift_refused_goes_on",
       {{"a.TAB", written}, {"f.TAB", CrLf(kForeign)}, {"b.TAB", other}},
       {"shift", "--x", "10", "--y", "0", "a.TAB", "f.TAB", "b.TAB"}},
      {"shift_stop_on_refusal",
       {{"a.TAB", written}, {"f.TAB", CrLf(kForeign)}, {"b.TAB", other}},
       {"shift", "--x", "0", "--y", "7.5", "--stop-on-refusal", "a.TAB", "f.TAB", "b.TAB"}},
      {"shift_same_file_twice",
       {{"a.TAB", written}},
       {"shift", "--x", "1", "--y", "1", "a.TAB", "./a.TAB"}},
      {"retype_type",
       {{"a.TAB", written}, {"o.TAB", opaque}},
       {"retype", "--type", "jpg", "a.TAB", "o.TAB"}},
      {"retype_opaque",
       {{"a.TAB", written}, {"o.TAB", opaque}, {"f.TAB", CrLf(kForeign)}},
       {"retype", "--opaque", "a.TAB", "f.TAB", "o.TAB"}},
      {"retype_transparent", {{"o.TAB", opaque}}, {"retype", "o.TAB"}},
      {"clean",
       {{"s1.TAB", written},
        {"s1.TAB.3.tmp", "half"},
        {"cat.txt", "catalog"},
        {"cat.txt.tmp", "half"},
        {"notes.tmp", "notes"},
        {"sub/s2.TAB", written},
        {"sub/s2.tmp", written}},
       {"clean", ".", "sub"}},
      {"reregister",
       {{"a.TAB", written},
        {"f.TAB", CrLf(kForeign)},
        {"b.TAB", other},
        {"kat.txt",
         CrLf({"1 6124000 1456000 7124000 2456000", "2 6123000 1457000 7123000 2457000"})}},
       {"reregister", "--catalog", "kat.txt", "a.TAB", "f.TAB", "b.TAB"}},
      {"export_new_catalog",
       {{"a.TAB", written}, {"b.TAB", other}},
       {"export", "-o", "cat.txt", "a.TAB", "b.TAB"},
       false},
      {"export_catalog_replaced",
       {{"a.TAB", written}, {"cat.txt", "old\r\n"}},
       {"export", "-o", "cat.txt", "a.TAB"},
       false},
      {"export_stops_at_foreign",
       {{"a.TAB", written}, {"f.TAB", "x"}},
       {"export", "-o", "cat.txt", "a.TAB", "f.TAB"}},
      {"zoom_on",
       {{"ws.wor", Workspace("    Zoom (0, 5) Units \"km\" Off")}},
       {"zoom", "--min", "10", "--max", "2000", "--on", "ws.wor"}},
      {"zoom_off",
       {{"ws.wor", Workspace("    Zoom (0, 5) Units \"km\"")}},
       {"zoom", "--min", "0", "--max", "5", "--off", "ws.wor"}},
      {"register_new",
       {{"a.tif", ""}, {"b.tif", ""}},
       {"register", "--scale", "2000", "--dpi", "600", "--x", "6123000", "--y", "1456000", "--step",
        "x", "a.tif", "b.tif"},
       false},
      {"register_repeat_skipped",
       {{"a.tif", ""}, {"a.TAB", CrLf(With(kWritten, 5, "File \"a.tif\""))}, {"b.tif", ""}},
       {"register", "--scale", "2000", "--dpi", "600", "--x", "6124000", "--y", "1456000", "a.tif",
        "b.tif"},
       false},
      {"register_force_replaces",
       {{"a.tif", ""}, {"a.TAB", CrLf(With(kWritten, 5, "File \"a.tif\""))}},
       {"register", "--scale", "2000", "--dpi", "600", "--x", "6124000", "--y", "1456000",
        "--force", "a.tif"},
       false},
#ifdef PLANSET_TEST_GDAL
      // The layer made in memory: every file the real index writes, none written.
      {"index_mif",
       {{"a.TAB", written}, {"b.TAB", other}},
       {"index", "--no-raster-sizes", "-o", "idx.mif", "."},
       false},
      {"index_tab",
       {{"a.TAB", written}},
       {"index", "--no-raster-sizes", "-o", "idx.tab", "a.TAB"},
       false},
      {"index_gpkg_replaced",
       {{"a.TAB", written}, {"idx.gpkg", "old"}},
       {"index", "--no-raster-sizes", "-o", "idx.gpkg", "a.TAB"},
       false},
#endif
  };
}

TEST(CliDryRun, WritesNothingAndListsWhatTheRealRunDoes) {
  // Where the tests' programs keep their journals (tests/support/state_home.h).
  const char* shared = ::getenv("XDG_STATE_HOME");
  const std::string sharedState = shared != nullptr ? shared : "";
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
      std::filesystem::create_directories(std::filesystem::path(dir.Path(name)).parent_path());
      WriteBytes(dir.Path(name), bytes);
    }
    DateBack(dir);
    const auto before = Snapshot(dir);

    // The run journals go to a state directory of this case's own: a dry
    // run writes none.
    TempDir state;
    ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);

    std::vector<std::string> dryArgs = c.args;
    dryArgs.insert(dryArgs.begin() + 1, "--dry-run");
    auto dry = Cli(dir, dryArgs);
    EXPECT_EQ(Snapshot(dir), before) << dry.out << dry.err;
    EXPECT_TRUE(std::filesystem::is_empty(state.path()));
    ASSERT_NE(dry.out.find("Пробный прогон: ничего не записано"), std::string::npos) << dry.out;
    const Plan plan = PlanOf(dry.out);

    auto real = Cli(dir, c.args);
    const auto after = Snapshot(dir);
    // The real rewriting runs do journal there.
    if (real.status == 0 &&
        (c.args[0] == "shift" || c.args[0] == "retype" || c.args[0] == "reregister" ||
         c.args[0] == "zoom" || c.args[0] == "clean")) {
      EXPECT_FALSE(std::filesystem::is_empty(state.path()));
    }
    ::setenv("XDG_STATE_HOME", sharedState.c_str(), 1);
    // The same decisions: status, messages, counts.
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(dry.err, real.err);
    if (c.sameOut) {
      EXPECT_EQ(WithoutPlan(dry.out), real.out);
    } else {
      // Nor does it name the files it would write but in its plan.
      EXPECT_EQ(dry.out.find("Усё!"), std::string::npos) << dry.out;
      for (const auto& [name, word] : plan.files) {
        EXPECT_EQ(WithoutPlan(dry.out).find(name), std::string::npos) << name << "\n" << dry.out;
      }
    }
    // The files the real run changed are those the plan named.
    std::map<std::string, std::string> changed;
    for (const auto& [name, entry] : after) {
      auto was = before.find(name);
      if (was == before.end()) {
        changed[name] = "создан";
      } else if (!(was->second.bytes == entry.bytes)) {
        changed[name] = "перезаписан";
      }
    }
    for (const auto& [name, entry] : before) {
      if (after.find(name) == after.end()) changed[name] = "удалён";
    }
    EXPECT_EQ(plan.files, changed);
    // Each listed line is the file's line before (-) or after (+) the run,
    // and every line that differs is listed.
    for (const auto& change : plan.changes) {
      const auto& where = change.added ? after : before;
      auto file = where.find(change.path);
      ASSERT_NE(file, where.end()) << change.path;
      const Lines lines = LinesOf(file->second.bytes);
      ASSERT_LE(change.line, lines.size()) << change.path;
      // The files' Windows-1251 lines are printed in UTF-8.
      EXPECT_EQ(Cp1251ToUtf8(lines[change.line - 1]), change.text)
          << change.path << ':' << change.line;
    }
    for (const auto& [name, word] : changed) {
      if (word != "перезаписан") continue;
      const Lines old = LinesOf(before.at(name).bytes);
      const Lines now = LinesOf(after.at(name).bytes);
      if (old.size() != now.size()) continue;
      for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] == now[i]) continue;
        bool listed = false;
        for (const auto& change : plan.changes) {
          listed = listed || (change.path == name && change.line == i + 1 && change.added &&
                              change.text == Cp1251ToUtf8(now[i]));
        }
        EXPECT_TRUE(listed) << name << ':' << i + 1 << " " << now[i];
      }
    }
  }
}

// What a dry run prints, word for word, for one shift.
TEST(CliDryRun, ShowsOldAndNewControlPointLines) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), CrLf(kWritten));
  auto r = Cli(dir, {"shift", "--dry-run", "--x", "+6125000", "--y", "-1458000", "a.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Было бы перезаписано файлов - 1\n"
            "a.TAB - будет перезаписан\n"
            "  - 7: Type \"RASTER\"\n"
            "  - 8: (1456000,6124000) (0,0) Label \"Point 1\",\n"
            "  - 9: (1457000,6124000) (11811,0) Label \"Point 2\",\n"
            "  - 10: (1457000,6123000) (11811,11811) Label \"Point 3\",\n"
            "  - 11: (1456000,6123000) (0,11811) Label \"Point 4\"\n"
            "  + 7: TYPE \"RASTER\"\n"
            "  + 8: (-2000,12249000) (0,0) Label \"Point 1\",\n"
            "  + 9: (-1000,12249000) (11811,0) Label \"Point 2\",\n"
            "  + 10: (-1000,12248000) (11811,11811) Label \"Point 3\",\n"
            "  + 11: (-2000,12248000) (0,11811) Label \"Point 4\"\n"
            "Пробный прогон: ничего не записано; изменилось бы файлов - 1\n");
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), CrLf(kWritten));
}

// A read-only file: the dry run ends where the real run ends, with the
// same status, and leaves no copy beside it (the real run leaves one).
TEST(CliDryRun, ReadOnlyFileEndsTheRunAsTheRealOne) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), CrLf(kWritten));
  WriteBytes(dir.Path("r.TAB"), CrLf(kWritten));
  WriteBytes(dir.Path("z.TAB"), CrLf(kWritten));
  std::filesystem::permissions(
      dir.Path("r.TAB"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  DateBack(dir);
  const auto before = Snapshot(dir);
  auto dry = Cli(dir, {"retype", "--dry-run", "--opaque", "a.TAB", "r.TAB", "z.TAB"});
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_EQ(dry.status, 1);
  EXPECT_NE(
      dry.err.find("r.TAB - Снимите с файлов атрибут < Только чтение > (файл только для чтения)"),
      std::string::npos)
      << dry.err;
  EXPECT_EQ(PlanOf(dry.out).files, (std::map<std::string, std::string>{{"a.TAB", "перезаписан"}}));
  auto real = Cli(dir, {"retype", "--opaque", "a.TAB", "r.TAB", "z.TAB"});
  EXPECT_EQ(real.status, dry.status);
  EXPECT_NE(ReadBytes(dir.Path("a.TAB")), CrLf(kWritten));
  EXPECT_EQ(ReadBytes(dir.Path("z.TAB")), CrLf(kWritten));
}

}  // namespace
}  // namespace planset
