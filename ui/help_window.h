// The help window: the program's help file (HTML) shown at a topic.
//
// Created at the first help request and afterwards only shown again; it is a
// window of its own beside the main window, not modal.
#pragma once

#include <QWidget>
#include <string>

class QTextBrowser;

namespace planset::ui {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the help file `path` at the topic of `context` (its anchor) and
  // brings the window to the front.
  void ShowTopic(const std::string& path, int context);

  // The page and the topic shown last.
  QTextBrowser* browser() const { return browser_; }
  const QString& topic() const { return topic_; }

 private:
  QTextBrowser* browser_;
  QString topic_;
};

}  // namespace planset::ui
