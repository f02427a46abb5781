#include "archive/archive_scan.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_set>

#include "core/encoding.h"
#include "core/file/file.h"
#include "core/paths.h"
#include "tabfile/raster_types.h"

namespace planset::archive {
namespace {

// Takes what follows the last dot, so "a.b.tab" gives "TAB"; a name without a dot or ending in one
// gives an empty string. Only ASCII letters are raised.
std::string ExtensionFolded(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return ext;
}

// The regular files of `dir` (symbolic links to files included) into `names`,
// its directories into `subdirs` (not those reached by a symbolic link, which
// could lead round in a circle), its registration files that are links into
// `links`. A directory that cannot be listed holds nothing.
void ListDirectory(FileSystem& files, const std::string& dir, std::vector<std::string>& names,
                   std::vector<std::string>* subdirs, std::vector<std::string>* links = nullptr) {
  Result<std::vector<DirectoryEntry>> entries = files.List(dir);
  if (!entries.ok()) return;
  for (DirectoryEntry& e : entries.value()) {
    if (e.kind == FileKind::kRegular) {
      if (links && e.isLink && IsRegistrationName(e.name))
        links->push_back(JoinNativePath(dir, e.name));
      names.push_back(std::move(e.name));
    } else if (subdirs && e.kind == FileKind::kDirectory) {
      Result<FileInfo> info = files.Stat(JoinNativePath(dir, e.name));
      if (info.ok() && !info.value().isLink) subdirs->push_back(std::move(e.name));
    }
  }
}

// The directory part of a path as one key: no trailing separator (but
// the root's), "." for none.
std::string DirectoryKey(std::string_view dir) {
  // A drive's root ("C:\\") keeps its separator: "C:" is another directory.
  while (dir.size() > 1 && IsSeparator(dir.back()) && dir[dir.size() - 2] != ':')
    dir.remove_suffix(1);
  if (dir.empty()) return ".";
  return std::string(dir);
}

void ScanDirectory(FileSystem& fs, const std::string& dir, bool recursive, ArchiveFiles& out,
                   std::vector<std::string>& links, const std::function<bool()>& stopped) {
  if (stopped && stopped()) {
    out.cancelled = true;
    return;
  }
  std::vector<std::string> names, subdirs;
  ListDirectory(fs, dir, names, recursive ? &subdirs : nullptr, &links);
  std::sort(names.begin(), names.end());
  for (const auto& n : names) {
    if (IsRegistrationName(n))
      out.registrationFiles.push_back(JoinNativePath(dir, n));
    else if (IsRasterName(n))
      out.rasters.push_back(JoinNativePath(dir, n));
  }
  out.listings.emplace_back(dir, std::move(names));
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& s : subdirs) {
    if (out.cancelled) return;
    ScanDirectory(fs, JoinNativePath(dir, s), recursive, out, links, stopped);
  }
}

// A registration file reached by a link and by its own name (or by two
// links) is one file: only its first name is kept. Only where links were
// met is each file looked at for its identity.
void OneNameAFile(FileSystem& fs, const std::vector<std::string>& links,
                  std::vector<std::string>& registrationFiles) {
  if (links.empty()) return;
  const std::unordered_set<std::string> isLink(links.begin(), links.end());
  auto idOf = [&fs](const std::string& path) -> std::optional<FileId> {
    Result<FileInfo> info = fs.Stat(path);
    if (!info.ok() || info.value().kind != FileKind::kRegular) return std::nullopt;
    return info.value().id;
  };
  // The files' own names first: a link to one of them is the later name,
  // wherever it was listed.
  std::set<std::pair<uint64_t, uint64_t>> seen;
  for (const auto& p : registrationFiles) {
    if (isLink.count(p) != 0) continue;
    if (std::optional<FileId> id = idOf(p)) seen.insert({id->device, id->inode});
  }
  std::erase_if(registrationFiles, [&](const std::string& p) {
    if (isLink.count(p) == 0) return false;
    std::optional<FileId> id = idOf(p);
    return id && !seen.insert({id->device, id->inode}).second;
  });
}

}  // namespace

std::string FoldedName(const std::string& utf8) {
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string s = utf8;
    for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return s;
  }
  Result<std::string> bytes = Utf8ToCp1251(utf8);
  if (bytes.ok()) return UpperCp1251(bytes.value());
  std::string s = utf8;
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

bool IsRegistrationName(const std::string& name) { return ExtensionFolded(name) == "TAB"; }

bool IsRasterName(const std::string& name) {
  return RasterKindOf(ExtensionFolded(name)) != nullptr;
}

Result<ArchiveFiles> FindArchiveFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                      bool recursive,
                                      const std::vector<std::string>& recursivePaths,
                                      const std::function<bool()>& stopped) {
  auto cancelled = [&stopped] { return stopped && stopped(); };
  // One look at each path: an archive may be named file by file.
  std::vector<std::string> all = paths;
  all.insert(all.end(), recursivePaths.begin(), recursivePaths.end());
  std::vector<bool> isDirectory(all.size());
  std::vector<bool> isLink(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (cancelled()) {
      ArchiveFiles none;
      none.cancelled = true;
      return none;
    }
    Result<FileInfo> info = fs.Stat(all[i]);
    if (!info.ok()) return info.status();
    if (info.value().kind == FileKind::kMissing) {
      return Status::NotFound("нет такого файла или каталога: " + all[i]);
    }
    isDirectory[i] = info.value().kind == FileKind::kDirectory;
    isLink[i] = info.value().isLink;
    if (i >= paths.size() && !isDirectory[i]) return Status::NotFound("не каталог: " + all[i]);
  }
  ArchiveFiles out;
  std::vector<std::string> links;  // the registration files that are links
  for (size_t i = 0; i < all.size(); ++i) {
    if (isDirectory[i]) {
      ScanDirectory(fs, all[i], recursive || i >= paths.size(), out, links, stopped);
      if (out.cancelled) return out;
    } else {
      if (isLink[i]) links.push_back(all[i]);
      out.registrationFiles.push_back(all[i]);
    }
  }
  // A file named twice (a directory given twice, a file of a directory
  // given as well) is read once.
  if (all.size() > 1) {
    auto once = [](std::vector<std::string>& v) {
      std::unordered_set<std::string> seen;
      seen.reserve(v.size());
      std::erase_if(v, [&](const std::string& p) { return !seen.insert(p).second; });
    };
    once(out.registrationFiles);
    once(out.rasters);
  }
  OneNameAFile(fs, links, out.registrationFiles);
  return out;
}

ListedNames::ListedNames(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& listings) {
  listings_.reserve(listings.size());
  for (const auto& [dir, names] : listings) {
    auto& slot = listings_[DirectoryKey(dir)];
    if (slot) continue;
    slot = std::make_unique<Listing>();
    slot->names = &names;
    slot->sorted = std::is_sorted(names.begin(), names.end());
  }
}

bool ListedNames::Absent(const std::string& path) const {
  std::string_view name = FileNamePart(path);
  auto it =
      listings_.find(DirectoryKey(std::string_view(path).substr(0, path.size() - name.size())));
  if (it == listings_.end()) return false;
  const Listing& l = *it->second;
  if (l.sorted ? std::binary_search(l.names->begin(), l.names->end(), name, std::less<>())
               : std::find(l.names->begin(), l.names->end(), name) != l.names->end()) {
    return false;
  }
  std::call_once(l.foldedMade, [&l] {
    l.folded.reserve(l.names->size());
    for (const auto& n : *l.names) l.folded.insert(FoldedName(n));
  });
  return l.folded.count(FoldedName(std::string(name))) == 0;
}

DirectoryNames::Found DirectoryNames::Look(const std::string& path, std::string* actual) {
  std::string_view name = FileNamePart(path);
  Listing& l = ListingOf(DirectoryKey(std::string_view(path).substr(0, path.size() - name.size())));
  if (std::binary_search(l.names->begin(), l.names->end(), name, std::less<>()))
    return Found::kExact;
  if (!l.foldedMade) {
    l.foldedMade = true;
    l.folded.reserve(l.names->size());
    for (const auto& n : *l.names) l.folded.emplace(FoldedName(n), n);
  }
  auto it = l.folded.find(FoldedName(std::string(name)));
  if (it == l.folded.end()) return Found::kMissing;
  if (actual) *actual = it->second;
  return Found::kOtherCase;
}

void DirectoryNames::Fill(Listing& l, std::vector<std::string> names) {
  if (!std::is_sorted(names.begin(), names.end())) std::sort(names.begin(), names.end());
  l.own = std::move(names);
  l.names = &l.own;
}

void DirectoryNames::Seed(const std::string& directory, const std::vector<std::string>& names) {
  auto& slot = listings_[DirectoryKey(directory)];
  if (slot) return;
  slot = std::make_unique<Listing>();
  if (std::is_sorted(names.begin(), names.end())) {
    slot->names = &names;
  } else {
    Fill(*slot, names);
  }
}

// Expects a key made by DirectoryKey. A directory that cannot be listed is remembered as empty, so
// every name in it is then kMissing.
DirectoryNames::Listing& DirectoryNames::ListingOf(const std::string& directory) {
  auto& slot = listings_[directory];
  if (!slot) {
    slot = std::make_unique<Listing>();
    std::vector<std::string> names;
    ListDirectory(fs_, directory, names, nullptr);
    Fill(*slot, std::move(names));
  }
  return *slot;
}

}  // namespace planset::archive
