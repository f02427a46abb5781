#include "ui/frm_sheet_map.h"

#include <QListWidgetItem>
#include <QThread>
#include <thread>
#include <vector>

#include "core/fs.h"
#include "core/numbers.h"
#include "forms/sheet_map_form.h"
#include "tabfile/tool_file.h"
#include "ui/sheet_map_view.h"
#include "ui_frm_sheet_map.h"

namespace planset::ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr char kPictureFilter[] = "Рисунок PNG (*.png) |*.png|Рисунок SVG (*.svg) |*.svg";

bool EndsWithFolded(const std::string& s, const std::string& ext) {
  if (s.size() < ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - ext.size() + i])) != ext[i])
      return false;
  }
  return true;
}

// Problem entries the list lays out in one turn of the event loop.
constexpr int kListBatch = 500;

}  // namespace

struct FrmSheetMap::Loaded {
  Result<archive::ArchiveReport> result;
  SheetMapPicture picture;
  QStringList problemTexts;
};

FrmSheetMap::FrmSheetMap(Prompter& prompter, FileSystem& files, FileDialog& fileDialog,
                         DirectoryChooser chooseDirectory, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::FrmSheetMap>()),
      prompter_(prompter),
      files_(files),
      fileDialog_(fileDialog),
      chooseDirectory_(std::move(chooseDirectory)),
      loader_([&files](const archive::CheckRequest& r, const archive::CheckControl& c) {
        // Stopped by the window's own flag (the control's) only.
        RunContext context(files, StopToken([] { return false; }));
        return archive::CheckArchive(context, r, c);
      }) {
  ui_->setupUi(this);
  setObjectName("frmSheetMap");
  // The map takes two thirds; the list's long lines wrap instead of widening it.
  ui_->pnlProblems->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ui_->lstProblems->setMinimumWidth(220);
  // A list of 100,000 wrapped entries is laid out a part at a time, the
  // window answering in between.
  ui_->lstProblems->setLayoutMode(QListView::Batched);
  ui_->lstProblems->setBatchSize(kListBatch);
  ui_->splMap->setStretchFactor(0, 2);
  ui_->splMap->setStretchFactor(1, 1);
  ui_->splMap->setSizes({width() * 2 / 3, width() / 3});
  ui_->prgLoad->setVisible(false);
  connect(ui_->cmdLoad, &QPushButton::clicked, this, &FrmSheetMap::OnLoadClicked);
  connect(ui_->txtPath, &QLineEdit::returnPressed, this, &FrmSheetMap::OnLoadClicked);
  connect(ui_->cmdStop, &QPushButton::clicked, this, &FrmSheetMap::StopLoading);
  connect(ui_->cmdBrowse, &QPushButton::clicked, this, &FrmSheetMap::OnBrowse);
  connect(ui_->cmdSave, &QPushButton::clicked, this, &FrmSheetMap::OnSave);
  connect(ui_->cmdClose, &QPushButton::clicked, this, &QWidget::hide);
  connect(ui_->lstProblems, &QListWidget::itemSelectionChanged, this,
          &FrmSheetMap::OnProblemSelected);
  connect(ui_->mapView, &SheetMapView::sheetClicked, this, &FrmSheetMap::OnMapSheetClicked);
  connect(ui_->mapView, &SheetMapView::gapClicked, this, &FrmSheetMap::OnMapGapClicked);

  // The ground point under the pointer, at the bottom beside the summary.
  auto* pointer = new QLabel(this);
  pointer->setObjectName(QStringLiteral("lblPointer"));
  pointer->setMinimumWidth(
      pointer->fontMetrics().horizontalAdvance(QStringLiteral("X=0000000.0 Y=0000000.0")));
  ui_->layBottom->insertWidget(1, pointer);
  connect(ui_->mapView, &SheetMapView::pointerMoved, this,
          [pointer](double x, double y) { pointer->setText(Q(forms::PointerText(x, y))); });

  // The folder of the last archive shown, across starts.
  folderFile_ = forms::SheetMapFolderPath();
  ui_->txtPath->setText(Q(forms::LoadSheetMapFolder(files_, folderFile_)));
}

FrmSheetMap::~FrmSheetMap() {
  if (thread_) {
    cancel_ = true;
    thread_->wait();
    delete thread_;
  }
}

void FrmSheetMap::OnLoadClicked() { Load(ui_->txtPath->text().trimmed().toStdString()); }

void FrmSheetMap::OnBrowse() {
  if (!chooseDirectory_) return;
  if (std::optional<std::string> dir = chooseDirectory_()) ui_->txtPath->setText(Q(*dir));
  show();
  raise();
}

void FrmSheetMap::SetLoadingState(bool on) {
  ui_->cmdLoad->setEnabled(!on);
  ui_->cmdBrowse->setEnabled(!on);
  ui_->txtPath->setReadOnly(on);
  ui_->chkRecursive->setEnabled(!on);
  ui_->cmdStop->setEnabled(on);
  ui_->prgLoad->setVisible(on);
  ui_->cmdSave->setEnabled(!on && report_ != nullptr);
}

void FrmSheetMap::Load(const std::string& directory) {
  if (thread_) return;
  if (directory.empty()) {
    prompter_.Show("Сообщение об ошибке!", "Укажите каталог архива.", Icon::kExclamation,
                   Buttons::kOk);
    return;
  }
  ui_->txtPath->setText(Q(directory));
  loadingDirectory_ = directory;
  cancel_ = false;
  ui_->prgLoad->setRange(0, 0);  // busy until the files are counted
  ui_->prgLoad->setValue(0);
  ui_->lblSummary->setText("Чтение файлов регистрации...");
  SetLoadingState(true);
  archive::CheckRequest request{{directory}, ui_->chkRecursive->isChecked()};
  Loader loader = loader_;
  thread_ = QThread::create([this, request, loader] {
    archive::CheckControl control;
    control.cancel = &cancel_;
    control.progress = [this](size_t done, size_t total) {
      QMetaObject::invokeMethod(
          this,
          [this, done, total] {
            ui_->prgLoad->setRange(0, static_cast<int>(total));
            ui_->prgLoad->setValue(static_cast<int>(done));
          },
          Qt::QueuedConnection);
    };
    auto loaded = std::make_shared<Loaded>(Loaded{loader(request, control), {}, {}});
    // The drawing and the list's texts are made here too: the window only
    // takes them over.
    if (loaded->result.ok() && !loaded->result.value().cancelled) {
      const archive::ArchiveReport& report = loaded->result.value();
      // The texts a part each in a few threads while this one draws; the
      // parts are joined in the problems' order.
      constexpr size_t kTextThreads = 3;
      const size_t count = report.problems.size();
      std::vector<QStringList> parts(kTextThreads);
      std::vector<std::thread> makers;
      for (size_t t = 0; t < kTextThreads && count > 0; ++t) {
        makers.emplace_back([&report, &parts, t, count] {
          const size_t from = count * t / kTextThreads, to = count * (t + 1) / kTextThreads;
          parts[t].reserve(static_cast<qsizetype>(to - from));
          for (size_t k = from; k < to; ++k)
            parts[t] << Q(archive::ProblemText(report, report.problems[k]));
        });
      }
      loaded->picture = MakeSheetMapPicture(report);
      for (std::thread& m : makers) m.join();
      loaded->problemTexts.reserve(static_cast<qsizetype>(count));
      for (const QStringList& part : parts) loaded->problemTexts << part;
    }
    QMetaObject::invokeMethod(
        this, [this, loaded] { OnFinished(loaded); }, Qt::QueuedConnection);
  });
  thread_->start();
}

void FrmSheetMap::StopLoading() {
  if (!thread_) return;
  cancel_ = true;
  ui_->cmdStop->setEnabled(false);
  ui_->lblSummary->setText("Прерывание...");
}

void FrmSheetMap::OnFinished(std::shared_ptr<Loaded> loaded) {
  Result<archive::ArchiveReport>* result = &loaded->result;
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  if (!result->ok()) {
    SetLoadingState(false);
    // The map still shows what it showed, and says which archive that is.
    ui_->lblSummary->setText(shownDirectory_.empty() ? QString()
                                                     : Q(forms::CancelledText(shownDirectory_)));
    prompter_.Show("Сообщение об ошибке!",
                   "Нет такого каталога: " + ui_->txtPath->text().toStdString(), Icon::kExclamation,
                   Buttons::kOk);
  } else if (result->value().cancelled) {
    SetLoadingState(false);
    ui_->lblSummary->setText(Q(forms::CancelledText(shownDirectory_)));
  } else {
    // The list and the map refer to the report: both go before it does.
    ui_->lstProblems->clear();
    ui_->mapView->Clear();
    report_ = std::make_unique<archive::ArchiveReport>(std::move(*result).value());
    shownDirectory_ = loadingDirectory_;
    setWindowTitle(Q(forms::MapTitle(shownDirectory_)));
    ShowReport(*loaded);
    SetLoadingState(false);
    // Remembered for the next start; a folder that cannot be remembered is
    // only not offered then.
    (void)forms::SaveSheetMapFolder(files_, folderFile_, shownDirectory_);
  }
  emit loadFinished();
}

void FrmSheetMap::ShowReport(Loaded& loaded) {
  currentSheet_.reset();
  ui_->lblFiles->clear();
  ui_->mapView->Show(*report_, std::move(loaded.picture));
  ui_->lblSummary->setText(Q(archive::SummaryLine(*report_)));
  // All the entries in one insertion (an entry's row is its problem's
  // index); the list lays them out a batch at a time while the window
  // answers (its layout mode is set in the constructor).
  ui_->lstProblems->addItems(loaded.problemTexts);
}

void FrmSheetMap::OnProblemSelected() {
  if (syncing_ || !report_) return;
  QList<QListWidgetItem*> items = ui_->lstProblems->selectedItems();
  if (items.isEmpty()) return;
  const size_t k = static_cast<size_t>(ui_->lstProblems->row(items.front()));
  const archive::Problem& p = report_->problems[k];
  ui_->mapView->Select(
      p.sheets, p.kind == archive::ProblemKind::kGap ? std::optional<size_t>(k) : std::nullopt,
      !fromMap_);
  currentSheet_ = p.sheets.empty() ? std::nullopt : std::optional<size_t>(p.sheets.front());
  ShowFiles(currentSheet_, k);
}

void FrmSheetMap::SelectSheet(std::optional<size_t> sheet) { SelectSheetAt(sheet, true); }

void FrmSheetMap::OnMapSheetClicked(std::optional<size_t> sheet) { SelectSheetAt(sheet, false); }

void FrmSheetMap::OnMapGapClicked(size_t problem) {
  if (!report_ || problem >= report_->problems.size()) return;
  QListWidgetItem* item = ui_->lstProblems->item(static_cast<int>(problem));
  if (item == nullptr) return;
  fromMap_ = true;
  ui_->lstProblems->clearSelection();
  item->setSelected(true);  // selects the cell on the map and shows it, as the entry does
  ui_->lstProblems->scrollToItem(item);
  fromMap_ = false;
}

void FrmSheetMap::SelectSheetAt(std::optional<size_t> sheet, bool bringIntoView) {
  if (!report_ || (sheet && *sheet >= report_->sheets.size())) return;
  currentSheet_ = sheet;
  ui_->mapView->Select(sheet ? std::vector<size_t>{*sheet} : std::vector<size_t>{}, std::nullopt,
                       bringIntoView);
  std::optional<size_t> problem;
  if (sheet && !report_->problemsOfSheet[*sheet].empty())
    problem = report_->problemsOfSheet[*sheet].front();
  syncing_ = true;
  ui_->lstProblems->clearSelection();
  if (problem) {
    QListWidgetItem* item = ui_->lstProblems->item(static_cast<int>(*problem));
    item->setSelected(true);
    ui_->lstProblems->scrollToItem(item);
  }
  syncing_ = false;
  ShowFiles(sheet, problem);
}

void FrmSheetMap::ShowFiles(std::optional<size_t> sheet, std::optional<size_t> problem) {
  QStringList lines;
  // The selected sheet and every other of its problem: both files of a
  // duplicate corner.
  for (size_t listed : forms::SheetsToList(*report_, sheet, problem)) {
    const archive::SheetFile& s = report_->sheets[listed];
    lines << "Файл регистрации: " + Q(s.tabPath) << "Растр: " + Q(s.rasterPath);
    // Metres per pixel to four digits: 0.0635, not the fit's 0.063500127000254.
    lines << Q("Угол X=" + NumberText(s.cornerX) + " Y=" + NumberText(s.cornerY) +
               ", Dx=" + NumberText(s.dx) + " Dy=" + NumberText(s.dy) + ", ") +
                 QString::number(s.metresPerPixel, 'g', 4) + Q(" м на пиксел");
  }
  if (sheet) {
    for (size_t k : report_->problemsOfSheet[*sheet]) {
      lines << Q(archive::ProblemLabel(report_->problems[k].kind));
    }
  } else if (problem) {
    lines << Q(archive::ProblemText(*report_, report_->problems[*problem]));
  }
  ui_->lblFiles->setText(lines.join("\n"));
}

Status FrmSheetMap::SavePicture(const std::string& path) {
  const QByteArray bytes =
      EndsWithFolded(path, ".svg") ? ui_->mapView->RenderSvg() : ui_->mapView->RenderPng();
  // An output like the others: never over a file the tools would take for
  // a registration file or a workspace (asked of the locked file before
  // anything is written), never through another user's planted link (the
  // file layer's replace refuses one).
  ReplaceOptions options;
  options.existing = NotOverAToolFile;
  return WriteFileAtomically(files_, path,
                             std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                             options);
}

void FrmSheetMap::OnSave() {
  std::string path = fileDialog_.Save("Сохранить карту планшетов", kPictureFilter);
  // The save dialog belongs to the main window: the map comes back to the
  // front, not the main window.
  raise();
  activateWindow();
  if (path.empty()) return;
  if (!EndsWithFolded(path, ".svg") && !EndsWithFolded(path, ".png")) path += ".png";
  Status st = SavePicture(path);
  if (st.code() == Status::Code::kInvalidInput) {
    // A registration file or a workspace under that name: left as it is.
    prompter_.Show("Сообщение об ошибке!", "Рисунок не сохранён: " + st.message(),
                   Icon::kExclamation, Buttons::kOk);
  } else if (!st.ok()) {
    prompter_.Show("Ошибка записи на диск!", "Рисунок не сохранён: " + path, Icon::kError,
                   Buttons::kOk);
  }
}

}  // namespace planset::ui
