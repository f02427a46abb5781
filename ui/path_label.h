// A bordered label for a file path (lblFileName, lblFilRegName, the
// workspace editor's paths): it keeps the whole text and, when the path is
// wider than the label, shows it shortened.
//
// On one line (the default) the path is shortened in the middle, so the
// directory's start and the file name stay visible. With two lines
// (SetTwoLines) the label is always two lines high, so that nothing below it
// moves when its text changes: a path that fits stands on one line; a longer
// one has its directory on the first line (shortened in the middle) and the
// file name whole on the second; a name wider than the label takes both
// lines, its start (the sheet's number) on the first and its end (the
// distinguishing words and the extension) on the second, shortened before
// it when even two lines are too few.
#pragma once

#include <QLabel>

namespace planset::ui {

class PathLabel : public QLabel {
  Q_OBJECT

 public:
  explicit PathLabel(QWidget* parent = nullptr);
  // The label does not widen the fixed-size window with a long path.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

  void SetTwoLines(bool on);
  bool twoLines() const { return twoLines_; }

  // The text as painted (shortened when needed; lines joined by "\n").
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int TextWidth() const;
  int LinesHeight(int lines) const;
  bool twoLines_ = false;
};

}  // namespace planset::ui
