/*
 * Works on the characters of a path alone, without asking the file system. JoinPath holds the
 * joining rule the other joins fall back on, and TabPathFor relies on FileNamePart returning a
 * tail of its argument.
 */
#include "core/paths.h"

namespace planset {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view FileNamePart(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  if (out.empty() || !IsSeparator(out.back())) {
    char sep = '/';
    if (out.find('\\') != std::string::npos || (out.size() == 2 && out[1] == ':')) sep = '\\';
    // Tested last, so "/" wins in a mixed directory: "C:\a/b" gets "/".
    if (out.find('/') != std::string::npos) sep = '/';
    if (!out.empty()) out.push_back(sep);
  }
  out.append(name);
  return out;
}

std::string JoinNativePath(std::string_view directory, std::string_view name) {
#ifdef _WIN32
  // A mixed directory gets "\" here, where JoinPath would choose "/"; so does one without
  // separators, such as "scans".
  if (!directory.empty() && !IsSeparator(directory.back()) &&
      (directory.find('/') == std::string_view::npos ||
       directory.find('\\') != std::string_view::npos)) {
    std::string out(directory);
    out.push_back('\\');
    out.append(name);
    return out;
  }
#endif
  return JoinPath(directory, name);
}

std::string RasterPath(std::string_view directory, std::string_view name) {
  return JoinPath(directory, name);
}

std::string TabPathFor(std::string_view rasterPath) {
  std::string_view name = FileNamePart(rasterPath);
  size_t nameStart = rasterPath.size() - name.size();
  // Only the name is searched, so a dot in a directory does not count: "a.b/12" gives
  // "a.b/12.TAB".
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    return std::string(rasterPath.substr(0, nameStart + dot + 1)) + "TAB";
  }
  size_t end = rasterPath.size();
  while (end > 0 && rasterPath[end - 1] == ' ') --end;
  return std::string(rasterPath.substr(0, end)) + ".TAB";
}

}  // namespace planset
