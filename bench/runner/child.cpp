/*
 * Runs a benchmark command through the measuring launcher and collects its figures and captured
 * output. The launcher's figures come back through a pipe, while the child's output goes to
 * unlinked temporary files that are read after the launcher ends. A failure of the launcher ends
 * the runner; a failure of the measured program is left in the result's status, which
 * RunChildOrDie turns into an exit.
 */
#include "bench/runner/child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace planset::bench {
namespace {

int TempFile() {
  char path[] = "/tmp/planset-bench-out-XXXXXX";
  int fd = ::mkstemp(path);
  if (fd < 0) {
    std::perror("planset_bench: mkstemp");
    std::exit(1);
  }
  ::unlink(path);
  return fd;
}

// The child's writes move the file offset shared with the parent, hence the rewind. The last chunk
// can overshoot the limit, so the text is cut afterwards.
std::string ReadBack(int fd, size_t limit) {
  std::string s;
  ::lseek(fd, 0, SEEK_SET);  // a pipe ignores it
  char buf[8192];
  ssize_t n;
  while (s.size() < limit && (n = ::read(fd, buf, sizeof buf)) > 0)
    s.append(buf, static_cast<size_t>(n));
  if (s.size() > limit) s.resize(limit);
  return s;
}

}  // namespace

ChildRun RunChild(const ChildCommand& child) {
  int result[2];
  if (::pipe2(result, O_CLOEXEC) != 0) {
    std::perror("planset_bench: pipe");
    std::exit(1);
  }
  std::vector<std::string> argv = {PLANSET_BENCH_MEASURE, std::to_string(result[1])};
  argv.insert(argv.end(), child.argv.begin(), child.argv.end());
  // These pointers refer into argv's strings, so argv must not change from here on.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText;
  // The child's own values stand in for the runner's of the same names.
  auto overridden = [&child](const char* e) {
    for (const auto& mine : child.env) {
      // Comparing through the '=' keeps names whole: "PATH=/x" compares five characters and so
      // does not hide "PATHS=/y".
      const size_t eq = mine.find('=');
      if (eq != std::string::npos && std::strncmp(e, mine.c_str(), eq + 1) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e; ++e) {
    if (!overridden(*e)) envText.emplace_back(*e);
  }
  for (const auto& e : child.env) envText.push_back(e);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  int outFd = child.keepOutput ? TempFile() : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int errFd = TempFile();

  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    // The launcher writes its figures to this end of the pipe.
    ::fcntl(result[1], F_SETFD, 0);
    if (!child.cwd.empty() && ::chdir(child.cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(result[1]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  // Reading after the wait cannot block the launcher, since its one short line fits in the pipe.
  std::string figures = ReadBack(result[0], 256);
  ::close(result[0]);

  ChildRun r;
  // The exit status tested here is the launcher's own; the program's is the third figure.
  if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0 ||
      std::sscanf(figures.c_str(), "%lf %ld %d %lld", &r.seconds, &r.peakKiB, &r.status,
                  &r.startNs) != 4) {
    std::fprintf(stderr, "planset_bench: the launcher %s failed (cwd %s)\n", PLANSET_BENCH_MEASURE,
                 child.cwd.c_str());
    std::exit(1);
  }
  if (child.keepOutput) r.out = ReadBack(outFd, 1 << 20);
  r.err = ReadBack(errFd, 4096);
  ::close(outFd);
  ::close(errFd);
  return r;
}

ChildRun RunChildOrDie(const ChildCommand& child) {
  ChildRun r = RunChild(child);
  if (r.status != 0) {
    std::fprintf(stderr, "planset_bench: %s", child.argv[0].c_str());
    for (size_t i = 1; i < child.argv.size() && i < 6; ++i)
      std::fprintf(stderr, " %s", child.argv[i].c_str());
    // The number counts all arguments, including the five already printed: ten elements give "(9
    // arguments)".
    if (child.argv.size() > 6) std::fprintf(stderr, " ... (%zu arguments)", child.argv.size() - 1);
    std::fprintf(stderr, "\n  in %s\n  ended with status %d:\n%s\n",
                 child.cwd.empty() ? "." : child.cwd.c_str(), r.status, r.err.c_str());
    std::exit(1);
  }
  return r;
}

}  // namespace planset::bench
