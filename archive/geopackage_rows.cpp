#include "archive/geopackage_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "archive/rtree_pack.h"
#include "archive/sheet_index.h"

namespace planset::archive {

std::string SqlQuoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  return out + quote;
}

namespace {

// One connection to a database held in memory.
class Database {
 public:
  Database() = default;
  Database(Database&& other) noexcept
      : db_(std::exchange(other.db_, nullptr)), statements_(std::move(other.statements_)) {
    other.statements_.clear();
  }
  Database& operator=(Database&&) = delete;
  ~Database() {
    for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  // The database of `bytes`, taken over by SQLite (it may grow).
  Status Open(const std::string& bytes) {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      return Failed("SQLite не открывает базу в памяти");
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (copy == nullptr) return Status::IoError("нет памяти для GeoPackage");
    std::memcpy(copy, bytes.data(), bytes.size());
    if (sqlite3_deserialize(db_, "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
        SQLITE_OK)
      return Failed("SQLite не читает GeoPackage");
    return Status::Ok();
  }

  // A database read from `bytes` where they are, which must stay as they
  // are while it is open.
  Status OpenReadOnly(std::string_view bytes) {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
      return Failed("SQLite не открывает базу в памяти");
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    if (sqlite3_deserialize(db_, "main", data, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
      return Failed("SQLite не читает GeoPackage");
    return Status::Ok();
  }

  // The database's bytes as they are now, SQLite's own memory: as long as the
  // connection is open and nothing is written.
  Result<std::string_view> Bytes() {
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(db_, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    if (data == nullptr) return Failed("SQLite не отдаёт GeoPackage");
    return std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  }

  Status Execute(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? Status::Ok()
                                                                                  : Failed(sql);
  }

  // A statement kept until the connection closes; nullptr when SQLite
  // refuses it (then `Failed` tells why).
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return nullptr;
    statements_.push_back(s);
    return s;
  }

  // The texts of the first `columns` columns of each row of `sql`.
  std::optional<std::vector<std::vector<std::string>>> Rows(const std::string& sql, int columns) {
    sqlite3_stmt* s = Prepare(sql);
    if (s == nullptr) return std::nullopt;
    std::vector<std::vector<std::string>> out;
    int rc = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::vector<std::string>& row = out.emplace_back();
      for (int c = 0; c < columns; ++c) {
        const unsigned char* text = sqlite3_column_text(s, c);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
  }

  // A failure with SQLite's reason.
  Status Failed(const std::string& what) const {
    const char* why = db_ ? sqlite3_errmsg(db_) : nullptr;
    std::string line = what;
    if (line.size() > 200) line = line.substr(0, 200) + "...";
    return Status::IoError("GeoPackage: " + line + (why ? std::string(": ") + why : ""));
  }

  // A statement run to its end, then reset for the next values.
  bool Step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// The footprint's polygon in GeoPackage's binary: its header (magic, version
// 0, flags: little-endian with an XY envelope; srs_id; the envelope minX,
// maxX, minY, maxY), then the polygon's WKB with its ring closed.
void PutGeometry(const Polygon& footprint, const Box& box, std::string& out) {
  out.clear();
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  auto putDouble = [&](double d) {
    const auto v = std::bit_cast<uint64_t>(d);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  out += "GP";
  out += '\0';
  out += '\x03';
  put32(0);
  putDouble(box.minX);
  putDouble(box.maxX);
  putDouble(box.minY);
  putDouble(box.maxY);
  out += '\x01';
  put32(3);  // polygon
  put32(1);  // one ring
  put32(static_cast<uint32_t>(footprint.size() + 1));
  for (const GroundPoint& p : footprint) {
    putDouble(p.x);
    putDouble(p.y);
  }
  putDouble(footprint.front().x);
  putDouble(footprint.front().y);
}

// The values of the sheets' rows that take making (the geometry, the
// problems' texts), made in a thread of their own ahead of the inserts, in a
// ring of kRing rows whose texts keep their memory from row to row; then the
// packed R-tree of the footprints.
class RowMaker {
 public:
  struct Row {
    std::string geometry, labels, codes;
  };

  RowMaker(const ArchiveReport& report, size_t nodeBytes) : report_(report), ring_(kRing) {
    thread_ = std::jthread([this, nodeBytes](std::stop_token stop) { Make(stop, nodeBytes); });
  }
  ~RowMaker() {
    thread_.request_stop();
    done_.store(kEveryRow, std::memory_order_release);
    done_.notify_all();
  }

  // Row `i`, once made; it stays as it is until `Used` is told of it.
  const Row& At(size_t i) {
    for (size_t ready = ready_.load(std::memory_order_acquire); ready <= i;
         ready = ready_.load(std::memory_order_acquire))
      ready_.wait(ready, std::memory_order_acquire);
    return ring_[i % kRing];
  }
  // The rows before `end` are no longer needed.
  void Used(size_t end) {
    done_.store(end, std::memory_order_release);
    done_.notify_all();
  }
  // The bounds of all footprints (none without sheets) and the packed tree,
  // once every row is made.
  const Box& Bounds() {
    Wait();
    return bounds_;
  }
  PackedRTree& Tree() {
    Wait();
    return tree_;
  }

 private:
  static constexpr size_t kChunk = 256, kRing = 16 * kChunk;
  static constexpr size_t kEveryRow = static_cast<size_t>(-1) / 2;

  void Make(const std::stop_token& stop, size_t nodeBytes) {
    const std::vector<SheetFile>& sheets = report_.sheets;
    std::vector<RTreeBox> boxes;
    boxes.reserve(sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      // A slot of the ring is taken again once its row was used: what is
      // made is told first, so that the rows waited for get used.
      if (i >= done_.load(std::memory_order_acquire) + kRing) {
        ready_.store(i, std::memory_order_release);
        ready_.notify_all();
        for (size_t done = done_.load(std::memory_order_acquire); i >= done + kRing;
             done = done_.load(std::memory_order_acquire))
          done_.wait(done, std::memory_order_acquire);
      }
      if (stop.stop_requested()) return;
      const Box b = BoundsOf(sheets[i].footprint);
      if (i == 0) bounds_ = b;
      bounds_.minX = std::min(bounds_.minX, b.minX);
      bounds_.minY = std::min(bounds_.minY, b.minY);
      bounds_.maxX = std::max(bounds_.maxX, b.maxX);
      bounds_.maxY = std::max(bounds_.maxY, b.maxY);
      boxes.push_back({static_cast<int64_t>(i) + 1, b.minX, b.maxX, b.minY, b.maxY});
      Row& row = ring_[i % kRing];
      PutGeometry(sheets[i].footprint, b, row.geometry);
      row.labels = ProblemLabelsOf(report_, i);
      row.codes = ProblemCodesOf(report_, i);
      if ((i + 1) % kChunk == 0 || i + 1 == sheets.size()) {
        ready_.store(i + 1, std::memory_order_release);
        ready_.notify_all();
      }
    }
    tree_ = PackRTree(std::move(boxes), nodeBytes);
  }
  void Wait() {
    if (thread_.joinable()) thread_.join();
  }

  const ArchiveReport& report_;
  std::vector<Row> ring_;
  std::atomic<size_t> ready_{0};  // the rows before it are made
  std::atomic<size_t> done_{0};   // the rows before it are used
  Box bounds_{};
  PackedRTree tree_;
  std::jthread thread_;  // last: ends before the members it fills go
};

// The filled file, held by its connection, and SQLite's check of its R-tree
// on a second connection to the same bytes, in a thread of its own.
class Filled : public FilledGeoPackage {
 public:
  Filled(Database db, std::string_view bytes, std::string check)
      : db_(std::move(db)), bytes_(bytes) {
    checking_ = std::jthread([this, check = std::move(check)] { verdict_ = Check(check); });
  }
  std::string_view bytes() const override { return bytes_; }
  Status Checked() override {
    if (checking_.joinable()) checking_.join();
    return verdict_;
  }

 private:
  // The tree is written in SQLite's layout by this program, not by SQLite:
  // SQLite's own check of an R-tree (every entry under its parents' bounds,
  // the rowid and parent tables agreeing with the nodes) must pass.
  Status Check(const std::string& check) const {
    Database reader;
    Status st = reader.OpenReadOnly(bytes_);
    if (!st.ok()) return st;
    auto verdict = reader.Rows("SELECT " + check, 1);
    if (verdict && verdict->size() == 1 && verdict->front().front() == "ok") return Status::Ok();
    std::string why =
        verdict && !verdict->empty() ? verdict->front().front() : reader.Failed(check).message();
    if (const size_t line = why.find('\n'); line != std::string::npos) why.resize(line);
    return Status::IoError("пространственный индекс не прошёл проверку SQLite: " + why);
  }

  Database db_;
  std::string_view bytes_;
  Status verdict_;
  std::jthread checking_;  // last: joined before the members it reads go
};

}  // namespace

Result<std::unique_ptr<FilledGeoPackage>> FillGeoPackage(std::string geoPackage,
                                                         const std::string& table,
                                                         const std::string& geometryColumn,
                                                         const ArchiveReport& report,
                                                         const StopToken& stop, bool& stopped) {
  stopped = false;
  const std::vector<SheetFile>& sheets = report.sheets;
  Database db;
  Status st = db.Open(geoPackage);
  geoPackage = {};
  if (!st.ok()) return st;
  const std::string rtree = "rtree_" + table + "_" + geometryColumn;

  // The R-tree's node size, from the empty root SQLite made.
  auto root = db.Rows(
      "SELECT length(data) FROM " + SqlQuoted(rtree + "_node", '"') + " WHERE nodeno = 1", 1);
  if (!root || root->size() != 1) return db.Failed("пространственный индекс не прочитан");
  const std::string& length = root->front().front();
  size_t nodeBytes = 0;
  const auto [end, error] =
      std::from_chars(length.data(), length.data() + length.size(), nodeBytes);
  // SQLite's smallest page still holds more than two cells a node.
  if (error != std::errc() || end != length.data() + length.size() || nodeBytes < 4 + 2 * 24)
    return Status::IoError("пространственный индекс: узел R-дерева в " + length + " байт");
  RowMaker made(report, nodeBytes);

  // The triggers that would add each row to the R-tree and to the feature
  // count, set aside for the rows; both are filled here at once.
  auto triggers =
      db.Rows("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = " +
                  SqlQuoted(table, '\''),
              2);
  if (!triggers) return db.Failed("триггеры слоя не прочитаны");
  std::vector<std::string> setAside;
  if (st = db.Execute("BEGIN"); !st.ok()) return st;
  for (const auto& row : *triggers) {
    if (!row[0].starts_with(rtree + "_") && row[0] != "trigger_insert_feature_count_" + table)
      continue;
    setAside.push_back(row[1]);
    if (st = db.Execute("DROP TRIGGER " + SqlQuoted(row[0], '"')); !st.ok()) return st;
  }

  // The rows kRowsAStatement at a time (the statement's own work, AUTOINCREMENT's
  // bookkeeping among it, once for them all), the last ones by a statement
  // of their own length.
  constexpr size_t kRowsAStatement = 64;
  constexpr size_t kValues = 2 + std::size(kIndexColumns);
  auto insertOf = [&](size_t rows) {
    std::string sql =
        "INSERT INTO " + SqlQuoted(table, '"') + " (fid, " + SqlQuoted(geometryColumn, '"');
    for (const char* column : kIndexColumns) sql += ", " + SqlQuoted(column, '"');
    sql += ") VALUES ";
    for (size_t r = 0; r < rows; ++r) {
      sql += r == 0 ? "(?" : ", (?";
      for (size_t c = 1; c < kValues; ++c) sql += ", ?";
      sql += ")";
    }
    return sql;
  };
  sqlite3_stmt* full =
      sheets.size() >= kRowsAStatement ? db.Prepare(insertOf(kRowsAStatement)) : nullptr;
  if (sheets.size() >= kRowsAStatement && full == nullptr)
    return db.Failed(insertOf(kRowsAStatement));
  for (size_t from = 0; from < sheets.size(); from += kRowsAStatement) {
    if (from % kStopEvery == 0 && stop.requested()) {
      stopped = true;
      return std::unique_ptr<FilledGeoPackage>();
    }
    const size_t rows = std::min(kRowsAStatement, sheets.size() - from);
    sqlite3_stmt* insert = rows == kRowsAStatement ? full : db.Prepare(insertOf(rows));
    if (insert == nullptr) return db.Failed(insertOf(rows));
    int c = 1;
    for (size_t i = from; i < from + rows; ++i) {
      const SheetFile& s = sheets[i];
      const RowMaker::Row& r = made.At(i);
      auto text = [&](const std::string& t) {
        sqlite3_bind_text(insert, c++, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      };
      sqlite3_bind_int64(insert, c++, static_cast<sqlite3_int64>(i) + 1);
      sqlite3_bind_blob(insert, c++, r.geometry.data(), static_cast<int>(r.geometry.size()),
                        SQLITE_STATIC);
      text(s.rasterName);
      text(s.tabPath);
      for (double v : {s.cornerX, s.cornerY, s.dx, s.dy, s.metresPerPixel})
        sqlite3_bind_double(insert, c++, v);
      sqlite3_bind_int64(insert, c++, static_cast<sqlite3_int64>(s.width));
      sqlite3_bind_int64(insert, c++, static_cast<sqlite3_int64>(s.height));
      if (s.rasterSize) {
        sqlite3_bind_int64(insert, c++, static_cast<sqlite3_int64>(s.rasterSize->width));
        sqlite3_bind_int64(insert, c++, static_cast<sqlite3_int64>(s.rasterSize->height));
      } else {
        sqlite3_bind_null(insert, c++);
        sqlite3_bind_null(insert, c++);
      }
      text(r.labels);
      text(r.codes);
    }
    if (!db.Step(insert))
      return db.Failed("листы " + sheets[from].tabPath + " ... " + sheets[from + rows - 1].tabPath +
                       " не записаны");
    made.Used(from + rows);
  }

  const PackedRTree& tree = made.Tree();
  sqlite3_stmt* node =
      db.Prepare("INSERT OR REPLACE INTO " + SqlQuoted(rtree + "_node", '"') + " VALUES (?, ?)");
  sqlite3_stmt* rowid =
      db.Prepare("INSERT INTO " + SqlQuoted(rtree + "_rowid", '"') + " VALUES (?, ?)");
  sqlite3_stmt* parent =
      db.Prepare("INSERT INTO " + SqlQuoted(rtree + "_parent", '"') + " VALUES (?, ?)");
  if (node == nullptr || rowid == nullptr || parent == nullptr)
    return db.Failed("пространственный индекс не записан");
  for (const auto& [number, blob] : tree.nodes) {
    sqlite3_bind_int64(node, 1, number);
    sqlite3_bind_blob(node, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    if (!db.Step(node)) return db.Failed("пространственный индекс не записан");
  }
  for (const auto& [statement, pairs] : {std::pair{rowid, &tree.rowids}, {parent, &tree.parents}}) {
    for (const auto& [a, b] : *pairs) {
      sqlite3_bind_int64(statement, 1, a);
      sqlite3_bind_int64(statement, 2, b);
      if (!db.Step(statement)) return db.Failed("пространственный индекс не записан");
    }
  }
  for (const std::string& trigger : setAside) {
    if (st = db.Execute(trigger); !st.ok()) return st;
  }
  // What OGR writes at its close: the layer's box and its feature count.
  const std::string where = " WHERE lower(table_name) = lower(" + SqlQuoted(table, '\'') + ")";
  if (!sheets.empty()) {
    sqlite3_stmt* contents =
        db.Prepare("UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ?" + where);
    if (contents == nullptr) return db.Failed("gpkg_contents");
    int c = 1;
    const Box& all = made.Bounds();
    for (double v : {all.minX, all.minY, all.maxX, all.maxY}) sqlite3_bind_double(contents, c++, v);
    if (!db.Step(contents)) return db.Failed("gpkg_contents");
  }
  if (st = db.Execute(
          "UPDATE gpkg_ogr_contents SET feature_count = " + std::to_string(sheets.size()) + where);
      !st.ok())
    return st;
  if (st = db.Execute("COMMIT"); !st.ok()) return st;
  Result<std::string_view> bytes = db.Bytes();
  if (!bytes.ok()) return bytes.status();
  return std::unique_ptr<FilledGeoPackage>(
      new Filled(std::move(db), bytes.value(), "rtreecheck(" + SqlQuoted(rtree, '\'') + ")"));
}

}  // namespace planset::archive
