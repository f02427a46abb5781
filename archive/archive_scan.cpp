#include "archive/archive_scan.h"

#include <algorithm>
#include <filesystem>

#include "core/encoding.h"
#include "core/paths.h"

namespace planset::archive {
namespace fs = std::filesystem;
namespace {

std::string ExtensionFolded(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext;
}

// The regular files of `dir` (symbolic links to files included) into `names`,
// its directories into `subdirs`.
void ListDirectory(const std::string& dir, std::vector<std::string>& names,
                   std::vector<std::string>* subdirs) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code tec;
    const fs::directory_entry& e = *it;
    std::string name = e.path().filename().string();
    if (e.is_regular_file(tec)) {
      names.push_back(std::move(name));
    } else if (subdirs && e.is_directory(tec) && !e.is_symlink(tec)) {
      subdirs->push_back(std::move(name));
    }
  }
}

void ScanDirectory(const std::string& dir, bool recursive, ArchiveFiles& out) {
  std::vector<std::string> names, subdirs;
  ListDirectory(dir, names, recursive ? &subdirs : nullptr);
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    if (IsRegistrationName(n)) out.registrationFiles.push_back(JoinPath(dir, n));
    else if (IsRasterName(n)) out.rasters.push_back(JoinPath(dir, n));
  }
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& s : subdirs) ScanDirectory(JoinPath(dir, s), recursive, out);
}

}  // namespace

std::string FoldedName(const std::string& utf8) {
  Result<std::string> bytes = Utf8ToCp1251(utf8);
  if (bytes.ok()) return UpperCp1251(bytes.value());
  std::string s = utf8;
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

bool IsRegistrationName(const std::string& name) { return ExtensionFolded(name) == "TAB"; }

bool IsRasterName(const std::string& name) {
  const std::string ext = ExtensionFolded(name);
  return ext == "TIF" || ext == "PCX" || ext == "BMP" || ext == "GIF" || ext == "JPG" || ext == "TGA";
}

Result<ArchiveFiles> FindArchiveFiles(const std::vector<std::string>& paths, bool recursive) {
  for (const auto& p : paths) {
    std::error_code ec;
    if (!fs::exists(fs::path(p), ec)) return Status::NotFound("no such file or directory: " + p);
  }
  ArchiveFiles out;
  for (const auto& p : paths) {
    std::error_code ec;
    if (fs::is_directory(fs::path(p), ec)) {
      ScanDirectory(p, recursive, out);
    } else {
      out.registrationFiles.push_back(p);
    }
  }
  return out;
}

DirectoryNames::Found DirectoryNames::Look(const std::string& path, std::string* actual) {
  std::string_view name = FileNamePart(path);
  std::string dir = path.substr(0, path.size() - name.size());
  if (dir.empty()) dir = ".";
  const Listing& l = ListingOf(dir);
  std::string n(name);
  if (l.names.count(n)) return Found::kExact;
  auto it = l.folded.find(FoldedName(n));
  if (it == l.folded.end()) return Found::kMissing;
  if (actual) *actual = it->second;
  return Found::kOtherCase;
}

const DirectoryNames::Listing& DirectoryNames::ListingOf(const std::string& directory) {
  auto& slot = listings_[directory];
  if (!slot) {
    slot = std::make_unique<Listing>();
    std::vector<std::string> names;
    ListDirectory(directory, names, nullptr);
    std::sort(names.begin(), names.end());
    for (auto& n : names) {
      slot->folded.emplace(FoldedName(n), n);
      slot->names.insert(std::move(n));
    }
  }
  return *slot;
}

}  // namespace planset::archive
