#include "cli/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <streambuf>

namespace planset::cli {
namespace {

std::string Utf8Of(const wchar_t* text) {
  int wide = static_cast<int>(wcslen(text));
  if (wide == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text, wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, wide, out.data(), n, nullptr, nullptr);
  return out;
}

// Length of the longest prefix of `bytes` that ends on a whole UTF-8
// sequence: a character cut by the buffer's end waits for its other bytes.
size_t WholeUtf8Prefix(const std::string& bytes) {
  size_t n = bytes.size();
  size_t i = n;
  // Step back over at most three continuation bytes to the lead byte.
  while (i > 0 && n - i < 4 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80) --i;
  if (i == 0) return n;
  unsigned char lead = static_cast<unsigned char>(bytes[i - 1]);
  size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  size_t have = n - (i - 1);
  return have < need && lead >= 0xC0 ? i - 1 : n;
}

// A stream buffer over a Windows handle: to a console as UTF-16 through
// WriteConsoleW, to a file or pipe as the bytes themselves.
class HandleBuf : public std::streambuf {
 public:
  explicit HandleBuf(HANDLE handle) : handle_(handle) {
    DWORD mode = 0;
    console_ =
        handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr && GetConsoleMode(handle_, &mode);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (pending_.size() >= 8192 && !Drain()) return traits_type::eof();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.size() >= 8192 && !Drain()) return 0;
    return n;
  }
  int sync() override { return Drain() ? 0 : -1; }

 public:
  bool console() const { return console_; }

  // Text in Windows-1251 to the console, after what is pending.
  bool ToConsoleFrom1251(std::string_view bytes) {
    if (!Drain()) return false;
    if (bytes.empty()) return true;
    int len = static_cast<int>(bytes.size());
    int wide = MultiByteToWideChar(1251, 0, bytes.data(), len, nullptr, 0);
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(1251, 0, bytes.data(), len, text.data(), wide);
    return WriteWide(text);
  }

 private:
  // Writes what is pending; on a console a character cut by the end of what
  // was written so far waits for its remaining bytes.
  bool Drain() {
    size_t n = console_ ? WholeUtf8Prefix(pending_) : pending_.size();
    bool ok = console_ ? ToConsole(n) : ToFile(n);
    pending_.erase(0, n);
    return ok;
  }
  bool ToFile(size_t n) {
    size_t done = 0;
    while (done < n) {
      DWORD wrote = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(n - done, 1 << 20));
      if (!WriteFile(handle_, pending_.data() + done, chunk, &wrote, nullptr) || wrote == 0)
        return false;
      done += wrote;
    }
    return true;
  }
  bool ToConsole(size_t n) {
    if (n == 0) return true;
    int len = static_cast<int>(n);
    int wide = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), len, nullptr, 0);
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), len, text.data(), wide);
    return WriteWide(text);
  }
  bool WriteWide(const std::wstring& text) {
    size_t done = 0;
    while (done < text.size()) {
      DWORD wrote = 0;
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      if (!WriteConsoleW(handle_, text.data() + done, chunk, &wrote, nullptr) || wrote == 0)
        return false;
      done += wrote;
    }
    return true;
  }

  HANDLE handle_;
  bool console_ = false;
  std::string pending_;
};

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return args;
}

int AnsiCodePage() {
  // The system's, in which its editors save text: the program's own
  // (GetACP) is UTF-8 by its manifest.
  DWORD page = 0;
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&page), sizeof(page) / sizeof(wchar_t)) > 0 &&
      page != 0 && page != CP_UTF8) {
    return static_cast<int>(page);
  }
  return static_cast<int>(GetACP());
}

void WriteWindows1251(std::ostream& out, std::string_view bytes) {
  auto* buf = dynamic_cast<HandleBuf*>(out.rdbuf());
  if (buf == nullptr || !buf->console()) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return;
  }
  if (!buf->ToConsoleFrom1251(bytes)) out.setstate(std::ios::badbit);
}

void PrepareStandardStreams() {
  // The C runtime's own streams binary too, for anything that writes there.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // A list of names on standard input (--files-from -) is read as its
  // bytes: no Ctrl-Z taken for its end.
  _setmode(_fileno(stdin), _O_BINARY);
  // Never freed: the standard streams are flushed once more at exit, after
  // every static object of the program is gone.
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(new HandleBuf(GetStdHandle(STD_OUTPUT_HANDLE)));
  std::cerr.rdbuf(new HandleBuf(GetStdHandle(STD_ERROR_HANDLE)));
}

}  // namespace planset::cli
