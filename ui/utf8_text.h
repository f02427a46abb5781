// The one conversion of the logic's UTF-8 texts into the toolkit's strings.
#pragma once

#include <QString>
#include <string_view>

namespace planset::ui {

// `utf8` as a QString (bytes that are not UTF-8 become replacement characters).
inline QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace planset::ui
