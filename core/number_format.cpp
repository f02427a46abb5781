/*
 * Sets the process-wide numeric locale and formats a sample that shows the decimal separator in
 * force.
 */
#include "core/number_format.h"

#include <clocale>
#include <cstdio>

namespace planset {

bool UseDotNumberFormatting() { return std::setlocale(LC_NUMERIC, "C") != nullptr; }

std::string ProcessFormatted375() {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 15.0 / 4.0);
  return text;
}

}  // namespace planset
