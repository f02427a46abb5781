// The window's raster switches in the user's configuration directory.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/user_config.h"
#include "forms/raster_options.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Follows one settings file from its path through saving and loading. Loading returns no error: a
// missing file or an unusable value falls back to the defaults, whereas saving reports failure
// through its status.
TEST(RasterOptions, RememberedInTheUserConfigurationDirectory) {
  TempDir home;
#ifdef _WIN32
  ASSERT_EQ(::_putenv_s("APPDATA", home.path().c_str()), 0);  // an ASCII path here
  EXPECT_EQ(RasterOptionsPath(), home.path() + "\\planset\\raster.cfg");
#else
  ::setenv("XDG_CONFIG_HOME", (home.path() + "/conf").c_str(), 1);
  EXPECT_EQ(UserConfigDirectory(), home.path() + "/conf/planset");
  EXPECT_EQ(RasterOptionsPath(), home.path() + "/conf/planset/raster.cfg");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", home.path().c_str(), 1);
  // A relative XDG_CONFIG_HOME is ignored, as the XDG specification asks, and the path falls back
  // to .config under HOME.
  EXPECT_EQ(RasterOptionsPath(), home.path() + "/.config/planset/raster.cfg");
#endif

  const std::string path = RasterOptionsPath();
  EXPECT_EQ(LoadRasterOptions(FileSystem::Default(), path),
            RasterWindowOptions{});  // nothing stored yet
  RasterWindowOptions o{true, true, "лист {x:m}_{y:m}"};
  ASSERT_TRUE(SaveRasterOptions(FileSystem::Default(), path, o).ok());  // creates .config/planset
  // The Cyrillic letters are stored as one byte each rather than as UTF-8, and the load below must
  // turn them back into the same pattern.
  EXPECT_EQ(ReadBytes(path),
            "FitRaster=1\r\nCornerFromName=1\r\nNamePattern=\xEB\xE8\xF1\xF2 {x:m}_{y:m}\r\n"
            "SizeCheck=0\r\nAskExisting=0\r\nNextSheet=0\r\nNextSheetAxis=y\r\n");
  EXPECT_EQ(LoadRasterOptions(FileSystem::Default(), path), o);
  // The questions and the next sheet are remembered with the other switches.
  RasterWindowOptions all = o;
  all.sizeCheck = all.askExisting = all.nextSheet = true;
  all.nextSheetAxis = 'x';
  ASSERT_TRUE(SaveRasterOptions(FileSystem::Default(), path, all).ok());
  EXPECT_EQ(LoadRasterOptions(FileSystem::Default(), path), all);
  // A file of an earlier version (three lines) keeps them off.
  WriteBytes(path,
             "FitRaster=1\r\nCornerFromName=1\r\nNamePattern={x}-{y}*\r\nNextSheetAxis=z\r\n");
  // The axis z is neither x nor y, so the default stays.
  EXPECT_EQ(LoadRasterOptions(FileSystem::Default(), path),
            (RasterWindowOptions{true, true, "{x}-{y}*"}));

  WriteBytes(path, "FitRaster=yes\r\nCornerFromName=1\r\n");
  // Only the bad value is dropped: "yes" leaves FitRaster off, CornerFromName is still read, and
  // the absent pattern becomes "{x}-{y}".
  EXPECT_EQ(LoadRasterOptions(FileSystem::Default(), path),
            (RasterWindowOptions{false, true, "{x}-{y}"}));
  EXPECT_FALSE(SaveRasterOptions(FileSystem::Default(), "", o).ok());
}

}  // namespace
}  // namespace planset::raster
