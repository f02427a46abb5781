// planset-cli on Windows (run under wine in CI): the code page of the run,
// Cyrillic names, drive letters and backslashes, the read-only attribute,
// a file another program holds open, wildcards the program expands itself,
// and standard output as exact bytes.
#ifdef _WIN32
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/textfile.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/cli.h"
#include "tests/support/process.h"
#include "tests/support/real_files.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::Cli;
using testsupport::CrLf;
using testsupport::FsPath;
using testsupport::ReadBytes;
using testsupport::RunProcess;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The temporary directory as Windows writes it: drive letter, backslashes.
std::string NativeDir(const TempDir& dir) {
  std::u8string s = std::filesystem::absolute(FsPath(dir.path())).make_preferred().u8string();
  return std::string(s.begin(), s.end());
}

const std::vector<std::string> kRegister = {"register", "--scale", "2000", "--dpi",  "600",
                                            "--x",      "6123000", "--y",  "1456000"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(CliWindows, RunsUnderTheCodePageItWasGiven) {
  const char* expected = std::getenv("PLANSET_EXPECT_ACP");
  if (expected == nullptr) GTEST_SKIP() << "no code page named (scripts/test-windows.sh names one)";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
}

TEST(CliWindows, CyrillicDirectoryAndFileNames) {
  TempDir dir;
  const std::string sub = NativeDir(dir) + "\\Планшеты";
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(sub)));
  WriteBytes(sub + "\\Лист-1.tif", "");

  // Relative to the working directory, with a backslash.
  auto r = Cli(dir.path(), Plus(kRegister, {"Планшеты\\Лист-1.tif"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Планшеты\\Лист-1.TAB\nЗарегистрировано - 1 растров.\n");
  auto lines = ReadLines(sub + "\\Лист-1.TAB");
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines.value().size(), 15u);
  EXPECT_EQ(lines.value()[5], "File \"\xcb\xe8\xf1\xf2-1.tif\"");  // the name in Windows-1251

  // Rewritten in place by the tools, by its full path.
  const std::string tab = sub + "\\Лист-1.TAB";
  r = Cli(dir.path(), {"shift", "--x", "100", "--y", "-50", tab});
  EXPECT_EQ(r.status, 0) << r.err;
  r = Cli(dir.path(), {"export", tab});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("6124100"), std::string::npos) << r.out;
  // A missing Cyrillic name is named right in the message.
  r = Cli(dir.path(), {"shift", "--x", "1", "--y", "1", "Планшеты\\Нет.TAB"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "planset-cli: нет такого файла: Планшеты\\Нет.TAB\n");
}

TEST(CliWindows, DriveLetterAndBackslashPaths) {
  TempDir dir;
  const std::string native = NativeDir(dir);
  ASSERT_EQ(native.substr(1, 2), ":\\") << native;
  WriteBytes(dir.Path("6123-1456.tif"), "");
  auto r = Cli(native.substr(0, 3), Plus(kRegister, {native + "\\6123-1456.tif"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.Path("6123-1456.TAB")), CrLf(testsupport::WrittenTab()));
  // Forward slashes name the same file.
  std::string slashed = native;
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  r = Cli(dir.path(), {"retype", "--type", "jpg", slashed + "/6123-1456.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadBytes(dir.Path("6123-1456.TAB")).find("File \"6123-1456.jpg\""), std::string::npos);
}

TEST(CliWindows, ReadOnlyAttributeSetWithAttrib) {
  TempDir dir;
  WriteBytes(dir.Path("ro.TAB"), CrLf(testsupport::WrittenTab()));
  wchar_t system[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::string attrib = testsupport::Utf8Path(std::filesystem::path(system) / "attrib.exe");
  auto a = RunProcess({attrib, "+r", NativeDir(dir) + "\\ro.TAB"}, dir.path());
  ASSERT_EQ(a.status, 0) << a.out << a.err;
  ASSERT_TRUE(GetFileAttributesW(FsPath(dir.Path("ro.TAB")).c_str()) & FILE_ATTRIBUTE_READONLY);

  auto r = Cli(dir.path(), {"shift", "--x", "100", "--y", "0", "ro.TAB"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadBytes(dir.Path("ro.TAB")), CrLf(testsupport::WrittenTab()));
  // The copy left beside it is named, and holds the new content.
  EXPECT_NE(r.err.find("ro.TAB - Снимите с файлов атрибут < Только чтение > (файл только для "
                       "чтения; новый текст в ro.tmp)\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(ReadBytes(dir.Path("ro.tmp")).find("(1456000,6124100)"), std::string::npos);
}

// The first line of `text` (all of it when it has one line).
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A file another program holds open without sharing it, as an editor may
// (this test's process is that program): each writing command says so of
// it first and in those words alone, leaves it as it was, and goes on with
// the other files without asking anything.
TEST(CliWindows, FileHeldOpenByAnotherProgramIsSaidToBeInUse) {
  const std::string workspace = CrLf({"  Layer 1", "    Zoom (0, 5) Units \"km\""});
  struct Case {
    std::string what;
    std::string held;               // the file held open
    std::vector<std::string> args;  // the command, with the held file first
    std::string free;               // a file the same run rewrites ("" when none)
    std::string said;               // the first line on standard error
  } cases[] = {
      {"shift",
       "a.TAB",
       {"shift", "--x", "100", "--y", "0", "a.TAB", "b.TAB"},
       "b.TAB",
       "a.TAB - занят другой программой"},
      {"retype",
       "a.TAB",
       {"retype", "--type", "jpg", "a.TAB", "b.TAB"},
       "b.TAB",
       "a.TAB - занят другой программой"},
      {"zoom",
       "ws.wor",
       {"zoom", "--min", "0", "--max", "2000", "--on", "ws.wor"},
       "",
       "ws.wor - занят другой программой"},
      {"register", "a.TAB", Plus(kRegister, {"--step", "y", "a.tif", "b.tif"}), "b.TAB",
       "a.tif - файл регистрации занят другой программой"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string tab = CrLf(testsupport::WrittenTab());
    WriteBytes(dir.Path("a.TAB"), tab);
    WriteBytes(dir.Path("b.TAB"), tab);
    WriteBytes(dir.Path("a.tif"), "");
    WriteBytes(dir.Path("b.tif"), "");
    WriteBytes(dir.Path("ws.wor"), workspace);
    const std::string before = ReadBytes(dir.Path(c.held));
    const std::string freeBefore = c.free.empty() ? "" : ReadBytes(dir.Path(c.free));
    HANDLE held = CreateFileW(FsPath(dir.Path(c.held)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto r = Cli(dir.path(), c.args);
    CloseHandle(held);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(FirstLine(r.err), c.said) << r.out << r.err;
    for (const char* other :
         {"Только чтение", "неизвестный тип", "CD-диск", "не хватает строк", "Продолжить"}) {
      EXPECT_EQ((r.out + r.err).find(other), std::string::npos) << other << "\n" << r.out << r.err;
    }
    EXPECT_EQ(ReadBytes(dir.Path(c.held)), before);
    if (!c.free.empty()) {
      EXPECT_NE(ReadBytes(dir.Path(c.free)), freeBefore) << c.free << " was not done";
    }
  }
}

TEST(CliWindows, WorkspaceHeldOpenCannotBeRead) {
  TempDir dir;
  WriteBytes(dir.Path("ws.wor"), CrLf({"  Layer 1", "    Zoom (0, 5) Units \"km\""}));
  HANDLE ws = CreateFileW(FsPath(dir.Path("ws.wor")).c_str(), GENERIC_READ, 0, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(ws, INVALID_HANDLE_VALUE);
  // Only read, the workspace says why it cannot be.
  auto read = Cli(dir.path(), {"zoom", "ws.wor"});
  CloseHandle(ws);
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(read.err,
            "ws.wor - диапазон не прочитан (не удаётся открыть \"ws.wor\": файл занят другой "
            "программой)\n");
  // Free again, it is read.
  read = Cli(dir.path(), {"zoom", "ws.wor"});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "0 5 on\n");
}

// The program carries its icon, its application manifest (long paths, UTF-8
// as its ANSI code page, the versions of Windows it supports) and a version
// resource that says the version the program prints.
TEST(CliWindows, IconManifestAndVersionResource) {
  const std::wstring exe = testsupport::WideOf(testsupport::ProgramPath(PLANSET_CLI));
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)),
            nullptr);                                                              // RT_GROUP_ICON
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  HGLOBAL loaded = LoadResource(module, found);
  const char* bytes = static_cast<const char*>(LockResource(loaded));
  const std::string manifest(bytes, SizeofResource(module, found));
  FreeLibrary(module);
  for (const char* part :
       {"<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true<",
        ">UTF-8</activeCodePage>", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "level=\"asInvoker\""}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }

  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string info(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  auto printed = Cli(".", {"--version"});
  ASSERT_EQ(printed.status, 0);
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(printed.out, "planset-cli " + version + "\n");
}

TEST(CliWindows, SlashQuestionMarkPrintsTheHelp) {
  TempDir dir;
  auto help = Cli(dir.path(), {"--help"});
  ASSERT_EQ(help.status, 0);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> same;  // the same output as these
  } cases[] = {
      {{"/?"}, {"--help"}},
      {{"register", "/?"}, {"register", "--help"}},
      {{"zoom", "/?"}, {"zoom", "--help"}},
  };
  for (const auto& c : cases) {
    auto r = Cli(dir.path(), c.args);
    auto same = Cli(dir.path(), c.same);
    EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
    EXPECT_EQ(r.out, same.out) << c.args.front();
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.err, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(FsPath(dir.path())));
}

TEST(CliWindows, WildcardsInFileArgumentsOnly) {
  TempDir dir;
  for (const char* n : {"10.tif", "2.tif", "1.TIF", "skip.pcx"}) WriteBytes(dir.Path(n), "");
  // cmd.exe hands "*.tif" over as it is; the corners go by the file
  // selection window's order (1, 2, 10), and --pattern keeps its value.
  auto r = Cli(dir.path(), Plus(kRegister, {"--step", "y", "--pattern", "*.tif", "*.tif"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1.TAB\n2.TAB\n10.TAB\nЗарегистрировано - 3 растров.\n");
  auto ten = ReadLines(dir.Path("10.TAB"));
  ASSERT_TRUE(ten.ok());
  EXPECT_EQ(ten.value()[5], "File \"10.tif\"");
  EXPECT_EQ(ten.value()[7], "(1458000,6124000) (0,0) Label \"Point 1\",");
  EXPECT_FALSE(std::filesystem::exists(FsPath(dir.Path("skip.TAB"))));

  // In a directory part as written, and "?" too.
  r = Cli(dir.path(), {"export", ".\\?.TAB", "1*.TAB"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("1.tif"), 0u) << r.out;
  // Nothing matches: the argument stays and is refused as a file.
  r = Cli(dir.path(), {"shift", "--x", "1", "--y", "1", "*.WOR"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "planset-cli: нет такого файла: *.WOR\n");
}

// The check lists its sheets in the order of the program's expansion of
// wildcards (the file selection window's: 1, 2, 10), also in the line of a
// shared corner, and the paths of a directory's walk with "\\".
TEST(CliWindows, CheckListsInTheWildcardsOrderWithBackslashes) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(dir.Path("sub"))));
  for (const char* n : {"10", "2", "1"}) {
    testsupport::RegisterSheet(dir.path(), n, 6000000, 1400000, 250, false);
    testsupport::RegisterSheet(dir.Path("sub"), n, 6001000, 1400000, 250, false);
  }
  auto lines = [](const std::string& prefix, const std::string& x) {
    std::string out;
    for (const char* n : {"1", "2", "10"}) {
      out += "Нет растра: " + prefix + n + ".TAB называет \"" + n + ".tif\", такого файла нет\n";
    }
    return out + "Одинаковый левый нижний угол X=" + x + " Y=1400000: " + prefix + "1.TAB, " +
           prefix + "2.TAB, " + prefix +
           "10.TAB\nФайлов регистрации: 3, планшетов: 3, замечаний: 4.\n";
  };
  auto r = Cli(dir.path(), {"check", "--no-raster-sizes", "*.TAB"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, lines("", "6000000"));
  r = Cli(dir.path(), {"check", "--no-raster-sizes", "sub"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, lines("sub\\", "6001000"));
  r = Cli(dir.path(), {"check", "--no-raster-sizes", "--recursive", "sub"});
  EXPECT_EQ(r.out, lines("sub\\", "6001000"));
}

// A list of names saved by a Windows editor in the ANSI code page (no
// byte-order mark, no valid UTF-8) names the files it means; the done list
// written by the same run is UTF-8.
TEST(CliWindows, FilesFromAListInTheAnsiCodePage) {
  struct Named {
    UINT codePage;
    std::string name;  // UTF-8
    std::string ansi;  // the same in the code page's bytes
  };
  const Named names[] = {{1251, "Лист-5", "\xCB\xE8\xF1\xF2-5"}, {1252, "Café-5", "Caf\xE9-5"}};
  const Named* named = nullptr;
  for (const Named& n : names) {
    if (n.codePage == GetACP()) named = &n;
  }
  if (named == nullptr) GTEST_SKIP() << "no name of code page " << GetACP() << " in the table";
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(dir.Path("arch"))));
  // The files' names in Unicode (their content names a raster in ASCII).
  const std::string tab = CrLf(testsupport::WrittenTab());
  WriteBytes(dir.Path("arch/" + named->name + ".TAB"), tab);
  WriteBytes(dir.Path("arch/other.TAB"), tab);
  WriteBytes(dir.Path("list.txt"), "arch\\" + named->ansi + ".TAB\r\n");
  auto r = Cli(dir.path(), {"shift", "--x", "1", "--y", "0", "--done-list", "done.txt",
                            "--files-from", "list.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Перезаписано файлов - 1\n");
  EXPECT_EQ(ReadBytes(dir.Path("done.txt")), "arch\\" + named->name + ".TAB\n");
  EXPECT_NE(ReadBytes(dir.Path("arch/" + named->name + ".TAB")).find("(1456000,6124001)"),
            std::string::npos);
  EXPECT_EQ(ReadBytes(dir.Path("arch/other.TAB")), tab);
  // The same bytes are no name of UTF-8: as a list marked UTF-8 they name
  // no file, and the run says so.
  WriteBytes(dir.Path("list.txt"),
             "\xEF\xBB\xBF"
             "arch\\" +
                 named->ansi + ".TAB\r\n");
  r = Cli(dir.path(), {"shift", "--x", "1", "--y", "0", "--files-from", "list.txt"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
}

// The catalog's bytes are Windows-1251, the program's own texts UTF-8: on a
// console both read right whatever its code page; redirected, the catalog
// stays its bytes.
TEST(CliWindows, CatalogOnAConsoleReadsRightInEveryCodePage) {
  TempDir dir;
  WriteBytes(dir.Path("Б.tif"), "");
  auto reg = testsupport::RunOnConsole(Plus({PLANSET_CLI}, Plus(kRegister, {"Б.tif"})), dir.path());
  if (!reg.console) {
    GTEST_SKIP() << "no console (" << reg.err
                 << "): scripts/test-windows.sh runs this test on a terminal";
  }
  ASSERT_EQ(reg.status, 0) << reg.err;
  EXPECT_EQ(reg.screen, L"Б.TAB\nЗарегистрировано - 1 растров.\n");

  auto redirected = Cli(dir.path(), {"export", "Б.TAB"});
  ASSERT_EQ(redirected.status, 0) << redirected.err;
  ASSERT_EQ(redirected.out.rfind("\xc1.tif ", 0), 0u) << redirected.out;  // Б in Windows-1251
  auto shown = testsupport::RunOnConsole({PLANSET_CLI, "export", "Б.TAB"}, dir.path());
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Line for line the redirected catalog, each read as Windows-1251.
  std::wstring expected;
  for (char ch : redirected.out) {
    if (ch == '\r') continue;
    wchar_t w = 0;
    MultiByteToWideChar(1251, 0, &ch, 1, &w, 1);
    expected += w;
  }
  EXPECT_EQ(shown.screen, expected);
  EXPECT_EQ(shown.screen.rfind(L"Б.tif ", 0), 0u);
}

TEST(CliWindows, CatalogOnRedirectedStandardOutputByteForByte) {
  TempDir dir;
  WriteBytes(dir.Path("a.TAB"), CrLf(testsupport::WrittenTab()));
  auto toFile = Cli(dir.path(), {"export", "-o", "cat.txt", "a.TAB"});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  auto toOut = Cli(dir.path(), {"export", "a.TAB"});
  ASSERT_EQ(toOut.status, 0) << toOut.err;
  EXPECT_EQ(toOut.out, ReadBytes(dir.Path("cat.txt")));
  EXPECT_EQ(toOut.out.find("\r\r"), std::string::npos);
  EXPECT_NE(toOut.out.find("\r\n"), std::string::npos);
}

}  // namespace
}  // namespace planset
#endif  // _WIN32
