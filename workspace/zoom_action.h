// What the next rewrite of a workspace does with its zoom lines.
#pragma once

namespace planset {

// The editor holds the action and passes it to every rewrite; the rewrite
// returns the action for the next one. The numbers are the ones the editor
// has always used.
enum class ZoomAction {
  kNone = 0,     // no zoom line has been read yet
  kTurnOn = 1,   // zoom lines are written without " Off": the range is in force
  kTurnOff = 2,  // zoom lines are written with " Off": the range is switched off
};

// The action after a successful rewrite: kTurnOn and kTurnOff swap, kNone stays.
constexpr ZoomAction ToggledAction(ZoomAction action) {
  switch (action) {
    case ZoomAction::kTurnOn:
      return ZoomAction::kTurnOff;
    case ZoomAction::kTurnOff:
      return ZoomAction::kTurnOn;
    case ZoomAction::kNone:
      break;
  }
  return ZoomAction::kNone;
}

}  // namespace planset
