// planset_bench_baseline: the least work that each bulk job needs, with no
// parsing at all, as the floor the benchmarks compare the tools with.
//
//   planset_bench_baseline rewrite FILE...    each file read and written again
//                                             in place: its bytes copied to
//                                             its temporary file (the path
//                                             with its last three characters
//                                             replaced by "tmp", as the tools
//                                             name it), fdatasync, close,
//                                             rename over the file
//   planset_bench_baseline concat OUT FILE... the bytes of every file, in
//                                             order, into OUT's temporary
//                                             file (OUT.tmp), fdatasync,
//                                             rename onto OUT
//   planset_bench_baseline read FILE...       every file read to its end
//   planset_bench_baseline checked FILE...    rewrite, with the file-system
//                                             checks that the tools make on
//                                             top, for a reference: every
//                                             path stat'ed before any work (a
//                                             regular file?), each opened
//                                             file fstat'ed (no directory?),
//                                             its temporary path stat'ed (a
//                                             read-only file there is left
//                                             alone), the file stat'ed and
//                                             tested for write access before
//                                             the rename (read-only?), and
//                                             its permission bits given to
//                                             the temporary file
//
// The durability is that of a one-at-a-time replace: each temporary file is
// forced to the disk before it is renamed over the file, as the file layer's
// Replacement does (core/file/file.h). What it
// leaves out is everything the tools do on top: the command-line parser, the
// checks that each path is a regular file and not read-only, keeping the
// permission bits, and splitting, reading and writing lines.
//
// Files are streamed through one fixed buffer of the tools' size (64 KiB), so
// memory does not grow with the files either. Exit status 0, or 1 at the
// first failure (with its reason on standard error).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBufferSize = 1 << 16;
char buffer[kBufferSize];

bool Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "planset_bench_baseline: %s %s: %s\n", what, path.c_str(),
               std::strerror(errno));
  return false;
}

bool WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot write", path);
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies the whole of `from` to the open descriptor `out`.
bool CopyInto(const std::string& from, int out, const std::string& outPath) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("cannot open", from);
  for (;;) {
    ssize_t n = ::read(in, buffer, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(in);
      return Fail("cannot read", from);
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n), outPath)) {
      ::close(in);
      return false;
    }
  }
  ::close(in);
  return true;
}

// Creates `temp`, lets `fill` write it, forces it to the disk and renames it
// onto `target`.
template <typename Fill>
bool WriteThroughTemp(const std::string& temp, const std::string& target, Fill fill) {
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return Fail("cannot create", temp);
  if (!fill(out)) {
    ::close(out);
    return false;
  }
  if (::fdatasync(out) != 0 && errno != EINVAL) {
    ::close(out);
    return Fail("cannot sync", temp);
  }
  if (::close(out) != 0) return Fail("cannot close", temp);
  if (::rename(temp.c_str(), target.c_str()) != 0) return Fail("cannot rename", temp);
  return true;
}

std::string TempPathOf(const std::string& path) {
  return path.size() < 3 ? std::string("tmp") : path.substr(0, path.size() - 3) + "tmp";
}

bool Rewrite(const std::string& path) {
  return WriteThroughTemp(TempPathOf(path), path,
                          [&](int out) { return CopyInto(path, out, TempPathOf(path)); });
}

// Rewrite() with the checks of the tools (core/fs.h, core/textfile.h,
// tools/tab_rewrite.h), no parsing. Not the baseline: a reference that shows
// what the checks cost.
bool CheckedRewrite(const std::string& path) {
  const std::string temp = TempPathOf(path);
  struct stat st {};
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("cannot open", path);
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return Fail("a directory", path);
  }
  if (::stat(temp.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return Fail("read-only", temp);
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    ::close(in);
    return Fail("cannot create", temp);
  }
  for (;;) {
    ssize_t n = ::read(in, buffer, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail("cannot read", path);
    if (n == 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n), temp)) return false;
  }
  ::close(in);
  if (::fdatasync(out) != 0 && errno != EINVAL) return Fail("cannot sync", temp);
  if (::close(out) != 0) return Fail("cannot close", temp);
  if (::stat(path.c_str(), &st) == 0) {
    if ((st.st_mode & 0222) == 0 || (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)) {
      return Fail("read-only", path);
    }
    ::chmod(temp.c_str(), st.st_mode & 07777);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) return Fail("cannot rename", temp);
  return true;
}

bool Concat(const std::string& target, const std::vector<std::string>& files) {
  const std::string temp = target + ".tmp";
  return WriteThroughTemp(temp, target, [&](int out) {
    for (const auto& f : files) {
      if (!CopyInto(f, out, temp)) return false;
    }
    return true;
  });
}

bool ReadThrough(const std::string& path) {
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("cannot open", path);
  for (;;) {
    ssize_t n = ::read(in, buffer, kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(in);
      return Fail("cannot read", path);
    }
    if (n == 0) break;
  }
  ::close(in);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: planset_bench_baseline rewrite FILE...\n"
               "       planset_bench_baseline concat OUT FILE...\n"
               "       planset_bench_baseline read FILE...\n"
               "       planset_bench_baseline checked FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (mode == "rewrite") {
    for (const auto& f : args) {
      if (!Rewrite(f)) return 1;
    }
    return 0;
  }
  if (mode == "concat") {
    if (args.size() < 2) return Usage();
    std::vector<std::string> files(args.begin() + 1, args.end());
    return Concat(args[0], files) ? 0 : 1;
  }
  if (mode == "checked") {
    struct stat st {};
    for (const auto& f : args) {
      if (::stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("not a file", f) ? 0 : 1;
    }
    for (const auto& f : args) {
      if (!CheckedRewrite(f)) return 1;
    }
    return 0;
  }
  if (mode == "read") {
    for (const auto& f : args) {
      if (!ReadThrough(f)) return 1;
    }
    return 0;
  }
  return Usage();
}
