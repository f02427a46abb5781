// The figures of one benchmark run: a row per measured command, printed as a
// small plain-text table.
#pragma once

#include <string>
#include <vector>

namespace planset::bench {

struct Row {
  std::string what;      // the command measured
  std::string size;      // "10000 files", "45.2 MB"
  double seconds = 0;    // median
  double fastest = 0;    // the quickest run
  double rate = 0;       // files or MB per second
  std::string rateUnit;  // "files/s", "MB/s", empty for none
  long peakKiB = 0;      // the highest of the runs
  std::string baseline;  // what the ratio is taken against; empty for a baseline row
  double ratio = 0;      // seconds / the baseline's seconds
  std::string target;    // "<= 1.3", with "met"/"missed"; empty for none
};

void PrintTable(const std::string& title, const std::vector<Row>& rows);

// "1.23" style numbers for seconds and ratios.
std::string Fixed(double v, int decimals);

}  // namespace planset::bench
