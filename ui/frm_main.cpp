#include "ui/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QThread>

#include "core/fs.h"
#include "core/version.h"
#include "forms/about.h"
#include "forms/coordinate_entry.h"
#include "forms/help_file.h"
#include "forms/press_questions.h"
#include "registration/registration_run.h"
#include "ui/coordinate_box.h"
#include "ui/frm_fil_dial.h"
#include "ui/help_window.h"
#include "ui/path_label.h"
#include "ui/qt_file_dialog.h"
#include "ui/sheet_picture.h"
#include "ui/ui_frm_main.h"
#include "ui/utf8_text.h"

namespace planset::ui {
namespace {

// Copies a model text into a box unless it already shows it, so that the
// box's own change handling is not run for nothing.
void ShowText(QLineEdit* box, const std::string& text) {
  // This comparison also ends the round trip of a keystroke: textChanged sets the model, the
  // observer calls back here, and the box already holds that text. Setting it again would move the
  // text cursor to the end while the operator types in the middle.
  const QString q = FromUtf8(text);
  if (box->text() != q) box->setText(q);
}

}  // namespace

FrmMain::FrmMain(Prompter& prompter, FileSystem& files, std::string dirProg, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmMain>()),
      prompter_(prompter),
      files_(files),
      dirProg_(std::move(dirProg)) {
  ui_->setupUi(this);
  setWindowTitle(QStringLiteral("Регистрация растров в MapInfo. V") + QLatin1String(kVersionText));
  setWindowIcon(SurveySheetIcon());

  ui_->X->SetBox(EntryBox::kX);
  ui_->Y->SetBox(EntryBox::kY);
  ui_->Dx->SetBox(EntryBox::kDx);
  ui_->Dy->SetBox(EntryBox::kDy);
  ui_->Dx->SetKeepsSelection(true);
  for (CoordinateBox* box : {ui_->X, ui_->Y, ui_->Dx, ui_->Dy})
    box->SetEditable(!box->isReadOnly());
  // The pressed size button (arbitrary size) cannot be taken for the
  // released one.
  ui_->Kontrol->setStyleSheet(QStringLiteral(
      "QPushButton:checked { background-color: rgb(40, 90, 160); color: white;"
      " border: 2px inset rgb(20, 50, 110); border-radius: 3px; padding: 3px 8px; }"));
  PlacePixelCounts();
  // Room for what appears when a raster becomes current is there from the
  // start, so that nothing below moves: a path on two lines, the size line
  // and the note two lines each.
  ui_->lblFileName->SetTwoLines(true);
  ui_->lblFilRegName->SetTwoLines(true);
  for (QLabel* line : {ui_->lblRasterSize, ui_->lblRasterNote}) {
    line->setFixedHeight(2 * line->fontMetrics().lineSpacing() + 2 * line->frameWidth());
  }
  baseTips_ = {ui_->lblFileName->toolTip(), ui_->lblFilRegName->toolTip(),
               ui_->lblRasterNote->toolTip()};

  const QString programDir = QCoreApplication::applicationDirPath();
  helpDirectories_ = {
      programDir.toStdString(), files_.CurrentDirectory(),
      QDir::cleanPath(programDir + QStringLiteral("/../share/planset")).toStdString()};

  settings_.SetObserver([this](SheetField field) { OnSettingsChanged(field); });
  ConnectControls();
  SetUpRasterCheck();
  RefreshFromSession();

  // Fixed size: the layout's natural size, which shows every caption whole.
  adjustSize();
  setFixedSize(size());
}

FrmMain::~FrmMain() {
  settings_.SetObserver({});
  // An undo still running stops at its next file; what it did stays done.
  if (undoThread_ != nullptr) {
    undoStop_ = true;
    undoThread_->wait();
    delete undoThread_;
  }
  // A registration session that wrote nothing leaves no run behind.
  registrationFiles_.EndForgettingIfNothingNoted();
}

void FrmMain::ConnectControls() {
  Ui::FrmMain& u = *ui_;

  // The boxes hand every edit to the model; the model's observer shows its
  // consequences (Dx emptied becomes the grid step at once).
  connect(u.X, &QLineEdit::textChanged, this,
          [this](const QString& t) { settings_.SetX(t.toStdString()); });
  connect(u.Y, &QLineEdit::textChanged, this,
          [this](const QString& t) { settings_.SetY(t.toStdString()); });
  connect(u.Dx, &QLineEdit::textChanged, this,
          [this](const QString& t) { settings_.SetDx(t.toStdString()); });
  connect(u.Dy, &QLineEdit::textChanged, this,
          [this](const QString& t) { settings_.SetDy(t.toStdString()); });

  connect(u.VS1, &QScrollBar::valueChanged, this, [this] { StepCorner(ui_->VS1, true); });
  connect(u.VS2, &QScrollBar::valueChanged, this, [this] { StepCorner(ui_->VS2, false); });
  connect(u.VS3, &QScrollBar::valueChanged, this, [this] { StepExtent(ui_->VS3, true); });
  connect(u.VS4, &QScrollBar::valueChanged, this, [this] { StepExtent(ui_->VS4, false); });

  // The step keys in a box act as its scroll bar's arrows.
  const std::pair<CoordinateBox*, QScrollBar*> steppers[] = {
      {u.X, u.VS1}, {u.Y, u.VS2}, {u.Dx, u.VS3}, {u.Dy, u.VS4}};
  for (const auto& [box, bar] : steppers) {
    connect(box, &CoordinateBox::stepKeyPressed, this, [this, box = box, bar = bar](StepKey key) {
      const std::optional<KeyStep> step = StepForKey(box->box(), settings_.arbitrarySize(), key);
      if (!step || !bar->isEnabled()) return;
      for (int i = 0; i < step->times; ++i) bar->setValue(step->value);
    });
  }

  // One keystroke a sheet: Enter in a corner box and F5 anywhere in the
  // window press Регистрация while it can be pressed.
  auto pressIfEnabled = [this] {
    if (ui_->CmdOk->isEnabled()) ui_->CmdOk->click();
  };
  for (CoordinateBox* box : {u.X, u.Y, u.Dx, u.Dy})
    connect(box, &CoordinateBox::enterPressed, this, pressIfEnabled);
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setObjectName(QStringLiteral("scRegister"));
  f5->setContext(Qt::WindowShortcut);
  connect(f5, &QShortcut::activated, this, pressIfEnabled);

  connect(u.Kontrol, &QPushButton::clicked, this,
          [this](bool on) { settings_.SetArbitrarySize(on); });

  const std::pair<QRadioButton*, int> scales[] = {
      {u.M1, 500}, {u.M2, 1000}, {u.M3, 2000}, {u.M4, 5000}};
  for (const auto& [option, denominator] : scales) {
    connect(option, &QRadioButton::clicked, this,
            [this, d = denominator] { settings_.ClickScale(d); });
  }
  const std::pair<QRadioButton*, int> resolutions[] = {
      {u.Dpi200, 200}, {u.Dpi300, 300}, {u.Dpi600, 600}, {u.Dpi800, 800}};
  for (const auto& [option, dpi] : resolutions) {
    connect(option, &QRadioButton::clicked, this,
            [this, d = dpi] { settings_.ClickResolution(d); });
  }

  for (QRadioButton* option : {u.Dpi200, u.Dpi300, u.Dpi600, u.Dpi800}) {
    connect(option, &QRadioButton::toggled, this, [this](bool on) {
      if (on) PlacePixelCounts();
    });
  }

  connect(u.cmdShowFilDial, &QPushButton::clicked, this, &FrmMain::SelectRasters);
  connect(u.CmdOk, &QPushButton::clicked, this, &FrmMain::RegisterNext);
  connect(u.Command3, &QPushButton::clicked, this, &FrmMain::ResetProcessedList);
  connect(u.Exit, &QPushButton::clicked, this, &FrmMain::ExitProgram);
  connect(u.Picture1, &SheetPicture::pressed, this, &FrmMain::OnPicturePressed);

  connect(u.Open_File_For_Reg, &QAction::triggered, this, &FrmMain::SelectRasters);
  connect(u.Reg_Wor, &QAction::triggered, this, &FrmMain::OpenWorkspaceEditor);
  connect(u.Tip_R, &QAction::triggered, this, &FrmMain::StartRasterTypeChange);
  connect(u.Sist, &QAction::triggered, this, &FrmMain::Sist_Sist);
  connect(u.Otmena, &QAction::triggered, this, &FrmMain::UndoLastOperation);
  connect(u.Priv_Text, &QAction::triggered, this, &FrmMain::ExportCatalog);
  connect(u.Iz_Text, &QAction::triggered, this, &FrmMain::ReregisterFromCatalog);
  connect(u.Karta, &QAction::triggered, this, &FrmMain::OpenSheetMap);
  connect(u.Quit, &QAction::triggered, this, &FrmMain::QuitProgram);
  connect(u.Sod, &QAction::triggered, this, &FrmMain::ShowHelp);
  connect(u.About, &QAction::triggered, this, &FrmMain::ShowAbout);
}

LoadOutcome FrmMain::LoadSettings(const std::string& formatted375) {
  const LoadOutcome outcome =
      planset::LoadSettings(files_, settings_, dirProg_, formatted375, prompter_);
  RefreshFromSession();
  return outcome;
}

void FrmMain::OnSettingsChanged(SheetField field) {
  Ui::FrmMain& u = *ui_;
  switch (field) {
    case SheetField::kX:
    case SheetField::kY:
      ShowText(field == SheetField::kX ? u.X : u.Y,
               field == SheetField::kX ? settings_.X() : settings_.Y());
      session_.CornerChanged(selection_.FileYes);
      RefreshFromSession();
      break;
    case SheetField::kDx:
      ShowText(u.Dx, settings_.Dx());
      ShowRasterLines();
      break;
    case SheetField::kDy:
      ShowText(u.Dy, settings_.Dy());
      ShowRasterLines();
      break;
    case SheetField::kXDpi:
      u.XDpi->setText(FromUtf8(settings_.XDpi()));
      ShowRasterLines();
      break;
    case SheetField::kYDpi:
      u.YDpi->setText(FromUtf8(settings_.YDpi()));
      ShowRasterLines();
      break;
    case SheetField::kSizeCaption:
      u.Kontrol->setText(FromUtf8(settings_.sizeCaption()));
      break;
    case SheetField::kSizeTooltip:
      u.Kontrol->setToolTip(FromUtf8(settings_.sizeTooltip()));
      break;
    case SheetField::kScaleChoice: {
      const int s = settings_.chosenScale();
      (s == 500 ? u.M1 : s == 1000 ? u.M2 : s == 5000 ? u.M4 : u.M3)->setChecked(true);
      break;
    }
    case SheetField::kResolutionChoice: {
      const int r = settings_.chosenResolution();
      (r == 200   ? u.Dpi200
       : r == 300 ? u.Dpi300
       : r == 800 ? u.Dpi800
                  : u.Dpi600)
          ->setChecked(true);
      break;
    }
    case SheetField::kArbitrarySize: {
      const bool on = settings_.arbitrarySize();
      u.Kontrol->setChecked(on);
      for (CoordinateBox* box : {u.X, u.Y, u.Dx, u.Dy}) box->SetEditable(on);
      u.VS3->setEnabled(on);
      u.VS4->setEnabled(on);
      break;
    }
  }
}

// The pixel counts stand in the row of the chosen resolution, beside its
// option: "600 Dpi  11811  11811" (XDpi, then YDpi).
void FrmMain::PlacePixelCounts() {
  Ui::FrmMain& u = *ui_;
  QRadioButton* const options[] = {u.Dpi200, u.Dpi300, u.Dpi600, u.Dpi800};
  // The grid row equals the index in options; with nothing checked the counts stand beside Dpi600,
  // the same fallback as in OnSettingsChanged.
  int row = 2;
  for (int i = 0; i < 4; ++i) {
    if (options[i]->isChecked()) row = i;
  }
  for (int column = 1; column <= 2; ++column) {
    QLabel* count = column == 1 ? u.XDpi : u.YDpi;
    int index = u.resolutionGrid->indexOf(count);
    // The impossible position -1 stays when the label is not in the grid, so it is then placed in
    // any case.
    int r = -1, c = -1, rs = 0, cs = 0;
    if (index >= 0) u.resolutionGrid->getItemPosition(index, &r, &c, &rs, &cs);
    // A label already in place is left there, which spares the layout. When Dpi300 is chosen, row
    // is 1, and XDpi goes to row 1, column 1 and YDpi to row 1, column 2.
    if (r == row && c == column) continue;
    u.resolutionGrid->removeWidget(count);
    u.resolutionGrid->addWidget(count, row, column);
  }
}

void FrmMain::StepCorner(QScrollBar* bar, bool alongX) {
  const double step = CornerStep(settings_.arbitrarySize(),
                                 alongX ? settings_.Dx() : settings_.Dy(), settings_.gridStep());
  if (auto text = SteppedCorner(bar->value(), alongX ? settings_.X() : settings_.Y(), step)) {
    alongX ? settings_.SetX(*text) : settings_.SetY(*text);
  }
  // Back to rest: this runs the change handling once more, which finds the
  // rest value and computes nothing.
  bar->setValue(kStepperRest);
}

void FrmMain::StepExtent(QScrollBar* bar, bool alongX) {
  if (auto text = SteppedExtent(bar->value(), alongX ? settings_.Dx() : settings_.Dy(),
                                settings_.gridStep())) {
    alongX ? settings_.SetDx(*text) : settings_.SetDy(*text);
  }
  bar->setValue(kStepperRest);
}

void FrmMain::RefreshFromSession() {
  ui_->lblFileName->setText(FromUtf8(session_.lblFileName()));
  ui_->lblFilRegName->setText(FromUtf8(session_.lblFilRegName()));
  // The whole path stands in the tooltip under the label's own words.
  const bool current = session_.currentIndex().has_value();
  ui_->lblFileName->setToolTip(
      baseTips_[0] + (current ? QLatin1Char('\n') + ui_->lblFileName->text() : QString()));
  ui_->lblFilRegName->setToolTip(
      baseTips_[1] + (current ? QLatin1Char('\n') + ui_->lblFilRegName->text() : QString()));
  ui_->CmdOk->setEnabled(session_.cmdOkEnabled());
  ui_->Command3->setEnabled(session_.command3Enabled());
  CheckCurrentRaster();
}

bool FrmMain::PodskChecked() const { return ui_->Podsk->isChecked(); }
bool FrmMain::Transparent() const { return ui_->Op1->isChecked(); }

FileSelectionDialog& FrmMain::SelectionDialog() {
  if (injectedDialog_ != nullptr) return *injectedDialog_;
  return FilDial();
}

FrmFilDial& FrmMain::FilDial() {
  if (filDial_ == nullptr) {
    filDial_ = new FrmFilDial(selection_, prompter_, files_, this);
    if (!rememberedDirectoriesFile_.empty()) {
      filDial_->SetRememberedDirectoriesFile(rememberedDirectoriesFile_);
    }
    // Cancel brings this window back, also when a tool had hidden it.
    connect(filDial_, &FrmFilDial::cancelled, this, &QWidget::show);
  }
  return *filDial_;
}

void FrmMain::SetRememberedDirectoriesFile(std::string path) {
  // Kept for FilDial(), which hands it over when the dialog is created; a dialog that already
  // exists gets it at once.
  rememberedDirectoriesFile_ = std::move(path);
  if (filDial_ != nullptr) filDial_->SetRememberedDirectoriesFile(rememberedDirectoriesFile_);
}

FileDialog& FrmMain::CommonDialog1() {
  if (injectedCommonDialog_ != nullptr) return *injectedCommonDialog_;
  if (!commonDialog_) commonDialog_ = std::make_unique<QtFileDialog>(this);
  return *commonDialog_;
}

// The prompter of the registration run: before each message the window
// shows the session as it stands, so that a message never stands over a
// button the run has already disabled (the end of a run disables CmdOk
// before its message).
class FrmMain::SessionPrompter : public Prompter {
 public:
  explicit SessionPrompter(FrmMain& window) : window_(window) {}
  Answer Show(const std::string& title, const std::string& text, Icon icon,
              Buttons buttons) override {
    window_.RefreshFromSession();
    return window_.prompter_.Show(title, text, icon, buttons);
  }

 private:
  FrmMain& window_;
};

void FrmMain::SelectRasters() {
  Wub = DialogMode::kRasters;
  // A new selection is a new registration run.
  registrationFiles_.EndForgettingIfNothingNoted();
  SessionPrompter prompter(*this);
  registration_.SelectRasters(SelectionDialog(), selection_, prompter, PodskChecked());
  RefreshFromSession();
}

void FrmMain::RegisterNext() {
  SessionPrompter prompter(*this);
  if (!AskBeforePress(prompter)) return;
  // The run's journal before its first file is written.
  if (session_.currentIndex() && !registrationFiles_.started() &&
      !registrationFiles_.Start(prompter, "register", RegisterJournalOptions(settings_))) {
    return;
  }
  const PressResult pressed =
      registration_.RegisterNext(settings_, Transparent(), prompter, CurrentPressPlan());
  if (!session_.currentIndex()) registrationFiles_.EndForgettingIfNothingNoted();
  // The corner moves on before the next raster is shown, so that a corner
  // taken from that raster's name has the last word.
  if (ui_->chkNextSheet->isChecked() &&
      raster::StepsToTheNextSheet(pressed.outcome, session_.currentIndex().has_value())) {
    raster::StepToTheNextSheet(settings_, ui_->cboNextSheetAxis->currentIndex() == 1
                                              ? raster::NextSheetAxis::kX
                                              : raster::NextSheetAxis::kY);
  }
  RefreshFromSession();
}

void FrmMain::ResetProcessedList() {
  session_.ResetProcessedList();
  RefreshFromSession();
}

void FrmMain::OnPicturePressed(Qt::MouseButton button, QPoint globalPosition) {
  if (button == Qt::LeftButton) {
    ShowRasterRequirements();
  } else if (button == Qt::RightButton) {
    // popup takes a global screen position and returns at once, without waiting for a choice.
    // Buttons other than left and right do nothing.
    ui_->Zad->popup(globalPosition);
  }
}

void FrmMain::ShowRasterRequirements() {
  prompter_.Show("Требования к растру!",
                 "Растр должен быть обрезан точно по рамке или по координатной\r"
                 "сетке в Easy Trace или в других подобных программах.\r"
                 "Разрешение растра должно соответствовать величинам, указанных\r"
                 "в \"РАЗРЕШЕНИЕ\". Если оно отличается от указанных величин, растр\r"
                 "необходимо подогнать к ним (например в Adobe Hpotoshop).",
                 Icon::kInformation, Buttons::kOk);
}

void FrmMain::ShowAbout() {
  planset::ShowAbout(prompter_, MainWindowAboutText(FindHelpFile(files_, helpDirectories_)));
}

void FrmMain::ShowHelp() {
  const std::string path = FindHelpFile(files_, helpDirectories_);
  if (path.empty()) {
    std::string searched;
    for (const auto& dir : helpDirectories_) {
      if (!dir.empty()) searched += "\r\n" + dir;
    }
    prompter_.Show("Помощь",
                   std::string("Не найден файл справки ") + kHelpFileName +
                       ". Он искался в папках:" + searched,
                   Icon::kExclamation, Buttons::kOk);
    return;
  }
  if (helpOpener_) {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    url.setFragment(QString::fromStdString(HelpTopicAnchor(kHelpContentsContext)));
    if (helpOpener_(url)) return;
  }
  if (helpWindow_ == nullptr) helpWindow_ = new HelpWindow(this);
  helpWindow_->ShowTopic(path, kHelpContentsContext);
}

void FrmMain::ExitProgram() {
  SaveSettingsOrReport(files_, settings_, dirProg_, prompter_);
  EndProgram();
}

void FrmMain::QuitProgram() { EndProgram(); }

void FrmMain::closeEvent(QCloseEvent* event) {
  if (!ending_) {
    SaveSettingsOrReport(files_, settings_, dirProg_, prompter_);
    EndProgram();
  }
  event->accept();
}

void FrmMain::EndProgram() {
  if (ending_) return;
  // Set before the windows are hidden and the signal is sent, so that a call coming back from
  // either finds the end under way and does not announce it twice.
  ending_ = true;
  // Every window goes, the hidden ones too; the event loop ends on the signal.
  for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
  emit programEnding();
}

}  // namespace planset::ui
