#include "ui/frm_rash.h"

#include "forms/help_file.h"
#include "forms/run_undo.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "core/file/file.h"
#include "core/run_context.h"
#include "forms/about.h"
#include "forms/run_questions.h"
#include "forms/tool_runs.h"
#include "ui/sheet_picture.h"
#include "ui/utf8_text.h"
#include "ui_frm_rash.h"

namespace planset::ui {
FrmRash::FrmRash(Prompter& prompter, FileSystem& files, std::function<void()> showMainWindow,
                 QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::FrmRash>()),
      prompter_(prompter),
      files_(files),
      showMainWindow_(std::move(showMainWindow)) {
  ui_->setupUi(this);
  // Fixed single border: a title with the system menu and the close box, no
  // maximize box, no resizing (the layout fixes the size to its natural one).
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);
  // Bold MS Sans Serif 8 for every caption; where a system lacks that face
  // (it is Windows' own), its TrueType successor or the system's sans serif.
  QFont captions = font();
  captions.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  captions.setStyleHint(QFont::SansSerif);
  setFont(captions);

  // The frame's caption in dark blue; the options inside keep the window's
  // colours.
  const QColor windowText = palette().color(QPalette::WindowText);
  QPalette framePalette = ui_->Frame1->palette();
  framePalette.setColor(QPalette::WindowText, QColor(0, 0, 192));
  ui_->Frame1->setPalette(framePalette);

  for (const RasterType& t : kRasterTypes) {
    auto* option = findChild<QRadioButton*>(
        QLatin1String(t.optionName.data(), static_cast<qsizetype>(t.optionName.size())));
    Q_ASSERT(option != nullptr);
    options_.emplace_back(option, t.code);
  }
  for (const auto& [option, code] : options_) {
    QPalette optionPalette = option->palette();
    optionPalette.setColor(QPalette::WindowText, windowText);
    option->setPalette(optionPalette);
    connect(option, &QRadioButton::clicked, this, [this, c = code] { ChooseType(c); });
  }
  connect(ui_->Ch1, &QCheckBox::clicked, this, &FrmRash::TransparencyClicked);
  connect(ui_->Command3, &QPushButton::clicked, this, &FrmRash::ResetType);
  connect(ui_->Command2, &QPushButton::clicked, this, &FrmRash::Cancel);
  connect(ui_->Command1, &QPushButton::clicked, this, &FrmRash::Run);
  connect(ui_->Image1, &SheetPicture::pressed, this, [this](Qt::MouseButton button) {
    if (button == Qt::LeftButton) ShowAbout();
  });

  // Room for the longer of Ch1's two captions, so that the fixed window
  // shows either whole.
  for (bool on : {true, false}) {
    ui_->Ch1->setText(FromUtf8(TransparencyCaption(on)));
    ui_->Ch1->setMinimumWidth(std::max(ui_->Ch1->minimumWidth(), ui_->Ch1->sizeHint().width()));
  }
  Mirror();
}

FrmRash::~FrmRash() = default;

void FrmRash::ShowFor(std::vector<std::string> paths) {
  paths_ = std::move(paths);
  show();
  raise();
  activateWindow();
}

void FrmRash::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!placed_ && !event->spontaneous()) {
    placed_ = true;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
  }
}

void FrmRash::reject() { Cancel(); }

void FrmRash::ChooseType(uint8_t code) {
  choice_.RasterTypeCode = code;
  Mirror();
}

void FrmRash::TransparencyClicked(bool on) {
  choice_.Ch1 = on;
  Mirror();
}

void FrmRash::ResetType() {
  choice_.RasterTypeCode = 0;
  Mirror();
}

void FrmRash::Cancel() {
  ResetType();
  hide();
  if (showMainWindow_) showMainWindow_();
}

// "Установить": the run's question first (Нет the default); Нет leaves
// every file and this window as they are.
void FrmRash::Run() {
  if (!ConfirmRun(prompter_, RasterTypeQuestionText(paths_.size(), choice_))) {
    lastRun_ = RunOutcome{};
    return;
  }
  RunHooks hooks;
  hooks.beforeSummary = [this] { hide(); };
  hooks.afterSummary = [this] {
    if (showMainWindow_) showMainWindow_();
  };
  // The run's journal before any file is touched.
  WindowJournal journal(files_);
  if (!journal.Start(prompter_, "retype", RasterTypeJournalOptions(choice_))) {
    lastRun_ = RunOutcome{};
    return;
  }
  RunContext context(journal);
  lastRun_ = ChangeRasterType(context, paths_, choice_, prompter_, hooks);
}

void FrmRash::ShowAbout() {
  planset::ShowAbout(prompter_, RasterTypeAboutText(FindHelpFile(files_, helpDirectories_)));
}

void FrmRash::Mirror() {
  // The options are not exclusive by themselves (none may be on): the
  // choice says which one is.
  for (const auto& [option, code] : options_) option->setChecked(choice_.RasterTypeCode == code);
  ui_->Ch1->setChecked(choice_.Ch1);
  ui_->Ch1->setText(FromUtf8(TransparencyCaption(choice_.Ch1)));
}

}  // namespace planset::ui
