#include "core/file/temp_name.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

namespace planset::file_detail {
namespace {

// Counter names tried before random ones: a counter name is taken only by a
// file left from an earlier run or by another process of this program.
constexpr int kCounterCandidates = 4;

std::atomic<uint64_t> g_counter{0};

uint64_t RandomNumber() {
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    std::random_device seed;
    std::seed_seq seq{seed(), seed(), seed(), seed()};
    return std::mt19937_64(seq);
  }();
  std::lock_guard<std::mutex> lock(mutex);
  return generator();
}

}  // namespace

std::string TemporaryCandidate(std::string_view name, int attempt) {
  std::string suffix = ".";
  if (attempt < kCounterCandidates) {
    suffix += std::to_string(g_counter.fetch_add(1, std::memory_order_relaxed) + 1);
  } else {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = RandomNumber();
    for (int i = 0; i < 6; ++i) {
      suffix += kChars[bits % (sizeof(kChars) - 1)];
      bits /= sizeof(kChars) - 1;
    }
  }
  suffix += ".tmp";
  // A name near the file systems' limit of 255 bytes a name leaves no room
  // for the suffix: its end is cut (at a character's border) instead.
  constexpr size_t kNameMax = 255;
  size_t keep = name.size();
  if (keep + suffix.size() > kNameMax) {
    keep = kNameMax - suffix.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  }
  return std::string(name.substr(0, keep)) + suffix;
}

}  // namespace planset::file_detail
