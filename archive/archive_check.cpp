#include "archive/archive_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "archive/archive_scan.h"
#include "archive/cell_hash.h"
#include "core/natural_order.h"

namespace planset::archive {
namespace {

// Threads that read registration files (the reading is mostly the kernel's
// opening and reading of small files, which the kernel does side by side:
// 100,000 files on tmpfs took the check 0.54 s with four, 0.40 s with eight;
// never more than the machine's processors).
constexpr size_t kReadingThreads = 8;

// Threads that look for the sheets' rasters and their other problems of
// their own (a listing's names folded for each directory with a missing
// raster, a problem a sheet), each a range of at least kSheetsAPart sheets.
constexpr size_t kSheetThreads = 4, kSheetsAPart = 4096;

// The folded, lexically normal form of a path, for telling whether a raster
// file is the one a registration file names.
std::string PathKey(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');
#endif
  // Most paths are normal already ("dir/name"): no "." or ".." part, no "//".
  const bool plain = path.find("/.") == std::string::npos && path.find("//") == std::string::npos &&
                     path.rfind("./", 0) != 0 && path.rfind("../", 0) != 0;
  return FoldedName(plain ? path : std::filesystem::path(path).lexically_normal().string());
}

Problem NewProblem(ProblemKind kind, std::vector<size_t> sheets = {}) {
  Problem p;
  p.kind = kind;
  p.sheets = std::move(sheets);
  return p;
}

long long Centimetres(double v) { return std::llround(v / kTolerance); }

bool OnGrid(double v, int side) {
  const double q = v / side;
  return std::abs(q - std::round(q)) * side <= kTolerance;
}

class Checker {
 public:
  // `cancel`: the window's flag, which the pairing of overlaps asks as it
  // goes; `stopped` asks it and the stop token between the steps.
  Checker(ArchiveReport& report, FileSystem& fs, std::function<bool()> stopped,
          const std::atomic<bool>* cancel)
      : r_(report), fs_(fs), stopped_(std::move(stopped)), cancel_(cancel) {}

  // False when `cancel` ended it.
  //
  // The passes run in three lines side by side: the sheets' own problems
  // (their rasters, in threads of their own, each a range of the sheets);
  // the grid, then the gaps (with a cell hash of their own); the corners,
  // then the overlaps (which leave out pairs of the same corner). The first
  // line writes into the report, each other pass keeps its problems apart,
  // and they are joined after it in the passes' order, so the report is the
  // same as when the passes ran one after another. Only this thread asks
  // `stopped_`.
  bool Run(const ArchiveFiles& files) {
    std::thread rasters([&] { RasterProblems(files, r_.problems); });
    std::thread grid([&] {
      GridProblems(found_[kGrid]);
      Gaps(found_[kGaps]);
    });
    DuplicateCorners(found_[kCorners]);
    bool going = !Cancelled();
    if (going) {
      Overlaps(found_[kOverlaps]);
      going = !Cancelled();
    }
    RejectedFiles(found_[kRejected]);
    rasters.join();
    grid.join();
    if (!going) return false;
    // The sheets' own problems are in the report already (the first pass).
    size_t all = r_.problems.size();
    for (const auto& pass : found_) all += pass.size();
    r_.problems.reserve(all);
    for (auto& pass : found_) {
      std::move(pass.begin(), pass.end(), std::back_inserter(r_.problems));
    }
    return !Cancelled();
  }

 private:
  // The passes after the sheets' own, in the order their problems are
  // joined.
  enum Pass { kCorners, kOverlaps, kGrid, kGaps, kRejected, kPasses };
  using Found = std::vector<Problem>;
  bool Cancelled() const { return stopped_(); }

  // The sheets' own problems (their rasters, their points, their units)
  // in a few threads, each a range of the sheets, then the rasters no file
  // names; in that order.
  void RasterProblems(const ArchiveFiles& files, Found& out) {
    const size_t n = r_.sheets.size();
    const size_t parts = std::clamp<size_t>(n / kSheetsAPart, 1, kSheetThreads);
    std::vector<Found> found(parts);
    auto part = [&](size_t k) {
      SheetProblems(files, k * n / parts, (k + 1) * n / parts, k == 0 ? out : found[k]);
    };
    std::vector<std::thread> helpers;
    for (size_t k = 1; k < parts; ++k) helpers.emplace_back(part, k);
    part(0);
    // The rasters named by some file, in a form that is the same for every
    // spelling of a path; needed only when the directories hold rasters.
    Found unnamed;
    if (!files.rasters.empty()) {
      std::unordered_set<std::string> named;
      named.reserve(r_.sheets.size() + r_.rejected.size());
      for (const SheetFile& s : r_.rejected) {
        if (!s.rasterPath.empty()) named.insert(PathKey(s.rasterPath));
      }
      for (const SheetFile& s : r_.sheets) named.insert(PathKey(s.rasterPath));
      for (const std::string& raster : files.rasters) {
        if (named.count(PathKey(raster))) continue;
        Problem p = NewProblem(ProblemKind::kNoRegistration);
        p.path = raster;
        unnamed.push_back(std::move(p));
      }
    }
    for (auto& h : helpers) h.join();
    for (size_t k = 1; k < parts; ++k) {
      std::move(found[k].begin(), found[k].end(), std::back_inserter(out));
    }
    std::move(unnamed.begin(), unnamed.end(), std::back_inserter(out));
  }

  // The problems of the sheets [from, to), in their order. Each range has
  // its own look at the directories (they share the archive's listings).
  void SheetProblems(const ArchiveFiles& files, size_t from, size_t to, Found& out) const {
    DirectoryNames names(fs_);
    for (const auto& [dir, listed] : files.listings) names.Seed(dir, listed);
    for (size_t i = from; i < to; ++i) {
      const SheetFile& s = r_.sheets[i];
      std::string actual;
      switch (names.Look(s.rasterPath, &actual)) {
        case DirectoryNames::Found::kExact:
          break;
        case DirectoryNames::Found::kOtherCase: {
          Problem p = NewProblem(ProblemKind::kRasterCase, {i});
          p.detail = actual;
          out.push_back(std::move(p));
          break;
        }
        case DirectoryNames::Found::kMissing:
          out.push_back(NewProblem(ProblemKind::kMissingRaster, {i}));
          break;
      }
      if (!s.affine) out.push_back(NewProblem(ProblemKind::kNoAffine, {i}));
      if (!s.metres) out.push_back(NewProblem(ProblemKind::kNotMetres, {i}));
      if (!s.toolsRefusal.empty()) {
        Problem p = NewProblem(ProblemKind::kToolsRefuse, {i});
        p.detail = s.toolsRefusal;
        out.push_back(std::move(p));
      }
      if (s.rasterSize && s.pointsAtEdges) {
        if (std::abs(s.pointsWidth - static_cast<double>(s.rasterSize->width)) > 0.5 ||
            std::abs(s.pointsHeight - static_cast<double>(s.rasterSize->height)) > 0.5) {
          Problem p = NewProblem(ProblemKind::kRasterSize, {i});
          p.rasterSize = *s.rasterSize;
          out.push_back(std::move(p));
        }
      }
    }
  }

  void DuplicateCorners(Found& out) {
    // Sheets in metres by the centimetre; sheets in another unit among
    // those of their unit, to within a ten-millionth of it (a centimetre in
    // degrees). The corners are sorted, so that equal ones come together;
    // the groups' order does not matter: the problems are put in order
    // afterwards, and each group holds its sheets in their order.
    struct Corner {
      size_t unit;  // 0 for metres, else the unit's number in `units`
      long long x, y;
      size_t sheet;
      auto Key() const { return std::tie(unit, x, y); }
    };
    std::unordered_map<std::string, size_t> units;
    std::vector<Corner> corners;
    corners.reserve(r_.sheets.size());
    for (size_t i = 0; i < r_.sheets.size(); ++i) {
      const SheetFile& s = r_.sheets[i];
      if (s.metres) {
        corners.push_back({0, Centimetres(s.cornerX), Centimetres(s.cornerY), i});
      } else {
        const size_t unit = units.emplace(FoldedName(s.units), units.size() + 1).first->second;
        corners.push_back({unit, std::llround(s.cornerX * 1e7), std::llround(s.cornerY * 1e7), i});
      }
    }
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) {
      return std::tie(a.unit, a.x, a.y, a.sheet) < std::tie(b.unit, b.x, b.y, b.sheet);
    });
    for (size_t from = 0, to = 0; from < corners.size(); from = to) {
      while (to < corners.size() && corners[to].Key() == corners[from].Key()) ++to;
      if (to - from < 2) continue;
      std::vector<size_t> group;
      group.reserve(to - from);
      for (size_t k = from; k < to; ++k) {
        group.push_back(corners[k].sheet);
        sameCorner_[corners[k].sheet] = from;
      }
      Problem p = NewProblem(ProblemKind::kDuplicateCorner, std::move(group));
      p.x = r_.sheets[p.sheets[0]].cornerX;
      p.y = r_.sheets[p.sheets[0]].cornerY;
      out.push_back(std::move(p));
    }
  }

  bool SameCorner(size_t a, size_t b) const {
    auto ia = sameCorner_.find(a), ib = sameCorner_.find(b);
    return ia != sameCorner_.end() && ib != sameCorner_.end() && ia->second == ib->second;
  }

  void Overlaps(Found& out) {
    hash_ = std::make_unique<CellHash>(r_.sheets);
    hash_->ForEachMeetingPair(
        [&](size_t a, size_t b) {
          if (SameCorner(a, b)) return;
          const SheetFile& sa = r_.sheets[a];
          const SheetFile& sb = r_.sheets[b];
          if (!sa.metres || !sb.metres) return;
          const double area = PolygonArea(ConvexIntersection(sa.footprint, sb.footprint));
          const double strip = kTolerance * std::max({sa.dx, sa.dy, sb.dx, sb.dy});
          if (area <= strip) return;
          Problem p = NewProblem(ProblemKind::kOverlap, {a, b});
          p.area = area;
          out.push_back(std::move(p));
        },
        cancel_);
  }

  void GridProblems(Found& out) {
    for (size_t i = 0; i < r_.sheets.size(); ++i) {
      const SheetFile& s = r_.sheets[i];
      if (!s.metres) continue;
      if (s.standardSide == 0) {
        out.push_back(NewProblem(ProblemKind::kNonStandardExtent, {i}));
      } else if (!OnGrid(s.cornerX, s.standardSide) || !OnGrid(s.cornerY, s.standardSide)) {
        Problem p = NewProblem(ProblemKind::kOffGrid, {i});
        p.x = s.cornerX;
        p.y = s.cornerY;
        p.side = s.standardSide;
        out.push_back(std::move(p));
      }
    }
  }

  // For each side, the cells of standard sheets on their grid; an empty
  // cell between them along its row and its column is a gap unless some
  // footprint covers part of it.
  void Gaps(Found& out) const {
    std::optional<CellHash> hash;  // made at the first cell to look at
    std::map<int, std::vector<std::pair<long long, long long>>> cellsBySide;
    for (const SheetFile& s : r_.sheets) {
      if (s.standardSide == 0 || !OnGrid(s.cornerX, s.standardSide) ||
          !OnGrid(s.cornerY, s.standardSide)) {
        continue;
      }
      cellsBySide[s.standardSide].push_back(
          {std::llround(s.cornerX / s.standardSide), std::llround(s.cornerY / s.standardSide)});
    }
    for (auto& [side, cells] : cellsBySide) {
      std::sort(cells.begin(), cells.end());
      cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
      // row (X) -> sorted columns (Y); column -> sorted rows
      std::unordered_map<long long, std::vector<long long>> rows, columns;
      for (auto [x, y] : cells) rows[x].push_back(y);
      for (auto [x, y] : cells) columns[y].push_back(x);
      for (auto& [y, xs] : columns) std::sort(xs.begin(), xs.end());
      std::vector<std::pair<long long, long long>> gaps;
      for (auto& [x, ys] : rows) {
        for (size_t k = 0; k + 1 < ys.size(); ++k) {
          for (long long y = ys[k] + 1; y < ys[k + 1]; ++y) {
            auto col = columns.find(y);
            if (col == columns.end()) continue;
            const auto& xs = col->second;
            auto above = std::upper_bound(xs.begin(), xs.end(), x);
            if (above == xs.begin() || above == xs.end()) continue;
            if (*(above - 1) == x) continue;  // occupied: cannot be, but cheap to say
            gaps.push_back({x, y});
          }
        }
      }
      std::sort(gaps.begin(), gaps.end());
      for (auto [x, y] : gaps) {
        const double cx = static_cast<double>(x) * side;
        const double cy = static_cast<double>(y) * side;
        Polygon cell = {{cy, cx}, {cy + side, cx}, {cy + side, cx + side}, {cy, cx + side}};
        bool covered = false;
        if (!hash) hash.emplace(r_.sheets);
        hash->ForEachNear(BoundsOf(cell), [&](size_t i) {
          if (covered) return;
          const SheetFile& s = r_.sheets[i];
          covered = PolygonArea(ConvexIntersection(cell, s.footprint)) > kTolerance * side;
        });
        if (covered) continue;
        Problem p = NewProblem(ProblemKind::kGap);
        p.x = cx;
        p.y = cy;
        p.side = side;
        out.push_back(std::move(p));
      }
    }
  }

  void RejectedFiles(Found& out) {
    for (const SheetFile& s : r_.rejected) {
      Problem p = NewProblem(s.kind == SheetFile::Kind::kRefused ? ProblemKind::kRefused
                                                                 : ProblemKind::kUnreadable);
      p.path = s.tabPath;
      p.detail = s.reason;
      out.push_back(std::move(p));
    }
  }

  ArchiveReport& r_;
  FileSystem& fs_;
  std::function<bool()> stopped_;
  const std::atomic<bool>* cancel_ = nullptr;
  std::unordered_map<size_t, size_t> sameCorner_;  // sheet -> its group of equal corners
  std::unique_ptr<CellHash> hash_;
  Found found_[kPasses];
};

// The path a problem is ordered by.
const std::string& SortPath(const ArchiveReport& r, const Problem& p) {
  if (!p.sheets.empty()) return r.sheets[p.sheets[0]].tabPath;
  return p.path;
}

}  // namespace

const char* ProblemCode(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kMissingRaster:
      return "missing_raster";
    case ProblemKind::kRasterCase:
      return "raster_case";
    case ProblemKind::kNoRegistration:
      return "no_registration";
    case ProblemKind::kDuplicateCorner:
      return "duplicate_corner";
    case ProblemKind::kOverlap:
      return "overlap";
    case ProblemKind::kOffGrid:
      return "off_grid";
    case ProblemKind::kNonStandardExtent:
      return "non_standard_extent";
    case ProblemKind::kGap:
      return "gap";
    case ProblemKind::kRefused:
      return "refused";
    case ProblemKind::kUnreadable:
      return "unreadable";
    case ProblemKind::kRasterSize:
      return "raster_size";
    case ProblemKind::kNoAffine:
      return "no_affine";
    case ProblemKind::kNotMetres:
      return "not_metres";
    case ProblemKind::kToolsRefuse:
      return "tools_refuse";
  }
  return "";
}

Result<ArchiveReport> CheckArchive(RunContext& context, const CheckRequest& request,
                                   const CheckControl& control) {
  FileSystem& fs = context.files;
  // Asked in the calling thread: the control's flag and the context's stop
  // token; the reading threads see what it found.
  std::atomic<bool> stopped{false};
  auto asked = [&] {
    if (!stopped.load(std::memory_order_relaxed) &&
        ((control.cancel && control.cancel->load(std::memory_order_relaxed)) ||
         context.stop.requested())) {
      stopped = true;
    }
    return stopped.load(std::memory_order_relaxed);
  };
  Result<ArchiveFiles> found =
      FindArchiveFiles(fs, request.paths, request.recursive, request.recursivePaths, asked);
  if (!found.ok()) return found.status();
  if (found.value().cancelled) {
    ArchiveReport cancelled;
    cancelled.cancelled = true;
    return cancelled;
  }
  const ArchiveFiles& files = found.value();
  ArchiveReport report;
  report.registrationFiles = files.registrationFiles.size();
  report.rasterFiles = files.rasters.size();
  const size_t total = files.registrationFiles.size();
  report.rasterSizesRead = request.rasterSizes && RasterSizeKnown();
  const bool sizes = report.rasterSizesRead;
  std::vector<SheetFile> read(total);
  std::atomic<size_t> next{0}, done{0};
  // Files are taken in chunks by a few threads, each with its own reader;
  // every file's outcome lands at its own index, so the order is the paths'.
  // A raster that its directory's listing does not hold is reported missing
  // and has no size: it is not looked for again on the disk.
  std::optional<ListedNames> listed;
  if (sizes) listed.emplace(files.listings);
  auto work = [&](bool reporting) {
    LineReader reader;
    constexpr size_t kChunk = 64;
    for (;;) {
      if (reporting ? asked() : stopped.load(std::memory_order_relaxed)) return;
      const size_t from = next.fetch_add(kChunk);
      if (from >= total) return;
      const size_t to = std::min(total, from + kChunk);
      for (size_t i = from; i < to; ++i) {
        SheetFile s = ReadSheetFile(fs, files.registrationFiles[i], reader);
        if (s.kind == SheetFile::Kind::kSheet && sizes && !listed->Absent(s.rasterPath)) {
          s.rasterSize = RasterPixelSize(fs, s.rasterPath);
          if (s.rasterSize) PlaceSheet(s);
        }
        read[i] = std::move(s);
      }
      const size_t d = done.fetch_add(to - from) + (to - from);
      if (reporting && control.progress) control.progress(d, total);
    }
  };
  const size_t threads =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kReadingThreads);
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads && t * 256 < total; ++t) helpers.emplace_back(work, false);
  if (control.progress) control.progress(0, total);
  work(true);
  for (auto& h : helpers) h.join();
  if (stopped) {
    ArchiveReport cancelled;
    cancelled.cancelled = true;
    return cancelled;
  }
  size_t sheetCount = 0;
  for (const SheetFile& s : read) sheetCount += s.kind == SheetFile::Kind::kSheet ? 1 : 0;
  report.sheets.reserve(sheetCount);
  report.rejected.reserve(read.size() - sheetCount);
  for (SheetFile& s : read) {
    (s.kind == SheetFile::Kind::kSheet ? report.sheets : report.rejected).push_back(std::move(s));
  }
  if (control.progress) control.progress(total, total);
  // In the order of a listing of their paths (on Windows the file selection
  // window's, as the program's expansion of wildcards gives them).
  auto byPath = [](const SheetFile& a, const SheetFile& b) {
    return PathBefore(a.tabPath, b.tabPath);
  };
  // Sorted already when the paths were one directory or sorted files.
  if (!std::is_sorted(report.sheets.begin(), report.sheets.end(), byPath)) {
    std::stable_sort(report.sheets.begin(), report.sheets.end(), byPath);
  }
  if (!std::is_sorted(report.rejected.begin(), report.rejected.end(), byPath)) {
    std::stable_sort(report.rejected.begin(), report.rejected.end(), byPath);
  }

  // The files the check could not take as sheets, told in their order.
  for (const SheetFile& s : report.rejected) {
    context.Tell(
        {s.tabPath,
         s.kind == SheetFile::Kind::kRefused ? FileOutcome::kRefused : FileOutcome::kFailed,
         Status::InvalidInput(s.reason),
         {}});
  }
  if (!Checker(report, fs, asked, control.cancel).Run(files)) {
    ArchiveReport cancelled;
    cancelled.cancelled = true;
    return cancelled;
  }
  // The sheets are in the order of their paths, so for two problems of
  // sheets the first sheets' indices give the paths' order without
  // comparing them. An order of indices is sorted, not the problems
  // themselves, which are moved once.
  struct Key {
    ProblemKind kind;
    size_t first;  // the first sheet's index; none for a problem without sheets
    size_t k;
  };
  constexpr size_t kNoSheet = static_cast<size_t>(-1);
  std::vector<Key> order(report.problems.size());
  for (size_t k = 0; k < order.size(); ++k) {
    const Problem& p = report.problems[k];
    order[k] = {p.kind, p.sheets.empty() ? kNoSheet : p.sheets.front(), k};
  }
  std::stable_sort(order.begin(), order.end(), [&](const Key& ka, const Key& kb) {
    if (ka.kind != kb.kind) return ka.kind < kb.kind;
    if (ka.first != kNoSheet && kb.first != kNoSheet && ka.first != kb.first)
      return ka.first < kb.first;
    const Problem& a = report.problems[ka.k];
    const Problem& b = report.problems[kb.k];
    if (ka.first != kNoSheet && kb.first != kNoSheet) return a.sheets < b.sheets;
    const std::string& pa = SortPath(report, a);
    const std::string& pb = SortPath(report, b);
    if (pa != pb) return PathBefore(pa, pb);
    return a.sheets < b.sheets;
  });
  std::vector<Problem> sorted;
  sorted.reserve(order.size());
  for (const Key& key : order) sorted.push_back(std::move(report.problems[key.k]));
  report.problems = std::move(sorted);
  report.problemsOfSheet.assign(report.sheets.size(), {});
  for (size_t k = 0; k < report.problems.size(); ++k) {
    for (size_t s : report.problems[k].sheets) report.problemsOfSheet[s].push_back(k);
  }
  return report;
}

}  // namespace planset::archive
