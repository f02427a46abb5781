// The main window's raster check: when a raster becomes current its real
// size is shown beside the sheet's pixel counts (in red when it departs by
// more than 0.5 %), with its own georeferencing against the corner about to
// be written; with chkCornerFromName its corner is taken from its name, and
// with chkFitRaster the registration file's pixel positions are its real
// width and height.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "forms/press_questions.h"
#include "registration/georef_check.h"
#include "registration/name_pattern.h"
#include "registration/size_check.h"
#include "ui/frm_main.h"
#include "ui/ui_frm_main.h"

namespace planset::ui {

void FrmMain::SetUpRasterCheck() {
  Ui::FrmMain& u = *ui_;
  rasterOptionsPath_ = raster::RasterOptionsPath();
  rasterOptions_ = raster::LoadRasterOptions(files_, rasterOptionsPath_);
  u.chkFitRaster->setChecked(rasterOptions_.fitRaster);
  u.chkCornerFromName->setChecked(rasterOptions_.cornerFromName);
  u.txtNamePattern->setText(QString::fromStdString(rasterOptions_.namePattern));
  u.chkSizeCheck->setChecked(rasterOptions_.sizeCheck);
  u.chkAskExisting->setChecked(rasterOptions_.askExisting);
  u.chkNextSheet->setChecked(rasterOptions_.nextSheet);
  u.cboNextSheetAxis->setCurrentIndex(rasterOptions_.nextSheetAxis == 'x' ? 1 : 0);
  // The pattern's syntax where the pattern is typed.
  u.txtNamePattern->setToolTip(QString::fromUtf8(raster::kNamePatternSyntax));
  u.chkCornerFromName->setToolTip(u.chkCornerFromName->toolTip() + QStringLiteral("\n") +
                                  QString::fromUtf8(raster::kNamePatternSyntax));

  connect(u.chkFitRaster, &QCheckBox::toggled, this, [this] {
    RasterOptionsChanged();
    ShowRasterLines();
  });
  connect(u.chkCornerFromName, &QCheckBox::toggled, this, [this](bool on) {
    RasterOptionsChanged();
    // Unticked, the name's note goes with it.
    if (on) {
      ApplyNameCorner();
    } else {
      nameNote_.clear();
    }
    ShowRasterLines();
  });
  // An edited pattern is tried on the current raster at once.
  connect(u.txtNamePattern, &QLineEdit::editingFinished, this, [this] {
    RasterOptionsChanged();
    if (ui_->chkCornerFromName->isChecked()) ApplyNameCorner();
    ShowRasterLines();
  });
  for (QCheckBox* box : {u.chkSizeCheck, u.chkAskExisting, u.chkNextSheet}) {
    connect(box, &QCheckBox::toggled, this, [this] { RasterOptionsChanged(); });
  }
  connect(u.cboNextSheetAxis, &QComboBox::currentIndexChanged, this,
          [this] { RasterOptionsChanged(); });
}

bool FrmMain::AskBeforePress(Prompter& prompter) {
  if (!session_.currentIndex()) return true;
  raster::PressCheckInput in;
  in.raster = checkedRaster_;
  in.info = rasterInfo_ ? &*rasterInfo_ : nullptr;
  in.sizeCheck = ui_->chkSizeCheck->isChecked();
  in.askEarlier = ui_->chkAskExisting->isChecked();
  if (in.askEarlier)
    in.earlier = raster::FindEarlierRegistration(files_, session_, session_.Filreg());
  return raster::AnsweredYes(raster::QuestionsBeforePress(in, settings_), prompter);
}

void FrmMain::RasterOptionsChanged() {
  raster::RasterWindowOptions o;
  o.fitRaster = ui_->chkFitRaster->isChecked();
  o.cornerFromName = ui_->chkCornerFromName->isChecked();
  o.namePattern = ui_->txtNamePattern->text().toStdString();
  o.sizeCheck = ui_->chkSizeCheck->isChecked();
  o.askExisting = ui_->chkAskExisting->isChecked();
  o.nextSheet = ui_->chkNextSheet->isChecked();
  o.nextSheetAxis = ui_->cboNextSheetAxis->currentIndex() == 1 ? 'x' : 'y';
  if (o == rasterOptions_) return;
  rasterOptions_ = o;
  const Status st = raster::SaveRasterOptions(files_, rasterOptionsPath_, rasterOptions_);
  // Told once a run: the switches still work, they are only not remembered.
  if (!st.ok() && !rasterOptionsFailureShown_) {
    rasterOptionsFailureShown_ = true;
    prompter_.Show("Сообщение об ошибке!",
                   "Настройки растра не сохранены до следующего запуска:\r" + st.message(),
                   Icon::kExclamation, Buttons::kOk);
  }
}

void FrmMain::CheckCurrentRaster() {
  const std::string path = session_.currentIndex() ? session_.lblFileName() : std::string();
  if (path == checkedRaster_) {
    ShowRasterLines();
    return;
  }
  // Recorded first: taking the corner from the name below changes X and Y,
  // which brings the window back here for the same raster.
  checkedRaster_ = path;
  nameNote_.clear();
  rasterInfo_.reset();
  if (!path.empty()) {
    rasterInfo_ = raster::ReadRasterInfo(files_, path);
    if (ui_->chkCornerFromName->isChecked()) ApplyNameCorner();
  }
  ShowRasterLines();
}

void FrmMain::ApplyNameCorner() {
  if (checkedRaster_.empty()) return;
  nameNote_.clear();
  auto pattern = raster::NamePattern::Parse(ui_->txtNamePattern->text().toStdString());
  if (!pattern.ok()) {
    nameNote_ = "Шаблон имени не понят (" + pattern.status().message() + "): угол не изменён";
    return;
  }
  if (auto corner = pattern.value().Match(checkedRaster_)) {
    raster::SetCornerAsTyped(settings_, *corner);
  } else {
    nameNote_ = raster::NameMismatchText(checkedRaster_, pattern.value());
  }
}

raster::RasterPressPlan FrmMain::CurrentPressPlan() const {
  if (!rasterInfo_) return {};
  return raster::PlanRasterPress(checkedRaster_, *rasterInfo_, settings_,
                                 {ui_->chkFitRaster->isChecked(), /*strictSize=*/false});
}

void FrmMain::ShowRasterLines() {
  QString sizeLine, note;
  bool departs = false;
  if (rasterInfo_ && !rasterInfo_->ok()) {
    sizeLine = QString::fromStdString(raster::ReadFailureLineText(rasterInfo_->status()));
  } else if (rasterInfo_) {
    const raster::RasterInfo& info = rasterInfo_->value();
    const raster::SizeCheck check = raster::CheckRasterSize(info.size, settings_);
    departs = check.departs;
    sizeLine = QString::fromStdString(raster::SizeLineText(check));
    if (info.geo) {
      std::optional<raster::RasterSize> fitted;
      if (ui_->chkFitRaster->isChecked()) fitted = info.size;
      const raster::SheetFrame frame = raster::FrameOf(settings_, fitted);
      note = QString::fromStdString(
          raster::GeoLineText(raster::CheckGeoreference(*info.geo, info.size, frame)));
    }
  }
  if (!nameNote_.empty())
    note = QString::fromStdString(nameNote_) + (note.isEmpty() ? "" : "\n" + note);
  // A line wider than the window goes on under itself after its first
  // comma (the size, then how it departs), so that it is read whole.
  QLabel* label = ui_->lblRasterSize;
  if (label->fontMetrics().horizontalAdvance(sizeLine) > label->width()) {
    const qsizetype comma = sizeLine.indexOf(QStringLiteral(", "));
    if (comma > 0) sizeLine = sizeLine.left(comma) + QLatin1Char('\n') + sizeLine.mid(comma + 2);
  }
  ui_->lblRasterSize->setText(sizeLine);
  ui_->lblRasterSize->setProperty("departs", departs);
  ui_->lblRasterSize->setStyleSheet(departs ? QStringLiteral("color: rgb(192, 0, 0);") : QString());
  ui_->lblRasterNote->setText(note);
  // Two lines are kept for the note; a longer one is read whole in its tooltip.
  ui_->lblRasterNote->setToolTip(baseTips_[2] +
                                 (note.isEmpty() ? QString() : QLatin1Char('\n') + note));
}

}  // namespace planset::ui
