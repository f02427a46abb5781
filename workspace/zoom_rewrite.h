// Rewriting every zoom line of a workspace with a new range, switched on or
// off.
//
// The workspace is copied line by line to a temporary file, each zoom line
// (IsZoomLine) replaced by NewZoomLine and every other line kept byte for
// byte; then the complete copy is moved over the workspace in one step, so the
// workspace holds either its old or its complete new text at every moment.
//
// The rewrite is RewriteWorkspaceZoom; the editor's messages about it are
// in forms/editor_state.h, the command line's in cli/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "core/run_outcome.h"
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
// lines. Nothing when either text is not a number, or is one that does not
// fit in a zoom line (FitsInAZoomLine). Pure; RewriteWorkspaceZoom
// applies the same rule to a file as a stream.
struct ZoomTextRewrite {
  std::string text;
  int count = 0;
};
std::optional<ZoomTextRewrite> RewriteZoomText(std::string_view workspace,
                                               std::string_view minimumText,
                                               std::string_view maximumText, ZoomAction action);

// What a rewrite of the workspace is asked to do.
struct ZoomRewriteRequest {
  std::string workspacePath;  // UTF-8
  // The temporary name the copy takes when it is free and beside the
  // workspace (the editor passes WorkspaceTempName of the workspace); a
  // unique name beside it otherwise.
  std::string tempPath;
  // The texts of the minimum and maximum boxes as they stand (UTF-8; being
  // numbers, they are the same bytes in Windows-1251).
  std::string minimumText;
  std::string maximumText;
  ZoomAction action = ZoomAction::kNone;
};

struct ZoomRewriteResult {
  ZoomAction action = ZoomAction::kNone;  // the action for the next rewrite
  int count = 0;                          // zoom lines met
  // How the rewrite ended:
  // - kRewritten: the workspace holds the rewritten text;
  // - kRefused: a text is not a number, or is one that does not fit in a
  //   zoom line (FitsInAZoomLine: its status says which), or the workspace
  //   cannot be opened; nothing was written;
  // - kFailed: the temporary file could not be created or written (or the
  //   workspace not read to its end, or another run holds it, or another
  //   program changed it after it was read: status kChanged); the
  //   workspace is as it was (or as that program made it) and the
  //   temporary file is removed;
  // - kReplaceFailed: the workspace is read-only or could not be replaced;
  //   it is untouched and the temporary file holds the new text;
  // - kNotDurable: the workspace holds the rewritten text, but its
  //   directory could not be forced to the disk (a crash may still give
  //   back the old); the action is toggled as for kRewritten.
  FileOutcome outcome = FileOutcome::kRefused;
  Status status;                      // why, for anything but kRewritten (English, for logs)
  std::string tempPath;               // kReplaceFailed: the temporary file that holds the new text
  std::vector<std::string> warnings;  // kRewritten, kNotDurable: see Replacement::warnings()
};

// Rewrites the workspace as `request` says on the context's file system
// (the stop token is not asked: a rewrite is one file, and ends). Shows
// nothing. Returns the action toggled (ToggledAction) when the workspace
// was replaced and unchanged otherwise, with the count and the outcome; the
// count is the one reached also when the copy failed. The file is read and
// written as a stream: memory does not grow with its size. The outcome is
// told to the context's observer.
ZoomRewriteResult RewriteWorkspaceZoom(RunContext& context, const ZoomRewriteRequest& request);

}  // namespace planset
