// planset_bench_measure RESULT_FD PROGRAM [ARG...]: runs PROGRAM as a child
// and writes "SECONDS PEAK_KIB STATUS START_NS\n" to the descriptor
// RESULT_FD: wall-clock time from the fork to the child's end, the child's
// peak resident memory (ru_maxrss from wait4), its exit status (-1 when it
// did not exit) and the moment of the fork on CLOCK_MONOTONIC in
// nanoseconds, which a window program's own report of its first show is
// measured from.
//
// The runner starts every measured program through this small launcher
// rather than forking itself, because the kernel counts in a child's peak
// memory the pages it shares with its parent before exec: the peak of a
// child forked by the runner would be at least the runner's own size. This
// launcher uses the C library only, so it is small.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: planset_bench_measure RESULT_FD PROGRAM [ARG...]\n");
    return 2;
  }
  int resultFd = std::atoi(argv[1]);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    close(resultFd);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int wstatus = 0;
  rusage ru{};
  if (pid < 0 || wait4(pid, &wstatus, 0, &ru) < 0) return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  char line[128];
  long long startNs = static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec;
  int n = std::snprintf(line, sizeof line, "%.9f %ld %d %lld\n", seconds, ru.ru_maxrss, status,
                        startNs);
  if (write(resultFd, line, static_cast<size_t>(n)) != n) return 1;
  return 0;
}
