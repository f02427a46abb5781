// Runs a program as a child process and collects its output, for tests that
// treat a command-line program as the operator's shell would.
#pragma once

#include "tests/support/state_home.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace planset::testsupport {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

inline std::string Slurp(int fd) {
  std::string s;
  char buf[8192];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Starts `argv` (argv[0] is the program's path) in directory `cwd` (empty:
// this one) with standard input empty (or read from `inPath`, a pipe the
// test writes, say) and standard output and error written to the files
// `outPath` and `errPath` (empty: thrown away). The one way the tests start
// a child process; WaitProcess collects it.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::string& cwd = "",
                          const std::string& outPath = "", const std::string& errPath = "",
                          const std::string& inPath = "") {
  // Everything the child needs is made before the fork: after it the child
  // only calls what is safe there.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const char* out = outPath.empty() ? "/dev/null" : outPath.c_str();
  const char* err = errPath.empty() ? "/dev/null" : errPath.c_str();
  const char* input = inPath.empty() ? "/dev/null" : inPath.c_str();
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(input, O_RDONLY);
    int outFd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = ::open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || outFd < 0 || errFd < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for a process StartProcess started to end: its exit status, -1 when
// it did not exit by itself (a crash, a signal it did not take).
inline int WaitProcess(pid_t pid) {
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// The whole content of a file the tests' children wrote ("" when none).
inline std::string ReadOutput(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return {};
  std::string s = Slurp(fd);
  ::close(fd);
  return s;
}

// Runs `argv` (argv[0] is the program's path) in directory `cwd` and
// collects its exit status and output.
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = "") {
  // In the temporary directory the run was given (TMPDIR), not /tmp.
  const std::string temp = std::filesystem::temp_directory_path().string();
  std::string outPath = temp + "/planset-proc-out-XXXXXX",
              errPath = temp + "/planset-proc-err-XXXXXX";
  int outFd = ::mkstemp(outPath.data()), errFd = ::mkstemp(errPath.data());
  ::close(outFd);
  ::close(errFd);
  ProcessResult r;
  r.status = WaitProcess(StartProcess(argv, cwd, outPath, errPath));
  r.out = ReadOutput(outPath);
  r.err = ReadOutput(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return r;
}

}  // namespace planset::testsupport
#endif

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>

namespace planset::testsupport {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process could not be run
  std::string out;
  std::string err;
};

inline std::wstring WideOf(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// One argument as the C runtime's and CommandLineToArgvW's parser reads it
// back: quoted when it holds a blank or a quote, backslashes before a quote
// doubled.
inline std::wstring QuotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == arg.size()) {
      out.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

// A program path of the build tree: under wine a POSIX path ("/work/...")
// is reached through drive Z:.
inline std::string ProgramPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string out = "Z:" + path;
  for (auto& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

inline std::string SlurpHandle(HANDLE h) {
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  std::string s;
  char buf[8192];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) s.append(buf, n);
  return s;
}

inline HANDLE TempOutput() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, dir);
  GetTempFileNameW(dir, L"pso", 0, name);
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

// Starts `argv` (argv[0] is the program's path) in directory `cwd` (empty:
// this one) with standard input empty and standard output and error on the
// inheritable handles `out` and `err`, and waits for it to end. Gives its
// exit status, or -1 when it could not be started (`error` then says why).
// The one way the tests start a child process on Windows.
inline int RunWithHandles(const std::vector<std::string>& argv, const std::string& cwd, HANDLE out,
                          HANDLE err, DWORD creationFlags, std::string* error = nullptr) {
  std::wstring commandLine;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i > 0) commandLine += L' ';
    commandLine += QuotedArgument(WideOf(i == 0 ? ProgramPath(argv[i]) : argv[i]));
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                          OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring wcwd = WideOf(cwd);
  std::wstring program = WideOf(ProgramPath(argv.at(0)));
  int status = -1;
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, creationFlags,
                     nullptr, wcwd.empty() ? nullptr : wcwd.c_str(), &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else if (error != nullptr) {
    *error = "the process was not started: error " + std::to_string(GetLastError());
  }
  CloseHandle(in);
  return status;
}

// Runs `argv` (argv[0] is the program's path) in directory `cwd`, standard
// input empty, standard output and error each into a file of its own (not
// a console).
inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& cwd = "") {
  ProcessResult r;
  HANDLE out = TempOutput(), err = TempOutput();
  r.status = RunWithHandles(argv, cwd, out, err, CREATE_NO_WINDOW);
  r.out = SlurpHandle(out);
  r.err = SlurpHandle(err);
  CloseHandle(out);
  CloseHandle(err);
  return r;
}

struct ConsoleResult {
  bool console =
      false;        // false: this process has no console that works (wine run without a terminal)
  int status = -1;  // exit status, or -1 when the process could not be run
  std::wstring screen;  // what the console shows: its rows, trailing blanks and rows dropped
  std::string err;      // standard error (a file, not the console)
};

// Runs `argv` as RunProcess does, but with standard output on a console: a
// new screen buffer of this process's console (one is made when the process
// has none). Gives back the text the buffer shows, as the operator reads it.
// Under wine a console works only when wine was started on a terminal
// (scripts/test-windows.sh runs the console tests so); without one,
// `console` is false and nothing is run.
inline ConsoleResult RunOnConsole(const std::vector<std::string>& argv,
                                  const std::string& cwd = "") {
  ConsoleResult r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &sa, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE && GetConsoleWindow() == nullptr && AllocConsole()) {
    screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &sa, CONSOLE_TEXTMODE_BUFFER, nullptr);
  }
  DWORD mode = 0;
  if (screen == INVALID_HANDLE_VALUE || !GetConsoleMode(screen, &mode)) {
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
    r.err = "no console: error " + std::to_string(GetLastError());
    return r;
  }
  r.console = true;
  const SHORT width = 160, height = 50;
  SetConsoleScreenBufferSize(screen, COORD{width, height});
  HANDLE err = TempOutput();
  r.status = RunWithHandles(argv, cwd, screen, err, 0, &r.err);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(screen, &info);
  const SHORT rows = info.dwSize.Y, columns = info.dwSize.X;
  std::wstring row(static_cast<size_t>(columns), L' ');
  std::wstring text;
  for (SHORT y = 0; y < rows; ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(columns), COORD{0, y},
                                &read);
    std::wstring line = row.substr(0, read);
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\0')) line.pop_back();
    text += line + L'\n';
  }
  while (text.size() >= 2 && text[text.size() - 1] == L'\n' && text[text.size() - 2] == L'\n')
    text.pop_back();
  if (text == L"\n") text.clear();
  r.screen = text;
  r.err += SlurpHandle(err);
  CloseHandle(err);
  CloseHandle(screen);
  return r;
}

}  // namespace planset::testsupport
#endif

namespace planset::testsupport {

// How often `what` occurs in a process's output (the occurrences may
// overlap).
inline size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace planset::testsupport
