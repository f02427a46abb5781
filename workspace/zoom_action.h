// What the next rewrite of a workspace does with its zoom lines.
#pragma once

namespace planset {

// The editor holds the action and passes it to every rewrite; the rewrite
// returns the action for the next one. The numbers are the ones the editor
// has always used.
enum class ZoomAction {
  None = 0,     // no zoom line has been read yet
  TurnOn = 1,   // zoom lines are written without " Off": the range is in force
  TurnOff = 2,  // zoom lines are written with " Off": the range is switched off
};

// The action after a successful rewrite: TurnOn and TurnOff swap, None stays.
constexpr ZoomAction ToggledAction(ZoomAction action) {
  switch (action) {
    case ZoomAction::TurnOn:
      return ZoomAction::TurnOff;
    case ZoomAction::TurnOff:
      return ZoomAction::TurnOn;
    case ZoomAction::None:
      break;
  }
  return ZoomAction::None;
}

}  // namespace planset
