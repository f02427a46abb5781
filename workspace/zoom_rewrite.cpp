#include "workspace/zoom_rewrite.h"

#include <filesystem>
#include <system_error>

#include "core/fs.h"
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

void ShowCount(Prompter& prompter, int count) {
  prompter.Show("OK", "Рабочий набор перезаписан! В наборе -" + IntText(count) + " растров.",
                Icon::kInformation, Buttons::kOk);
}

// True when both paths name one existing file: creating the temporary file
// would then truncate the workspace before it is read.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

ZoomLineRewriter::ZoomLineRewriter(std::string_view minimumText, std::string_view maximumText,
                                   ZoomAction action)
    : newLine_(NewZoomLine(minimumText, maximumText, action == ZoomAction::TurnOff)),
      replace_(action != ZoomAction::None) {}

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

  LineReader reader;
  if (!TextsAreNumbers(minimumText, maximumText) || !reader.Open(workspacePath).ok()) {
    result.outcome = ZoomRewriteOutcome::BadInput;
    ShowBadInput(prompter);
    return result;
  }

  // A read-only file of the temporary name is not the system's to overwrite,
  // root or not.
  LineWriter writer;
  if (SameFile(tempPath, workspacePath) || IsReadOnly(tempPath) || !writer.Create(tempPath).ok()) {
    reader.Close();
    result.outcome = ZoomRewriteOutcome::TempNotWritten;
    ShowTempNotWritten(prompter);
    ShowCount(prompter, result.count);
    return result;
  }

  ZoomLineRewriter rewriter(minimumText, maximumText, action);
  // Each line is looked at once: read as a view into the reader's buffer.
  std::string_view line;
  while (reader.NextView(line)) writer.WriteLine(rewriter.Rewrite(line));
  result.count = rewriter.count();
  bool readOk = reader.status().ok();
  reader.Close();
  // The copy is forced to the disk before it may take the workspace's place.
  bool writeOk = writer.Close(/*sync=*/true).ok();
  if (!readOk || !writeOk) {
    RemoveFile(tempPath);
    result.outcome = ZoomRewriteOutcome::TempNotWritten;
    ShowTempNotWritten(prompter);
    ShowCount(prompter, result.count);
    return result;
  }

  if (!ReplaceFile(tempPath, workspacePath).ok()) {
    result.outcome = ZoomRewriteOutcome::NotReplaced;
    ShowNotReplaced(prompter, tempPath);
    ShowCount(prompter, result.count);
    return result;
  }

  result.outcome = ZoomRewriteOutcome::Replaced;
  result.action = ToggledAction(action);
  ShowCount(prompter, result.count);
  return result;
}

}  // namespace planset
