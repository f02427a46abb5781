// planset_bench: the benchmarks of Planset. Makes its own data in temporary
// directories (on tmpfs and once more on disk), runs `planset-cli` and the
// window programs as whole processes, each command several times in
// alternation with its baseline on the same files, and prints the medians.
// The figures are printed, never checked: the run ends with status 0 whatever
// they are (1 only when a command fails).
//
//   planset_bench [--runs N] [--disk-runs N] [--start-runs N] [--only GROUPS]
//                 [--tmpfs DIR] [--disk DIR] [--no-disk] [--quick] [--keep]
//                 [--wine-cli PATH]
//
// GROUPS is a comma-separated choice of tools, reregister, workspace,
// longline, archive, startup, dialog, map, raster, journal, calls, stop
// (default: all). --wine-cli names a Windows build of planset-cli for the
// stop's figure under wine (default: $PLANSET_BENCH_WINE_CLI). --quick makes the data ten times
// smaller, to try the runner out; its figures are not the benchmark's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/runner/child.h"
#include "bench/runner/data.h"
#include "bench/runner/file_layer.h"
#include "bench/runner/table.h"

#ifndef PLANSET_BENCH_BUILD_TYPE
#define PLANSET_BENCH_BUILD_TYPE ""
#endif

namespace planset::bench {
namespace {

namespace fs = std::filesystem;

struct Options {
  int runs = 11;
  int diskRuns = 3;
  int startRuns = 21;
  std::set<std::string> groups = {"tools",   "reregister", "workspace", "longline",
                                  "archive", "startup",    "dialog",    "map",
                                  "raster",  "journal",    "calls",     "stop"};
  std::string tmpfs = "/dev/shm";
  std::string disk = "/var/tmp";
  bool noDisk = false;
  bool quick = false;
  bool keep = false;
  std::string wineCli =
      std::getenv("PLANSET_BENCH_WINE_CLI") ? std::getenv("PLANSET_BENCH_WINE_CLI") : "";
};

struct Programs {
  std::string cli = PLANSET_BENCH_CLI;
  std::string baseline = PLANSET_BENCH_BASELINE;
  std::string start = PLANSET_BENCH_START;
  std::string startFloor = PLANSET_BENCH_START_FLOOR;
  std::string startTextFloor = PLANSET_BENCH_START_TEXT_FLOOR;
  std::string filDial = PLANSET_BENCH_FIL_DIAL;
  std::string filDialFloor = PLANSET_BENCH_FIL_DIAL_FLOOR;
  std::string sheetMap = PLANSET_BENCH_SHEET_MAP;
  std::string raster = PLANSET_BENCH_RASTER;
};

[[noreturn]] void Usage() {
  std::fprintf(
      stderr,
      "usage: planset_bench [--runs N] [--disk-runs N] [--start-runs N]\n"
      "                     [--only "
      "tools,reregister,workspace,longline,archive,startup,dialog,map,raster,journal,calls,stop]\n"
      "                     [--tmpfs DIR] [--disk DIR] [--no-disk] [--quick] [--keep] [--wine-cli "
      "PATH]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    auto count = [&]() {
      int n = std::atoi(value().c_str());
      if (n < 1) Usage();
      return n;
    };
    if (a == "--runs") {
      o.runs = count();
    } else if (a == "--disk-runs") {
      o.diskRuns = count();
    } else if (a == "--start-runs") {
      o.startRuns = count();
    } else if (a == "--only") {
      o.groups.clear();
      std::stringstream s(value());
      std::string g;
      while (std::getline(s, g, ',')) o.groups.insert(g);
    } else if (a == "--tmpfs") {
      o.tmpfs = value();
    } else if (a == "--disk") {
      o.disk = value();
    } else if (a == "--no-disk") {
      o.noDisk = true;
    } else if (a == "--quick") {
      o.quick = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--wine-cli") {
      o.wineCli = value();
    } else {
      Usage();
    }
  }
  return o;
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One command measured: run `runs` times after one warm-up run that is not
// counted, each run preceded by `before` (not timed) and a sync.
struct Job {
  Job(std::string n, ChildCommand s, std::function<void()> b = {})
      : name(std::move(n)), command(std::move(s)), before(std::move(b)) {}
  std::string name;
  ChildCommand command;
  std::function<void()> before;
  // The figure of a run; by default the process's wall-clock time.
  std::function<double(const ChildRun&)> figure;
  std::vector<double> figures;
  std::vector<double> wall;  // the whole process, start to end, of each run
  long peakKiB = 0;

  double Median() const { return MedianOf(figures); }
  double Fastest() const { return *std::min_element(figures.begin(), figures.end()); }
};

// Runs the jobs in alternation, round after round, so that a slow moment of
// the machine falls on all of them alike.
void Measure(const std::vector<Job*>& jobs, int runs) {
  for (int round = -1; round < runs; ++round) {
    for (Job* job : jobs) {
      if (job->before) job->before();
      ::sync();
      ChildRun r = RunChildOrDie(job->command);
      if (round < 0) continue;
      job->figures.push_back(job->figure ? job->figure(r) : r.seconds);
      job->wall.push_back(r.seconds);
      job->peakKiB = std::max(job->peakKiB, r.peakKiB);
    }
  }
}

std::string Target(double ratio, double limit, const std::string& of = "") {
  // One decimal, or two where the goal has them (1.15).
  const bool hundredths = std::fabs(limit * 10 - std::round(limit * 10)) > 1e-9;
  std::string t = "<= " + Fixed(limit, hundredths ? 2 : 1) + "x" + (of.empty() ? "" : " " + of);
  if (!of.empty()) t += ": " + Fixed(ratio, 2) + "x";
  return t + (ratio <= limit ? ", met" : ", missed");
}

Row FileRow(const Job& job, int files, const Job* baseline) {
  Row r;
  r.what = job.name;
  r.size = std::to_string(files) + " files";
  r.seconds = job.Median();
  r.fastest = job.Fastest();
  r.rate = files / r.seconds;
  r.rateUnit = "files/s";
  r.peakKiB = job.peakKiB;
  if (baseline) {
    r.baseline = baseline->name;
    r.ratio = r.seconds / baseline->Median();
  }
  return r;
}

ChildCommand Spec(std::vector<std::string> argv, std::string cwd, std::vector<std::string> env = {},
                  bool keepOutput = false) {
  ChildCommand s;
  s.argv = std::move(argv);
  s.cwd = std::move(cwd);
  s.env = std::move(env);
  s.keepOutput = keepOutput;
  return s;
}

std::vector<std::string> With(std::vector<std::string> argv,
                              const std::vector<std::string>& files) {
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

// Where one set of measurements runs.
struct Place {
  std::string label;  // "tmpfs", "disk"
  std::string root;   // a fresh directory of its own
  int runs;
};

bool keepData = false;

// Removes a group's data once it is measured, unless --keep.
void Discard(const std::string& dir) {
  if (!keepData) fs::remove_all(dir);
}

struct Peaks {
  std::string what;
  std::vector<std::pair<int, long>> byFiles;
};

void ToolsGroup(const Programs& p, const Place& place, const std::vector<int>& sizes) {
  std::vector<Row> rows;
  std::vector<Peaks> peaks = {
      {"shift", {}}, {"retype", {}}, {"export", {}}, {"baseline rewrite", {}}};
  for (int n : sizes) {
    std::string dir = place.root + "/tab" + std::to_string(n);
    std::printf("  [%s] %d registration files by planset-cli register ...\n", place.label.c_str(),
                n);
    std::fflush(stdout);
    std::vector<std::string> files = MakeRegistrationFiles(p.cli, dir, n);
    Job rewrite{"baseline rewrite", Spec(With({p.baseline, "rewrite"}, files), dir)};
    Job checked{"baseline rewrite + the tools' checks",
                Spec(With({p.baseline, "checked"}, files), dir)};
    Job shift{"planset-cli shift",
              Spec(With({p.cli, "shift", "--x", "5", "--y", "7"}, files), dir)};
    Job retype{"planset-cli retype", Spec(With({p.cli, "retype", "--type", "jpg"}, files), dir)};
    // Its own output: the concatenation of registration files is one to
    // the export, which refuses to write over it.
    Job concat{"baseline concat", Spec(With({p.baseline, "concat", "concat.txt"}, files), dir)};
    Job exportJob{"planset-cli export -o",
                  Spec(With({p.cli, "export", "-o", "catalog.txt"}, files), dir)};
    Measure({&rewrite, &checked, &shift, &retype, &concat, &exportJob}, place.runs);
    rows.push_back(FileRow(rewrite, n, nullptr));
    rows.push_back(FileRow(checked, n, &rewrite));
    // On a disk the batched replace is to take at most half the time of
    // replacing one file after another durably; on tmpfs, where a sync
    // costs nothing, at most 1.3 times the plain rewrite.
    const double limit = place.label == "disk" ? 0.5 : 1.3;
    for (Job* j : {&shift, &retype}) {
      Row r = FileRow(*j, n, &rewrite);
      r.target = Target(r.ratio, limit);
      rows.push_back(r);
    }
    rows.push_back(FileRow(concat, n, nullptr));
    Row e = FileRow(exportJob, n, &concat);
    e.target = Target(e.ratio, 1.3);
    rows.push_back(e);
    peaks[0].byFiles.push_back({n, shift.peakKiB});
    peaks[1].byFiles.push_back({n, retype.peakKiB});
    peaks[2].byFiles.push_back({n, exportJob.peakKiB});
    peaks[3].byFiles.push_back({n, rewrite.peakKiB});
    Discard(dir);
  }
  PrintTable("Registration-file tools, " + place.label + " (" + place.root + "), median of " +
                 std::to_string(place.runs) + " runs",
             rows);
  if (sizes.size() > 1) {
    std::printf("\nPeak memory by number of files (%s):\n", place.label.c_str());
    for (const auto& pk : peaks) {
      std::string line = "  " + pk.what + ":";
      for (auto [n, kib] : pk.byFiles)
        line += "  " + std::to_string(n) + " files " + Fixed(static_cast<double>(kib) / 1024.0, 1) +
                " MiB";
      long lo = pk.byFiles.front().second, hi = pk.byFiles.back().second;
      line += std::string("  (") + (hi >= lo ? "+" : "") +
              Fixed(static_cast<double>(hi - lo) / 1024.0, 1) + " MiB)";
      std::printf("%s\n", line.c_str());
    }
  }
}

// Sizes in bytes of the regular files directly in `dir` whose names end in
// `suffix`.
long long BytesOf(const std::string& dir, const std::string& suffix) {
  long long total = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().filename().string().ends_with(suffix)) {
      total += static_cast<long long>(e.file_size());
    }
  }
  return total;
}

// The shift with its run journal beside the same shift with --no-journal,
// on the same files (each run shifts them further); then the same for the
// registration (each run registers the same rasters again, in place of
// their registration files) and the catalog export to a file (in place of
// the catalog before). The journals go to a state directory of the
// group's own, which the bound keeps at 50 runs.
void JournalGroup(const Programs& p, const Place& place, int n) {
  std::string dir = place.root + "/journal";
  std::string state = place.root + "/journal-state";
  std::printf("  [%s] %d registration files for the journal ...\n", place.label.c_str(), n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(p.cli, dir, n, /*keepRasters=*/true);
  const std::vector<std::string> env = {"XDG_STATE_HOME=" + state};
  Job without{
      "planset-cli shift --no-journal",
      Spec(With({p.cli, "shift", "--no-journal", "--x", "5", "--y", "7"}, files), dir, env)};
  Job with{"planset-cli shift (journal)",
           Spec(With({p.cli, "shift", "--x", "5", "--y", "7"}, files), dir, env)};
  Measure({&without, &with}, place.runs);
  std::vector<Row> rows;
  rows.push_back(FileRow(without, n, nullptr));
  Row r = FileRow(with, n, &without);
  r.target = Target(r.ratio, place.label == "disk" ? 1.15 : 1.3);
  rows.push_back(r);
  PrintTable("Shift with its run journal beside the same shift without, " + place.label +
                 ", median of " + std::to_string(place.runs) + " runs",
             rows);

  std::vector<std::string> rasters;
  for (const auto& f : files) rasters.push_back(f.substr(0, f.size() - 4) + ".tif");
  const std::vector<std::string> reg = {p.cli, "register", "--scale", "500",     "--dpi",  "300",
                                        "--x", "6000000",  "--y",     "1400000", "--step", "y"};
  std::vector<std::string> regWithout = reg;
  regWithout.insert(regWithout.begin() + 2, "--no-journal");
  Job registerWithout{"planset-cli register --no-journal",
                      Spec(With(regWithout, rasters), dir, env)};
  Job registerWith{"planset-cli register (journal)", Spec(With(reg, rasters), dir, env)};
  Job exportWithout{
      "planset-cli export --no-journal -o",
      Spec(With({p.cli, "export", "--no-journal", "-o", "catalog.txt"}, files), dir, env)};
  Job exportWith{"planset-cli export -o (journal)",
                 Spec(With({p.cli, "export", "-o", "catalog.txt"}, files), dir, env)};
  Measure({&registerWithout, &registerWith, &exportWithout, &exportWith}, place.runs);
  rows = {FileRow(registerWithout, n, nullptr), FileRow(registerWith, n, &registerWithout),
          FileRow(exportWithout, n, nullptr), FileRow(exportWith, n, &exportWithout)};
  PrintTable("Registration and catalog export with their run journals beside the same without, " +
                 place.label + ", median of " + std::to_string(place.runs) + " runs",
             rows);
  Discard(dir);
  fs::remove_all(state);
}

// The size of one run's journal beside the files' own size.
void JournalSizeGroup(const Programs& p, const Place& place, int n) {
  std::string dir = place.root + "/journal-size";
  std::string state = place.root + "/journal-size-state";
  std::printf("  [%s] %d registration files for the journal's size ...\n", place.label.c_str(), n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(p.cli, dir, n);
  const long long filesBytes = BytesOf(dir, ".TAB");
  RunChildOrDie(Spec(With({p.cli, "shift", "--x", "5", "--y", "7"}, files), dir,
                     {"XDG_STATE_HOME=" + state}));
  const long long journalBytes = BytesOf(state + "/planset/runs", ".run");
  const double ratio = static_cast<double>(journalBytes) / static_cast<double>(filesBytes);
  std::printf(
      "\nJournal of a %d-file shift (%s): %.1f MB beside the files' %.1f MB: %.3fx (<= 1.2x, %s)\n",
      n, place.label.c_str(), static_cast<double>(journalBytes) / 1e6,
      static_cast<double>(filesBytes) / 1e6, ratio, ratio <= 1.2 ? "met" : "missed");
  Discard(dir);
  fs::remove_all(state);
}

void ReregisterGroup(const Programs& p, const Place& place, int n) {
  std::string orig = place.root + "/rereg_orig";
  std::string dir = place.root + "/rereg";
  std::printf("  [%s] %d registration files and their catalog ...\n", place.label.c_str(), n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(p.cli, orig, n);
  int lines = MakeReregistrationCatalog(p.cli, orig, files, "kat.txt");
  // Every run starts from the same files: the re-registration changes the
  // points that a second run would look up.
  auto restore = [&] { CopyFiles(orig, dir); };
  restore();
  Job rewrite{"baseline rewrite", Spec(With({p.baseline, "rewrite"}, files), dir), restore};
  Job shift{"planset-cli shift", Spec(With({p.cli, "shift", "--x", "5", "--y", "7"}, files), dir),
            restore};
  Job rereg{"planset-cli reregister",
            Spec(With({p.cli, "reregister", "--catalog", "kat.txt"}, files), dir), restore};
  Measure({&rewrite, &shift, &rereg}, place.runs);
  // The last run was the re-registration: its lookups found the points (the
  // first sheet's first point, (1400000, 6000250), moved by -500 and +1000).
  if (ReadFile(dir + "/" + files[0]).find("(1399500,6001250)") == std::string::npos) {
    std::fprintf(stderr, "planset_bench: the re-registration did not give the new points\n");
    std::exit(1);
  }
  std::vector<Row> rows;
  rows.push_back(FileRow(rewrite, n, nullptr));
  rows.push_back(FileRow(shift, n, &rewrite));
  Row r = FileRow(rereg, n, &rewrite);
  r.what += " (" + std::to_string(lines) + "-line catalog)";
  r.target = Target(rereg.Median() / shift.Median(), 1.0, "shift");
  rows.push_back(r);
  PrintTable("Re-registration beside the shift of the same files, " + place.label + ", median of " +
                 std::to_string(place.runs) + " runs",
             rows);
  Discard(orig);
  Discard(dir);
}

void WorkspaceGroup(const Programs& p, const Place& place, int layers) {
  std::string dir = place.root + "/ws";
  fs::create_directories(dir);
  std::printf("  [%s] workspace of %d layers ...\n", place.label.c_str(), layers);
  std::fflush(stdout);
  double mb = static_cast<double>(MakeWorkspace(dir + "/city.WOR", layers)) / 1e6;
  Job read{"baseline read", Spec({p.baseline, "read", "city.WOR"}, dir)};
  Job scan{"planset-cli zoom (scan)", Spec({p.cli, "zoom", "city.WOR"}, dir)};
  Job copy{"baseline rewrite (copy)", Spec({p.baseline, "rewrite", "city.WOR"}, dir)};
  Job rewrite{"planset-cli zoom --min --max --off",
              Spec({p.cli, "zoom", "--min", "0", "--max", "2000", "--off", "city.WOR"}, dir)};
  Measure({&read, &scan, &copy, &rewrite}, place.runs);
  auto row = [&](const Job& j, const Job* base) {
    Row r;
    r.what = j.name;
    r.size = Fixed(mb, 1) + " MB";
    r.seconds = j.Median();
    r.fastest = j.Fastest();
    r.rate = mb / r.seconds;
    r.rateUnit = "MB/s";
    r.peakKiB = j.peakKiB;
    if (base) {
      r.baseline = base->name;
      r.ratio = r.seconds / base->Median();
    }
    return r;
  };
  std::vector<Row> rows = {row(read, nullptr), row(scan, &read), row(copy, nullptr),
                           row(rewrite, &copy)};
  rows.back().target = Target(rows.back().ratio, place.label == "disk" ? 1.5 : 2.0);
  PrintTable("Workspace of " + std::to_string(layers) + " layers, " + place.label + ", median of " +
                 std::to_string(place.runs) + " runs",
             rows);
  Discard(dir);
}

// The archive check and the sheet index of `n` registration files, each with
// its (empty) raster, in one directory, beside the export of the same files.
void ArchiveGroup(const Programs& p, const Place& place, int n) {
  std::string dir = place.root + "/archive";
  std::printf("  [%s] %d registration files with their rasters by planset-cli register ...\n",
              place.label.c_str(), n);
  std::fflush(stdout);
  std::vector<std::string> files = MakeRegistrationFiles(p.cli, dir, n, true);
  // Each raster a real TIFF of the sheet's size (5906 x 5906 at 1:500 and
  // 300 dpi) as GDAL writes one (gdal_create, DEFLATE, one sparse strip: 158
  // bytes), so that `check` reads real headers; where gdal_create is missing
  // the rasters stay empty and the row says so.
  std::string rasterKind = "empty rasters";
  ChildRun made = RunChild({{"/usr/bin/gdal_create", "-q", "-of", "GTiff", "-outsize", "5906",
                             "5906", "-bands", "1", "-ot", "Byte", "-co", "COMPRESS=DEFLATE", "-co",
                             "SPARSE_OK=TRUE", "-co", "BLOCKYSIZE=5906", place.root + "/sheet.tif"},
                            "",
                            {},
                            false});
  if (made.status == 0) {
    const std::string tiff = ReadFile(place.root + "/sheet.tif");
    fs::remove(place.root + "/sheet.tif");
    for (const std::string& tab : files)
      WriteFile(dir + "/" + tab.substr(0, tab.size() - 4) + ".tif", tiff);
    rasterKind = "real TIFF headers";
  }
  Job exportJob{"planset-cli export -o",
                Spec(With({p.cli, "export", "-o", "catalog.txt"}, files), dir)};
  Job checkDir{"planset-cli check . (raster sizes: " + rasterKind + ")",
               Spec({p.cli, "check", "."}, dir)};
  Job checkPlain{"planset-cli check --no-raster-sizes .",
                 Spec({p.cli, "check", "--no-raster-sizes", "."}, dir)};
  Job checkFiles{"planset-cli check --no-raster-sizes FILE...",
                 Spec(With({p.cli, "check", "--no-raster-sizes"}, files), dir)};
  // The index beside the archive, not in it: a MapInfo table there would be
  // checked as a registration file by the next run.
  Job index{"planset-cli index . -o ../sheets.gpkg",
            Spec({p.cli, "index", ".", "-o", "../sheets.gpkg"}, dir)};
  Job indexTab{"planset-cli index . -o ../sheets.tab",
               Spec({p.cli, "index", ".", "-o", "../sheets.tab"}, dir)};
  Measure({&exportJob, &checkDir, &checkPlain, &checkFiles, &index, &indexTab}, place.runs);
  std::vector<Row> rows = {FileRow(exportJob, n, nullptr)};
  for (Job* j : {&checkDir, &checkPlain, &checkFiles}) {
    Row r = FileRow(*j, n, &exportJob);
    r.target = Target(r.ratio, 1.5);
    rows.push_back(r);
  }
  rows.push_back(FileRow(index, n, &exportJob));
  rows.push_back(FileRow(indexTab, n, &exportJob));
  PrintTable("Archive check and sheet index beside the export of the same files, " + place.label +
                 ", median of " + std::to_string(place.runs) + " runs",
             rows);
  Discard(dir);
}

// A registration file with one line of `megabytes` MB (a note after the
// control points, as a broken export leaves): the peak memory of the shift
// and of the re-registration beside the line's size.
void LongLineGroup(const Programs& p, const Place& place, int megabytes) {
  std::string dir = place.root + "/long";
  fs::create_directories(dir);
  std::printf("  [%s] a registration file with a line of %d MB ...\n", place.label.c_str(),
              megabytes);
  std::fflush(stdout);
  const size_t lineBytes = static_cast<size_t>(megabytes) << 20;
  std::string bytes =
      "!table\r\n!version 400\r\n!charset WindowsCyrillic\r\n\r\nDefinition Table\r\n"
      "File \"6000-1400.tif\"\r\nType \"RASTER\"\r\n"
      "(1400000,6001000) (0,0) Label \"Point 1\",\r\n(1401000,6001000) (11811,0) Label \"Point "
      "2\",\r\n"
      "(1401000,6000000) (11811,11811) Label \"Point 3\",\r\n(1400000,6000000) (0,11811) Label "
      "\"Point 4\"\r\n"
      "CoordSys NonEarth Units \"m\"\r\nUnits \"m\"\r\n";
  bytes += std::string(lineBytes, 'x');
  bytes += "\r\n";
  WriteFile(dir + "/long.TAB", bytes);
  WriteFile(dir + "/kat.txt", "1 6001000 1400000 6001005 1400005\r\n");
  bytes.clear();
  bytes.shrink_to_fit();
  Job shift{"planset-cli shift", Spec({p.cli, "shift", "--x", "1", "--y", "1", "long.TAB"}, dir)};
  Job rereg{"planset-cli reregister",
            Spec({p.cli, "reregister", "--catalog", "kat.txt", "long.TAB"}, dir)};
  Measure({&shift, &rereg}, 1);
  std::vector<Row> rows;
  for (Job* j : {&shift, &rereg}) {
    Row r;
    r.what = j->name;
    r.size = std::to_string(megabytes) + " MB line";
    r.seconds = j->Median();
    r.fastest = j->Fastest();
    r.peakKiB = j->peakKiB;
    double times = static_cast<double>(j->peakKiB) * 1024.0 / static_cast<double>(lineBytes);
    r.target = "<= 2x the line: " + Fixed(times, 2) + "x" + (times <= 2.0 ? ", met" : ", missed");
    rows.push_back(r);
  }
  PrintTable("Memory for one long line (" + place.label + "): peak resident size beside the line",
             rows);
  Discard(dir);
}

const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen"};

double Figure(const ChildRun& r, const std::string& key) {
  size_t at = r.out.find(key + " ");
  if (at == std::string::npos) {
    std::fprintf(stderr, "planset_bench: no %s in the output:\n%s\n", key.c_str(), r.out.c_str());
    std::exit(1);
  }
  return std::strtod(r.out.c_str() + at + key.size() + 1, nullptr);
}

// An X server of the runner's own (Xvfb) for the start-up under X, on a
// display it chooses itself and reports once it takes connections; none
// (pid -1) when Xvfb cannot be started.
struct XServer {
  pid_t pid = -1;
  std::string display;
};

XServer StartXvfb() {
  XServer x;
  int fds[2];
  if (::pipe(fds) != 0) return x;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return x;
  }
  // The server writes its display number when it is ready; end of file
  // when it could not start.
  std::string number;
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (number.empty()) {
    ::waitpid(pid, nullptr, 0);
    return x;
  }
  x.pid = pid;
  x.display = ":" + number;
  return x;
}

void StopXvfb(const XServer& x) {
  if (x.pid <= 0) return;
  ::kill(x.pid, SIGTERM);
  ::waitpid(x.pid, nullptr, 0);
}

// The three start-up programs on one platform: the empty widget, the main
// window with a menu bar and a label, and FrmMain, in alternation.
void StartupTable(const Programs& p, const std::string& dir, int runs, const std::string& platform,
                  const std::vector<std::string>& env) {
  Job floor{"minimal Qt Widgets window", Spec({p.startFloor}, dir, env, true)};
  Job text{"Qt main window with menu bar and label", Spec({p.startTextFloor}, dir, env, true)};
  Job main{"planset main window (FrmMain)", Spec({p.start}, dir, env, true)};
  // From the fork of the process to the end of its window's first paint.
  for (Job* j : {&floor, &text, &main}) {
    j->figure = [](const ChildRun& r) {
      return (Figure(r, "first-shown-ns") - static_cast<double>(r.startNs)) / 1e9;
    };
  }
  Measure({&floor, &text, &main}, runs);
  auto row = [&](const Job& j, const Job* base, bool target) {
    Row r;
    r.what = j.name;
    r.size = "-";
    r.seconds = j.Median();
    r.fastest = j.Fastest();
    r.peakKiB = j.peakKiB;
    if (base) {
      r.baseline = base->name;
      r.ratio = r.seconds / base->Median();
      if (target) r.target = Target(r.ratio, 1.3);
    }
    return r;
  };
  PrintTable(
      "Start-up, from the fork of the process to its first shown window (the end of the "
      "first paint), " +
          platform + ", median of " + std::to_string(runs) + " runs",
      {row(floor, nullptr, false), row(text, &floor, false), row(main, &floor, true)});
  const double floorWall = MedianOf(floor.wall);
  std::printf(
      "\n  The whole process, start to exit right after the first show: median %s s (floor), "
      "%s s (menu bar and label), %s s (FrmMain, %sx the floor).\n",
      Fixed(floorWall, 4).c_str(), Fixed(MedianOf(text.wall), 4).c_str(),
      Fixed(MedianOf(main.wall), 4).c_str(), Fixed(MedianOf(main.wall) / floorWall, 2).c_str());
}

void StartupGroup(const Programs& p, const Place& place, int runs) {
  std::string dir = place.root + "/start";
  fs::create_directories(dir);
  // The settings file of an earlier run, as the program finds it on most starts.
  WriteFile(dir + "/planset.cfg", "Scale   =2000\r\nDpi     =300\r\n6000000\r\n1400000\r\n");
  StartupTable(p, dir, runs, "QT_QPA_PLATFORM=offscreen", kOffscreen);
  // Under an X server as on a desktop (Xvfb, the xcb platform): the
  // connection, the window's mapping and its first frame sent to the server.
  const XServer x = StartXvfb();
  if (x.pid > 0) {
    // The runner's own display (if any) would shadow the one added below.
    ::unsetenv("DISPLAY");
    StartupTable(p, dir, runs, "under Xvfb (QT_QPA_PLATFORM=xcb, DISPLAY=" + x.display + ")",
                 {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x.display});
    StopXvfb(x);
  } else {
    std::printf("\n  (Xvfb could not be started: no start-up figures under X)\n");
  }
  Discard(dir);
}

void DialogGroup(const Programs& p, const Place& place, int count, int runs) {
  std::string dir = place.root + "/rasters";
  std::printf("  [%s] %d rasters ...\n", place.label.c_str(), count);
  std::fflush(stdout);
  MakeRasters(dir, count);
  const std::string n = std::to_string(count);
  Job floor{"QDir listing into a QListWidget",
            Spec({p.filDialFloor, dir, n}, "", kOffscreen, true)};
  floor.figure = [](const ChildRun& r) { return Figure(r, "fill-seconds"); };
  Job dialog{"frmFilDial: tree click until filfile is full",
             Spec({p.filDial, dir, n}, "", kOffscreen, true)};
  std::vector<double> open;
  std::vector<double> process;
  // The opening of the window and the whole process, for the notes below.
  dialog.figure = [&open, &process](const ChildRun& r) {
    open.push_back(Figure(r, "open-seconds"));
    process.push_back(r.seconds);
    return Figure(r, "fill-seconds");
  };
  Job typed{"frmFilDial: path box + Enter until filfile is full",
            Spec({p.filDial, dir, n, "path"}, "", kOffscreen, true)};
  std::vector<double> settle, longest;
  typed.figure = [&settle, &longest](const ChildRun& r) {
    settle.push_back(Figure(r, "settle-seconds"));
    longest.push_back(Figure(r, "longest-wait-seconds"));
    return Figure(r, "fill-seconds");
  };
  Measure({&floor, &dialog, &typed}, runs);
  auto row = [&](const Job& j, const Job* base) {
    Row r;
    r.what = j.name;
    r.size = n + " rasters";
    r.seconds = j.Median();
    r.fastest = j.Fastest();
    r.rate = count / r.seconds;
    r.rateUnit = "files/s";
    r.peakKiB = j.peakKiB;
    if (base) {
      r.baseline = base->name;
      r.ratio = r.seconds / base->Median();
    }
    return r;
  };
  PrintTable("File selection dialog, mode 1, on a directory of " + n + " rasters (" + place.label +
                 "), median of " + std::to_string(runs) + " runs",
             {row(floor, nullptr), row(dialog, &floor), [&] {
                Row r = row(typed, &floor);
                r.target = std::string("< 1 s, ") + (r.seconds < 1.0 ? "met" : "missed");
                return r;
              }()});
  std::sort(open.begin(), open.end());
  std::sort(process.begin(), process.end());
  std::printf(
      "\n  Making and showing the dialog (at the root of the system volume): median %s s;\n"
      "  the whole dialog process (start, open, click, full list, end): median %s s.\n",
      Fixed(open[open.size() / 2], 3).c_str(), Fixed(process[process.size() / 2], 3).c_str());
  std::printf(
      "  Through the path box: the directory tree has read the directory too after a median of %s "
      "s;\n"
      "  the longest the window did not answer from Enter to then: median %s s, worst %s s.\n",
      Fixed(MedianOf(settle), 3).c_str(), Fixed(MedianOf(longest), 3).c_str(),
      Fixed(*std::max_element(longest.begin(), longest.end()), 3).c_str());
  Discard(dir);
}

// The sheet map window on `n` sheets: from "Показать" to the drawn map, and
// one paint after a zoom step and after a pan step; then the same sheets
// without their rasters, so that the problem list holds `n` entries.
void MapGroup(const Programs& p, const Place& place, int n, int runs) {
  std::string dir = place.root + "/map";
  std::printf("  [%s] %d sheets for the map window ...\n", place.label.c_str(), n);
  std::fflush(stdout);
  MakeRegistrationFiles(p.cli, dir, n, true);
  const std::string bare = place.root + "/map-bare";
  MakeRegistrationFiles(p.cli, bare, n, false);
  Job check{"planset-cli check . (reference)", Spec({p.cli, "check", "."}, dir)};
  Job map{"sheet map: Показать until drawn", Spec({p.sheetMap, dir}, "", kOffscreen, true)};
  Job bareMap{"the same, no rasters: until the list is full",
              Spec({p.sheetMap, bare}, "", kOffscreen, true)};
  std::vector<double> zoom, pan, longest, bareLongest, bareDrawn;
  map.figure = [&](const ChildRun& r) {
    zoom.push_back(Figure(r, "zoom-paint-seconds"));
    pan.push_back(Figure(r, "pan-paint-seconds"));
    longest.push_back(Figure(r, "longest-wait-seconds"));
    return Figure(r, "load-seconds");
  };
  bareMap.figure = [&](const ChildRun& r) {
    bareLongest.push_back(Figure(r, "longest-wait-seconds"));
    bareDrawn.push_back(Figure(r, "load-seconds"));
    return Figure(r, "listed-seconds");
  };
  Measure({&check, &map, &bareMap}, runs);
  std::vector<Row> rows = {FileRow(check, n, nullptr), FileRow(map, n, &check),
                           FileRow(bareMap, n, &check)};
  for (Row& r : rows) {
    r.size = std::to_string(n) + " sheets";
    r.rateUnit = "sheets/s";
  }
  rows[1].target = std::string("< 3 s, ") + (rows[1].seconds < 3.0 ? "met" : "missed");
  rows[2].target = std::string("< 3 s, ") + (rows[2].seconds < 3.0 ? "met" : "missed");
  PrintTable("Sheet map window, " + std::to_string(n) + " sheets (" + place.label +
                 "), QT_QPA_PLATFORM=offscreen, median of " + std::to_string(runs) + " runs",
             rows);
  std::printf(
      "\n  One paint of the whole map: after a zoom step median %s s, after a pan step %s s.\n",
      Fixed(MedianOf(zoom), 4).c_str(), Fixed(MedianOf(pan), 4).c_str());
  std::printf(
      "  The longest the window did not answer from \"Показать\" until drawn: median %s s, worst "
      "%s s;\n"
      "  without the rasters (%d problems listed): drawn after %s s, the longest wait median %s s, "
      "worst %s s.\n",
      Fixed(MedianOf(longest), 3).c_str(),
      Fixed(*std::max_element(longest.begin(), longest.end()), 3).c_str(), n,
      Fixed(MedianOf(bareDrawn), 3).c_str(), Fixed(MedianOf(bareLongest), 3).c_str(),
      Fixed(*std::max_element(bareLongest.begin(), bareLongest.end()), 3).c_str());
  Discard(dir);
  Discard(bare);
}

void RasterGroup(const Programs& p, const Place& place, int count, int runs) {
  std::string dir = place.root + "/sizes";
  std::printf("  [%s] %d rasters and a 10000 x 10000 TIFF ...\n", place.label.c_str(), count);
  std::fflush(stdout);
  const std::string n = std::to_string(count);
  RunChildOrDie(Spec({p.raster, "make", dir, n}, ""));
  Job sizes{"ReadRasterSize of each raster", Spec({p.raster, "read", dir, n}, "", {}, true)};
  std::vector<double> setup, big, decode;
  sizes.figure = [&](const ChildRun& r) {
    setup.push_back(Figure(r, "setup-seconds"));
    big.push_back(Figure(r, "big-size-seconds"));
    decode.push_back(Figure(r, "big-decode-seconds"));
    return Figure(r, "sizes-seconds");
  };
  Measure({&sizes}, runs);
  Row r;
  r.what = sizes.name;
  r.size = n + " TIFFs";
  r.seconds = sizes.Median();
  r.fastest = sizes.Fastest();
  r.rate = count / r.seconds;
  r.rateUnit = "files/s";
  r.peakKiB = sizes.peakKiB;
  PrintTable("Raster check: the size of " + n + " rasters read (" + place.label +
                 "), in one process, median of " + std::to_string(runs) + " runs",
             {r});
  std::printf(
      "\n  10000 x 10000 TIFF (DEFLATE, tiled): its size read in %s ms (median of the quickest of "
      "5 a run);\n"
      "  every pixel decoded by GDAL: %s s. GDAL's first set-up in a process: %s ms.\n",
      Fixed(MedianOf(big) * 1000, 3).c_str(), Fixed(MedianOf(decode), 3).c_str(),
      Fixed(MedianOf(setup) * 1000, 1).c_str());
  Discard(dir);
}

std::string CpuModel() {
  std::string text = ReadFile("/proc/cpuinfo");
  size_t at = text.find("model name");
  if (at == std::string::npos) return "unknown CPU";
  size_t colon = text.find(':', at);
  size_t end = text.find('\n', colon);
  return text.substr(colon + 2, end - colon - 2);
}

bool IsTmpfs(const std::string& dir) {
  struct statfs s {};
  return ::statfs(dir.c_str(), &s) == 0 && s.f_type == 0x01021994;  // TMPFS_MAGIC
}

std::vector<std::string> rootsToRemove;

void RemoveRoots() {
  if (keepData) return;
  for (const auto& r : rootsToRemove) {
    std::error_code ec;
    fs::remove_all(r, ec);
  }
}

std::string MakeRoot(const std::string& parent) {
  std::string root = parent + "/planset-bench-" + std::to_string(::getpid());
  fs::create_directories(root);
  rootsToRemove.push_back(root);
  return root;
}

}  // namespace
}  // namespace planset::bench

int main(int argc, char** argv) {
  using namespace planset::bench;
  Options o = ParseOptions(argc, argv);
  // 100,000 file names on one command line: the argument space is a quarter
  // of the stack limit at exec, so the children get a larger one.
  rlimit stack{};
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY &&
      stack.rlim_cur < (64u << 20)) {
    stack.rlim_cur = std::min<rlim_t>(64u << 20, stack.rlim_max);
    ::setrlimit(RLIMIT_STACK, &stack);
  }
  Programs p;
  keepData = o.keep;
  std::atexit(RemoveRoots);

  utsname u{};
  ::uname(&u);
  std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));
  std::printf("Planset benchmarks, %s\n", date);
  std::printf("machine: %s, nproc %ld, %s %s; build type %s\n", CpuModel().c_str(),
              ::sysconf(_SC_NPROCESSORS_ONLN), u.sysname, u.release, PLANSET_BENCH_BUILD_TYPE);
  std::printf(
      "every command is a whole process; the tools' files are named relative to their "
      "directory, the working directory\n");
  {
    std::string load = ReadFile("/proc/loadavg");
    std::printf("load average at the start: %s", load.c_str());
  }
  if (o.quick) std::printf("QUICK RUN: data ten times smaller; not the benchmark's figures\n");
  std::fflush(stdout);

  const bool windows = !p.start.empty();
  if (!windows && (o.groups.count("startup") || o.groups.count("dialog"))) {
    std::printf("(the window programs were not built: no start-up and no dialog figures)\n");
  }

  std::vector<Place> places;
  places.push_back({"tmpfs", MakeRoot(o.tmpfs), o.runs});
  if (!IsTmpfs(places[0].root)) {
    std::printf("warning: %s is not on tmpfs\n", places[0].root.c_str());
  }
  if (!o.noDisk) places.push_back({"disk", MakeRoot(o.disk), o.diskRuns});

  const int scale = o.quick ? 10 : 1;
  const std::vector<int> sizes = {1000 / scale, 10000 / scale};
  for (const Place& place : places) {
    // The run journals of every command go beside its files (on the same
    // kind of file system), never to the operator's own state directory.
    ::setenv("XDG_STATE_HOME", (place.root + "/state").c_str(), 1);
    if (o.groups.count("tools")) ToolsGroup(p, place, sizes);
    if (o.groups.count("reregister")) ReregisterGroup(p, place, 10000 / scale);
    if (o.groups.count("workspace")) WorkspaceGroup(p, place, 300000 / scale);
    if (o.groups.count("archive")) ArchiveGroup(p, place, 100000 / scale);
    if (o.groups.count("journal")) JournalGroup(p, place, 10000 / scale);
  }
  ::setenv("XDG_STATE_HOME", (places[0].root + "/state").c_str(), 1);
  if (o.groups.count("journal")) JournalSizeGroup(p, places[0], 100000 / scale);
  if (o.groups.count("calls")) CallsGroup(p.cli, p.baseline, places[0].root, 10000 / scale);
  if (o.groups.count("stop")) StopGroup(p.cli, o.wineCli, places[0].root, 20000 / scale, o.runs);
  if (o.groups.count("longline")) LongLineGroup(p, places[0], 200 / scale);
  // The windows touch the disk hardly at all: tmpfs only.
  if (windows && o.groups.count("startup")) StartupGroup(p, places[0], o.startRuns);
  if (windows && o.groups.count("dialog")) DialogGroup(p, places[0], 100000 / scale, o.runs);
  if (windows && o.groups.count("map")) MapGroup(p, places[0], 100000 / scale, o.runs);
  if (!p.raster.empty() && o.groups.count("raster")) {
    for (const Place& place : places) RasterGroup(p, place, 10000 / scale, place.runs);
  } else if (o.groups.count("raster")) {
    std::printf("(built without GDAL: no raster check figures)\n");
  }
  std::printf("\n");
  return 0;
}
