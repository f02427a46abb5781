// planset-cli shift over 2,000 registration files, killed with SIGKILL at
// random moments: after every kill each file holds either its original bytes
// or its complete shifted bytes, and a rerun over the files still original
// finishes the job.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "core/fs.h"
#include "core/textfile.h"
#include "tests/fault/fault_support.h"
#include "tests/support/real_files.h"
#include "tools/shift.h"

namespace planset {
namespace {

using faulttest::Cli;
using faulttest::PrintSummary;
using faulttest::StartCli;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

constexpr int kFiles = 2000;
constexpr int kKills = 20;
constexpr int kHeldBack = 25;
constexpr unsigned kDefaultSeed = 20240611;

// The seed of the kill moments: PLANSET_FAULT_SEED when set, to replay a run.
unsigned Seed() {
  const char* s = std::getenv("PLANSET_FAULT_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) : kDefaultSeed;
}

// A registration file of some variety: MapInfo's and the system's own
// headers, fractional and negative coordinates, Cyrillic labels, extra lines.
std::string SheetBytes(int i, std::mt19937& rng) {
  std::uniform_int_distribution<int> coord(-200000, 9000000);
  std::uniform_int_distribution<int> frac(0, 3);
  auto number = [&] {
    std::string t = std::to_string(coord(rng));
    static const char* fractions[] = {"", ".5", ".25", ".125"};
    return t + fractions[frac(rng)];
  };
  std::vector<std::string> lines = {"!table",
                                    i % 3 == 0 ? "!version 300" : "!version 400",
                                    "!charset WindowsCyrillic",
                                    "",
                                    "Definition Table",
                                    "File \"" + std::to_string(i) + ".tif\"",
                                    i % 2 ? "  Type \"RASTER\"" : "Type \"RASTER\""};
  const std::string label = i % 5 == 0 ? "\xd2\xee\xf7\xea\xe0 " : "Point ";  // "Точка " in 1251
  for (int p = 1; p <= 4; ++p) {
    lines.push_back(std::string(i % 4 == 0 ? "  " : "") + "(" + number() + "," + number() +
                    ") (0,0) Label \"" + label + std::to_string(p) + "\"" + (p < 4 ? "," : ""));
  }
  lines.push_back("CoordSys NonEarth Units \"m\"");
  lines.push_back("Units \"m\"");
  if (i % 2 == 0) {
    lines.push_back("  RasterStyle 4 1");
    lines.push_back("  RasterStyle 7 16777215");
  }
  return testsupport::CrLf(lines);
}

std::string Name(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "sheet-%04d.TAB", i);
  return buf;
}

TEST(Kill, ShiftKilledAtRandomMomentsLeavesEveryFileWholeAndARerunFinishes) {
  TempDir dir;
  const unsigned seed = Seed();
  std::mt19937 rng(seed);
  const ShiftOffsets offsets = ShiftOffsetsFrom("100", "-50");

  std::vector<std::string> original(kFiles), shifted(kFiles);
  std::set<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    const size_t at = static_cast<size_t>(i);
    original[at] = SheetBytes(i, rng);
    TransformedLines t = ShiftTabLines(SplitLines(original[at]), offsets);
    ASSERT_EQ(t.result, FileOutcome::kRewritten) << Name(i);
    shifted[at] = testsupport::CrLf(t.lines);
    ASSERT_NE(shifted[at], original[at]);
    WriteBytes(dir.Path(Name(i)), original[at]);
    names.insert(Name(i));
  }

  int filesChecked = 0;
  std::set<int> lost;  // files found neither original nor shifted
  // The killed runs take every file but the last kHeldBack, which only the
  // rerun takes: so the rerun always has files to finish, however far the
  // killed runs got.
  std::vector<int> pending(kFiles - kHeldBack);
  for (int i = 0; i < kFiles - kHeldBack; ++i) pending[static_cast<size_t>(i)] = i;

  // Every file is its original or its shifted self; the only other names are
  // leftover temporary files (*.tmp), never a registration file's name.
  auto check = [&](const std::string& when) {
    std::vector<int> still;
    for (int i = 0; i < kFiles; ++i) {
      ++filesChecked;
      std::string bytes = ReadBytes(dir.Path(Name(i)));
      if (bytes == original[static_cast<size_t>(i)]) {
        still.push_back(i);
      } else if (bytes != shifted[static_cast<size_t>(i)] && lost.insert(i).second) {
        ADD_FAILURE() << when << ": " << Name(i) << " is neither original nor shifted ("
                      << bytes.size() << " bytes)";
      }
    }
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      if (names.contains(n)) continue;
      EXPECT_TRUE(n.ends_with(".tmp")) << when << ": unexpected file " << n;
    }
    for (const auto& n : names)
      EXPECT_TRUE(PathExists(dir.Path(n))) << when << ": " << n << " missing";
    return still;
  };

  auto argsFor = [&](const std::vector<int>& files) {
    std::vector<std::string> args = {"shift", "--x", "100", "--y=-50"};
    for (int i : files) args.push_back(Name(i));
    return args;
  };

  // Kill moments spread over the first part of what is left of each run, so
  // that the runs seldom get to their end: the time per file is learnt from
  // the runs before, the first run being killed after a fixed 50 ms.
  double secondsPerFile = 0;
  int kills = 0;
  for (int k = 0; k < kKills && !pending.empty(); ++k) {
    double budget = secondsPerFile * static_cast<double>(pending.size());
    std::uniform_real_distribution<double> moment(0.0, budget * 0.4);
    auto delay = std::chrono::duration<double>(k == 0 ? 0.05 : moment(rng));
    auto start = std::chrono::steady_clock::now();
    pid_t pid = StartCli(dir.path(), argsFor(pending));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++kills;
    size_t before = pending.size();
    pending = check("after kill " + std::to_string(k + 1) + " at " + std::to_string(delay.count()) +
                    " s");
    EXPECT_GE(pending.size(), static_cast<size_t>(kHeldBack)) << "a held-back file was shifted";
    pending.resize(pending.size() - kHeldBack);  // `check` lists them last
    size_t done = before - pending.size();
    if (done > 0) secondsPerFile = elapsed / static_cast<double>(done);
  }

  // The rerun over the files still original shifts each of them once.
  for (int i = kFiles - kHeldBack; i < kFiles; ++i) pending.push_back(i);
  size_t left = pending.size();
  // What the killed runs left stays theirs: a leftover temporary file is
  // never taken over or removed by a later run, which leaves none of its own.
  std::set<std::string> beforeRerun;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    beforeRerun.insert(e.path().filename().string());
  }
  auto r = Cli(dir.path(), argsFor(pending));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Перезаписано файлов - " + std::to_string(left)), std::string::npos)
      << r.out;
  pending = check("after the rerun");
  EXPECT_TRUE(pending.empty()) << pending.size() << " files still original";
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_TRUE(beforeRerun.contains(e.path().filename().string()))
        << "left behind by the rerun: " << e.path().filename();
  }

  const int filesLost = static_cast<int>(lost.size());
  PrintSummary(
      "kill", kills + 1, filesChecked, filesLost,
      "seed " + std::to_string(seed) + ", " + std::to_string(left) + " files left for the rerun");
  EXPECT_EQ(filesLost, 0);
}

}  // namespace
}  // namespace planset
