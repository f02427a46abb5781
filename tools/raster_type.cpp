#include "tools/raster_type.h"

#include "core/paths.h"
#include "core/stop_request.h"
#include "core/text.h"
#include "tools/header_test.h"
#include "tools/run_batch.h"
#include "tools/run_messages.h"

namespace planset {

std::string_view TransparencyCaption(bool ch1) {
  return ch1 ? "Прозрачный растр" : "Не прозрачный растр";
}

std::string_view RasterTypeExtension(uint8_t code) {
  for (const RasterType& t : kRasterTypes) {
    if (t.code == code) return t.extension;
  }
  return {};
}

uint8_t RasterTypeCode(std::string_view extension) {
  for (const RasterType& t : kRasterTypes) {
    if (t.extension == extension) return t.code;
  }
  return 0;
}

std::string ReplaceRasterExtension(std::string_view fileLine, std::string_view extension) {
  size_t open = fileLine.find('"');
  size_t close = fileLine.rfind('"');
  if (open == std::string_view::npos || close == open) return std::string(fileLine);
  std::string_view name = fileLine.substr(open + 1, close - open - 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(fileLine);
  for (size_t i = dot + 1; i < name.size(); ++i) {
    if (IsSeparator(name[i])) return std::string(fileLine);
  }
  std::string out(fileLine.substr(0, open + 1 + dot + 1));
  out += extension;
  out += fileLine.substr(close);
  return out;
}

bool RasterTypeTransform::TakeHeader(std::vector<std::string>& header) {
  if (!RasterHeaderTest(header, HeaderForm::kSixLines)) return false;
  std::string_view extension = RasterTypeExtension(choice_.RasterTypeCode);
  if (!extension.empty()) header[5] = ReplaceRasterExtension(header[5], extension);
  return true;
}

BodyStep RasterTypeTransform::TakeLine(std::string_view line, std::string& out) {
  if (!Trim(line).starts_with("Units")) return BodyStep::kWriteUnchanged;
  out.assign(line);
  return BodyStep::kWriteAndStop;
}

std::vector<std::string> RasterTypeTransform::TailLines() {
  if (!choice_.Ch1) return {};
  return {"  RasterStyle 4 1", "  RasterStyle 7 16777215"};
}

TransformedLines RasterTypeTabLines(const std::vector<std::string>& lines,
                                    RasterTypeChoice choice) {
  RasterTypeTransform transform(choice);
  return TransformTabLines(lines, transform);
}

RunOutcome ChangeRasterType(const std::vector<std::string>& paths, RasterTypeChoice choice,
                            Prompter& prompter, const RunHooks& hooks) {
  RunOutcome out;
  const std::vector<std::string> files = TakeDistinct(paths, out);
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  RunBatch batch(out, [](FileReport& report, const Status& failure) {
    report.outcome = FileOutcome::kReplaceFailed;
    report.status = failure;
    return false;
  });
  auto end = [&](RunEnd how, size_t next) {
    MarkNotReached(files, next, out, batch.dropped());
    out.rewritten = RewrittenCount(out);
    out.end = how;
    return out;
  };
  auto replaceFailure = [&](size_t next) {
    ShowReplaceFailure(prompter);
    return end(RunEnd::kStopped, next);
  };
  auto prepare = [&](const std::string& path) {
    RasterTypeTransform transform(choice);
    return PrepareTabRewrite(path, transform, PrepareOptions{/*durable=*/false, batch.lockWaitMs()});
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (StopRequested()) return batch.Commit() ? end(RunEnd::kInterrupted, i) : replaceFailure(i);
    PreparedRewrite r = prepare(path);
    if (r.outcome.status.code() == Status::Code::kBusy && !batch.empty()) {
      if (!batch.Commit()) return replaceFailure(i);
      r = prepare(path);
    }
    if (r.pending) {
      if (!batch.Add(path, std::move(r.pending))) return replaceFailure(i + 1);
      continue;
    }
    switch (r.outcome.result) {
      case RewriteResult::kRewritten:
        break;
      case RewriteResult::kRefused:
        out.files.push_back({path, FileOutcome::kRefused, r.outcome.status, {}});
        prompter.Show(std::string(kErrorTitle), UnrecognisedFileText(path), Icon::kExclamation,
                      Buttons::kOk);
        continue;
      case RewriteResult::kFailed:
      case RewriteResult::kReplaceFailed:
        out.files.push_back({path,
                             r.outcome.result == RewriteResult::kFailed ? FileOutcome::kFailed
                                                                        : FileOutcome::kReplaceFailed,
                             r.outcome.status, {}});
        // The files before it take their places; it and the rest do not.
        (void)batch.Commit();
        return replaceFailure(i + 1);
    }
  }
  if (!batch.Commit()) return replaceFailure(files.size());
  out.rewritten = RewrittenCount(out);
  if (hooks.beforeSummary) hooks.beforeSummary();
  ShowEndOfRun(prompter, out.rewritten);
  out.summaryShown = true;
  if (hooks.afterSummary) hooks.afterSummary();
  out.end = RunEnd::kCompleted;
  return out;
}

}  // namespace planset
