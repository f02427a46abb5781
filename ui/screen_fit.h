// Keeps a top-level window on its screen: not larger than the screen's
// available area (the desktop's panels left out) and moved inside it, its
// frame included.
#pragma once

class QWidget;

namespace planset::ui {

// Shrinks `window` to the available area of its screen when it is larger,
// its minimum size given up where needed, and moves it so that the whole of
// its frame lies inside. Call it before and after the window is shown (the
// frame's size is known only once the window manager has framed it).
void FitIntoScreen(QWidget* window);

}  // namespace planset::ui
