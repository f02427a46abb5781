// Line-by-line reading and writing of the system's text files.
//
// A line ends at CR LF, at a lone CR or at a lone LF (files written by Linux
// tools and editors end their lines so; no file of the system gives a lone
// LF any other meaning). The terminator is not part of the line and the last
// line may lack one. Every
// line written, the last one included, ends in CR LF. Lines are bytes
// (Windows-1251); paths are UTF-8.
//
// Both classes stream through a fixed buffer: memory does not grow with the
// size of the file, only with the longest line.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` on `fs` for reading. kNotFound when it does not exist,
  // kIoError when it cannot be opened (a directory, no permission).
  Status Open(FileSystem& fs, const std::string& path);
  // Reads `file` from where it stands (not owned; it must outlive the
  // reader's use of it): the original of a Replacement, typically.
  void Attach(ReadableFile& file);

  // Puts the next line into `line`. Returns false at the end of the file and
  // on a read error; status() then tells which (ok() at the end).
  bool Next(std::string& line);
  // The same without a copy: `line` views the reader's own buffer and stays
  // valid until the next call of Next, NextView, Open or Close. For callers
  // that look at each line once, over millions of lines (a workspace).
  bool NextView(std::string_view& line);
  const Status& status() const { return status_; }

  void Close();

 private:
  bool Fill();
  void Reset();
  // Ends the reading: no memory for a line this long (status() says so).
  bool OutOfMemory();
  const char* FindLineEnd();
  std::unique_ptr<ReadableFile> owned_;
  ReadableFile* file_ = nullptr;
  // Allocated at the first Open and kept, never zero-filled: the bulk tools
  // open one reader per file of thousands, most of them a few hundred bytes.
  std::unique_ptr<char[]> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  // Where the next CR and LF of the buffer stand (len_: none in it);
  // looked up again when pos_ has passed them or the buffer was refilled.
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
  size_t nextCr_ = kUnknown;
  size_t nextLf_ = kUnknown;
  bool eof_ = false;
  // The last line ended in a CR at the end of the buffer: a LF at the start
  // of the next buffer still belongs to its terminator.
  bool skipLf_ = false;
  // A line that runs over the end of the buffer, gathered for NextView.
  // It grows in place where the system can (realloc moves the pages of a
  // large block instead of copying them), so that a line of hundreds of
  // megabytes is held once, not once more while it grows.
  class Spill {
   public:
    Spill() = default;
    ~Spill() { std::free(data_); }
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;
    void clear() { size_ = 0; }
    // False when no memory is left (the line then stays as it was).
    bool append(const char* bytes, size_t n);
    std::string_view view() const { return {data_ == nullptr ? "" : data_, size_}; }

   private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
  };
  Spill spill_;
  Status status_;
};

// Buffered lines into the temporary file of a Replacement (not owned), which
// the caller has created and goes on to finish and install.
class LineWriter {
 public:
  explicit LineWriter(Replacement& out) : out_(out) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Appends `line` and CR LF. A failure is kept and returned by Flush().
  void WriteLine(std::string_view line);
  // Appends bytes as they are.
  void Write(std::string_view bytes);

  // Hands every buffered byte to the replacement. Returns the first failure
  // of any write so far (a full disk, say).
  Status Flush();

 private:
  void Push();
  Replacement& out_;
  std::string buf_;
  Status status_;
};

// Splits bytes into lines by the reading rule above.
std::vector<std::string> SplitLines(std::string_view bytes);

// Tells a text from other bytes by the lines of its first 64 KB, as they are
// read: a text holds few control characters besides the tab, the form feed
// and the line ends (a NUL byte or two in a damaged line leave it a text);
// random or packed data has one byte in ten of them. Not text when more than
// one byte in 32 of those looked at is one.
class TextLooks {
 public:
  // The next line, without its terminator.
  void Take(std::string_view line);
  bool IsText() const { return control_ * 32 <= bytes_; }

 private:
  size_t bytes_ = 0;  // looked at, one line end each
  size_t control_ = 0;
};

// Reads a whole file of `fs` into lines. Fails like LineReader.
Result<std::vector<std::string>> ReadLines(FileSystem& fs, const std::string& path);

}  // namespace planset
