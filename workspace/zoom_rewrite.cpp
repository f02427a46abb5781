#include "workspace/zoom_rewrite.h"

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/textfile.h"
#include "workspace/zoom_line.h"

namespace planset {
namespace {

bool TextsAreNumbers(std::string_view minimumText, std::string_view maximumText) {
  return IsPlainNumber(minimumText) && IsPlainNumber(maximumText);
}

// Why the texts, numbers both, cannot go into a zoom line (a number past
// single precision would make every zoom line one that the scan calls
// malformed); empty when they can.
std::string NumberPastTheZoomLine(std::string_view minimumText, std::string_view maximumText) {
  for (std::string_view text : {minimumText, maximumText}) {
    if (!FitsInAZoomLine(text)) {
      return "граница масштаба «" + std::string(text) + "» - слишком большое число (больше " +
             kZoomNumberBound + ")";
    }
  }
  return {};
}

}  // namespace

ZoomLineRewriter::ZoomLineRewriter(std::string_view minimumText, std::string_view maximumText,
                                   ZoomAction action)
    : newLine_(NewZoomLine(minimumText, maximumText, action == ZoomAction::kTurnOff)),
      replace_(action != ZoomAction::kNone) {}

std::string_view ZoomLineRewriter::Rewrite(std::string_view line) {
  if (!IsZoomLine(line)) return line;
  ++count_;
  return replace_ ? std::string_view(newLine_) : line;
}

std::optional<ZoomTextRewrite> RewriteZoomText(std::string_view workspace,
                                               std::string_view minimumText,
                                               std::string_view maximumText, ZoomAction action) {
  if (!TextsAreNumbers(minimumText, maximumText) ||
      !NumberPastTheZoomLine(minimumText, maximumText).empty()) {
    return std::nullopt;
  }
  ZoomLineRewriter rewriter(minimumText, maximumText, action);
  ZoomTextRewrite out;
  out.text.reserve(workspace.size() + workspace.size() / 16);
  for (const auto& line : SplitLines(workspace)) {
    out.text.append(rewriter.Rewrite(line));
    out.text += "\r\n";
  }
  out.count = rewriter.count();
  return out;
}

ZoomRewriteResult RewriteWorkspaceZoom(RunContext& context, const ZoomRewriteRequest& request) {
  const std::string& workspacePath = request.workspacePath;
  ZoomRewriteResult result;
  result.action = request.action;
  auto end = [&](FileOutcome outcome, Status status) {
    result.outcome = outcome;
    result.status = std::move(status);
    context.Tell({workspacePath, outcome, result.status, result.warnings});
    return result;
  };

  if (!TextsAreNumbers(request.minimumText, request.maximumText)) {
    return end(FileOutcome::kRefused, Status::InvalidInput("граница масштаба - не число"));
  }
  if (std::string why = NumberPastTheZoomLine(request.minimumText, request.maximumText);
      !why.empty()) {
    return end(FileOutcome::kRefused, Status::InvalidInput(why));
  }
  // The workspace stays locked against other runs from its first line read
  // to its replacement. The temporary name is the editor's when that is
  // free and beside the workspace, a unique name beside it otherwise.
  auto begun = context.files.BeginReplace(workspacePath, {request.tempPath});
  if (!begun.ok()) {
    return end(
        begun.status().code() == Status::Code::kBusy ? FileOutcome::kFailed : FileOutcome::kRefused,
        begun.status());
  }
  Replacement& replacement = *begun.value();
  if (replacement.original() == nullptr) {
    return end(FileOutcome::kRefused,
               Status::NotFound("\"" + workspacePath + "\" не открыть: нет такого файла"));
  }
  Status st = replacement.CreateTemporary();
  if (!st.ok()) return end(FileOutcome::kFailed, st);

  LineReader reader;
  reader.Attach(*replacement.original());
  LineWriter writer(replacement);
  ZoomLineRewriter rewriter(request.minimumText, request.maximumText, request.action);
  // Each line is looked at once: read as a view into the reader's buffer.
  std::string_view line;
  TextLooks looks;
  while (reader.NextView(line)) {
    looks.Take(line);
    writer.WriteLine(rewriter.Rewrite(line));
  }
  result.count = rewriter.count();
  st = reader.status();
  // Bytes that are no text would come out with their CR and LF bytes made
  // line ends: a damaged or mistaken file is left alone (its copy goes).
  if (st.ok() && !looks.IsText()) {
    result.count = 0;
    return end(
        FileOutcome::kRefused,
        Status::Format("не текстовый файл: управляющих символов больше, чем бывает в тексте"));
  }
  if (st.ok()) st = writer.Flush();
  // The copy is forced to the disk before it may take the workspace's place.
  if (st.ok()) st = replacement.Finish();
  if (!st.ok()) return end(FileOutcome::kFailed, st);

  // The rename and the directory's sync apart: a directory that cannot be
  // forced to the disk after the rename leaves the workspace rewritten (not
  // yet durable), not untouched.
  st = replacement.Install(/*syncDirectory=*/false);
  // Another program changed the workspace since it was read: its content
  // stays, and no copy is kept.
  if (st.code() == Status::Code::kChanged) return end(FileOutcome::kFailed, st);
  if (!st.ok()) {
    result.tempPath = replacement.tempPath();
    return end(FileOutcome::kReplaceFailed, st);
  }
  result.action = ToggledAction(request.action);
  result.warnings = replacement.warnings();
  st = context.files.SyncDirectory(replacement.directory());
  if (!st.ok()) return end(FileOutcome::kNotDurable, st);
  return end(FileOutcome::kRewritten, Status::Ok());
}

}  // namespace planset
