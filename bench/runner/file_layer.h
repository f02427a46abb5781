// The file layer's own figures: the system calls a file of the bulk tools
// beside the plain rewrite's (strace -f -c), and how soon a run ends after
// Ctrl+C (SIGINT) in each of its phases, on Linux and under wine.
#pragma once

#include <string>

namespace planset::bench {

// `n` registration files in `root`/calls, each command once under strace.
void CallsGroup(const std::string& cli, const std::string& baseline, const std::string& root,
                int n);

// `n` registration files in `root`/stop; each case `runs` times. `wineCli`:
// a Windows build of planset-cli (planset-cli.exe) to run under wine, or
// empty.
void StopGroup(const std::string& cli, const std::string& wineCli, const std::string& root, int n,
               int runs);

}  // namespace planset::bench
