// The sheet index written through GDAL/OGR (its C interface, loaded at the
// first index: archive/gdal_api.h).

#include <algorithm>
#include <atomic>
#include <charconv>
#include <optional>
#include <thread>
#include <tuple>

#include "archive/gdal_api.h"
#include "archive/rtree_pack.h"
#include "archive/sheet_index.h"
#include "core/file/file.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset::archive {
namespace {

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

// An SQL name or text in SQLite's quotes.
std::string Quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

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

// A statement that returns nothing. GDAL's dialect "DEBUG" runs it as SQLite
// has it: GDAL's own dialect would take any statement inserting into a
// table whose name holds the layer's (the R-tree's do) for a change of the
// layer's feature count, which it would then no longer keep.
bool Execute(GDALDatasetH ds, const std::string& sql) {
  gdal->ErrorReset();
  OGRLayerH rows = gdal->ExecuteSQL(ds, sql.c_str(), nullptr, "DEBUG");
  if (rows != nullptr) gdal->ReleaseResultSet(ds, rows);
  return gdal->LastErrorType() < CE_Failure;
}

// The GeoPackage's spatial index (the R-tree of its extension), filled at
// once from all footprints (archive/rtree_pack.h) instead of by GDAL at the
// close, entry by entry from the written table.
//
// GDAL makes the index while the table is still empty (its SQL function
// CreateSpatialIndex: the R-tree, its row in gpkg_extensions, the triggers
// that keep it up to date). The triggers are set aside while the features
// are written and made again, from their own SQL, once the R-tree's tables
// hold the packed tree; so the file has what GDAL would have written, the
// tree inside the R-tree packed.
class PackedSpatialIndex {
 public:
  // After the layer's fields, before its features.
  Status Begin(GDALDatasetH ds, OGRLayerH layer) {
    ds_ = ds;
    const std::string table = gdal->LayerGetName(layer);
    const std::string geometry = gdal->LayerGetGeometryColumn(layer);
    rtree_ = "rtree_" + table + "_" + geometry;
    auto made = Query(
        ds,
        "SELECT CreateSpatialIndex(" + Quoted(table, '\'') + ", " + Quoted(geometry, '\'') + ")",
        1);
    if (!made || made->size() != 1 || made->front().front() != "1")
      return Status::IoError(OgrError("пространственный индекс не создан"));
    auto size = Query(
        ds, "SELECT length(data) FROM " + Quoted(rtree_ + "_node", '"') + " WHERE nodeno = 1", 1);
    if (!size || size->size() != 1)
      return Status::IoError(OgrError("пространственный индекс не прочитан"));
    const std::string& length = size->front().front();
    const auto [end, error] =
        std::from_chars(length.data(), length.data() + length.size(), nodeBytes_);
    // SQLite's smallest page still holds more than two cells a node.
    if (error != std::errc() || end != length.data() + length.size() || nodeBytes_ < kSmallestNode)
      return Status::IoError("пространственный индекс: узел R-дерева в " + length + " байт");
    auto triggers = Query(ds,
                          "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND "
                          "tbl_name = " +
                              Quoted(table, '\''),
                          2);
    if (!triggers) return Status::IoError(OgrError("пространственный индекс не прочитан"));
    for (const auto& row : *triggers) {
      if (row[0].starts_with(rtree_ + "_")) triggers_.push_back(row[1]);
      if (row[0].starts_with(rtree_ + "_") && !Execute(ds, "DROP TRIGGER " + Quoted(row[0], '"')))
        return Status::IoError(OgrError("пространственный индекс не создан"));
    }
    return Status::Ok();
  }

  // The packed tree of the sheets' footprints, as the statements that fill
  // the R-tree's tables, made in a thread of its own while OGR writes the
  // features. The tree is made for the ids a new table gives its rows (1,
  // 2, ...); `Written` says each id OGR gave, and a sheet that got another
  // has the tree made again in Finish from the ids given.
  void Prepare(const std::vector<SheetFile>& sheets) {
    std::vector<RTreeBox> boxes = BoxesOf(sheets, nullptr);
    preparing_ = std::jthread(
        [this, boxes = std::move(boxes)]() mutable { prepared_ = Statements(std::move(boxes)); });
  }
  void Written(size_t i, int64_t id) {
    if (id != static_cast<int64_t>(i) + 1) idsAsMade_ = false;
    ids_.push_back(id);
  }
  // After the features are committed: the packed tree in the R-tree's
  // tables (its root, node 1, is there already, empty), then the triggers.
  Status Finish(const std::vector<SheetFile>& sheets) {
    auto failed = [] { return Status::IoError(OgrError("пространственный индекс не записан")); };
    if (preparing_.joinable()) preparing_.join();
    if (!idsAsMade_ || ids_.size() != sheets.size()) prepared_ = Statements(BoxesOf(sheets, &ids_));
    if (gdal->StartTransaction(ds_, FALSE) != OGRERR_NONE) return failed();
    for (const std::string& sql : prepared_) {
      if (!Execute(ds_, sql)) return failed();
    }
    for (const std::string& trigger : triggers_) {
      if (!Execute(ds_, trigger)) return failed();
    }
    if (gdal->CommitTransaction(ds_) != OGRERR_NONE) return failed();
    // The tree is written in SQLite's layout by this program, not by
    // SQLite: SQLite's own check of an R-tree (every entry under its
    // parents' bounds, the rowid and parent tables agreeing with the nodes)
    // must pass before the file is put in place.
    auto verdict = Query(ds_, "SELECT rtreecheck(" + Quoted(rtree_, '\'') + ")", 1);
    if (!verdict || verdict->size() != 1 || verdict->front().front() != "ok") {
      std::string why = verdict && !verdict->empty() ? verdict->front().front()
                                                     : std::string(gdal->LastErrorMsg());
      if (const size_t line = why.find('\n'); line != std::string::npos) why.resize(line);
      return Status::IoError("пространственный индекс не прошёл проверку SQLite: " + why);
    }
    return Status::Ok();
  }

 private:
  static constexpr size_t kSmallestNode = 4 + 2 * 24;
  GDALDatasetH ds_ = nullptr;
  std::string rtree_;
  size_t nodeBytes_ = 0;
  // The footprints' boxes; their ids `ids` (the first sheets' when fewer)
  // or, without them, 1, 2, ...
  static std::vector<RTreeBox> BoxesOf(const std::vector<SheetFile>& sheets,
                                       const std::vector<int64_t>* ids) {
    const size_t n = ids ? std::min(ids->size(), sheets.size()) : sheets.size();
    std::vector<RTreeBox> boxes;
    boxes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const std::vector<GroundPoint>& footprint = sheets[i].footprint;
      RTreeBox b{ids ? (*ids)[i] : static_cast<int64_t>(i) + 1, footprint.front().x,
                 footprint.front().x, footprint.front().y, footprint.front().y};
      for (const GroundPoint& p : footprint) {
        b.minX = std::min(b.minX, p.x);
        b.maxX = std::max(b.maxX, p.x);
        b.minY = std::min(b.minY, p.y);
        b.maxY = std::max(b.maxY, p.y);
      }
      boxes.push_back(b);
    }
    return boxes;
  }

  // The statements that put the packed tree of `boxes` into the R-tree's
  // tables (its root, node 1, is there already, empty).
  std::vector<std::string> Statements(std::vector<RTreeBox> boxes) const {
    std::vector<std::string> out;
    if (boxes.empty()) return out;
    const PackedRTree tree = PackRTree(std::move(boxes), nodeBytes_);
    constexpr size_t kNodesAStatement = 256, kRowsAStatement = 4096;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t from = 0; from < tree.nodes.size(); from += kNodesAStatement) {
      std::string& sql =
          out.emplace_back("REPLACE INTO " + Quoted(rtree_ + "_node", '"') + " VALUES ");
      for (size_t i = from; i < std::min(tree.nodes.size(), from + kNodesAStatement); ++i) {
        sql += (i == from ? "(" : ",(") + std::to_string(tree.nodes[i].first) + ",X'";
        for (char byte : tree.nodes[i].second) {
          const auto c = static_cast<unsigned char>(byte);
          sql += kHex[c >> 4];
          sql += kHex[c & 15];
        }
        sql += "')";
      }
    }
    for (const auto& [name, rows] :
         {std::pair{"_rowid", &tree.rowids}, std::pair{"_parent", &tree.parents}}) {
      for (size_t from = 0; from < rows->size(); from += kRowsAStatement) {
        std::string& sql =
            out.emplace_back("INSERT INTO " + Quoted(rtree_ + name, '"') + " VALUES ");
        for (size_t i = from; i < std::min(rows->size(), from + kRowsAStatement); ++i) {
          sql += (i == from ? "(" : ",(") + std::to_string((*rows)[i].first) + "," +
                 std::to_string((*rows)[i].second) + ")";
        }
      }
    }
    return out;
  }

  std::vector<std::string> triggers_;
  std::vector<int64_t> ids_;
  bool idsAsMade_ = true;
  std::vector<std::string> prepared_;
  std::jthread preparing_;  // last: joined before the members it fills go
};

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

// Ok also when `stop` asked part way: `stopped` says so then.
Status WriteLayer(const ArchiveReport& report, GDALDatasetH ds, const std::string& layerName,
                  IndexFormat format, const StopToken& stop, bool& stopped) {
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
  if (geoPackage) options.Add("SPATIAL_INDEX=NO");  // made by PackedSpatialIndex
  // MapInfo's files name their system: NonEarth metres, as the registration
  // files do (a MIF without one would be read as longitude and latitude).
  OGRSpatialReferenceH nonEarth =
      mapinfo ? gdal->NewSpatialReference("LOCAL_CS[\"Nonearth\",UNIT[\"Meter\",1]]") : nullptr;
  OGRLayerH layer = gdal->CreateLayer(ds, layerName.c_str(), nonEarth, wkbPolygon, options.List());
  if (nonEarth) gdal->ReleaseSpatialReference(nonEarth);
  if (!layer) return Status::IoError(OgrError("слой не создан"));

  const int textWidth = mapinfo ? 254 : 0;
  for (auto [name, type, width] : std::initializer_list<std::tuple<const char*, OGRFieldType, int>>{
           {"raster", OFTString, textWidth},
           {"tab_path", OFTString, textWidth},
           {"corner_x", OFTReal, 20},
           {"corner_y", OFTReal, 20},
           {"dx", OFTReal, 20},
           {"dy", OFTReal, 20},
           {"m_per_px", OFTReal, 20},
           {"px_w", OFTInteger, 0},
           {"px_h", OFTInteger, 0},
           {"raster_w", OFTInteger, 0},
           {"raster_h", OFTInteger, 0},
           {"problems", OFTString, textWidth},
           {"codes", OFTString, textWidth}}) {
    OGRFieldDefnH field = gdal->FieldCreate(name, type);
    if (width) gdal->FieldSetWidth(field, width);
    if (type == OFTReal) gdal->FieldSetPrecision(field, 6);
    const OGRErr err = gdal->LayerCreateField(layer, field, TRUE);
    gdal->FieldDestroy(field);
    if (err != OGRERR_NONE)
      return Status::IoError(OgrError("поле " + std::string(name) + " не создано"));
  }
  OGRFeatureDefnH defn = gdal->LayerGetDefn(layer);
  if (gdal->DefnFieldCount(defn) != kFieldCount) return Status::IoError("поля слоя не созданы");
  PackedSpatialIndex index;
  if (geoPackage) {
    Status begun = index.Begin(ds, layer);
    if (!begun.ok()) return begun;
    index.Prepare(report.sheets);
  }

  // One transaction for all features where the format has them (GeoPackage).
  const bool inTransaction = gdal->StartTransaction(ds, FALSE) == OGRERR_NONE;
  gdal->ErrorReset();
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
    if (geoPackage && err == OGRERR_NONE) index.Written(i, gdal->FeatureGetFid(f));
    gdal->FeatureDestroy(f);
    if (err != OGRERR_NONE) return Status::IoError(OgrError("лист " + s.tabPath + " не записан"));
  }
  if (inTransaction && gdal->CommitTransaction(ds) != OGRERR_NONE) {
    return Status::IoError(OgrError("объекты слоя не сохранены"));
  }
  if (geoPackage) return index.Finish(report.sheets);
  return Status::Ok();
}

}  // namespace

bool SheetIndexAvailable() { return LoadGdal(nullptr) != nullptr; }

namespace {

// The whole of `bytes` as the new content of `target` on `files`, through
// one replace (as WriteFileAtomically on the platform's file system).
Status PutInPlace(FileSystem& files, const std::string& target, const std::string& bytes) {
  auto begun = files.BeginReplace(target, {});
  if (!begun.ok()) return begun.status();
  Replacement& r = *begun.value();
  if (r.targetInfo().readOnly) return Status::ReadOnly("\"" + target + "\" - только для чтения");
  Status st = r.CreateTemporary();
  if (st.ok()) st = r.Write(bytes);
  if (st.ok()) st = r.Finish(/*sync=*/true);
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
    static std::atomic<unsigned> made{0};
    path_ = "/vsimem/planset-index-" + std::to_string(++made);
  }
  ~MemoryDirectory() { gdal->RemoveDirRecursive(path_.c_str()); }
  const std::string& path() const { return path_; }
  // The names of the files in it.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    char** list = gdal->ReadDir(path_.c_str());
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
  if (inMemory) {
    inGdal.emplace();
  } else {
    // Its files are OGR's until they are put in place; it goes with them.
    onDisk.emplace(files, dir.empty() ? "." : dir, ".planset-index-");
    if (onDisk->path().empty()) return onDisk->status();
  }
  const std::string& workPath = inMemory ? inGdal->path() : onDisk->path();

  Options dsOptions;
  if (*format == IndexFormat::kMif) dsOptions.Add("FORMAT=MIF");
  gdal->ErrorReset();
  GDALDatasetH ds =
      gdal->Create(driver, (workPath + "/" + name).c_str(), 0, 0, 0, GDT_Unknown, dsOptions.List());
  if (!ds) return Status::IoError(OgrError("OGR не создаёт " + path));
  std::string layerName = name.substr(0, name.rfind('.'));
  bool stopped = false;
  Status st = WriteLayer(report, ds, layerName, *format, context.stop, stopped);
  gdal->Close(ds);
  if (st.ok() && gdal->LastErrorType() >= CE_Failure) st = Status::IoError(OgrError("ошибка OGR"));
  if (!st.ok()) return st;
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
  if (inMemory) {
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
    Status w;
    if (inMemory) {
      std::optional<std::string> held = inGdal->Bytes(produced[i]);
      if (held) {
        bytes = std::move(*held);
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
    if (w.ok()) w = PutInPlace(files, targets[i], bytes);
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
