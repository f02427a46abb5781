// Rewriting every zoom line of a workspace with a new range, switched on or
// off.
//
// The workspace is copied line by line to a temporary file, each zoom line
// (IsZoomLine) replaced by NewZoomLine and every other line kept byte for
// byte; then the complete copy is moved over the workspace in one step, so the
// workspace holds either its old or its complete new text at every moment.
#pragma once

#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "core/prompter.h"
#include "core/status.h"
#include "workspace/zoom_action.h"

namespace planset {

// The one place that decides what becomes of a line. Zoom lines are counted;
// with kTurnOn or kTurnOff each is replaced by the new zoom line (with " Off"
// for kTurnOff); with kNone it is kept as it is. Other lines are kept.
class ZoomLineRewriter {
 public:
  // The texts must be numbers (IsPlainNumber); they are written as given.
  ZoomLineRewriter(std::string_view minimumText, std::string_view maximumText, ZoomAction action);

  // The line to write in place of `line`: either `line` itself or the new
  // zoom line held by this object (valid as long as the object).
  std::string_view Rewrite(std::string_view line);

  // Zoom lines met so far.
  int count() const { return count_; }

 private:
  std::string newLine_;
  bool replace_;
  int count_ = 0;
};

// The rewrite of a whole workspace in memory: its bytes in, the bytes of the
// rewritten workspace out (every line ending in CR LF) with the number of zoom
// lines. Nothing when either text is not a number. Pure; RewriteWorkspaceZoom
// applies the same rule to a file as a stream.
struct ZoomTextRewrite {
  std::string text;
  int count = 0;
};
std::optional<ZoomTextRewrite> RewriteZoomText(std::string_view workspace,
                                               std::string_view minimumText,
                                               std::string_view maximumText, ZoomAction action);

// How a file rewrite ended; each outcome has told the operator already.
enum class ZoomRewriteOutcome {
  kReplaced,        // the workspace holds the rewritten text
  kBadInput,        // a text is not a number or the workspace cannot be opened;
                   // nothing was written
  kTempNotWritten,  // the temporary file could not be created or written (or
                   // the workspace not read to its end); the workspace is
                   // untouched and the temporary file is removed
  kNotReplaced,     // the workspace is read-only or could not be replaced; it
                   // is untouched and the temporary file holds the new text
  kBusy,            // another program holds the workspace open, or another run
                   // rewrites it; nothing was read or written
};

struct ZoomRewriteResult {
  ZoomAction action = ZoomAction::kNone;  // the action for the next rewrite
  int count = 0;                         // zoom lines met
  ZoomRewriteOutcome outcome = ZoomRewriteOutcome::kBadInput;
  Status status;         // why, for anything but kReplaced (English, for logs)
  std::string tempPath;  // kNotReplaced: the temporary file that holds the new text
  std::vector<std::string> warnings;  // kReplaced: see Replacement::warnings()
};

// Rewrites the workspace at `workspacePath` through `tempPath` (both UTF-8;
// the editor passes WorkspaceTempName of the workspace) with the texts of the
// minimum and maximum boxes as they stand (UTF-8; being numbers, they are the
// same bytes in Windows-1251) and the current action. Reports every outcome
// through `prompter`:
// - a text that is not a number, or a workspace that cannot be opened: the
//   message "Ошибка записи на диск!" about missing lines; nothing is written,
//   no count message follows;
// - the temporary file cannot be created (also when it is read-only or is the
//   workspace itself) or written, or reading fails: "Ошибка создания файла!",
//   then the count message with the count reached;
// - the workspace is read-only or cannot be replaced: "Ошибка записи на
//   диск!" naming the temporary file, then the count message;
// - success: the count message "Рабочий набор перезаписан! В наборе -N
//   растров.".
// Returns the action toggled (ToggledAction) when the workspace was replaced
// and unchanged otherwise, with the count and the outcome. The file is read
// and written as a stream: memory does not grow with its size.
ZoomRewriteResult RewriteWorkspaceZoom(const std::string& workspacePath,
                                       const std::string& tempPath, std::string_view minimumText,
                                       std::string_view maximumText, ZoomAction action,
                                       Prompter& prompter);

}  // namespace planset
