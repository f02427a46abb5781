// The sheet index written through GDAL/OGR.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "archive/sheet_index.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset::archive {
namespace fs = std::filesystem;
namespace {

void RegisterOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
  });
}

std::string OgrError(const std::string& what) {
  std::string msg = CPLGetLastErrorMsg();
  return what + (msg.empty() ? "" : ": " + msg);
}

// A private directory beside the target (mode 0700), removed with its
// content when the object goes away.
class PrivateDirectory {
 public:
  explicit PrivateDirectory(const std::string& besideDir) {
    std::string tmpl = JoinPath(besideDir.empty() ? "." : besideDir, ".planset-index-XXXXXX");
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~PrivateDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Result<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::IoError("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Status::IoError("cannot read " + path);
  return bytes;
}

struct Fields {
  int raster, tab, cornerX, cornerY, dx, dy, mpp, pxW, pxH, rasterW, rasterH, problems, codes;
};

Status AddField(OGRLayer* layer, const char* name, OGRFieldType type, int width = 0) {
  OGRFieldDefn f(name, type);
  if (width) f.SetWidth(width);
  if (type == OFTReal) {
    f.SetWidth(20);
    f.SetPrecision(6);
  }
  if (layer->CreateField(&f) != OGRERR_NONE) return Status::IoError(OgrError("field " + std::string(name)));
  return Status::Ok();
}

Status WriteLayer(const ArchiveReport& report, GDALDataset* ds, const std::string& layerName,
                  IndexFormat format) {
  std::vector<std::string> options;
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
    options.push_back("BOUNDS=" + NumberText(all.minX - margin) + "," + NumberText(all.minY - margin) +
                      "," + NumberText(all.maxX + margin) + "," + NumberText(all.maxY + margin));
    options.push_back("ENCODING=CP1251");
  }
  std::vector<char*> opts;
  for (auto& o : options) opts.push_back(o.data());
  opts.push_back(nullptr);
  // MapInfo's files name their system: NonEarth metres, as the registration
  // files do (a MIF without one would be read as longitude and latitude).
  OGRSpatialReference nonEarth;
  nonEarth.SetLocalCS("Nonearth");
  nonEarth.SetLinearUnits(SRS_UL_METER, 1.0);
  OGRLayer* layer =
      ds->CreateLayer(layerName.c_str(), mapinfo ? &nonEarth : nullptr, wkbPolygon, opts.data());
  if (!layer) return Status::IoError(OgrError("the layer cannot be made"));

  const int textWidth = mapinfo ? 254 : 0;
  for (auto [name, type, width] : std::initializer_list<std::tuple<const char*, OGRFieldType, int>>{
           {"raster", OFTString, textWidth},   {"tab_path", OFTString, textWidth},
           {"corner_x", OFTReal, 0},           {"corner_y", OFTReal, 0},
           {"dx", OFTReal, 0},                 {"dy", OFTReal, 0},
           {"m_per_px", OFTReal, 0},           {"px_w", OFTInteger, 0},
           {"px_h", OFTInteger, 0},            {"raster_w", OFTInteger, 0},
           {"raster_h", OFTInteger, 0},        {"problems", OFTString, textWidth},
           {"codes", OFTString, textWidth}}) {
    Status st = AddField(layer, name, type, width);
    if (!st.ok()) return st;
  }
  OGRFeatureDefn* defn = layer->GetLayerDefn();
  Fields f{};
  int* slots[] = {&f.raster, &f.tab, &f.cornerX, &f.cornerY, &f.dx, &f.dy, &f.mpp,
                  &f.pxW, &f.pxH, &f.rasterW, &f.rasterH, &f.problems, &f.codes};
  for (int i = 0; i < 13; ++i) *slots[i] = i;
  if (defn->GetFieldCount() != 13) return Status::IoError("the layer's fields were not made");

  if (ds->StartTransaction() != OGRERR_NONE) CPLErrorReset();  // not every format has them
  for (size_t i = 0; i < report.sheets.size(); ++i) {
    const SheetFile& s = report.sheets[i];
    OGRFeature feature(defn);
    feature.SetField(f.raster, s.rasterName.c_str());
    feature.SetField(f.tab, s.tabPath.c_str());
    feature.SetField(f.cornerX, s.cornerX);
    feature.SetField(f.cornerY, s.cornerY);
    feature.SetField(f.dx, s.dx);
    feature.SetField(f.dy, s.dy);
    feature.SetField(f.mpp, s.metresPerPixel);
    feature.SetField(f.pxW, static_cast<int>(s.width));
    feature.SetField(f.pxH, static_cast<int>(s.height));
    if (s.rasterSize) {
      feature.SetField(f.rasterW, static_cast<int>(s.rasterSize->width));
      feature.SetField(f.rasterH, static_cast<int>(s.rasterSize->height));
    } else {
      feature.SetFieldNull(f.rasterW);
      feature.SetFieldNull(f.rasterH);
    }
    feature.SetField(f.problems, ProblemLabelsOf(report, i).c_str());
    feature.SetField(f.codes, ProblemCodesOf(report, i).c_str());
    OGRLinearRing ring;
    for (const GroundPoint& p : s.footprint) ring.addPoint(p.x, p.y);
    ring.closeRings();
    OGRPolygon polygon;
    polygon.addRing(&ring);
    feature.SetGeometry(&polygon);
    if (layer->CreateFeature(&feature) != OGRERR_NONE) {
      return Status::IoError(OgrError("the sheet " + s.tabPath + " cannot be written"));
    }
  }
  if (ds->CommitTransaction() != OGRERR_NONE) CPLErrorReset();
  return Status::Ok();
}

}  // namespace

bool SheetIndexAvailable() { return true; }

Result<std::vector<std::string>> WriteSheetIndex(const ArchiveReport& report, const std::string& path) {
  std::optional<IndexFormat> format = IndexFormatFor(path);
  if (!format) {
    return Status::InvalidInput("the index format is told by the extension: .mif, .tab, .geojson, "
                                ".json or .gpkg, not " + path);
  }
  if (PathExists(path) && IsReadOnly(path)) return Status::ReadOnly("read-only: " + path);
  RegisterOnce();
  const char* driverName = *format == IndexFormat::kGeoJson      ? "GeoJSON"
                           : *format == IndexFormat::kGeoPackage ? "GPKG"
                                                                 : "MapInfo File";
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
  if (!driver) return Status::IoError(std::string("GDAL has no driver ") + driverName);

  const std::string name(FileNamePart(path));
  const std::string dir = path.substr(0, path.size() - name.size());
  PrivateDirectory work(dir);
  if (work.path().empty()) return Status::IoError("no private directory can be made beside " + path);

  std::vector<std::string> dsOptions;
  if (*format == IndexFormat::kMif) dsOptions.push_back("FORMAT=MIF");
  std::vector<char*> opts;
  for (auto& o : dsOptions) opts.push_back(o.data());
  opts.push_back(nullptr);
  CPLErrorReset();
  GDALDataset* ds = driver->Create(JoinPath(work.path(), name).c_str(), 0, 0, 0, GDT_Unknown, opts.data());
  if (!ds) return Status::IoError(OgrError("OGR cannot make " + path));
  std::string layerName = name.substr(0, name.rfind('.'));
  Status st = WriteLayer(report, ds, layerName, *format);
  GDALClose(ds);
  if (st.ok() && CPLGetLastErrorType() >= CE_Failure) st = Status::IoError(OgrError("OGR failed"));
  if (!st.ok()) return st;

  std::vector<std::string> produced;
  std::error_code ec;
  for (fs::directory_iterator it(work.path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file()) produced.push_back(it->path().filename().string());
  }
  std::sort(produced.begin(), produced.end());
  if (produced.empty()) return Status::IoError("OGR wrote no file for " + path);
  std::vector<std::string> written;
  for (const std::string& file : produced) {
    Result<std::string> bytes = ReadBytes(JoinPath(work.path(), file));
    if (!bytes.ok()) return bytes.status();
    const std::string target = dir.empty() ? file : JoinPath(dir, file);
    Status w = WriteFileAtomically(target, bytes.value());
    if (!w.ok()) return w;
    written.push_back(target);
  }
  return written;
}

}  // namespace planset::archive
