// Flags of the main window that the conversations around the
// registration-file tools read and set (forms/tool_runs.h): which
// once-a-program-run messages were shown. All start false when the program
// starts and live until it ends; the main window owns one ToolFlags. The
// runs of the library never see them.
#pragma once

namespace planset {

struct ToolFlags {
  // The shift's instructions have been shown in this program run.
  bool shiftHintShown = false;
  // The catalog export shows its information message only while this is
  // false and sets it on success; the re-registration clears it at its start
  // and sets it when it stops on a catalog error.
  bool Flag1 = false;
  // The re-registration shows its information message only while this is
  // false and sets it whenever a run reaches its completion message.
  bool Flag2 = false;
};

}  // namespace planset
