/*
 * Shows an HTML help page in a text browser that fills a top-level window. Each request points the
 * browser at a topic's anchor, then shows, raises and activates the window.
 */
#include "ui/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "forms/help_file.h"
#include "ui/screen_fit.h"

namespace planset::ui {

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("Помощь - Регистрация растров в MapInfo"));
  browser_->setObjectName(QStringLiteral("helpText"));
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(720, 560);
}

void HelpWindow::ShowTopic(const std::string& path, int context) {
  topic_ = QString::fromStdString(HelpTopicAnchor(context));
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  // fromLocalFile takes a "#" in the path as part of the file name, so the anchor is set
  // separately.
  url.setFragment(topic_);
  browser_->setSource(url);
  FitIntoScreen(this);
  show();
  FitIntoScreen(this);
  raise();
  activateWindow();
}

}  // namespace planset::ui
