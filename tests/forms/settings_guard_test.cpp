// The window program's settings files (planset.cfg in the start directory,
// the raster window's options, the remembered directories, the sheet map's
// folder) are outputs like any other: never written through another user's
// planted link, never over a file the tools would take for their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "forms/raster_options.h"
#include "forms/remembered_directories.h"
#include "forms/settings_file.h"
#include "forms/sheet_map_form.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

FileSystem& Fs() { return FileSystem::Default(); }

struct Writer {
  const char* what;
  std::function<Status(const std::string&)> save;
  bool reports = true;          // its status tells a file not written
  bool makesDirectory = false;  // it makes its file's missing directory
};

const Writer kWriters[] = {
    {"planset.cfg at the end",
     [](const std::string& p) { return SaveSettings(Fs(), SheetSettings{}, p); }},
    {"planset.cfg recovered at the start",
     [](const std::string& p) {
       SheetSettings s;
       testsupport::ScriptedPrompter prompter;
       (void)LoadSettings(Fs(), s, p, "3.75", prompter);
       return Status::Ok();  // the start says nothing of it: the file shows
     },
     false},
    {"the raster window's options",
     [](const std::string& p) {
       return raster::SaveRasterOptions(Fs(), p, raster::RasterWindowOptions{});
     },
     true, true},
    {"the remembered directories",
     [](const std::string& p) {
       return SaveRememberedDirectories(Fs(), p, RememberedDirectories{});
     },
     true, true},
    {"the sheet map's folder",
     [](const std::string& p) { return forms::SaveSheetMapFolder(Fs(), p, "/a"); }, true, true},
};

// Over a registration file or a workspace (by its own name, or by the
// operator's own link to it) nothing is written; an earlier settings file
// is written again.
TEST(SettingsGuard, NoSettingsFileIsWrittenOverAFileOfTheTools) {
  const std::string tab = CrLf(testsupport::WrittenTab());
  const std::string workspace = "!Workspace\r\n!Version 400\r\n!Charset WindowsCyrillic\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    bool link;  // the settings name is a link to the file
    bool written;
  };
  const Case cases[] = {
      {"a registration file", tab, false, false},
      {"a workspace", workspace, false, false},
      {"a link to a registration file", tab, true, false},
      {"an earlier settings file", "Scale   =500\r\n", false, true},
  };
  for (const Writer& w : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.what) + ", " + c.what);
      TempDir dir;
      const std::string file = dir.Path("kept.TAB");
      WriteBytes(file, c.bytes);
      std::string path = file;
#ifndef _WIN32
      if (c.link) {
        path = dir.Path("planset.cfg");
        ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
      }
#else
      if (c.link) continue;  // links are the POSIX half's
#endif
      Status st = w.save(path);
      if (c.written) {
        EXPECT_TRUE(st.ok()) << st.message();
        EXPECT_NE(ReadBytes(file), c.bytes);
      } else {
        if (w.reports) {
          EXPECT_FALSE(st.ok());
        }
        EXPECT_EQ(ReadBytes(file), c.bytes);
      }
    }
  }
}

#ifndef _WIN32
// Another user's link in a sticky world-writable start directory, pointing
// at the operator's notes: no settings file is written through it, at the
// start or at the end; the notes keep their bytes and the link stays.
TEST(SettingsGuard, NoSettingsFileIsWrittenThroughAnotherUsersPlantedLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  for (const Writer& w : kWriters) {
    SCOPED_TRACE(w.what);
    TempDir dir;
    std::filesystem::create_directory(dir.Path("home"));
    std::filesystem::create_directory(dir.Path("shared"));
    ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
    const std::string notes = dir.Path("home/notes.txt");
    WriteBytes(notes, "alice's notes\n");
    const std::string link = dir.Path("shared/planset.cfg");
    ASSERT_EQ(::symlink(notes.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 54321, static_cast<gid_t>(-1)), 0);
    Status st = w.save(link);
    if (w.reports) {
      EXPECT_FALSE(st.ok());
    }
    EXPECT_EQ(ReadBytes(notes), "alice's notes\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Nothing was made beside the notes either.
    size_t beside = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path("home")))
      ++beside;
    EXPECT_EQ(beside, 1u);
  }
}

// Another user's link to the operator's directory, in a sticky
// world-writable one, on the way to a settings file whose own directory is
// still to be made: no directory is made where the link points, and the
// settings are not written.
TEST(SettingsGuard, NoSettingsDirectoryIsMadeThroughAnotherUsersPlantedLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  for (const Writer& w : kWriters) {
    if (!w.makesDirectory) continue;
    SCOPED_TRACE(w.what);
    TempDir dir;
    std::filesystem::create_directory(dir.Path("home"));
    std::filesystem::create_directory(dir.Path("shared"));
    ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
    WriteBytes(dir.Path("home/notes.txt"), "alice's notes\n");
    const std::string link = dir.Path("shared/d");
    ASSERT_EQ(::symlink("../home", link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), 54321, static_cast<gid_t>(-1)), 0);
    Status st = w.save(link + "/planset/settings.cfg");
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(testsupport::NamesIn(dir.Path("home")), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Where nobody planted a link, the missing directory is made.
    st = w.save(dir.Path("own/planset/settings.cfg"));
    EXPECT_TRUE(st.ok()) << st.message();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path("own/planset/settings.cfg")));
  }
}
#endif

}  // namespace
}  // namespace planset
