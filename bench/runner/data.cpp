/*
 * Makes the input files that the benchmark groups measure, by running the given command-line
 * program and by writing bytes directly. MakeRegistrationFiles returns the names that
 * MakeReregistrationCatalog later hands back to the same program, so the directory given to the
 * second must hold those files. Children run with that directory as their working directory, which
 * lets the names stay relative. A failed read, write or child run ends the runner.
 */
#include "bench/runner/data.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/runner/child.h"

namespace planset::bench {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "planset_bench: %s\n", what.c_str());
  std::exit(1);
}

// Fifteen significant digits keep coordinates out of exponent form: 6000000 stays "6000000", where
// plain %g would give "6e+06".
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// Pad(7, 3) gives "007"; a number wider than the width stays whole. The comparison comes before
// the subtraction because size_t would wrap to a huge count.
std::string Pad(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(width > static_cast<int>(s.size()) ? static_cast<size_t>(width) - s.size() : 0,
                     '0') +
         s;
}

// "Планшет" in Windows-1251.
const std::string kSheetWord = "\xCF\xEB\xE0\xED\xF8\xE5\xF2";

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffer, so the test below also catches an error that shows only then, such
  // as a full file system.
  out.close();
  if (!out) Die("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> MakeRegistrationFiles(const std::string& cli, const std::string& dir,
                                               int count, bool keepRasters) {
  fs::create_directories(dir);
  constexpr int kRow = 100;
  std::vector<std::string> tabs;
  // One register run per row: a count of 250 gives rows of 100, 100 and 50, and a count of 0 gives
  // none.
  for (int row = 0; row * kRow < count; ++row) {
    // Fixtures, not runs to take back: no journal.
    std::vector<std::string> argv = {cli,       "register", "--no-journal",
                                     "--scale", "500",      "--dpi",
                                     "300",     "--x",      Num(6000000 + 250.0 * row),
                                     "--y",     "1400000",  "--step",
                                     "y"};
    std::vector<std::string> rasters;
    for (int col = 0; col < kRow && row * kRow + col < count; ++col) {
      std::string name = "n" + Pad(row, 3) + "_" + Pad(col, 3);
      WriteFile(dir + "/" + name + ".tif", "");
      rasters.push_back(name + ".tif");
      tabs.push_back(name + ".TAB");
    }
    argv.insert(argv.end(), rasters.begin(), rasters.end());
    RunChildOrDie({argv, dir, {}, false});
    if (!keepRasters) {
      for (const auto& r : rasters) fs::remove(dir + "/" + r);
    }
  }
  // Checks each expected name as well as the exit status, so that no later group measures files
  // that are not there.
  for (const auto& t : tabs) {
    if (!fs::is_regular_file(dir + "/" + t)) Die("register did not write " + dir + "/" + t);
  }
  return tabs;
}

int MakeReregistrationCatalog(const std::string& cli, const std::string& dir,
                              const std::vector<std::string>& files, const std::string& name) {
  const std::string exported = "export-of-files.txt";
  std::vector<std::string> argv = {cli, "export", "--no-journal", "-o", exported};
  argv.insert(argv.end(), files.begin(), files.end());
  RunChildOrDie({argv, dir, {}, false});
  std::string text = ReadFile(dir + "/" + exported);
  fs::remove(dir + "/" + exported);
  std::string out;
  int lines = 0;
  size_t at = 0;
  // A last line without CR LF runs to the end of the text; stepping over the missing pair then
  // puts `at` past the end and stops the loop.
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.empty()) continue;
    // name X Y: the name holds no blank here.
    size_t b1 = line.find(' ');
    // Without a first blank, b1 + 1 wraps to 0 and this search fails too, so the test below
    // catches both cases.
    size_t b2 = line.find(' ', b1 + 1);
    if (b1 == std::string::npos || b2 == std::string::npos) Die("unexpected catalog line: " + line);
    double x = std::strtod(line.c_str() + b1 + 1, nullptr);
    double y = std::strtod(line.c_str() + b2 + 1, nullptr);
    // The exported columns are kept as text: "1 6000250 1400000" becomes "1 6000250 1400000
    // 6001250 1399500".
    out += line + " " + Num(x + 1000) + " " + Num(y - 500) + "\r\n";
    ++lines;
  }
  WriteFile(dir + "/" + name, out);
  return lines;
}

// Needs at least one layer, since the Map From line names table _1.
long long MakeWorkspace(const std::string& path, int layers) {
  std::string text;
  text.reserve(static_cast<size_t>(layers) * 160 + 1024);
  auto line = [&](const std::string& l) {
    text += l;
    text += "\r\n";
  };
  line("!Workspace");
  line("!Version 600");
  line("!Charset WindowsCyrillic");
  for (int i = 1; i <= layers; ++i) {
    std::string table = kSheetWord + "_" + std::to_string(i);
    line("Open Table \"D:\\Scans\\1-500\\" + table + ".TAB\" As " + table + " Interactive");
  }
  line("Map From " + kSheetWord + "_1");
  line("  Position (0.0520833,0.0520833) Units \"in\"");
  line("  Width 6.61458 Units \"in\" Height 4.34375 Units \"in\" ");
  line("Set Window FrontWindow() ScrollBars Off Autoscroll On");
  line("Set Map");
  line("  CoordSys NonEarth Units \"m\"");
  line("  Center (1412500,6012500)");
  line("  Zoom 2.5 Units \"km\"");
  line("  Preserve Zoom Display Zoom");
  line("Set Map");
  for (int i = 1; i <= layers; ++i) {
    line("  Layer " + std::to_string(i));
    line("    Display Graphic");
    line("    Selectable Off");
    line("    Zoom (0, 5000) Units \"m\"");
  }
  line("Set Window FrontWindow() Printer Default");
  WriteFile(path, text);
  return static_cast<long long>(text.size());
}

void MakeRasters(const std::string& dir, int count) {
  fs::create_directories(dir);
  // From 100000 on the number has six digits, so by name r100000.tif sorts between r10000.tif and
  // r10001.tif.
  for (int i = 1; i <= count; ++i) WriteFile(dir + "/r" + Pad(i, 5) + ".tif", "");
}

// Skips subdirectories and leaves files in `to` that `from` lacks: it restores changed files but
// does not empty the directory.
void CopyFiles(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    fs::copy_file(e.path(), fs::path(to) / e.path().filename(),
                  fs::copy_options::overwrite_existing);
  }
  ::sync();
}

}  // namespace planset::bench
