#include "workspace/zoom_rewrite.h"

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/textfile.h"
#include "workspace/zoom_line.h"

namespace planset {
namespace {

constexpr char kCr[] = "\r";

bool TextsAreNumbers(std::string_view minimumText, std::string_view maximumText) {
  return IsPlainNumber(minimumText) && IsPlainNumber(maximumText);
}

void ShowBadInput(Prompter& prompter) {
  prompter.Show("Ошибка записи на диск!",
                std::string("Ошибка в рабочем наборе - не хватает строк. ") + kCr +
                    "Перезапишите его средствами MapInfo " + kCr + "и повторите редактирование.",
                Icon::kExclamation, Buttons::kOk);
}

void ShowTempNotWritten(Prompter& prompter) {
  prompter.Show("Ошибка создания файла!",
                std::string("Невозможно создать файл, т.к. ") + kCr +
                    "диск или CD не доступен для записи.",
                Icon::kExclamation, Buttons::kOk);
}

void ShowNotReplaced(Prompter& prompter, const std::string& tempPath) {
  // "Cм." begins with a Latin C.
  prompter.Show("Ошибка записи на диск!",
                std::string("Невозможно перезаписать рабочий набор, т.к. ") + kCr +
                    "файл имеет атрибут ТОЛЬКО ДЛЯ ЧТЕНИЯ. " + kCr + "Cм. файл: " + tempPath,
                Icon::kExclamation, Buttons::kOk);
}

void ShowBusy(Prompter& prompter, const std::string& workspacePath) {
  prompter.Show("Ошибка записи на диск!", workspacePath + " - занят другой программой", Icon::kExclamation,
                Buttons::kOk);
}

void ShowCount(Prompter& prompter, int count) {
  prompter.Show("OK", "Рабочий набор перезаписан! В наборе -" + IntText(count) + " растров.",
                Icon::kInformation, Buttons::kOk);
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
  if (!TextsAreNumbers(minimumText, maximumText)) return std::nullopt;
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

ZoomRewriteResult RewriteWorkspaceZoom(const std::string& workspacePath,
                                       const std::string& tempPath, std::string_view minimumText,
                                       std::string_view maximumText, ZoomAction action,
                                       Prompter& prompter) {
  ZoomRewriteResult result;
  result.action = action;
  auto fail = [&](ZoomRewriteOutcome outcome, Status status) {
    result.outcome = outcome;
    result.status = std::move(status);
    if (outcome == ZoomRewriteOutcome::kBadInput) {
      ShowBadInput(prompter);
      return result;
    }
    if (outcome == ZoomRewriteOutcome::kBusy) {
      ShowBusy(prompter, workspacePath);
      return result;
    }
    if (outcome == ZoomRewriteOutcome::kTempNotWritten) ShowTempNotWritten(prompter);
    if (outcome == ZoomRewriteOutcome::kNotReplaced) ShowNotReplaced(prompter, result.tempPath);
    ShowCount(prompter, result.count);
    return result;
  };

  if (!TextsAreNumbers(minimumText, maximumText)) {
    return fail(ZoomRewriteOutcome::kBadInput, Status::InvalidInput("a zoom range is not a number"));
  }
  // The workspace stays locked against other runs from its first line read
  // to its replacement. The temporary name is the editor's when that is
  // free and beside the workspace, a unique name beside it otherwise.
  auto begun = FileSystem::Default().BeginReplace(workspacePath, {tempPath});
  if (!begun.ok()) {
    return fail(begun.status().code() == Status::Code::kBusy ? ZoomRewriteOutcome::kBusy
                                                             : ZoomRewriteOutcome::kBadInput,
                begun.status());
  }
  Replacement& replacement = *begun.value();
  if (replacement.original() == nullptr) {
    return fail(ZoomRewriteOutcome::kBadInput,
                Status::NotFound("cannot open \"" + workspacePath + "\": no such file"));
  }
  Status st = replacement.CreateTemporary();
  if (!st.ok()) return fail(ZoomRewriteOutcome::kTempNotWritten, st);

  LineReader reader;
  reader.Attach(*replacement.original());
  LineWriter writer(replacement);
  ZoomLineRewriter rewriter(minimumText, maximumText, action);
  // Each line is looked at once: read as a view into the reader's buffer.
  std::string_view line;
  while (reader.NextView(line)) writer.WriteLine(rewriter.Rewrite(line));
  result.count = rewriter.count();
  st = reader.status();
  if (st.ok()) st = writer.Flush();
  // The copy is forced to the disk before it may take the workspace's place.
  if (st.ok()) st = replacement.Finish();
  if (!st.ok()) return fail(ZoomRewriteOutcome::kTempNotWritten, st);

  st = replacement.Install();
  if (!st.ok()) {
    result.tempPath = replacement.tempPath();
    return fail(ZoomRewriteOutcome::kNotReplaced, st);
  }
  result.outcome = ZoomRewriteOutcome::kReplaced;
  result.action = ToggledAction(action);
  result.warnings = replacement.warnings();
  ShowCount(prompter, result.count);
  return result;
}

}  // namespace planset
