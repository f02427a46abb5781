// The file layer's safe replace on real files: what it never touches, what
// it keeps, and how it keeps two runs apart.
#include "core/file/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "core/file/replace_batch.h"
#include "core/file/temp_name.h"
#include "core/textfile.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Names;
using testsupport::NamesIn;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

FileSystem& Fs() { return FileSystem::Default(); }

// Replaces `path` with `bytes` step by step; the status of the first step
// that fails, and the temporary path used.
struct Replaced {
  Status status;
  std::string tempPath;
  std::vector<std::string> warnings;
};
Replaced Replace(const std::string& path, const std::string& bytes,
                 const std::string& preferred = "") {
  Replaced out;
  auto begun = Fs().BeginReplace(path, {preferred});
  if (!begun.ok()) {
    out.status = begun.status();
    return out;
  }
  Replacement& r = *begun.value();
  out.status = r.CreateTemporary();
  out.tempPath = r.tempPath();
  if (out.status.ok()) out.status = r.Write(bytes);
  if (out.status.ok()) out.status = r.Finish();
  if (out.status.ok()) out.status = r.Install();
  out.warnings = r.warnings();
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// What a link says, or a file holds; empty for a directory.
std::string TextAt(const std::string& path) {
  if (std::filesystem::is_symlink(path))
    return "-> " + std::filesystem::read_symlink(path).string();
  if (std::filesystem::is_directory(path)) return {};
  return ReadBytes(path);
}

// Whatever holds the preferred temporary name is left exactly as it was, and
// the target is still replaced, under another name beside it.
TEST(SafeReplace, NeverTouchesWhatHoldsTheTemporaryName) {
  struct Case {
    const char* what;
    void (*plant)(const TempDir& dir);
  };
  const Case cases[] = {
      {"link to another file",
       [](const TempDir& d) {
         WriteBytes(d.Path("victim.txt"), "victim");
         ASSERT_EQ(::symlink("victim.txt", d.Path("a.tmp").c_str()), 0);
       }},
      {"link to the target",
       [](const TempDir& d) { ASSERT_EQ(::symlink("a.TAB", d.Path("a.tmp").c_str()), 0); }},
      {"dangling link",
       [](const TempDir& d) { ASSERT_EQ(::symlink("nowhere", d.Path("a.tmp").c_str()), 0); }},
      {"regular file", [](const TempDir& d) { WriteBytes(d.Path("a.tmp"), "a user's file"); }},
      {"directory", [](const TempDir& d) { ::mkdir(d.Path("a.tmp").c_str(), 0755); }},
      {"hard link to the target",
       [](const TempDir& d) {
         ASSERT_EQ(::link(d.Path("a.TAB").c_str(), d.Path("a.tmp").c_str()), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir.Path("a.TAB"), "old");
    ::chmod(dir.Path("a.TAB").c_str(), 0640);
    c.plant(dir);
    std::error_code ec;
    auto before = std::filesystem::symlink_status(dir.Path("a.tmp"), ec).type();
    std::string beforeText = TextAt(dir.Path("a.tmp"));
    auto victim = ReadBytes(dir.Path("victim.txt"));

    Replaced r = Replace(dir.Path("a.TAB"), "new", dir.Path("a.tmp"));
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_NE(r.tempPath, dir.Path("a.tmp"));
    EXPECT_EQ(std::filesystem::path(r.tempPath).parent_path(), std::filesystem::path(dir.path()));
    EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.Path("a.TAB")));
    EXPECT_EQ(ModeOf(dir.Path("a.TAB")) & 0777, 0640u);
    EXPECT_EQ(std::filesystem::symlink_status(dir.Path("a.tmp"), ec).type(), before);
    EXPECT_EQ(TextAt(dir.Path("a.tmp")), beforeText);
    EXPECT_EQ(ReadBytes(dir.Path("victim.txt")), victim);
    EXPECT_FALSE(std::filesystem::exists(r.tempPath));
  }
}

TEST(SafeReplace, PreferredNameUsedWhenFreeAndBesideTheTarget) {
  TempDir dir;
  ::mkdir(dir.Path("maps.v2").c_str(), 0755);
  WriteBytes(dir.Path("maps.v2/city.WOR"), "old");
  WriteBytes(dir.Path("maps_.wor"), "unrelated");
  // The format's name lies in the parent directory: a name beside the
  // workspace is taken instead, the parent's file untouched.
  Replaced away = Replace(dir.Path("maps.v2/city.WOR"), "new", dir.Path("maps_.wor"));
  ASSERT_TRUE(away.status.ok()) << away.status.message();
  EXPECT_EQ(std::filesystem::path(away.tempPath).parent_path(),
            std::filesystem::path(dir.Path("maps.v2")));
  EXPECT_EQ(ReadBytes(dir.Path("maps_.wor")), "unrelated");
  EXPECT_EQ(ReadBytes(dir.Path("maps.v2/city.WOR")), "new");

  // Free and beside: that very name.
  auto begun = Fs().BeginReplace(dir.Path("maps.v2/city.WOR"), {dir.Path("maps.v2/city_.wor")});
  ASSERT_TRUE(begun.ok());
  ASSERT_TRUE(begun.value()->CreateTemporary().ok());
  EXPECT_EQ(begun.value()->tempPath(), dir.Path("maps.v2/city_.wor"));
}

TEST(SafeReplace, LinkTargetRewrittenAtTheFileItNames) {
  TempDir dir;
  ::mkdir(dir.Path("store").c_str(), 0755);
  WriteBytes(dir.Path("store/real.TAB"), "old");
  ASSERT_EQ(::symlink("store/real.TAB", dir.Path("a.TAB").c_str()), 0);
  Replaced r = Replace(dir.Path("a.TAB"), "new", dir.Path("a.tmp"));
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("a.TAB")));
  EXPECT_EQ(ReadBytes(dir.Path("store/real.TAB")), "new");
  EXPECT_EQ(std::filesystem::path(r.tempPath).parent_path(),
            std::filesystem::path(dir.Path("store")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.tmp")));

  // A dangling link: the new file is made where it points.
  ASSERT_EQ(::symlink("store/new.TAB", dir.Path("b.TAB").c_str()), 0);
  ASSERT_TRUE(Replace(dir.Path("b.TAB"), "fresh").status.ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("b.TAB")));
  EXPECT_EQ(ReadBytes(dir.Path("store/new.TAB")), "fresh");
}

// A link planted by another user in a directory others may write is never
// followed, by root either; the process's own link there, and another
// user's link in a directory only its owner writes, are.
TEST(SafeReplace, ALinkPlantedByAnotherUserInASharedDirectoryIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  const uid_t other = 54321;
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link, sticky world-writable directory", 01777, other, false},
      {"another user's link, group-writable directory", 0775, other, false},
      {"another user's link, world-writable directory", 0777, other, false},
      {"the process's own link, sticky directory", 01777, ::geteuid(), true},
      {"another user's link, a directory only its owner writes", 0755, other, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::mkdir(dir.Path("secret").c_str(), 0700);
    WriteBytes(dir.Path("secret/notes.txt"), "root's notes");
    ::mkdir(dir.Path("shared").c_str(), 0755);
    ASSERT_EQ(::chmod(dir.Path("shared").c_str(), c.dirMode), 0);
    const std::string link = dir.Path("shared/planset.cfg");
    ASSERT_EQ(::symlink(dir.Path("secret/notes.txt").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    Status st = WriteFileAtomically(link, "settings");
    if (c.followed) {
      EXPECT_TRUE(st.ok()) << st.message();
      EXPECT_EQ(ReadBytes(dir.Path("secret/notes.txt")), "settings");
    } else {
      EXPECT_FALSE(st.ok());
      EXPECT_NE(st.message().find("по ней не переходят"), std::string::npos) << st.message();
      EXPECT_EQ(ReadBytes(dir.Path("secret/notes.txt")), "root's notes");
      EXPECT_EQ(Names(dir), (std::vector<std::string>{"secret", "shared"}));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// Links anywhere on a path, and chains of links, are followed by the same
// rule as a link at its end: every link on the way is looked at in the
// directory it lies in, and one that another user planted in a directory
// others may write stops the path there, for a replace and for a reading,
// whatever led to it. A loop of links is an error, not a hang.
TEST(SafeReplace, LinksOnTheWayAndChainsOfLinksFollowTheSameRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  const uid_t other = 54321;
  const uid_t me = ::geteuid();
  struct Link {
    const char* at;    // beside the test's directory
    const char* text;  // what it says
    uid_t owner;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    const char* path;  // what is replaced and read
    bool followed;
  };
  const Case cases[] = {
      {"another user's directory link in the middle, sticky directory",
       {{"shared/d", "../secret", other}},
       "shared/d/notes.TAB",
       false},
      {"the process's own directory link in the middle, sticky directory",
       {{"shared/d", "../secret", me}},
       "shared/d/notes.TAB",
       true},
      {"another user's directory link, a directory only its owner writes",
       {{"private/d", "../secret", other}},
       "private/d/notes.TAB",
       true},
      {"a chain whose second link is another user's in the shared directory",
       {{"a.TAB", "shared/l1", me}, {"shared/l1", "../secret/notes.TAB", other}},
       "a.TAB",
       false},
      {"a chain of the process's own links through the shared directory",
       {{"a.TAB", "shared/l1", me}, {"shared/l1", "../secret/notes.TAB", me}},
       "a.TAB",
       true},
      {"a link to a path through another user's directory link",
       {{"a.TAB", "shared/d/notes.TAB", me}, {"shared/d", "../secret", other}},
       "a.TAB",
       false},
      {"an absolute link to a path through another user's directory link",
       {{"a.TAB", "@/shared/d/notes.TAB", me}, {"shared/d", "@/secret", other}},
       "a.TAB",
       false},
      {"an absolute chain of the process's own links",
       {{"a.TAB", "@/shared/l1", me}, {"shared/l1", "@/secret/notes.TAB", me}},
       "a.TAB",
       true},
      {"a loop of links", {{"a.TAB", "b.TAB", me}, {"b.TAB", "a.TAB", me}}, "a.TAB", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::mkdir(dir.Path("secret").c_str(), 0700);
    ::mkdir(dir.Path("shared").c_str(), 0755);
    ::mkdir(dir.Path("private").c_str(), 0755);
    ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
    const std::string notes = dir.Path("secret/notes.TAB");
    WriteBytes(notes, "root's notes");
    for (const Link& l : c.links) {
      std::string text = l.text;
      if (text[0] == '@') text = dir.path() + text.substr(1);
      const std::string at = dir.Path(l.at);
      ASSERT_EQ(::symlink(text.c_str(), at.c_str()), 0) << at;
      ASSERT_EQ(::lchown(at.c_str(), l.owner, static_cast<gid_t>(-1)), 0);
    }
    const std::string path = dir.Path(c.path);
    auto read = Fs().OpenForReading(path);
    EXPECT_EQ(read.ok(), c.followed) << (read.ok() ? "" : read.status().message());
    Status st = WriteFileAtomically(path, "settings");
    if (c.followed) {
      ASSERT_TRUE(st.ok()) << st.message();
      EXPECT_EQ(ReadBytes(notes), "settings");
    } else {
      EXPECT_FALSE(st.ok());
      EXPECT_EQ(ReadBytes(notes), "root's notes");
    }
    for (const Link& l : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(l.at))) << l.at;
    // No copy stays beside the file, nor anywhere on the way.
    for (const char* sub : {"secret", "shared", "private"}) {
      std::set<std::string> expected;
      if (std::string(sub) == "secret") expected.insert("notes.TAB");
      for (const Link& l : c.links) {
        const std::string at = l.at;
        if (at.rfind(std::string(sub) + "/", 0) == 0) expected.insert(at.substr(at.find('/') + 1));
      }
      std::set<std::string> there;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path(sub))) {
        there.insert(e.path().filename().string());
      }
      EXPECT_EQ(there, expected) << sub;
    }
  }
}

// The process's own descriptors by their links (/proc/self/fd/N, /dev/fd/N:
// a file a program hands over, /dev/stdin) are read: the kernel follows
// them, for their text ("/memfd:x (deleted)", "pipe:[123]") names no path.
TEST(SafeReplace, TheProcessOwnDescriptorsAreReadThroughTheirLinks) {
  const int fd = ::memfd_create("planset-test", 0);
  ASSERT_GE(fd, 0);
  const std::string bytes = "a.TAB\nb.TAB\n";
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  for (const std::string dir : {"/proc/self/fd/", "/dev/fd/"}) {
    SCOPED_TRACE(dir);
    auto file = FileSystem::Default().OpenForReading(dir + std::to_string(fd));
    ASSERT_TRUE(file.ok()) << file.status().message();
    std::string got(64, '\0');
    auto n = file.value()->Read(got.data(), got.size());
    ASSERT_TRUE(n.ok()) << n.status().message();
    EXPECT_EQ(got.substr(0, n.value()), bytes);
  }
  ::close(fd);
}

// Links swapped in after a run's start, at the directory on the way, at
// the file's own name or at the second link of a chain: where the swapped
// link is another user's in a directory others may write, it is not
// followed; where the run holds the directory since its start, a name
// that leads elsewhere now is a change. Either way nothing is written: the
// run's file and the other user's target keep their bytes, and no copy
// stays.
TEST(SafeReplace, LinksSwappedAfterTheStartLeadNowhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  const uid_t other = 54321;
  struct Link {
    const char* at;
    const char* text;
    uid_t owner;
  };
  struct Case {
    const char* what;
    mode_t sharedMode;
    std::vector<Link> atStart;
    Link swappedTo;
    const char* path;
  };
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {"the directory on the way, held since the start",
       01777,
       {{"shared/d", "../own", me}},
       {"shared/d", "../secret", other},
       "shared/d/x.TAB"},
      {"the file's own name",
       0777,
       {{"shared/x.TAB", "../own/x.TAB", me}},
       {"shared/x.TAB", "../secret/x.TAB", other},
       "shared/x.TAB"},
      {"the second link of a chain",
       0777,
       {{"own/a.TAB", "../shared/l1", me}, {"shared/l1", "../own/x.TAB", me}},
       {"shared/l1", "../secret/x.TAB", other},
       "own/a.TAB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* sub : {"own", "secret", "shared"}) ::mkdir(dir.Path(sub).c_str(), 0755);
    ::chmod(dir.Path("secret").c_str(), 0700);
    ASSERT_EQ(::chmod(dir.Path("shared").c_str(), c.sharedMode), 0);
    WriteBytes(dir.Path("own/x.TAB"), "the run's file");
    WriteBytes(dir.Path("secret/x.TAB"), "root's notes");
    auto plant = [&](const Link& l) {
      const std::string at = dir.Path(l.at);
      ::unlink(at.c_str());
      ASSERT_EQ(::symlink(l.text, at.c_str()), 0) << at;
      ASSERT_EQ(::lchown(at.c_str(), l.owner, static_cast<gid_t>(-1)), 0);
    };
    for (const Link& l : c.atStart) plant(l);
    const std::string path = dir.Path(c.path);
    DistinctFiles start = DistinctByIdentity({path});
    ASSERT_EQ(start.files.size(), 1u);
    plant(c.swappedTo);

    ReplaceOptions options;
    options.start = start.starts[0];
    auto begun = Fs().BeginReplace(path, options);
    Status st = begun.status();
    if (begun.ok()) {
      Replacement& r = *begun.value();
      st = r.CreateTemporary();
      if (st.ok()) st = r.Write("new");
      if (st.ok()) st = r.Finish();
      if (st.ok()) st = r.Install();
    }
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(ReadBytes(dir.Path("own/x.TAB")), "the run's file");
    EXPECT_EQ(ReadBytes(dir.Path("secret/x.TAB")), "root's notes");
    for (const char* sub : {"own", "secret"}) {
      size_t regular = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.Path(sub))) {
        if (!e.is_symlink()) ++regular;
      }
      EXPECT_EQ(regular, 1u) << sub;
    }
  }
}

// True when `text` is UTF-8 with no character cut short.
bool IsValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 0;
    if (len == 0 || i + len > text.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// Names near the 255-byte limit (Cyrillic: two bytes a letter) still get a
// unique copy name beside them, cut at a letter's border; the copies of two
// such files that differ only at their end do not collide.
TEST(SafeReplace, ALongNameGetsAShortUniqueCopyName) {
  TempDir dir;
  std::string stem;
  while (stem.size() < 246) stem += "\xd0\xb6";  // "ж"
  std::vector<std::string> names = {stem + "1.TAB", stem + "2.TAB", std::string(251, 'a') + ".TAB"};
  std::vector<std::unique_ptr<Replacement>> open;
  std::set<std::string> temps;
  for (const auto& n : names) {
    WriteBytes(dir.Path(n), "old");
    auto begun = Fs().BeginReplace(dir.Path(n), {});  // no format name: a unique one
    ASSERT_TRUE(begun.ok()) << begun.status().message();
    Status st = begun.value()->CreateTemporary();
    ASSERT_TRUE(st.ok()) << st.message();
    std::string temp = std::filesystem::path(begun.value()->tempPath()).filename().string();
    EXPECT_LE(temp.size(), 255u) << temp;
    EXPECT_TRUE(temp.ends_with(".tmp"));
    // Valid UTF-8: no letter cut in two.
    EXPECT_TRUE(IsValidUtf8(temp)) << temp;
    EXPECT_TRUE(temps.insert(temp).second) << temp;
    open.push_back(std::move(begun.value()));
  }
  for (auto& r : open) {
    ASSERT_TRUE(r->Write("new").ok());
    ASSERT_TRUE(r->Finish().ok());
    ASSERT_TRUE(r->Install().ok());
  }
  for (const auto& n : names) EXPECT_EQ(ReadBytes(dir.Path(n)), "new");
  EXPECT_EQ(Names(dir).size(), names.size());
}

TEST(SafeReplace, HardLinkedTargetReplacedInOneStepWithAWarning) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), "old");
  ASSERT_EQ(::link(dir.Path("a.TAB").c_str(), dir.Path("other.TAB").c_str()), 0);
  Replaced r = Replace(dir.Path("a.TAB"), "new");
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "new");
  EXPECT_EQ(ReadBytes(dir.Path("other.TAB")), "old");
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("других имён"), std::string::npos);
}

TEST(SafeReplace, CopyIsPrivateUntilFinishedAndNothingStaysAfterAFailure) {
  TempDir dir;
  std::string path = dir.Path("secret.TAB");
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0600);
  {
    auto begun = Fs().BeginReplace(path, {dir.Path("secret.tmp")});
    ASSERT_TRUE(begun.ok());
    ASSERT_TRUE(begun.value()->CreateTemporary().ok());
    ASSERT_TRUE(begun.value()->Write("half").ok());
    EXPECT_EQ(ModeOf(begun.value()->tempPath()) & 0777, 0600u);
    // The run fails here: the replacement goes away unfinished.
  }
  EXPECT_EQ(Names(dir), std::vector<std::string>{"secret.TAB"});
  EXPECT_EQ(ReadBytes(path), "old");

  // A new file gets the usual permissions, not the private ones.
  ASSERT_TRUE(Replace(dir.Path("new.TAB"), "x").status.ok());
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.Path("new.TAB")) & 0777, 0666u & ~mask);
}

TEST(SafeReplace, ReadOnlyTargetKeepsItsCopyBesideIt) {
  TempDir dir;
  std::string path = dir.Path("ro.TAB");
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0444);
  Replaced r = Replace(path, "new", dir.Path("ro.tmp"));
  EXPECT_EQ(r.status.code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(r.tempPath, dir.Path("ro.tmp"));
  EXPECT_EQ(ReadBytes(r.tempPath), "new");
  EXPECT_EQ(ModeOf(r.tempPath) & 0777, 0444u);
  EXPECT_NE(r.status.message().find("ro.tmp"), std::string::npos);
}

TEST(SafeReplace, OwnerGroupAndExtendedAttributesKept) {
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old");
  if (::setxattr(path.c_str(), "user.planset", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system takes no user extended attributes";
  }
  bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    ::chmod(path.c_str(), 0600);
    // An ACL entry for another user, where the file system has them.
    if (std::system(("setfacl -m u:4323:r " + path + " 2>/dev/null").c_str()) != 0) {
      std::cout << "[ note ] setfacl unavailable: ACL not checked\n";
    }
  } else {
    std::cout << "[ note ] not root: another owner cannot be set up, only attributes checked\n";
  }
  char acl[256];
  ssize_t aclLen = ::getxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);

  ASSERT_TRUE(Replace(path, "new").status.ok());
  struct stat st {};
  ::stat(path.c_str(), &st);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  char value[16] = {};
  ASSERT_EQ(::getxattr(path.c_str(), "user.planset", value, sizeof value), 4);
  EXPECT_EQ(std::string(value, 4), "kept");
  if (aclLen > 0) {
    char after[256];
    ASSERT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", after, sizeof after), aclLen);
    EXPECT_EQ(std::string(after, static_cast<size_t>(aclLen)),
              std::string(acl, static_cast<size_t>(aclLen)));
  }
}

TEST(SafeReplace, AnOwnerThatCannotBeKeptLeavesTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the file to another owner";
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
  ::chmod(path.c_str(), 0666);
  ::chmod(dir.path().c_str(), 0777);
  // A child that is not root may write the file but not give its copy
  // another owner.
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(5555) != 0 || ::setuid(5555) != 0) ::_exit(3);
    Replaced r = Replace(path, "new");
    ::_exit(r.status.ok() ? 0 : (ReadBytes(path) == "old" ? 1 : 2));
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 1);
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Names(dir), std::vector<std::string>{"a.TAB"});
}

// The number of this process's descriptors open on the file at `path` (as
// the file it names now).
int DescriptorsOn(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return 0;
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && st.st_dev == target.st_dev &&
        st.st_ino == target.st_ino)
      ++n;
  }
  return n;
}

// Waits for `state` to hold, for 10 minutes at the most (a bound for a hang).
bool WaitFor(const std::function<bool()>& state) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (!state()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(SafeReplace, ASecondReplaceWaitsAndSeesTheFirstOnesContent) {
  TempDir dir;
  std::string path = dir.Path("a.TAB");
  WriteBytes(path, "1");
  auto first = Fs().BeginReplace(path, {});
  ASSERT_TRUE(first.ok());

  // Held: a short wait gives up.
  ReplaceOptions brief;
  brief.lockWaitMs = 50;
  auto busy = Fs().BeginReplace(path, brief);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.status().code(), Status::Code::kBusy);

  // A patient one gets the file once the first has replaced it, and reads
  // the new content, not the file it first opened. It is seen to wait: it
  // has opened the file (a second descriptor of this process on it) and has
  // not returned while the first still holds it.
  const int openBefore = DescriptorsOn(path);
  ASSERT_EQ(openBefore, 1);  // the first replace's
  ReplaceOptions patient;
  patient.lockWaitMs = 10 * 60 * 1000;  // a bound for a hang, not a wait expected
  auto second = std::async(std::launch::async, [&] {
    auto r = Fs().BeginReplace(path, patient);
    if (!r.ok()) return std::string("failed");
    LineReader reader;
    reader.Attach(*r.value()->original());
    std::string line;
    reader.Next(line);
    return line;
  });
  ASSERT_TRUE(WaitFor([&] { return DescriptorsOn(path) > openBefore; }));
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the second replace returned while the first held the file";
  Replacement& r = *first.value();
  ASSERT_TRUE(r.CreateTemporary().ok());
  ASSERT_TRUE(r.Write("2").ok());
  ASSERT_TRUE(r.Finish().ok());
  EXPECT_EQ(second.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "the second replace returned before the first was installed";
  ASSERT_TRUE(r.Install().ok());
  EXPECT_EQ(second.get(), "2");
}

TEST(SafeReplace, DirectoryAndUnexaminablePathsAreErrors) {
  TempDir dir;
  auto d = Fs().BeginReplace(dir.path(), {});
  ASSERT_FALSE(d.ok());
  EXPECT_NE(d.status().message().find("каталог"), std::string::npos);

  ASSERT_EQ(::symlink("loop", dir.Path("loop").c_str()), 0);
  Result<FileInfo> loop = Fs().Stat(dir.Path("loop/x"));
  ASSERT_FALSE(loop.ok());
  EXPECT_NE(loop.status().message().find("уровней"), std::string::npos) << loop.status().message();
  Result<FileInfo> missing = Fs().Stat(dir.Path("missing"));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value().kind, FileKind::kMissing);
}

TEST(PathKindTest, LinksFollowedAndWhatCannotBeExaminedIsMissing) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), "x");
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("a.TAB", dir.Path("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", dir.Path("to-dir").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Path("dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", dir.Path("loop").c_str()), 0);
  const struct {
    const char* name;
    FileKind kind;
  } cases[] = {
      {"a.TAB", FileKind::kRegular},    {"sub", FileKind::kDirectory},
      {"pipe", FileKind::kOther},       {"to-file", FileKind::kRegular},
      {"to-dir", FileKind::kDirectory}, {"dangling", FileKind::kMissing},
      {"missing", FileKind::kMissing},  {"a.TAB/inside", FileKind::kMissing},
      {"loop/x", FileKind::kMissing},  // too many levels of links: not examinable
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathKind(Fs(), dir.Path(c.name)), c.kind) << c.name;
  }
}

TEST(SafeReplace, DistinctByIdentityTakesEachFileOnce) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), "a");
  WriteBytes(dir.Path("b.TAB"), "b");
  ASSERT_EQ(::link(dir.Path("a.TAB").c_str(), dir.Path("hard.TAB").c_str()), 0);
  ASSERT_EQ(::symlink("b.TAB", dir.Path("soft.TAB").c_str()), 0);
  DistinctFiles d =
      DistinctByIdentity({dir.Path("a.TAB"), dir.Path("b.TAB"), dir.path() + "/./a.TAB",
                          dir.Path("hard.TAB"), dir.Path("soft.TAB"), dir.Path("missing.TAB")});
  EXPECT_EQ(d.files, (std::vector<std::string>{dir.Path("a.TAB"), dir.Path("b.TAB"),
                                               dir.Path("missing.TAB")}));
  EXPECT_EQ(d.repeats, (std::vector<std::string>{dir.path() + "/./a.TAB", dir.Path("hard.TAB"),
                                                 dir.Path("soft.TAB")}));
}

// A run's start over many names of one directory: one listing stands for
// a look at each regular file, and whatever the listing does not show as
// one (a link, a dangling link, a directory, a missing name, a name in
// another letter case) is looked at alone. Each look says what Stat says.
TEST(SafeReplace, ManyNamesOfOneDirectoryAreLookedAtThroughOneListing) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path("sub"));
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    paths.push_back(dir.Path("s" + std::to_string(100 + i) + ".TAB"));
    WriteBytes(paths.back(), "x");
  }
  ASSERT_EQ(::link(paths[0].c_str(), dir.Path("hard.TAB").c_str()), 0);
  ASSERT_EQ(::symlink("s101.TAB", dir.Path("soft.TAB").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.Path("dangling.TAB").c_str()), 0);
  const std::vector<std::string> alone = {dir.Path("soft.TAB"), dir.Path("dangling.TAB"),
                                          dir.Path("sub"), dir.Path("missing.TAB"),
                                          dir.Path("S100.TAB")};
  paths.push_back(dir.Path("hard.TAB"));
  paths.insert(paths.end(), alone.begin(), alone.end());
  testsupport::CountingFileSystem counted;
  const std::vector<NameLook> looks = LookAtNames(counted, paths);
  ASSERT_EQ(looks.size(), paths.size());
  EXPECT_EQ(counted.lists(), 1);
  EXPECT_EQ(counted.calls(), 1 + static_cast<long>(alone.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    Result<FileInfo> info = Fs().Stat(paths[i]);
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(looks[i].status.ok());
    EXPECT_EQ(looks[i].kind, info.value().kind);
    EXPECT_EQ(looks[i].isLink, info.value().isLink);
    if (info.value().kind == FileKind::kRegular) {
      EXPECT_EQ(looks[i].id, info.value().id);
    }
  }
  // Few names of a directory: a look at each, no listing.
  counted.Reset();
  EXPECT_EQ(LookAtNames(counted, {paths[0], paths[1]}).size(), 2u);
  EXPECT_EQ(counted.lists(), 0);
  EXPECT_EQ(counted.calls(), 2);
}

// A directory that holds far more entries than the run names in it is not
// listed: its names are looked at one by one.
TEST(SafeReplace, AFewNamesOfALargeDirectoryAreLookedAtAlone) {
  TempDir dir;
  std::vector<std::string> named;
  for (int i = 0; i < 2000; ++i) {
    const std::string path = dir.Path("r" + std::to_string(10000 + i) + ".TAB");
    WriteBytes(path, "x");
    if (i % 50 == 0) named.push_back(path);
  }
  ASSERT_GE(named.size(), 32u);
  // The listing is asked for, then given up at its bound.
  Result<std::vector<ListedFile>> bounded = Fs().ListRegularFiles(dir.path(), named.size() * 16);
  EXPECT_FALSE(bounded.ok());
  Result<std::vector<ListedFile>> whole = Fs().ListRegularFiles(dir.path(), 2000);
  ASSERT_TRUE(whole.ok()) << whole.status().message();
  EXPECT_EQ(whole.value().size(), 2000u);
  testsupport::CountingFileSystem counted;
  const std::vector<NameLook> looks = LookAtNames(counted, named);
  EXPECT_EQ(counted.calls() - counted.lists(), static_cast<long>(named.size()));
  for (const NameLook& look : looks) EXPECT_EQ(look.kind, FileKind::kRegular);
}

// Hard links among many names of one directory (found through its
// listing) are repeats as they are among a few; a stop request during the
// look ends it with nothing taken.
TEST(SafeReplace, DistinctByIdentityThroughAListingTakesEachFileOnce) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 50; ++i) {
    paths.push_back(dir.Path("s" + std::to_string(100 + i) + ".TAB"));
    WriteBytes(paths.back(), std::to_string(i));
  }
  ASSERT_EQ(::link(paths[3].c_str(), dir.Path("hard.TAB").c_str()), 0);
  std::vector<std::string> named = paths;
  named.insert(named.begin() + 10, dir.Path("hard.TAB"));
  DistinctFiles d = DistinctByIdentity(named);
  EXPECT_FALSE(d.stopped);
  EXPECT_EQ(d.files, paths);
  EXPECT_EQ(d.repeats, std::vector<std::string>{dir.Path("hard.TAB")});
  ASSERT_EQ(d.starts.size(), paths.size());
  for (const auto& start : d.starts) EXPECT_TRUE(start.known);

  testsupport::CountingFileSystem counted;
  bool asked = false;
  counted.onCall = [&](long) { asked = true; };
  DistinctFiles stopped = DistinctByIdentity(named, counted, [&] { return asked; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_TRUE(stopped.files.empty());
}

// The copies of a batch all ask for the run's one temporary name (the
// re-registration's catalog name): the first gets it, every other one a
// name of its own beside its file; names that stale files hold are passed
// over and those files left as they were.
TEST(SafeReplace, CopiesSharingOneTemporaryNameEachGetTheirOwn) {
  TempDir dir;
  constexpr int kFiles = 300;
  std::vector<std::unique_ptr<Replacement>> open;
  std::set<std::string> temps;
  for (int i = 0; i < kFiles; ++i) {
    std::string path = dir.Path("f" + std::to_string(i) + ".TAB");
    WriteBytes(path, "old");
    auto begun = Fs().BeginReplace(path, {dir.Path("kat.Tmp")});
    ASSERT_TRUE(begun.ok()) << begun.status().message();
    ASSERT_TRUE(begun.value()->CreateTemporary().ok());
    const std::string& temp = begun.value()->tempPath();
    if (i == 0) {
      EXPECT_EQ(temp, dir.Path("kat.Tmp"));
    }
    EXPECT_EQ(std::filesystem::path(temp).parent_path(), std::filesystem::path(dir.path()));
    EXPECT_TRUE(temps.insert(temp).second) << temp << " given twice";
    open.push_back(std::move(begun.value()));
  }
  open.clear();  // abandoned: the copies go, the files stay
  EXPECT_EQ(Names(dir).size(), static_cast<size_t>(kFiles));

  // Stale files on the next names the counter would give "x.TAB".
  std::string last;
  for (int i = 0; i < 4; ++i) last = file_detail::TemporaryCandidate("x.TAB", i);
  const uint64_t next = std::stoull(last.substr(std::string("x.TAB.").size())) + 1;
  std::vector<std::string> stale;
  for (uint64_t n = next; n < next + 4; ++n) {
    stale.push_back(dir.Path("x.TAB." + std::to_string(n) + ".tmp"));
    WriteBytes(stale.back(), "stale");
  }
  WriteBytes(dir.Path("x.TAB"), "old");
  Replaced r = Replace(dir.Path("x.TAB"), "new");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  EXPECT_EQ(ReadBytes(dir.Path("x.TAB")), "new");
  EXPECT_EQ(std::count(stale.begin(), stale.end(), r.tempPath), 0);
  for (const auto& s : stale) EXPECT_EQ(ReadBytes(s), "stale") << s;
}

// The format's temporary name goes to the first copy that asks for it and,
// once that copy has gone (installed or abandoned), to the next copy that
// asks; meanwhile the copies asking get names of their own. A file another
// program put under the name keeps it.
TEST(SafeReplace, TheFormatsTemporaryNameIsFreeAgainOnceItsCopyHasGone) {
  struct Case {
    const char* what;
    bool install;
  };
  for (const Case& c : {Case{"installed", true}, Case{"abandoned", false}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string preferred = dir.Path("kat.tmp");
    auto begin = [&](const std::string& name) {
      WriteBytes(dir.Path(name), "old");
      auto begun = Fs().BeginReplace(dir.Path(name), {preferred});
      EXPECT_TRUE(begun.ok()) << begun.status().message();
      EXPECT_TRUE(begun.value()->CreateTemporary().ok());
      return std::move(begun.value());
    };
    std::unique_ptr<Replacement> first = begin("a.TAB");
    EXPECT_EQ(first->tempPath(), preferred);
    std::unique_ptr<Replacement> second = begin("b.TAB");
    EXPECT_NE(second->tempPath(), preferred);
    if (c.install) {
      ASSERT_TRUE(first->Write("new").ok());
      ASSERT_TRUE(first->Finish().ok());
      ASSERT_TRUE(first->Install().ok());
      EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "new");
    } else {
      first->Abandon();
    }
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(preferred));
    std::unique_ptr<Replacement> third = begin("c.TAB");
    EXPECT_EQ(third->tempPath(), preferred);
    third.reset();
    second.reset();
    WriteBytes(preferred, "another program's");
    std::unique_ptr<Replacement> fourth = begin("d.TAB");
    EXPECT_NE(fourth->tempPath(), preferred);
    fourth.reset();
    EXPECT_EQ(ReadBytes(preferred), "another program's");
  }
}

// Copies finished without a sync each, installed together: a copy that can
// no longer take its place stops the commit there; the ones before it are
// in place, the ones after it wait unchanged, and abandoning them leaves
// nothing behind.
TEST(ReplaceBatchTest, StopsAtACopyThatCannotTakeItsPlace) {
  TempDir dir;
  ReplaceBatch batch(10);
  for (int i = 0; i < 5; ++i) {
    std::string path = dir.Path("f" + std::to_string(i) + ".TAB");
    WriteBytes(path, "old");
    auto begun = Fs().BeginReplace(path, {dir.Path("f" + std::to_string(i) + ".tmp")});
    ASSERT_TRUE(begun.ok());
    ASSERT_TRUE(begun.value()->CreateTemporary().ok());
    ASSERT_TRUE(begun.value()->Write("new").ok());
    ASSERT_TRUE(begun.value()->Finish(/*sync=*/false).ok());
    batch.Add(std::move(begun.value()));
  }
  EXPECT_FALSE(batch.full());
  ::chmod(dir.Path("f2.TAB").c_str(), 0444);
  ReplaceBatch::Committed c = batch.Commit();
  EXPECT_EQ(c.installed, 2u);
  EXPECT_TRUE(c.copyFailed);
  EXPECT_EQ(c.status.code(), Status::Code::kReadOnly);
  EXPECT_EQ(batch.size(), 2u);
  EXPECT_EQ(ReadBytes(dir.Path("f0.TAB")), "new");
  EXPECT_EQ(ReadBytes(dir.Path("f1.TAB")), "new");
  EXPECT_EQ(ReadBytes(dir.Path("f2.TAB")), "old");
  EXPECT_EQ(ReadBytes(dir.Path("f2.tmp")), "new");  // the read-only file's copy stays
  batch.Abandon();
  EXPECT_EQ(ReadBytes(dir.Path("f3.TAB")), "old");
  EXPECT_EQ(ReadBytes(dir.Path("f4.TAB")), "old");
  EXPECT_EQ(Names(dir),
            (std::vector<std::string>{"f0.TAB", "f1.TAB", "f2.TAB", "f2.tmp", "f3.TAB", "f4.TAB"}));
}

// A private directory: made beside the given one under a fresh name with
// the prefix, for its owner alone, and gone with the files put in it when
// the object goes; two at once get two names. One that cannot be made says
// why and leaves nothing to remove.
TEST(PrivateDirectoryTest, MadeForTheOwnerAloneAndRemovedWithItsFiles) {
  TempDir dir;
  FileSystem& fs = FileSystem::Default();
  std::string kept;
  {
    PrivateDirectory work(fs, dir.path(), ".work-");
    PrivateDirectory other(fs, dir.path(), ".work-");
    ASSERT_FALSE(work.path().empty()) << work.status().message();
    ASSERT_TRUE(work.status().ok());
    EXPECT_NE(work.path(), other.path());
    EXPECT_EQ(work.path().rfind(dir.Path(".work-"), 0), 0u) << work.path();
    struct stat st {};
    ASSERT_EQ(::stat(work.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WriteBytes(work.path() + "/a.mif", "a");
    WriteBytes(work.path() + "/a.mid", "b");
    kept = work.path();
  }
  EXPECT_TRUE(Names(dir).empty()) << kept;

  PrivateDirectory missing(fs, dir.Path("no/such"), ".work-");
  EXPECT_TRUE(missing.path().empty());
  EXPECT_FALSE(missing.status().ok());
}

// Another user's link to a directory, in a sticky world-writable one, on the
// way to where a private directory (or any directory) is asked for: no
// directory is made where it points, and nothing there is removed by a name
// through it, by root either; the link stays a link. The process's own link
// on the way is followed as before.
TEST(PrivateDirectoryTest, NeitherMadeNorRemovedThroughAnotherUsersPlantedLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link another owner";
  TempDir dir;
  FileSystem& fs = FileSystem::Default();
  ASSERT_EQ(::mkdir(dir.Path("secret").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.Path("secret/.work-kept").c_str(), 0700), 0);
  WriteBytes(dir.Path("secret/notes.txt"), "root's notes");
  ASSERT_EQ(::mkdir(dir.Path("shared").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.Path("shared").c_str(), 01777), 0);
  const std::string planted = dir.Path("shared/d");
  ASSERT_EQ(::symlink("../secret", planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), 54321, static_cast<gid_t>(-1)), 0);
  const std::vector<std::string> secret = {".work-kept", "notes.txt"};

  {
    PrivateDirectory work(fs, planted, ".work-");
    EXPECT_TRUE(work.path().empty()) << work.path();
    EXPECT_FALSE(work.status().ok());
  }
  EXPECT_FALSE(fs.MakePrivateDirectory(planted, ".work-").ok());
  EXPECT_FALSE(fs.MakeDirectories(planted + "/new/deeper").ok());
  EXPECT_FALSE(fs.RemoveEmptyDirectory(planted + "/.work-kept").ok());
  EXPECT_FALSE(fs.Remove(planted + "/notes.txt").ok());
  EXPECT_EQ(NamesIn(dir.Path("secret")), secret);
  EXPECT_EQ(ReadBytes(dir.Path("secret/notes.txt")), "root's notes");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));

  // The process's own link on the way is the operator's choice.
  const std::string own = dir.Path("shared/own");
  ASSERT_EQ(::symlink("../secret", own.c_str()), 0);
  std::string made;
  {
    PrivateDirectory work(fs, own, ".work-");
    ASSERT_FALSE(work.path().empty()) << work.status().message();
    made = work.path();
    WriteBytes(made + "/a.mif", "a");
    EXPECT_EQ(NamesIn(dir.Path("secret")).size(), 3u);
  }
  EXPECT_EQ(NamesIn(dir.Path("secret")), secret) << made;
}

}  // namespace
// The batch's size leaves room for the descriptors the process holds
// already, inherited ones too: each copy needs three (the file's, its copy's
// and its directory's), so every three more opens take a copy off.
TEST(ReplaceBatchTest, FitsBesideTheDescriptorsAlreadyOpen) {
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  std::vector<int> held;
  auto closeHeld = [&held] {
    for (int fd : held) ::close(fd);
    held.clear();
  };
  // A soft limit that makes the batch smaller than its default.
  struct rlimit low = was;
  low.rlim_cur = 200;
  if (was.rlim_max != RLIM_INFINITY && was.rlim_max < low.rlim_cur) GTEST_SKIP() << "hard limit";
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const size_t before = ReplaceBatch::FittingLimit();
  for (int i = 0; i < 60; ++i) held.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const bool opened = std::all_of(held.begin(), held.end(), [](int fd) { return fd >= 0; });
  const size_t after = ReplaceBatch::FittingLimit();
  closeHeld();
  const size_t again = ReplaceBatch::FittingLimit();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
  ASSERT_TRUE(opened);
  EXPECT_LT(before, ReplaceBatch::kDefaultLimit);
  EXPECT_EQ(before - after, 20u);
  EXPECT_EQ(again, before);
}

}  // namespace planset
