// planset_bench_raster: the cost of the raster check's reading of sizes.
//
//   planset_bench_raster make DIR COUNT   COUNT TIFF rasters r00001.tif ...
//                                         (64 x 64, as GDAL writes them) and
//                                         big.tif, 10000 x 10000 pixels,
//                                         DEFLATE-compressed, in DIR
//   planset_bench_raster read DIR COUNT   reads the size of each of them with
//                                         ReadRasterSize and prints the
//                                         figures below
//
// Printed by read: "setup-seconds" (GDAL's first set-up, in the first read),
// "sizes-seconds" (the COUNT small rasters after it), "big-size-seconds"
// (big.tif's size, the quickest of 5 reads), "big-decode-seconds" (every
// pixel of big.tif decoded by GDAL, once: what reading the size must not
// cost).
#include <cpl_conv.h>
#include <gdal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster/raster_info.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Name(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "r%05d.tif", i);
  return b;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "planset_bench_raster: %s\n", what.c_str());
  std::exit(1);
}

void Make(const std::string& dir, int count) {
  std::filesystem::create_directories(dir);
  GDALAllRegister();
  GDALDriverH tiff = GDALGetDriverByName("GTiff");
  // One small raster, copied COUNT times (the benchmark's data, not the
  // product, writes these files directly).
  const std::string first = dir + "/" + Name(1);
  {
    GDALDatasetH ds = GDALCreate(tiff, first.c_str(), 64, 64, 1, GDT_Byte, nullptr);
    if (ds == nullptr) Fail("cannot create " + first);
    std::vector<unsigned char> row(64 * 64, 255);
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 64, 64, row.data(), 64, 64, GDT_Byte,
                     0, 0) != CE_None) {
      Fail("cannot write " + first);
    }
    GDALClose(ds);
  }
  for (int i = 2; i <= count; ++i) {
    std::filesystem::copy_file(first, dir + "/" + Name(i),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A whole sheet at 800 dpi and more: 10000 x 10000, in 512-pixel tiles.
  const std::string big = dir + "/big.tif";
  const char* const options[] = {"COMPRESS=DEFLATE", "ZLEVEL=1",       "TILED=YES",
                                 "BLOCKXSIZE=512",   "BLOCKYSIZE=512", nullptr};
  GDALDatasetH ds =
      GDALCreate(tiff, big.c_str(), 10000, 10000, 1, GDT_Byte, const_cast<char**>(options));
  if (ds == nullptr) Fail("cannot create " + big);
  std::vector<unsigned char> band(static_cast<size_t>(10000) * 512);
  for (int y = 0; y < 10000; y += 512) {
    const int rows = std::min(512, 10000 - y);
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < 10000; ++x)
        band[static_cast<size_t>(r) * 10000 + static_cast<size_t>(x)] =
            static_cast<unsigned char>(((x / 7) ^ ((y + r) / 5)) * 37);
    }
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, y, 10000, rows, band.data(), 10000,
                     rows, GDT_Byte, 0, 0) != CE_None) {
      Fail("cannot write " + big);
    }
  }
  GDALClose(ds);
}

void Read(const std::string& dir, int count) {
  using planset::raster::ReadRasterSize;
  double t0 = Now();
  auto first = ReadRasterSize(planset::FileSystem::Default(), dir + "/" + Name(1));
  double setup = Now() - t0;
  if (!first.ok()) Fail(first.status().message());
  t0 = Now();
  long long pixels = 0;
  for (int i = 1; i <= count; ++i) {
    auto s = ReadRasterSize(planset::FileSystem::Default(), dir + "/" + Name(i));
    if (!s.ok()) Fail(s.status().message());
    pixels += s.value().width * s.value().height;
  }
  const double sizes = Now() - t0;
  if (pixels != 64LL * 64 * count) Fail("the sizes read are wrong");

  const std::string big = dir + "/big.tif";
  double bigSize = 1e9;
  for (int k = 0; k < 5; ++k) {
    t0 = Now();
    auto s = ReadRasterSize(planset::FileSystem::Default(), big);
    bigSize = std::min(bigSize, Now() - t0);
    if (!s.ok() || s.value().width != 10000 || s.value().height != 10000)
      Fail("big.tif: wrong size");
  }
  // Every pixel decoded, in bands of 512 rows.
  t0 = Now();
  GDALDatasetH ds = GDALOpen(big.c_str(), GA_ReadOnly);
  if (ds == nullptr) Fail("cannot open " + big);
  std::vector<unsigned char> band(static_cast<size_t>(10000) * 512);
  unsigned long long sum = 0;
  for (int y = 0; y < 10000; y += 512) {
    const int rows = std::min(512, 10000 - y);
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, y, 10000, rows, band.data(), 10000, rows,
                     GDT_Byte, 0, 0) != CE_None) {
      Fail("cannot read " + big);
    }
    sum += band[0];
  }
  GDALClose(ds);
  const double decode = Now() - t0;
  std::printf(
      "setup-seconds %.6f\nsizes-seconds %.6f\nbig-size-seconds %.6f\nbig-decode-seconds "
      "%.6f\nchecksum %llu\n",
      setup, sizes, bigSize, decode, sum);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) Fail("usage: planset_bench_raster make|read DIR COUNT");
  const std::string mode = argv[1], dir = argv[2];
  const int count = std::atoi(argv[3]);
  if (count < 1) Fail("COUNT must be at least 1");
  if (mode == "make") {
    Make(dir, count);
  } else if (mode == "read") {
    Read(dir, count);
  } else {
    Fail("usage: planset_bench_raster make|read DIR COUNT");
  }
  return 0;
}
