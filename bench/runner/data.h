// The data of the benchmarks, made afresh in a temporary directory by each
// run: registration files written by `planset-cli register`, the catalog of a
// re-registration made by `planset-cli export` plus two columns, a large
// workspace and a directory of many rasters.
#pragma once

#include <string>
#include <vector>

namespace planset::bench {

// Writes `count` registration files into `dir` (created if need be) with
// `cli register` itself: empty raster files are created first, then
// registered 100 to a row (--step y), each row one sheet further north, at
// 1:500 and 300 dpi; the rasters are removed again unless `keepRasters`.
// Returns the names of the registration files (relative to `dir`) in the
// order they were written.
std::vector<std::string> MakeRegistrationFiles(const std::string& cli, const std::string& dir,
                                               int count, bool keepRasters = false);

// The re-registration catalog: `cli export` of `files` (in `dir`), and on
// every line two more columns, the new X and Y (the old ones moved by
// +1000 m and -500 m). Written to `dir`/`name`; returns its number of lines.
int MakeReregistrationCatalog(const std::string& cli, const std::string& dir,
                              const std::vector<std::string>& files, const std::string& name);

// A workspace of `layers` raster layers, each with its Open Table line and a
// layer block with a zoom line, as MapInfo writes it (Windows-1251, CR LF).
// Returns its size in bytes.
long long MakeWorkspace(const std::string& path, int layers);

// `count` empty raster files r00001.tif ... in `dir`.
void MakeRasters(const std::string& dir, int count);

// Copies every regular file of `from` over the file of that name in `to`
// (created if need be), and syncs the file system so that a measurement
// after it does not pay for the copy's write-back.
void CopyFiles(const std::string& from, const std::string& to);

// Writes `bytes` to `path`; ends the runner on failure.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace planset::bench
