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
  std::string out(name);
  out += '.';
  if (attempt < kCounterCandidates) {
    out += std::to_string(g_counter.fetch_add(1, std::memory_order_relaxed) + 1);
  } else {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    uint64_t bits = RandomNumber();
    for (int i = 0; i < 6; ++i) {
      out += kChars[bits % (sizeof(kChars) - 1)];
      bits /= sizeof(kChars) - 1;
    }
  }
  out += ".tmp";
  return out;
}

}  // namespace planset::file_detail
