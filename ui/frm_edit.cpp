#include "ui/frm_edit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <utility>

#include "core/file/file.h"
#include "core/run_context.h"
#include "forms/run_undo.h"
#include "ui/utf8_text.h"
#include "ui_frm_edit.h"

namespace planset::ui {

FrmEdit::FrmEdit(Prompter& prompter, FileSystem& files, FrmEditHost host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::FrmEdit>()),
      prompter_(prompter),
      files_(files),
      host_(std::move(host)) {
  ui_->setupUi(this);
  // Fixed single border: a title with the system menu, minimize and close
  // boxes, no maximize box, no resizing.
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(size());

  connect(ui_->VS1, &QScrollBar::valueChanged, this,
          [this](int v) { Step(ZoomBox::kMinimum, ui_->VS1, v); });
  connect(ui_->VS2, &QScrollBar::valueChanged, this,
          [this](int v) { Step(ZoomBox::kMaximum, ui_->VS2, v); });
  connect(ui_->Text1, &QLineEdit::textChanged, this,
          [this](const QString& t) { BoxChanged(ZoomBox::kMinimum, t); });
  connect(ui_->Text2, &QLineEdit::textChanged, this,
          [this](const QString& t) { BoxChanged(ZoomBox::kMaximum, t); });
  connect(ui_->Command8, &QPushButton::clicked, this, &FrmEdit::Restore);
  connect(ui_->Command3, &QPushButton::clicked, this, &FrmEdit::Apply);
  connect(ui_->Command1, &QPushButton::clicked, this, &FrmEdit::OpenWorkspace);
  connect(ui_->Command2, &QPushButton::clicked, this, &FrmEdit::BackToMainWindow);

  Mirror();
}

FrmEdit::~FrmEdit() = default;

void FrmEdit::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window coming back from the minimized state:
  // the window did not become active again in the editor's sense.
  if (event->spontaneous()) return;
  if (!placed_) {
    placed_ = true;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->availableGeometry().center() - rect().center());
  }
  Activate();
}

void FrmEdit::closeEvent(QCloseEvent* event) {
  event->accept();
  if (isVisible()) BackToMainWindow();
}

void FrmEdit::Activate() {
  state_.Activate(files_, host_.dialogCancelled(), host_.dialogPath());
  Mirror();
}

void FrmEdit::Step(ZoomBox box, QScrollBar* bar, int value) {
  state_.ScrollChanged(box, value);
  Mirror();
  // Back to rest; the change this raises finds the resting value and sets it
  // again, which changes nothing.
  bar->setValue(kScrollRest);
}

void FrmEdit::BoxChanged(ZoomBox box, const QString& text) {
  QLineEdit* edit = box == ZoomBox::kMinimum ? ui_->Text1 : ui_->Text2;
  box == ZoomBox::kMinimum ? state_.MinimumTextChanged(text.toStdString())
                           : state_.MaximumTextChanged(text.toStdString());
  const QString held = FromUtf8(box == ZoomBox::kMinimum ? state_.text1 : state_.text2);
  if (held == text) return;
  // The same length, one character changed: the cursor stays where it was.
  const int cursor = edit->cursorPosition();
  edit->setText(held);
  edit->setCursorPosition(cursor);
}

void FrmEdit::Restore() {
  state_.Restore();
  Mirror();
}

void FrmEdit::Apply() {
  // The rewrite's journal is started once it is confirmed, before the
  // workspace is touched.
  WindowJournal journal(files_);
  RunContext context(journal);
  const std::string workspace = host_.dialogPath();
  state_.ApplyConfirmed(context, workspace, prompter_, [&] {
    return journal.Start(prompter_, "zoom",
                         ZoomJournalOptions(state_.text1, state_.text2,
                                            state_.action == ZoomAction::kTurnOff, workspace));
  });
  Mirror();
}

void FrmEdit::OpenWorkspace() {
  host_.setWub(DialogMode::kWorkspace);
  hide();
  if (host_.runFileDialog()) {
    // Shown again, which re-reads the newly chosen workspace (unless the
    // dialog's OK has shown this window already).
    show();
    raise();
    activateWindow();
  } else {
    host_.showMainWindow();
  }
}

void FrmEdit::BackToMainWindow() {
  hide();
  host_.showMainWindow();
  host_.setWub(DialogMode::kNone);
}

void FrmEdit::Mirror() {
  // Texts are set only when they differ, so a box's change handling runs
  // only for a real change, as for the operator's own typing.
  auto setLine = [](QLineEdit* box, const std::string& text) {
    QString t = FromUtf8(text);
    if (box->text() != t) box->setText(t);
  };
  setLine(ui_->Text1, state_.text1);
  setLine(ui_->Text2, state_.text2);
  ui_->Label3->setText(FromUtf8(state_.label3));
  ui_->lb1->setText(FromUtf8(state_.lb1));
  ui_->lb2->setText(FromUtf8(state_.lb2));
  ui_->Command3->setText(FromUtf8(state_.command3Caption));
  ui_->Command3->setEnabled(state_.command3Enabled);
}

}  // namespace planset::ui
