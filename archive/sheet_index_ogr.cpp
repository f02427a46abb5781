// The sheet index written through GDAL/OGR (its C interface, loaded at the
// first index: archive/gdal_api.h).

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#include "archive/gdal_api.h"
#include "archive/geopackage_rows.h"
#include "archive/sheet_index.h"
#include "core/file/file.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset::archive {
namespace {

// WriteSheetIndex sets this before it calls the helpers below, which use it without a test.
const GdalApi* gdal = nullptr;

std::string OgrError(const std::string& what) {
  std::string msg = gdal->LastErrorMsg();
  // A failed statement's message holds the whole statement, then, on its
  // last line, SQLite's reason.
  if (msg.size() > 400 && msg.rfind('\n') != std::string::npos) {
    const size_t reason = msg.find_first_not_of(' ', msg.rfind('\n') + 1);
    if (reason != std::string::npos) msg = msg.substr(reason);
  }
  return what + (msg.empty() ? "" : ": " + msg);
}

// A NULL-terminated list of "KEY=VALUE" texts for GDAL.
class Options {
 public:
  void Add(std::string o) { texts_.push_back(std::move(o)); }
  // The pointers are rebuilt at each call because Add may move the texts. The list holds until the
  // next Add or List and must not outlive this object.
  char** List() {
    ptrs_.clear();
    for (auto& t : texts_) ptrs_.push_back(t.data());
    ptrs_.push_back(nullptr);
    return ptrs_.data();
  }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> ptrs_;
};

// The rows of a query as texts, column by column; none when it fails.
std::optional<std::vector<std::vector<std::string>>> Query(GDALDatasetH ds, const std::string& sql,
                                                           int columns) {
  OGRLayerH rows = gdal->ExecuteSQL(ds, sql.c_str(), nullptr, nullptr);
  if (rows == nullptr) return std::nullopt;
  std::vector<std::vector<std::string>> out;
  while (OGRFeatureH f = gdal->LayerGetNextFeature(rows)) {
    std::vector<std::string>& row = out.emplace_back();
    for (int c = 0; c < columns; ++c) row.emplace_back(gdal->GetFieldString(f, c));
    gdal->FeatureDestroy(f);
  }
  gdal->ReleaseResultSet(ds, rows);
  return out;
}

enum Field {
  kRaster,
  kTab,
  kCornerX,
  kCornerY,
  kDx,
  kDy,
  kMpp,
  kPxW,
  kPxH,
  kRasterW,
  kRasterH,
  kProblems,
  kCodes,
  kFieldCount
};

// The layer with its features; a GeoPackage's without them, its table's and
// geometry column's names in `geoPackageLayer`. Ok also when `stop` asked
// part way: `stopped` says so then.
Status WriteLayer(const ArchiveReport& report, GDALDatasetH ds, const std::string& layerName,
                  IndexFormat format, const StopToken& stop, bool& stopped,
                  std::pair<std::string, std::string>& geoPackageLayer) {
  Options options;
  const bool mapinfo = format == IndexFormat::kMif || format == IndexFormat::kTab;
  if (mapinfo) {
    // MapInfo keeps coordinates as integers within the layer's bounds: bounds
    // tight around the sheets keep the centimetres.
    Box all{0, 0, 1, 1};
    bool first = true;
    for (const SheetFile& s : report.sheets) {
      Box b = BoundsOf(s.footprint);
      if (first) all = b;
      all.minX = std::min(all.minX, b.minX);
      all.minY = std::min(all.minY, b.minY);
      all.maxX = std::max(all.maxX, b.maxX);
      all.maxY = std::max(all.maxY, b.maxY);
      first = false;
    }
    const double margin = std::max({all.maxX - all.minX, all.maxY - all.minY, 1000.0}) * 0.01;
    options.Add("BOUNDS=" + NumberText(all.minX - margin) + "," + NumberText(all.minY - margin) +
                "," + NumberText(all.maxX + margin) + "," + NumberText(all.maxY + margin));
    options.Add("ENCODING=CP1251");
  }
  const bool geoPackage = format == IndexFormat::kGeoPackage;
  if (geoPackage) options.Add("SPATIAL_INDEX=NO");  // made below, filled by FillGeoPackage
  // MapInfo's files name their system: NonEarth metres, as the registration
  // files do (a MIF without one would be read as longitude and latitude).
  OGRSpatialReferenceH nonEarth =
      mapinfo ? gdal->NewSpatialReference("LOCAL_CS[\"Nonearth\",UNIT[\"Meter\",1]]") : nullptr;
  OGRLayerH layer = gdal->CreateLayer(ds, layerName.c_str(), nonEarth, wkbPolygon, options.List());
  if (nonEarth) gdal->ReleaseSpatialReference(nonEarth);
  if (!layer) return Status::IoError(OgrError("слой не создан"));

  const int textWidth = mapinfo ? 254 : 0;
  const std::pair<OGRFieldType, int> fields[] = {
      {OFTString, textWidth}, {OFTString, textWidth}, {OFTReal, 20},   {OFTReal, 20},
      {OFTReal, 20},          {OFTReal, 20},          {OFTReal, 20},   {OFTInteger, 0},
      {OFTInteger, 0},        {OFTInteger, 0},        {OFTInteger, 0}, {OFTString, textWidth},
      {OFTString, textWidth}};
  static_assert(std::size(fields) == std::size(kIndexColumns) && kFieldCount == std::size(fields));
  for (size_t i = 0; i < std::size(fields); ++i) {
    const auto [type, width] = fields[i];
    OGRFieldDefnH field = gdal->FieldCreate(kIndexColumns[i], type);
    if (width) gdal->FieldSetWidth(field, width);
    if (type == OFTReal) gdal->FieldSetPrecision(field, 6);
    const OGRErr err = gdal->LayerCreateField(layer, field, TRUE);
    gdal->FieldDestroy(field);
    if (err != OGRERR_NONE)
      return Status::IoError(OgrError("поле " + std::string(kIndexColumns[i]) + " не создано"));
  }
  OGRFeatureDefnH defn = gdal->LayerGetDefn(layer);
  if (gdal->DefnFieldCount(defn) != kFieldCount) return Status::IoError("поля слоя не созданы");
  if (geoPackage) {
    // The spatial index, empty: its R-tree, its row in gpkg_extensions and
    // the triggers that keep it up to date. The rows and the tree are
    // written through SQLite once OGR has closed the file
    // (archive/geopackage_rows.h).
    const std::string table = gdal->LayerGetName(layer);
    const std::string geometry = gdal->LayerGetGeometryColumn(layer);
    auto made = Query(ds,
                      "SELECT CreateSpatialIndex(" + SqlQuoted(table, '\'') + ", " +
                          SqlQuoted(geometry, '\'') + ")",
                      1);
    if (!made || made->size() != 1 || made->front().front() != "1")
      return Status::IoError(OgrError("пространственный индекс не создан"));
    geoPackageLayer = {table, geometry};
    return Status::Ok();
  }

  for (size_t i = 0; i < report.sheets.size(); ++i) {
    if (i % kStopEvery == 0 && stop.requested()) {
      stopped = true;
      return Status::Ok();
    }
    const SheetFile& s = report.sheets[i];
    OGRFeatureH f = gdal->FeatureCreate(defn);
    gdal->SetFieldString(f, kRaster, s.rasterName.c_str());
    gdal->SetFieldString(f, kTab, s.tabPath.c_str());
    gdal->SetFieldDouble(f, kCornerX, s.cornerX);
    gdal->SetFieldDouble(f, kCornerY, s.cornerY);
    gdal->SetFieldDouble(f, kDx, s.dx);
    gdal->SetFieldDouble(f, kDy, s.dy);
    gdal->SetFieldDouble(f, kMpp, s.metresPerPixel);
    gdal->SetFieldInteger(f, kPxW, static_cast<int>(s.width));
    gdal->SetFieldInteger(f, kPxH, static_cast<int>(s.height));
    if (s.rasterSize) {
      gdal->SetFieldInteger(f, kRasterW, static_cast<int>(s.rasterSize->width));
      gdal->SetFieldInteger(f, kRasterH, static_cast<int>(s.rasterSize->height));
    } else {
      gdal->SetFieldNull(f, kRasterW);
      gdal->SetFieldNull(f, kRasterH);
    }
    gdal->SetFieldString(f, kProblems, ProblemLabelsOf(report, i).c_str());
    gdal->SetFieldString(f, kCodes, ProblemCodesOf(report, i).c_str());
    OGRGeometryH ring = gdal->GeometryCreate(wkbLinearRing);
    for (const GroundPoint& p : s.footprint) gdal->GeometryAddPoint(ring, p.x, p.y);
    gdal->GeometryAddPoint(ring, s.footprint.front().x, s.footprint.front().y);
    OGRGeometryH polygon = gdal->GeometryCreate(wkbPolygon);
    gdal->GeometryAddDirectly(polygon, ring);
    gdal->SetGeometryDirectly(f, polygon);
    const OGRErr err = gdal->LayerCreateFeature(layer, f);
    gdal->FeatureDestroy(f);
    if (err != OGRERR_NONE) return Status::IoError(OgrError("лист " + s.tabPath + " не записан"));
  }
  return Status::Ok();
}

}  // namespace

// Really tries to load GDAL, and drops the reason when that fails.
bool SheetIndexAvailable() { return LoadGdal(nullptr) != nullptr; }

namespace {

// The whole of `bytes` as the new content of `target` on `files`, through
// one replace (as WriteFileAtomically on the platform's file system).
// `ready`, when given, is asked once the copy is on the disk and before it
// takes the target's place: a failure it returns leaves the target as it was
// (the copy removed).
Status PutInPlace(FileSystem& files, const std::string& target, std::string_view bytes,
                  const std::function<Status()>& ready = {}) {
  auto begun = files.BeginReplace(target, {});
  if (!begun.ok()) return begun.status();
  Replacement& r = *begun.value();
  if (r.targetInfo().readOnly) return Status::ReadOnly("\"" + target + "\" - только для чтения");
  Status st = r.CreateTemporary();
  if (st.ok()) st = r.Write(bytes);
  if (st.ok()) st = r.Finish(/*sync=*/true);
  if (st.ok() && ready) st = ready();
  if (!st.ok()) {
    r.Abandon();
    return st;
  }
  st = r.Install(/*syncDirectory=*/true);
  if (!st.ok() && st.code() == Status::Code::kReadOnly) (void)files.Remove(r.tempPath());
  return st;
}

// A directory of GDAL's files in memory, removed with its content when the
// object goes away.
class MemoryDirectory {
 public:
  MemoryDirectory() {
    // GDAL's memory files are shared by the whole process; the atomic count gives each object its
    // own path, even across threads.
    static std::atomic<unsigned> made{0};
    path_ = "/vsimem/planset-index-" + std::to_string(++made);
  }
  ~MemoryDirectory() { gdal->RemoveDirRecursive(path_.c_str()); }
  const std::string& path() const { return path_; }
  // The names of the files in it.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    char** list = gdal->ReadDir(path_.c_str());
    // A null list, as for a directory that is not there, counts as empty.
    for (char** n = list; n != nullptr && *n != nullptr; ++n) {
      const std::string name(*n);
      if (name != "." && name != "..") out.push_back(name);
    }
    gdal->DestroyList(list);
    return out;
  }
  // A file's bytes; none when it is not there.
  std::optional<std::string> Bytes(const std::string& name) const {
    vsi_l_offset length = 0;
    // With FALSE the buffer stays GDAL's, so the bytes are copied out and not freed here.
    GByte* data = gdal->MemFileBuffer((path_ + "/" + name).c_str(), &length, FALSE);
    if (data == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  }

 private:
  std::string path_;
};

}  // namespace

Result<RunOutcome> WriteSheetIndex(RunContext& context, const ArchiveReport& report,
                                   const std::string& path, bool inMemory,
                                   const std::function<Status()>& beforeInstall) {
  FileSystem& files = context.files;
  std::optional<IndexFormat> format = IndexFormatFor(path);
  if (!format) {
    return Status::InvalidInput(
        "формат указателя задаётся расширением: .mif, .tab, .geojson, "
        ".json или .gpkg, а не " +
        path);
  }
  {
    Result<FileInfo> info = files.Stat(path);
    if (info.ok() && info.value().kind != FileKind::kMissing && info.value().readOnly) {
      return Status::ReadOnly("только для чтения: " + path);
    }
  }
  std::string why;
  gdal = LoadGdal(&why);
  if (!gdal) return Status::InvalidInput(why);
  const char* driverName = *format == IndexFormat::kGeoJson      ? "GeoJSON"
                           : *format == IndexFormat::kGeoPackage ? "GPKG"
                                                                 : "MapInfo File";
  GDALDriverH driver = gdal->GetDriverByName(driverName);
  if (!driver) return Status::IoError(std::string("в GDAL нет драйвера ") + driverName);

  const std::string name(FileNamePart(path));
  const std::string dir = path.substr(0, path.size() - name.size());
  std::optional<PrivateDirectory> onDisk;
  std::optional<MemoryDirectory> inGdal;
  // A GeoPackage is made in memory whatever the run: OGR's empty file, filled
  // through SQLite in memory (archive/geopackage_rows.h).
  const bool geoPackage = *format == IndexFormat::kGeoPackage;
  const bool held = inMemory || geoPackage;
  if (held) {
    inGdal.emplace();
  } else {
    // Its files are OGR's until they are put in place; it goes with them.
    onDisk.emplace(files, dir.empty() ? "." : dir, ".planset-index-");
    if (onDisk->path().empty()) return onDisk->status();
  }
  const std::string& workPath = held ? inGdal->path() : onDisk->path();

  Options dsOptions;
  if (*format == IndexFormat::kMif) dsOptions.Add("FORMAT=MIF");
  gdal->ErrorReset();
  GDALDatasetH ds =
      gdal->Create(driver, (workPath + "/" + name).c_str(), 0, 0, 0, GDT_Unknown, dsOptions.List());
  if (!ds) return Status::IoError(OgrError("OGR не создаёт " + path));
  std::string layerName = name.substr(0, name.rfind('.'));
  bool stopped = false;
  std::pair<std::string, std::string> geoPackageLayer;
  Status st = WriteLayer(report, ds, layerName, *format, context.stop, stopped, geoPackageLayer);
  gdal->Close(ds);
  if (st.ok() && gdal->LastErrorType() >= CE_Failure) st = Status::IoError(OgrError("ошибка OGR"));
  if (!st.ok()) return st;
  std::unique_ptr<FilledGeoPackage> filled;
  if (geoPackage && !stopped) {
    std::optional<std::string> empty = inGdal->Bytes(name);
    if (!empty) return Status::IoError("OGR не записал " + path);
    Result<std::unique_ptr<FilledGeoPackage>> rows =
        FillGeoPackage(std::move(*empty), geoPackageLayer.first, geoPackageLayer.second, report,
                       context.stop, stopped);
    if (!rows.ok()) return rows.status();
    filled = std::move(rows).value();
  }
  RunOutcome out;
  if (stopped) {
    out.end = RunEnd::kInterrupted;
    return out;
  }
  if (beforeInstall) {
    Status ready = beforeInstall();
    if (!ready.ok()) return ready;
  }

  std::vector<std::string> produced;
  if (held) {
    produced = inGdal->Names();
  } else {
    Result<std::vector<DirectoryEntry>> entries = files.List(workPath);
    if (!entries.ok()) return entries.status();
    for (const DirectoryEntry& e : entries.value()) {
      if (e.kind == FileKind::kRegular) produced.push_back(e.name);
    }
  }
  std::sort(produced.begin(), produced.end());
  if (produced.empty()) return Status::IoError("OGR не записал ни одного файла для " + path);
  std::vector<std::string> targets;
  for (const std::string& file : produced)
    targets.push_back(dir.empty() ? file : JoinPath(dir, file));
  out.end = RunEnd::kCompleted;
  for (size_t i = 0; i < produced.size(); ++i) {
    if (context.stop.requested()) {
      out.end = RunEnd::kInterrupted;
      MarkNotReached(targets, i, out);
      break;
    }
    std::string bytes;
    std::string_view put;
    std::function<Status()> ready;
    Status w;
    if (filled && produced[i] == name) {
      // SQLite's check of the filled file runs while it is written.
      put = filled->bytes();
      ready = [&] { return filled->Checked(); };
    } else if (held) {
      std::optional<std::string> made = inGdal->Bytes(produced[i]);
      if (made) {
        bytes = std::move(*made);
      } else {
        w = Status::IoError("файла OGR " + produced[i] + " больше нет");
      }
    } else {
      Result<std::string> read = ReadWholeFile(files, JoinPath(workPath, produced[i]));
      if (read.ok()) {
        bytes = std::move(read.value());
      } else {
        w = read.status();
      }
    }
    if (w.ok()) w = PutInPlace(files, targets[i], ready ? put : bytes, ready);
    const FileOutcome outcome = w.ok()                                ? FileOutcome::kRewritten
                                : w.code() == Status::Code::kReadOnly ? FileOutcome::kReplaceFailed
                                                                      : FileOutcome::kFailed;
    out.files.push_back({targets[i], outcome, w, {}});
    context.Tell(out.files.back());
    if (!w.ok()) {
      out.end = RunEnd::kStopped;
      MarkNotReached(targets, i + 1, out);
      break;
    }
    ++out.rewritten;
  }
  return out;
}

}  // namespace planset::archive
