#include "tools/tab_rewrite.h"

#include "core/file/file.h"
#include "core/textfile.h"

namespace planset {
namespace {

enum class HeaderRead { kOk, kShort, kReadError, kRefused };

// `read`: the lines read (all of the file's on kShort).
HeaderRead ReadHeader(LineSource& source, TabTransform& transform, std::vector<std::string>& header,
                      size_t& read) {
  size_t count = transform.HeaderLines();
  header.assign(count, std::string());
  for (read = 0; read < count; ++read) {
    if (!source.Next(header[read])) {
      return source.status().ok() ? HeaderRead::kShort : HeaderRead::kReadError;
    }
  }
  return transform.TakeHeader(header) ? HeaderRead::kOk : HeaderRead::kRefused;
}

// What a file shorter than the header is, for the operator.
std::string ShortFileText(const std::vector<std::string>& header, size_t read) {
  if (read == 0) return "файл пуст";
  size_t bytes = 0;
  for (size_t i = 0; i < read; ++i) bytes += header[i].size();
  return "строк в файле: " + std::to_string(read) + " (" + std::to_string(bytes) +
         " байт без концов строк), а в заголовке файла регистрации их " +
         std::to_string(header.size());
}

// Writes the accepted header, the further lines and the tail. False when a
// line cannot be taken or reading fails.
bool WriteRewrite(LineSource& source, TabTransform& transform,
                  const std::vector<std::string>& header, LineSink& sink) {
  for (const auto& line : header) sink.Put(line);
  // Each line is a view into the reader's buffer and goes out unchanged
  // without a copy: a file with one line of hundreds of megabytes is held
  // once.
  std::string_view line;
  std::string out;
  bool stopped = false;
  while (!stopped && source.NextView(line)) {
    // The buffer is shared by all lines, so it is emptied first and a transform may append to it.
    out.clear();
    BodyStep step = transform.TakeLine(line, out);
    if (step == BodyStep::kFail) return false;
    sink.Put(step == BodyStep::kWriteUnchanged ? line : std::string_view(out));
    stopped = step == BodyStep::kWriteAndStop;
  }
  // NextView also ends the loop on a read error. Without this check a file read halfway would pass
  // as complete and its cut copy could replace it. After a stop the rest is left unread on
  // purpose.
  if (!stopped && !source.status().ok()) return false;
  for (const auto& tail : transform.TailLines()) sink.Put(tail);
  return true;
}

// Continuation bytes have the form 10xxxxxx, so the top two bits decide: 0xAF & 0xC0 is 0x80,
// while a lead byte 0xD0 gives 0xC0.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Counts characters, not bytes: each round steps back one byte and then on to the character's lead
// byte. Three two-byte letters thus take off six bytes, and no character is cut in half. The dot
// is not looked for.
std::string TemporaryPathFor(std::string_view path) {
  size_t cut = path.size();
  for (int chars = 0; chars < 3 && cut > 0; ++chars) {
    --cut;
    while (cut > 0 && IsUtf8Continuation(path[cut])) --cut;
  }
  return std::string(path.substr(0, cut)) + "tmp";
}

TransformedLines TransformTabLines(const std::vector<std::string>& lines, TabTransform& transform) {
  TransformedLines out;
  VectorSource source(lines);
  std::vector<std::string> header;
  size_t read = 0;
  switch (ReadHeader(source, transform, header, read)) {
    case HeaderRead::kOk:
      break;
    case HeaderRead::kRefused:
      out.result = FileOutcome::kRefused;
      return out;
    default:
      out.result = FileOutcome::kFailed;
      return out;
  }
  VectorSink sink(out.lines);
  if (WriteRewrite(source, transform, header, sink)) {
    out.result = FileOutcome::kRewritten;
  } else {
    out.result = FileOutcome::kFailed;
    out.lines.clear();
  }
  return out;
}

PreparedRewrite PrepareTabRewrite(FileSystem& files, const std::string& path,
                                  TabTransform& transform, const PrepareOptions& options) {
  PreparedRewrite prepared;
  RewriteOutcome& out = prepared.outcome;
  // The file stays locked against every other run from its first line read
  // to its replacement.
  ReplaceOptions replace;
  replace.preferredTemp = TemporaryPathFor(path);
  replace.lockWaitMs = options.lockWaitMs;
  replace.start = options.start;
  auto begun = files.BeginReplace(path, replace);
  if (!begun.ok()) {
    out.status = begun.status();
    return prepared;
  }
  Replacement& replacement = *begun.value();
  if (replacement.original() == nullptr) {
    out.status = Status::NotFound("\"" + path + "\" не открыть: нет такого файла");
    return prepared;
  }
  LineReader reader;
  reader.Attach(*replacement.original());
  ReaderSource source(reader);
  std::vector<std::string> header;
  size_t read = 0;
  switch (ReadHeader(source, transform, header, read)) {
    case HeaderRead::kOk:
      break;
    case HeaderRead::kRefused:
      out.result = FileOutcome::kRefused;
      if (std::string why = transform.RefusalReason(); !why.empty())
        out.status = Status::Format(why);
      return prepared;
    case HeaderRead::kShort:
      out.status = Status::Format(ShortFileText(header, read));
      return prepared;
    case HeaderRead::kReadError:
      out.status = reader.status();
      return prepared;
  }

  out.status = replacement.CreateTemporary();
  if (!out.status.ok()) return prepared;
  LineWriter writer(replacement);
  WriterSink sink(writer);
  bool written = WriteRewrite(source, transform, header, sink);
  Status flushed = writer.Flush();
  if (!written) {
    std::string reason = transform.FailureReason();
    out.status = !reader.status().ok() ? reader.status()
                 : reason.empty()
                     ? Status::Format("в \"" + path + "\" строка, которую не разобрать")
                     : Status::Format("\"" + path + "\": " + reason);
    return prepared;
  }
  if (!flushed.ok()) {
    out.status = flushed;
    return prepared;
  }
  // A read-only file is not replaced: its complete copy is made durable and
  // stays beside it.
  const bool readOnly = replacement.targetInfo().readOnly;
  out.status = replacement.Finish(/*sync=*/options.durable || readOnly);
  if (!out.status.ok()) return prepared;
  if (readOnly) {
    out.status = replacement.Install();
    out.tempPath = replacement.tempPath();
    out.result = FileOutcome::kReplaceFailed;
    return prepared;
  }
  out.result = FileOutcome::kRewritten;
  prepared.pending = std::move(begun.value());
  return prepared;
}

RewriteOutcome TabRewrite(FileSystem& files, const std::string& path, TabTransform& transform) {
  PreparedRewrite prepared = PrepareTabRewrite(files, path, transform, {});
  RewriteOutcome out = std::move(prepared.outcome);
  if (!prepared.pending) return out;
  // The rename and the directory's sync apart, as a batch has them: a
  // directory that cannot be forced to the disk after the rename leaves the
  // file rewritten, not yet durable, not untouched.
  out.status = prepared.pending->Install(/*syncDirectory=*/false);
  out.tempPath = prepared.pending->tempPath();
  out.warnings = prepared.pending->warnings();
  out.result = out.status.ok() ? FileOutcome::kRewritten : FileOutcome::kReplaceFailed;
  // Changed by another program since it was read: left as that program made
  // it, and no copy stays.
  if (out.status.code() == Status::Code::kChanged) out.result = FileOutcome::kFailed;
  if (out.status.ok()) {
    out.status = files.SyncDirectory(prepared.pending->directory());
    if (!out.status.ok()) out.result = FileOutcome::kNotDurable;
  }
  return out;
}

}  // namespace planset
