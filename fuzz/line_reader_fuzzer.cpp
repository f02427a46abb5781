// The line reader on a real file against the in-memory split: the same
// lines, whichever of Next and NextView is called, also where a line end
// falls on the border of the reader's 64 KB buffer. The input's first byte
// places the rest just before (or after) that border, its second chooses
// the calls.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/textfile.h"
#include "fuzz/fuzz_support.h"

using namespace planset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t place = data[0];
  const uint8_t calls = data[1];
  std::string bytes;
  if (place & 0x80) {
    // Padding that ends 0 to 15 bytes before the border, in a line of its
    // own or running on into the input.
    bytes.assign((1u << 16) - (place & 0x0F), 'a');
    if (place & 0x10) bytes[bytes.size() - 1] = '\r';
    if (place & 0x20) bytes[bytes.size() / 2] = '\r';
  }
  bytes.append(reinterpret_cast<const char*>(data + 2), size - 2);

  int fd = ::memfd_create("line_reader_fuzz", 0);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  std::string path = "/proc/self/fd/" + std::to_string(fd);

  std::vector<std::string> expected = SplitLines(bytes);
  LineReader reader;
  FUZZ_CHECK(reader.Open(planset::FileSystem::Default(), path).ok());
  std::vector<std::string> got;
  for (size_t i = 0;; ++i) {
    bool view = (calls >> (i % 8)) & 1;
    if (view) {
      std::string_view line;
      if (!reader.NextView(line)) break;
      got.emplace_back(line);
    } else {
      std::string line;
      if (!reader.Next(line)) break;
      got.push_back(line);
    }
    FUZZ_CHECK(got.size() <= expected.size());
  }
  FUZZ_CHECK(reader.status().ok());
  FUZZ_CHECK(got == expected);
  reader.Close();
  ::close(fd);
  return 0;
}
