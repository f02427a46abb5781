// The Windows half of the file layer on real files: exact bytes, the
// replace over an existing file, the read-only attribute, a file that
// another program holds open, and UTF-16 names.
#include "core/file/file.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "tests/support/counting_file_system.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::FsPath;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::wstring W(const std::string& utf8) { return FsPath(utf8).wstring(); }

FileSystem& Fs() { return FileSystem::Default(); }

TEST(WindowsFiles, BytesWrittenAsTheyAreOverAnExistingFile) {
  TempDir dir;
  const std::string path = dir.Path("a.TAB");
  WriteBytes(path, "old\r\n");
  ASSERT_TRUE(WriteLinesAtomically(path, {"one", "two"}).ok());
  EXPECT_EQ(ReadBytes(path), "one\r\ntwo\r\n");  // no CR CR LF: no text mode
  ASSERT_TRUE(WriteFileAtomically(path, std::string("a\nb\r\x1a"
                                                    "c",
                                                    6))
                  .ok());
  EXPECT_EQ(ReadBytes(path), std::string("a\nb\r\x1a"
                                         "c",
                                         6));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FsPath(dir.path())),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left
}

TEST(WindowsFiles, ReadOnlyAttributeIsTheReadOnlyTest) {
  TempDir dir;
  const std::string path = dir.Path("ro.TAB");
  WriteBytes(path, "keep\r\n");
  ASSERT_TRUE(SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_READONLY));
  auto info = Fs().Stat(path);
  ASSERT_TRUE(info.ok());
  EXPECT_TRUE(info.value().readOnly);
  EXPECT_EQ(WriteLinesAtomically(path, {"new"}).code(), Status::Code::kReadOnly);
  EXPECT_EQ(ReadBytes(path), "keep\r\n");

  // Made read-only between the start of a replace and its install: the
  // copy stays beside it, the file is unchanged.
  ASSERT_TRUE(SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_NORMAL));
  auto r = Fs().BeginReplace(path, {});
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value()->CreateTemporary().ok());
  ASSERT_TRUE(r.value()->Write("new\r\n").ok());
  ASSERT_TRUE(r.value()->Finish().ok());
  ASSERT_TRUE(SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(r.value()->Install().code(), Status::Code::kReadOnly);
  const std::string temp = r.value()->tempPath();
  r.value().reset();
  EXPECT_EQ(ReadBytes(path), "keep\r\n");
  EXPECT_EQ(ReadBytes(temp), "new\r\n");
}

// Another program that takes no lock changes the name's file between the
// start of a replace and its install. The replace's own handle keeps it
// from writing the file or replacing it; it may still move it away (the
// handle lets it be deleted or renamed) and put another file under its
// name, or make a file under a name that was free. Its doing stays, the
// replace says kChanged and leaves no copy.
TEST(WindowsFiles, AFileChangedByAnotherProgramBeforeTheInstallStaysAsThatProgramMadeIt) {
  struct Case {
    const char* what;
    bool exists;  // the file is there at the start of the replace
    std::function<void(const std::string& path)> act;
    std::optional<std::string> leaves;  // the name's content afterwards; none: nothing there
    std::vector<std::string> names;     // the directory's afterwards
  };
  const std::vector<Case> cases = {
      {"moved away, another file put in its place",
       true,
       [](const std::string& p) {
         ASSERT_TRUE(MoveFileExW(W(p).c_str(), W(p + ".moved").c_str(), 0));
         WriteBytes(p, "theirs\r\n");
       },
       "theirs\r\n",
       {"f.TAB", "f.TAB.moved"}},
      {"moved away",
       true,
       [](const std::string& p) {
         ASSERT_TRUE(MoveFileExW(W(p).c_str(), W(p + ".moved").c_str(), 0));
       },
       std::nullopt,
       {"f.TAB.moved"}},
      {"made under a free name",
       false,
       [](const std::string& p) { WriteBytes(p, "made\r\n"); },
       "made\r\n",
       {"f.TAB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path("f.TAB");
    if (c.exists) WriteBytes(path, "old\r\n");
    auto r = Fs().BeginReplace(path, {});
    ASSERT_TRUE(r.ok()) << r.status().message();
    ASSERT_TRUE(r.value()->CreateTemporary().ok());
    ASSERT_TRUE(r.value()->Write("ours\r\n").ok());
    ASSERT_TRUE(r.value()->Finish().ok());
    c.act(path);
    Status st = r.value()->Install();
    EXPECT_EQ(st.code(), Status::Code::kChanged) << st.message();
    r.value().reset();
    if (c.leaves) {
      EXPECT_EQ(ReadBytes(path), *c.leaves);
    } else {
      EXPECT_FALSE(std::filesystem::exists(FsPath(path)));
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(FsPath(dir.path()))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
    if (c.exists) {
      EXPECT_EQ(ReadBytes(path + ".moved"), "old\r\n");
    }
  }
}

TEST(WindowsFiles, AttributesOfTheTargetAreKept) {
  TempDir dir;
  const std::string path = dir.Path("h.TAB");
  WriteBytes(path, "old\r\n");
  ASSERT_TRUE(SetFileAttributesW(W(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(WriteLinesAtomically(path, {"new"}).ok());
  DWORD a = GetFileAttributesW(W(path).c_str());
  EXPECT_TRUE(a & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_FALSE(a & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ReadBytes(path), "new\r\n");
}

TEST(WindowsFiles, AFileHeldOpenByAnotherProgramHasItsOwnMessage) {
  TempDir dir;
  const std::string path = dir.Path("open.TAB");
  WriteBytes(path, "keep\r\n");
  // Opened the way an editor that keeps others out does: no sharing.
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Status st = WriteLinesAtomically(path, {"new"});
  auto read = Fs().OpenForReading(path);
  CloseHandle(h);
  // Busy, as a file another run holds: nothing is wrong with the file.
  EXPECT_EQ(st.code(), Status::Code::kBusy);
  EXPECT_NE(st.message().find("файл занят другой программой"), std::string::npos) << st.message();
  EXPECT_EQ(st.message().find("read-only"), std::string::npos) << st.message();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.status().code(), Status::Code::kBusy);
  EXPECT_NE(read.status().message().find("файл занят другой программой"), std::string::npos);
  EXPECT_EQ(ReadBytes(path), "keep\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FsPath(dir.path())),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WindowsFiles, CyrillicNamesDriveLettersAndBackslashes) {
  TempDir dir;
  // The temporary directory with backslashes and its drive letter.
  std::string native;
  {
    std::u8string s = std::filesystem::absolute(FsPath(dir.path())).make_preferred().u8string();
    native.assign(s.begin(), s.end());
  }
  ASSERT_GE(native.size(), 3u);
  ASSERT_EQ(native[1], ':');
  const std::string sub = native + "\\Планшеты";
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(sub)));
  const std::string path = sub + "\\Лист-1.TAB";
  ASSERT_TRUE(WriteLinesAtomically(path, {"Лист"}).ok());
  EXPECT_EQ(ReadBytes(path), "Лист\r\n");
  ASSERT_TRUE(WriteLinesAtomically(path, {"второй"}).ok());
  EXPECT_EQ(ReadBytes(path), "второй\r\n");

  auto info = Fs().Stat(path);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value().kind, FileKind::kRegular);
  EXPECT_EQ(Fs().Stat(sub).value().kind, FileKind::kDirectory);
  auto listed = Fs().List(sub);
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(listed.value()[0].name, "Лист-1.TAB");
  EXPECT_EQ(listed.value()[0].kind, FileKind::kRegular);

  auto file = Fs().OpenForReading(path);
  ASSERT_TRUE(file.ok());
  char buf[64];
  auto n = file.value()->Read(buf, sizeof buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, n.value()), "второй\r\n");

  // The same file by its forward-slash name is one file.
  std::string slashed = path;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  auto distinct = DistinctByIdentity({path, slashed});
  EXPECT_EQ(distinct.files.size(), 1u);
  EXPECT_EQ(distinct.repeats.size(), 1u);
  EXPECT_EQ(Fs().OpenForReading(sub + "\\нет.TAB").status().code(), Status::Code::kNotFound);
}

// Many names of one directory are looked at through one listing of it: each
// look gives the kind and the identity Stat gives (Cyrillic names and
// backslashes too), a hard link among them is a repeat, and a directory
// among them is looked at alone.
TEST(WindowsFiles, ManyNamesOfOneDirectoryAreLookedAtThroughOneListing) {
  TempDir dir;
  std::string native;
  {
    std::u8string s = std::filesystem::absolute(FsPath(dir.path())).make_preferred().u8string();
    native.assign(s.begin(), s.end());
  }
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    paths.push_back(native + "\\Лист-" + std::to_string(100 + i) + ".TAB");
    WriteBytes(paths.back(), std::to_string(i));
  }
  const std::string hard = native + "\\жёсткая.TAB";
  ASSERT_TRUE(CreateHardLinkW(W(hard).c_str(), W(paths[5]).c_str(), nullptr));
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(native + "\\каталог")));
  std::vector<std::string> named = paths;
  named.push_back(hard);
  named.push_back(native + "\\каталог");
  named.push_back(native + "\\нет.TAB");
  testsupport::CountingFileSystem counted;
  const std::vector<NameLook> looks = LookAtNames(counted, named);
  ASSERT_EQ(looks.size(), named.size());
  EXPECT_EQ(counted.lists(), 1);
  EXPECT_EQ(counted.calls(), 3);  // the listing, the directory, the missing name
  for (size_t i = 0; i < named.size(); ++i) {
    SCOPED_TRACE(named[i]);
    Result<FileInfo> info = Fs().Stat(named[i]);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(looks[i].kind, info.value().kind);
    if (info.value().kind == FileKind::kRegular) {
      EXPECT_EQ(looks[i].id, info.value().id);
    }
  }
  DistinctFiles d = DistinctByIdentity(named);
  EXPECT_EQ(d.repeats, std::vector<std::string>{hard});
  EXPECT_EQ(d.files.size(), named.size() - 1);
}

TEST(WindowsFiles, PreferredTemporaryNameUsedBesideTheTarget) {
  TempDir dir;
  const std::string path = dir.Path("list.TAB");
  WriteBytes(path, "old\r\n");
  ReplaceOptions options;
  options.preferredTemp = dir.Path("list.tmp");
  auto r = Fs().BeginReplace(path, options);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.value()->CreateTemporary().ok());
  EXPECT_EQ(r.value()->tempPath(), dir.Path("list.tmp"));
  ASSERT_TRUE(r.value()->Write("new\r\n").ok());
  ASSERT_TRUE(r.value()->Finish().ok());
  ASSERT_TRUE(r.value()->Install().ok());
  EXPECT_EQ(ReadBytes(path), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(FsPath(dir.Path("list.tmp"))));

  // Taken by another file: a unique name, the other file untouched.
  WriteBytes(dir.Path("list.tmp"), "theirs");
  ASSERT_TRUE(WriteLinesAtomically(path, {"again"}, options).ok());
  EXPECT_EQ(ReadBytes(dir.Path("list.tmp")), "theirs");
  EXPECT_EQ(ReadBytes(path), "again\r\n");
}

TEST(WindowsFiles, ASecondReplaceWaitsForTheFirst) {
  TempDir dir;
  const std::string path = dir.Path("a.TAB");
  WriteBytes(path, "0\r\n");
  auto first = Fs().BeginReplace(path, {});
  ASSERT_TRUE(first.ok());
  ReplaceOptions quick;
  quick.lockWaitMs = 50;
  // Another thread of the same session asks for the same file.
  auto busy =
      std::async(std::launch::async, [&] { return Fs().BeginReplace(path, quick).status(); });
  EXPECT_EQ(busy.get().code(), Status::Code::kBusy);
  // The patient one waits as long as the first takes (a bound for a hang,
  // not a wait expected: the first's steps may take seconds under wine on a
  // loaded machine).
  ReplaceOptions patient;
  patient.lockWaitMs = 10 * 60 * 1000;
  auto waiting =
      std::async(std::launch::async, [&] { return WriteLinesAtomically(path, {"2"}, patient); });
  ASSERT_TRUE(first.value()->CreateTemporary().ok());
  ASSERT_TRUE(first.value()->Write("1\r\n").ok());
  ASSERT_TRUE(first.value()->Finish().ok());
  ASSERT_TRUE(first.value()->Install().ok());
  EXPECT_TRUE(waiting.get().ok());
  EXPECT_EQ(ReadBytes(path), "2\r\n");
}

TEST(WindowsFiles, DirectoriesAndMissingPaths) {
  TempDir dir;
  EXPECT_EQ(Fs().Stat(dir.Path("none")).value().kind, FileKind::kMissing);
  EXPECT_EQ(Fs().Stat(dir.Path("none/deeper")).value().kind, FileKind::kMissing);
  EXPECT_EQ(Fs().OpenForReading(dir.path()).status().code(), Status::Code::kIoError);
  EXPECT_EQ(WriteLinesAtomically(dir.path(), {"x"}).code(), Status::Code::kIoError);
  EXPECT_TRUE(Fs().Remove(dir.Path("none")).ok());
  EXPECT_FALSE(WriteLinesAtomically(dir.Path("none/x.TAB"), {"x"}).ok());
  EXPECT_FALSE(Fs().CurrentDirectory().empty());
}

// A file whose full path is past MAX_PATH, named with forward slashes as
// the tests name their files and relative to the working directory too:
// written, read back, replaced, listed and removed through the file layer
// (which hands such paths to the system in the extended-length form).
TEST(WindowsFiles, PathsLongerThanMaxPath) {
  TempDir dir;
  std::string deep = dir.path();
  std::string relative = ".";
  const std::wstring root =
      std::filesystem::absolute(FsPath(dir.path())).make_preferred().wstring();
  std::wstring made = root;
  while (made.size() < 300) {  // UTF-16 units, past MAX_PATH
    deep += "/каталог-с-длинным-именем";
    relative += "/каталог-с-длинным-именем";
    made += L"\\каталог-с-длинным-именем";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + made).c_str(), nullptr)) << GetLastError();
  }
  const std::string path = deep + "/лист.TAB";
  ASSERT_GT(std::filesystem::absolute(FsPath(path)).wstring().size(),
            static_cast<size_t>(MAX_PATH));
  ASSERT_TRUE(WriteLinesAtomically(path, {"one"}).ok());
  ASSERT_TRUE(WriteLinesAtomically(path, {"two"}).ok());  // the replace over it
  auto info = Fs().Stat(path);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value().kind, FileKind::kRegular);
  auto file = Fs().OpenForReading(path);
  ASSERT_TRUE(file.ok()) << file.status().message();
  char buf[16];
  auto n = file.value()->Read(buf, sizeof buf);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(std::string(buf, n.value()), "two\r\n");
  file.value().reset();
  auto listed = Fs().List(deep);
  ASSERT_TRUE(listed.ok()) << listed.status().message();
  ASSERT_EQ(listed.value().size(), 1u);  // no temporary file left
  EXPECT_EQ(listed.value()[0].name, "лист.TAB");

  // The same file by a relative path of that length.
  wchar_t cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(root.c_str()));
  const std::string fromHere = relative + "/лист.TAB";
  auto again = Fs().Stat(fromHere);
  Status replaced = WriteLinesAtomically(fromHere, {"three"});
  Status removed = Fs().Remove(fromHere);
  SetCurrentDirectoryW(cwd);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value().kind, FileKind::kRegular);
  EXPECT_TRUE(replaced.ok()) << replaced.message();
  EXPECT_TRUE(removed.ok()) << removed.message();
  EXPECT_EQ(Fs().Stat(path).value().kind, FileKind::kMissing);
  // TempDir's clean-up goes through std::filesystem, which may not reach
  // that deep: the directories are taken down here, deepest first.
  while (made.size() > root.size()) {
    RemoveDirectoryW((L"\\\\?\\" + made).c_str());
    made.resize(made.rfind(L'\\'));
  }
}

}  // namespace
}  // namespace planset
