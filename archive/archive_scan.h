// Finding the files of an archive: the registration files and rasters of
// directories, and the names a directory holds, for telling whether a raster
// named by a registration file is there.
#pragma once

#include "core/file/file.h"

#include <atomic>
#include <functional>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/status.h"

namespace planset::archive {

// A name's letter-case-free form (Windows-1251 upper case where the name
// can be held in that code page, ASCII upper case otherwise).
std::string FoldedName(const std::string& utf8);

bool IsRegistrationName(const std::string& name);  // *.TAB, any case
bool IsRasterName(const std::string& name);        // tif pcx bmp gif jpg tga, any case

struct ArchiveFiles {
  std::vector<std::string> registrationFiles;  // in the order of the paths, each sorted
  std::vector<std::string> rasters;            // of the listed directories, sorted
  // Every listed directory with the names of its files, sorted.
  std::vector<std::pair<std::string, std::vector<std::string>>> listings;
  bool cancelled = false;  // ended by `stopped`; the lists are incomplete
};

// The files of `paths` (directories or files; a file is taken as a
// registration file whatever its name). kNotFound for a path that does not
// exist. A registration file is listed once: a link to a file listed
// already, under its own name or by another link, is left out.
// `recursivePaths` are directories taken with those below them. `stopped`,
// when given, is asked before each path and each directory.
// Everything is looked at on `fs`.
Result<ArchiveFiles> FindArchiveFiles(FileSystem& fs, const std::vector<std::string>& paths,
                                      bool recursive,
                                      const std::vector<std::string>& recursivePaths = {},
                                      const std::function<bool()>& stopped = {});

// The names of the directories an archive's listing holds, for telling
// without a look at the disk that a file is in none of them. Read-only once
// made (the letter-case-free names of a directory are made at its first
// question, once): safe to ask from several threads. The listings must
// outlive it.
class ListedNames {
 public:
  explicit ListedNames(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& listings);
  ListedNames(const ListedNames&) = delete;
  ListedNames& operator=(const ListedNames&) = delete;
  // True when `path` lies in a listed directory that holds no file of its
  // name in any letter case; false when it is there, or its directory was
  // not listed.
  bool Absent(const std::string& path) const;

 private:
  struct Listing {
    const std::vector<std::string>* names = nullptr;
    bool sorted = false;  // as the archive's listings are
    mutable std::once_flag foldedMade;
    mutable std::unordered_set<std::string> folded;
  };
  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;
};

// The names of directories, each listed once when first asked for.
class DirectoryNames {
 public:
  // The directories are listed on `fs`, which must outlive the object.
  explicit DirectoryNames(FileSystem& fs) : fs_(fs) {}
  enum class Found { kExact, kOtherCase, kMissing };
  // Whether `path` names a file; for kOtherCase `actual` gets the name on disk.
  Found Look(const std::string& path, std::string* actual);
  // The names of `directory` as listed already (so it is not listed again);
  // sorted names are kept by reference (several objects share an archive's
  // listings without copying them) and must outlive the object.
  void Seed(const std::string& directory, const std::vector<std::string>& names);

 private:
  struct Listing {
    std::vector<std::string> own;                  // the names when not kept by reference
    const std::vector<std::string>* names = &own;  // sorted
    // Folded name -> a name on disk; made at the first name not found as it
    // is (most archives never need it).
    std::unordered_map<std::string, std::string> folded;
    bool foldedMade = false;
  };
  Listing& ListingOf(const std::string& directory);
  static void Fill(Listing& l, std::vector<std::string> names);
  FileSystem& fs_;
  std::unordered_map<std::string, std::unique_ptr<Listing>> listings_;
};

}  // namespace planset::archive
