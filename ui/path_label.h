// A bordered label for a file path (lblFileName, lblFilRegName): it keeps the
// whole text and, when the path is wider than the label, shows it shortened
// in the middle, so the directory's start and the file name stay visible.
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

  // The text as painted (shortened when needed).
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace planset::ui
