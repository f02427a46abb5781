#include "core/textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace planset {
namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

LineReader::~LineReader() { Close(); }

void LineReader::Reset() {
  Close();
  status_ = Status::Ok();
  eof_ = false;
  skipLf_ = false;
  pos_ = len_ = 0;
  nextCr_ = nextLf_ = kUnknown;
  if (!buf_) buf_.reset(new char[kBufferSize]);
}

Status LineReader::Open(FileSystem& fs, const std::string& path) {
  Reset();
  auto opened = fs.OpenForReading(path);
  if (!opened.ok()) {
    status_ = opened.status();
    return status_;
  }
  owned_ = std::move(opened.value());
  file_ = owned_.get();
  return status_;
}

void LineReader::Attach(ReadableFile& file) {
  Reset();
  file_ = &file;
}

void LineReader::Close() {
  file_ = nullptr;
  owned_.reset();
}

bool LineReader::Fill() {
  if (eof_ || file_ == nullptr) return false;
  Result<size_t> n = file_->Read(buf_.get(), kBufferSize);
  if (!n.ok()) {
    status_ = n.status();
    eof_ = true;
    return false;
  }
  pos_ = 0;
  len_ = n.value();
  nextCr_ = nextLf_ = kUnknown;
  if (len_ == 0) eof_ = true;
  return len_ > 0;
}

const char* LineReader::FindLineEnd() {
  // The next CR and the next LF of the buffer are looked up once each and
  // kept until the reading passes them: a file of LF lines costs one search
  // a line, not a search over the rest of the buffer for each line.
  const char* base = buf_.get();
  if (nextCr_ == kUnknown || nextCr_ < pos_) {
    const void* p = std::memchr(base + pos_, '\r', len_ - pos_);
    nextCr_ = p ? static_cast<size_t>(static_cast<const char*>(p) - base) : len_;
  }
  if (nextLf_ == kUnknown || nextLf_ < pos_) {
    // Only up to the CR: a LF behind it does not matter yet.
    const void* p = std::memchr(base + pos_, '\n', nextCr_ - pos_);
    nextLf_ = p ? static_cast<size_t>(static_cast<const char*>(p) - base) : nextCr_;
  }
  size_t end = std::min(nextCr_, nextLf_);
  return end < len_ ? base + end : nullptr;
}

bool LineReader::Next(std::string& line) {
  std::string_view view;
  bool got = NextView(view);
  line.assign(view);
  return got;
}

bool LineReader::Spill::append(const char* bytes, size_t n) {
  if (size_ + n > capacity_) {
    // A quarter more each time: growth stays geometric, and what is
    // reserved beyond the line is never touched (no resident memory).
    const size_t want = std::max(size_ + n, capacity_ + capacity_ / 4 + 4096);
    void* grown = std::realloc(data_, want);
    if (grown == nullptr) return false;
    data_ = static_cast<char*>(grown);
    capacity_ = want;
  }
  std::memcpy(data_ + size_, bytes, n);
  size_ += n;
  return true;
}

bool LineReader::OutOfMemory() {
  status_ = Status::IoError("\"" + (file_ != nullptr ? file_->path() : std::string()) +
                                "\" не прочитать: строка слишком длинна для оставшейся памяти",
                            ENOMEM);
  return false;
}

bool LineReader::NextView(std::string_view& line) {
  line = {};
  if (file_ == nullptr || !status_.ok()) return false;
  bool spilled = false;  // part of the line is in spill_
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      // The end of the file (or a read error) ends a last line that lacks
      // its terminator.
      if (!status_.ok() || !spilled) return false;
      line = spill_.view();
      return true;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (buf_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const char* start = buf_.get() + pos_;
    const char* end = FindLineEnd();
    if (end == nullptr) {
      // The line goes on in the next buffer.
      if (!spilled) spill_.clear();
      if (!spill_.append(start, len_ - pos_)) return OutOfMemory();
      spilled = true;
      pos_ = len_;
      continue;
    }
    size_t at = static_cast<size_t>(end - buf_.get());
    if (spilled) {
      if (!spill_.append(start, at - pos_)) return OutOfMemory();
      line = spill_.view();
    } else {
      line = std::string_view(start, at - pos_);
    }
    pos_ = at + 1;
    // A LF right after a CR belongs to the terminator; at the end of the
    // buffer it is looked for when the next buffer comes in.
    if (*end == '\r') {
      if (pos_ < len_) {
        if (buf_[pos_] == '\n') ++pos_;
      } else {
        skipLf_ = true;
      }
    }
    return true;
  }
}

void LineWriter::Write(std::string_view bytes) {
  if (!status_.ok()) return;
  buf_.append(bytes);
  if (buf_.size() >= kBufferSize) Push();
}

void LineWriter::WriteLine(std::string_view line) {
  // Write(line) and Write("\r\n") in one step: this runs for every line of
  // a workspace of millions.
  if (!status_.ok()) return;
  if (line.size() >= kBufferSize) {
    // A long line goes out as it stands, without a copy in the buffer.
    Push();
    if (status_.ok()) status_ = out_.Write(line);
    buf_.assign("\r\n", 2);
    return;
  }
  buf_.append(line);
  buf_.append("\r\n", 2);
  if (buf_.size() >= kBufferSize) Push();
}

void LineWriter::Push() {
  if (status_.ok() && !buf_.empty()) status_ = out_.Write(buf_);
  buf_.clear();
}

Status LineWriter::Flush() {
  Push();
  return status_;
}

void TextLooks::Take(std::string_view line) {
  constexpr size_t kLookedAt = 64 * 1024;
  if (bytes_ >= kLookedAt) return;
  line = line.substr(0, kLookedAt - bytes_);
  bytes_ += line.size() + 1;
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t' && u != '\f') ++control_;
  }
}

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(i));
      break;
    }
    lines.emplace_back(bytes.substr(i, end - i));
    i = end + 1;
    if (bytes[end] == '\r' && i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return lines;
}

Result<std::vector<std::string>> ReadLines(FileSystem& fs, const std::string& path) {
  LineReader reader;
  Status st = reader.Open(fs, path);
  if (!st.ok()) return st;
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  if (!reader.status().ok()) return reader.status();
  return lines;
}

}  // namespace planset
