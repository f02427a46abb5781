/*
 * Formats benchmark results as an aligned text table on stdout. PrintTable turns the rows into
 * strings first, then takes the widest cell of each column, and prints last, because the padding
 * depends on the final widths.
 */
#include "bench/runner/table.h"

#include <algorithm>
#include <cstdio>

namespace planset::bench {

std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

namespace {

std::string Rate(const Row& r) {
  if (r.rateUnit.empty()) return "-";
  // The test uses the unrounded rate, so 99.96 prints as "100.0" while 100 prints as "100".
  return (r.rate >= 100 ? Fixed(r.rate, 0) : Fixed(r.rate, 1)) + " " + r.rateUnit;
}

// Short times get a fourth decimal: 0.01234 shows as 0.0123, not 0.012.
std::string Seconds(double s) { return s < 0.1 ? Fixed(s, 4) : Fixed(s, 3); }

}  // namespace

void PrintTable(const std::string& title, const std::vector<Row>& rows) {
  const std::vector<std::string> head = {"command",  "size",     "median s", "min s", "rate",
                                         "peak MiB", "baseline", "ratio",    "target"};
  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows) {
    // Cells must follow the order and count of head, since the width loop indexes each row by
    // head's columns.
    cells.push_back(
        {r.what, r.size, Seconds(r.seconds), Seconds(r.fastest), Rate(r),
         Fixed(static_cast<double>(r.peakKiB) / 1024.0, 1), r.baseline.empty() ? "-" : r.baseline,
         r.baseline.empty() ? "-" : Fixed(r.ratio, 2) + "x", r.target.empty() ? "-" : r.target});
  }
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& row : cells) width[c] = std::max(width[c], row[c].size());
  }
  auto print = [&](const std::vector<std::string>& row) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      // Text columns to the left, figures to the right.
      bool left = c == 0 || c == 1 || c == 6 || c == 8;
      // The unsigned subtraction can't wrap, as width covers the header and every row, and the
      // rule cells match it exactly.
      std::string pad(width[c] - row[c].size(), ' ');
      line += left ? row[c] + pad : pad + row[c];
      if (c + 1 < row.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  };
  std::printf("\n%s\n\n", title.c_str());
  print(head);
  std::vector<std::string> rule;
  for (size_t w : width) rule.push_back(std::string(w, '-'));
  print(rule);
  for (const auto& row : cells) print(row);
  std::fflush(stdout);
}

}  // namespace planset::bench
