// The registration-file tools started from the main window's menu, through
// the real main window and raster type window, with a scripted Prompter, a
// prepared file selection in place of the file selection dialog and scripted
// open and save dialogs. Every tool rewrites or reads real files in a
// temporary directory.
#include <sys/stat.h>
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "forms/settings_file.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/support/undo_menu.h"
#include "tests/support/when_shown.h"
#include "tools/catalog_export.h"
#include "ui/frm_main.h"

using planset::Answer;
using planset::Buttons;
using planset::DialogMode;
using planset::FileSelection;
using planset::Icon;
using planset::testsupport::CrLf;
using planset::testsupport::kStateWait;
using planset::testsupport::ReadBytes;
using planset::testsupport::ScriptedFileDialog;
using planset::testsupport::ScriptedPrompter;
using planset::testsupport::TempDir;
using planset::testsupport::UndoThroughTheMenu;
using planset::testsupport::WriteBytes;
using planset::ui::FrmMain;

namespace {

// A scripted prompter that also notes, at each message, what `probe` says
// about the windows.
class ProbingPrompter : public ScriptedPrompter {
 public:
  std::function<std::string()> probe;
  std::vector<std::string> probes;

  Answer Show(const std::string& title, const std::string& text, Icon icon,
              Buttons buttons) override {
    probes.push_back(probe ? probe() : std::string());
    return ScriptedPrompter::Show(title, text, icon, buttons);
  }
};

// The scripted dialog, noting whether the main window was visible and what
// its Wub was while the dialog was open.
struct MenuDialog : planset::testsupport::ScriptedSelectionDialog {
  DialogMode wubAtRun = DialogMode::kNone;
  bool mainVisibleAtRun = true;
  explicit MenuDialog(FrmMain*& main) {
    onRun = [this, &main] {
      wubAtRun = main->Wub;
      mainVisibleAtRun = main->isVisible();
    };
  }
};

std::vector<std::string> TabFor(const std::string& raster) {
  std::vector<std::string> lines = planset::testsupport::WrittenTab();
  lines[5] = "File \"" + raster + "\"";
  return lines;
}

}  // namespace

class ToolsMenuTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<ProbingPrompter> prompter_;
  std::unique_ptr<MenuDialog> dialog_;
  FrmMain* main_ = nullptr;
  std::unique_ptr<ScriptedFileDialog> common_;
  std::unique_ptr<FrmMain> w_;

  void Trigger(const char* entry) {
    QAction* action = w_->findChild<QAction*>(QString::fromLatin1(entry));
    if (action == nullptr) qFatal("no menu entry %s", entry);
    action->trigger();
  }
  QDialog* Rash() { return w_->findChild<QDialog*>(QStringLiteral("frmRash")); }
  template <typename T>
  T* InRash(const char* name) {
    T* widget = Rash()->findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) qFatal("no control %s", name);
    return widget;
  }
  void ClickInRash(const char* name) {
    QTest::mouseClick(InRash<QAbstractButton>(name), Qt::LeftButton);
  }
  // Which windows are visible: "main", "frmRash", both or "-".
  std::string Visible() {
    std::string s;
    if (w_->isVisible()) s += "main";
    if (Rash() != nullptr && Rash()->isVisible()) s += s.empty() ? "frmRash" : "+frmRash";
    return s.empty() ? "-" : s;
  }
  // The dialog confirms these files of the temporary directory, selected.
  void Choose(const std::vector<std::string>& names) {
    dialog_->next.directory = dir_->path();
    dialog_->next.entries.clear();
    for (const auto& n : names) dialog_->next.entries.push_back({n, true});
    dialog_->cancel = false;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TempDir>();
    prompter_ = std::make_unique<ProbingPrompter>();
    dialog_ = std::make_unique<MenuDialog>(main_);
    common_ = std::make_unique<ScriptedFileDialog>();
    w_ = std::make_unique<FrmMain>(*prompter_, planset::FileSystem::Default(),
                                   planset::DirProgFor(dir_->path()));
    main_ = w_.get();
    w_->SetSelectionDialog(dialog_.get());
    w_->SetCommonDialog(common_.get());
    QCOMPARE(w_->LoadSettings("3.75"), planset::LoadOutcome::kReady);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    prompter_->probe = [this] { return Visible(); };
  }
  void cleanup() {
    w_.reset();
    common_.reset();
    dialog_.reset();
    prompter_.reset();
    dir_.reset();
  }

  void RasterTypeChangeWholeRun();
  void RasterTypeChangeCancelledAndLeft();
  void RasterTypeChangeStoppedRun();
  void ShiftFirstCallOnlyInstructionsThenShifts();
  void ExportWritesTheCatalog();
  void ReregisterRewritesFromTheCatalog();
};

void ToolsMenuTest::RasterTypeChangeWholeRun() {
  WriteBytes(dir_->Path("a.TAB"), CrLf(TabFor("a.tif")));
  WriteBytes(dir_->Path("b.TAB"), CrLf(TabFor("b.tif")));
  WriteBytes(dir_->Path("c.TAB"), CrLf(TabFor("c.tif")));
  const std::string cBefore = ReadBytes(dir_->Path("c.TAB"));
  dialog_->next.directory = dir_->path();
  dialog_->next.entries = {{"a.TAB", true}, {"b.TAB", true}, {"c.TAB", false}};

  // Tip_R: the dialog in registration-file mode with the main window hidden,
  // then frmRash modal, the main window still hidden.
  QVERIFY(Rash() == nullptr);
  Trigger("Tip_R");
  QCOMPARE(dialog_->runs, 1);
  QCOMPARE(dialog_->mode, DialogMode::kRegistrationFiles);
  QCOMPARE(dialog_->wubAtRun, DialogMode::kRegistrationFiles);
  QVERIFY(!dialog_->mainVisibleAtRun);
  QVERIFY(Rash() != nullptr);
  QTRY_VERIFY_WITH_TIMEOUT(Rash()->isVisible(), kStateWait);
  QVERIFY(Rash()->isModal());
  QCOMPARE(Visible(), std::string("frmRash"));
  QCOMPARE(Rash()->windowTitle(), QString("Выбор типа растра. "));
  for (const char* option : {"Tif", "Pcx", "Option1", "Option2", "Option3", "Option4"}) {
    QVERIFY(!InRash<QRadioButton>(option)->isChecked());
  }

  ClickInRash("Option3");
  QVERIFY(InRash<QCheckBox>("Ch1")->isChecked());
  prompter_->Then(Answer::kYes);
  ClickInRash("Command1");

  // The question first (Да), over frmRash. The selected files name jpg
  // rasters and are transparent; the file left unselected is untouched.
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), CrLf(TabFor("a.jpg")));
  QCOMPARE(ReadBytes(dir_->Path("b.TAB")), CrLf(TabFor("b.jpg")));
  QCOMPARE(ReadBytes(dir_->Path("c.TAB")), cBefore);
  QCOMPARE(prompter_->calls.size(), size_t(2));
  QCOMPARE(prompter_->calls[0].text,
           std::string("Установить у 2 файлов тип растра: JPG, прозрачный?"));
  QCOMPARE(prompter_->calls[0].buttons, Buttons::kYesNoDefaultNo);
  QCOMPARE(prompter_->calls[1].title, std::string("Окончание работы!"));
  QCOMPARE(prompter_->calls[1].text, std::string("Перезаписано файлов - 2"));
  QCOMPARE(prompter_->calls[1].icon, Icon::kInformation);
  QCOMPARE(prompter_->unscripted, 1);
  // frmRash is hidden before the message, the main window shown after it.
  QCOMPARE(prompter_->probes, (std::vector<std::string>{"frmRash", "-"}));
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);

  // The next use finds the same window with the choice it was left with.
  QDialog* first = Rash();
  WriteBytes(dir_->Path("c.TAB"), CrLf(TabFor("c.tif")));
  Choose({"c.TAB"});
  Trigger("Tip_R");
  QCOMPARE(Rash(), first);
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("frmRash"), kStateWait);
  QVERIFY(InRash<QRadioButton>("Option3")->isChecked());
  ClickInRash("Ch1");
  prompter_->Then(Answer::kYes);
  ClickInRash("Command1");
  QCOMPARE(prompter_->calls[2].text,
           std::string("Установить у 1 файла тип растра: JPG, непрозрачный?"));
  std::vector<std::string> opaque = TabFor("c.jpg");
  opaque.resize(13);
  QCOMPARE(ReadBytes(dir_->Path("c.TAB")), CrLf(opaque));
  QCOMPARE(prompter_->calls.back().text, std::string("Перезаписано файлов - 1"));
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
}

void ToolsMenuTest::RasterTypeChangeCancelledAndLeft() {
  WriteBytes(dir_->Path("a.TAB"), CrLf(TabFor("a.tif")));
  const std::string before = ReadBytes(dir_->Path("a.TAB"));

  // Cancel in the dialog: the main window back, no frmRash.
  dialog_->cancel = true;
  Trigger("Tip_R");
  QCOMPARE(dialog_->runs, 1);
  QVERIFY(!dialog_->mainVisibleAtRun);
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
  QVERIFY(Rash() == nullptr);

  // "Отмена" in frmRash: the main window back, the type cleared, no file
  // touched.
  Choose({"a.TAB"});
  Trigger("Tip_R");
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("frmRash"), kStateWait);
  ClickInRash("Option2");
  ClickInRash("Ch1");
  ClickInRash("Command2");
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), before);
  QVERIFY(prompter_->calls.empty());

  // Its close box does the same; the transparency stays as it was left.
  Trigger("Tip_R");
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("frmRash"), kStateWait);
  QVERIFY(!InRash<QRadioButton>("Option2")->isChecked());
  QVERIFY(!InRash<QCheckBox>("Ch1")->isChecked());
  QCOMPARE(InRash<QCheckBox>("Ch1")->text(), QString("Не прозрачный растр"));
  QVERIFY(Rash()->close());
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), before);
}

void ToolsMenuTest::RasterTypeChangeStoppedRun() {
  WriteBytes(dir_->Path("locked.TAB"), CrLf(TabFor("locked.tif")));
  QCOMPARE(::chmod(dir_->Path("locked.TAB").c_str(), 0444), 0);
  const std::string before = ReadBytes(dir_->Path("locked.TAB"));
  Choose({"locked.TAB"});
  Trigger("Tip_R");
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("frmRash"), kStateWait);
  ClickInRash("Tif");
  prompter_->Then(Answer::kYes);
  ClickInRash("Command1");
  // The question (Да), then the replacement failure: frmRash stays open,
  // the main window hidden.
  QCOMPARE(prompter_->calls.size(), size_t(2));
  QCOMPARE(prompter_->calls[0].text,
           std::string("Установить у 1 файла тип растра: TIF, прозрачный?"));
  QCOMPARE(prompter_->calls[1].title, std::string("Ошибка записи на диск!"));
  QCOMPARE(prompter_->probes, (std::vector<std::string>{"frmRash", "frmRash"}));
  QCOMPARE(Visible(), std::string("frmRash"));
  QCOMPARE(ReadBytes(dir_->Path("locked.TAB")), before);
  ClickInRash("Command2");
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
}

void ToolsMenuTest::ShiftFirstCallOnlyInstructionsThenShifts() {
  WriteBytes(dir_->Path("a.TAB"), CrLf(TabFor("a.tif")));
  const std::string before = ReadBytes(dir_->Path("a.TAB"));
  Choose({"a.TAB"});
  w_->settings().SetX("100");
  w_->settings().SetY("-50");

  // First call of the run: the instructions only.
  Trigger("Sist");
  QCOMPARE(prompter_->calls.size(), size_t(1));
  QCOMPARE(prompter_->calls[0].title, std::string("Информация!"));
  QVERIFY(prompter_->calls[0].text.starts_with("  Установите  в полях \"X=\" и \"Y=\""));
  QCOMPARE(dialog_->runs, 0);
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), before);
  QCOMPARE(Visible(), std::string("main"));
  QVERIFY(w_->toolFlags().shiftHintShown);

  // Second call: the dialog with the main window hidden; the main window is
  // back for the question (Да), while the file is rewritten and the
  // end-of-run message shows.
  prompter_->Then(Answer::kYes);
  Trigger("Sist");
  QCOMPARE(dialog_->runs, 1);
  QCOMPARE(dialog_->mode, DialogMode::kRegistrationFiles);
  QCOMPARE(dialog_->wubAtRun, DialogMode::kRegistrationFiles);
  QVERIFY(!dialog_->mainVisibleAtRun);
  std::vector<std::string> shifted = TabFor("a.tif");
  shifted[6] = "TYPE \"RASTER\"";
  shifted[7] = "(1455950,6124100) (0,0) Label \"Point 1\",";
  shifted[8] = "(1456950,6124100) (11811,0) Label \"Point 2\",";
  shifted[9] = "(1456950,6123100) (11811,11811) Label \"Point 3\",";
  shifted[10] = "(1455950,6123100) (0,11811) Label \"Point 4\"";
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), CrLf(shifted));
  QCOMPARE(prompter_->calls.size(), size_t(3));
  QCOMPARE(prompter_->calls[1].text, std::string("Сдвинуть 1 файл на X = +100, Y = -50?"));
  QCOMPARE(prompter_->calls[1].buttons, Buttons::kYesNoDefaultNo);
  QCOMPARE(prompter_->calls[2].title, std::string("Окончание работы!"));
  QCOMPARE(prompter_->calls[2].text, std::string("Перезаписано файлов - 1"));
  QCOMPARE(prompter_->probes[1], std::string("main"));
  QCOMPARE(prompter_->probes[2], std::string("main"));
  QCOMPARE(Visible(), std::string("main"));

  // Cancelled: the main window back, nothing changed.
  dialog_->cancel = true;
  Trigger("Sist");
  QCOMPARE(dialog_->runs, 2);
  QVERIFY(!dialog_->mainVisibleAtRun);
  QTRY_COMPARE_WITH_TIMEOUT(Visible(), std::string("main"), kStateWait);
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), CrLf(shifted));
  QCOMPARE(prompter_->calls.size(), size_t(3));

  // The shift was journalled: the undo gives the file its bytes back.
  QCOMPARE(UndoThroughTheMenu(*w_, *prompter_),
           std::string("Восстановлено файлов - 1\rОставлено файлов - 0"));
  QCOMPARE(ReadBytes(dir_->Path("a.TAB")), before);
}

void ToolsMenuTest::ExportWritesTheCatalog() {
  const std::string a = dir_->Path("a.TAB");
  const std::string b = dir_->Path("b.TAB");
  const std::string catalog = dir_->Path("kat.txt");
  WriteBytes(a, CrLf(TabFor("a.tif")));
  WriteBytes(b, CrLf(TabFor("b.tif")));
  common_->opens.push_back({b, a});
  common_->saves.push_back(catalog);

  Trigger("Priv_Text");
  // The platform dialogs with the system's filters: open (several files),
  // then save.
  QCOMPARE(common_->calls.size(), size_t(2));
  QVERIFY(!common_->calls[0].save);
  QCOMPARE(common_->calls[0].filter, std::string(planset::kTabFilter));
  QVERIFY(common_->calls[0].multiSelect);
  QVERIFY(common_->calls[1].save);
  QCOMPARE(common_->calls[1].filter, std::string(planset::kTextFilter));
  // The catalog in the order of the selection.
  std::vector<std::string> lines;
  for (const char* raster : {"b.tif", "a.tif"}) {
    for (const char* point :
         {"6124000 1456000", "6124000 1457000", "6123000 1457000", "6123000 1456000"}) {
      lines.push_back(std::string(raster) + " " + point);
    }
  }
  QCOMPARE(ReadBytes(catalog), CrLf(lines));
  QCOMPARE(prompter_->calls.size(), size_t(2));
  QCOMPARE(prompter_->calls[0].title, std::string("Информация!"));
  QCOMPARE(prompter_->calls[1].title, std::string("Сообщение об успешном завершении!"));
  QCOMPARE(prompter_->calls[1].text, std::string("Усё!"));
  // The main window stays where it is throughout.
  QCOMPARE(prompter_->probes, (std::vector<std::string>{"main", "main"}));
  QCOMPARE(Visible(), std::string("main"));
  QVERIFY(w_->toolFlags().Flag1);

  // The catalog the export made is journalled: the undo removes it.
  QCOMPARE(UndoThroughTheMenu(*w_, *prompter_),
           std::string("Восстановлено файлов - 1\rОставлено файлов - 0"));
  QVERIFY(!std::filesystem::exists(planset::testsupport::FsPath(catalog)));
  QCOMPARE(ReadBytes(a), CrLf(TabFor("a.tif")));
}

void ToolsMenuTest::ReregisterRewritesFromTheCatalog() {
  const std::string a = dir_->Path("a.TAB");
  const std::string catalog = dir_->Path("kat.txt");
  WriteBytes(a, CrLf(TabFor("a.tif")));
  WriteBytes(catalog,
             CrLf({"1 6124000 1456000 7124000 2456000", "2 6123000 1457000 7123000 2457000"}));
  common_->opens.push_back({a});
  common_->opens.push_back({catalog});

  prompter_->Then(Answer::kOk).Then(Answer::kYes);
  Trigger("Iz_Text");
  QCOMPARE(common_->calls.size(), size_t(2));
  QCOMPARE(common_->calls[0].filter, std::string(planset::kTabFilter));
  QVERIFY(common_->calls[0].multiSelect);
  QCOMPARE(common_->calls[1].filter, std::string(planset::kTextFilter));
  QVERIFY(!common_->calls[1].multiSelect);
  std::vector<std::string> expected = TabFor("a.tif");
  expected[7] = "  (2456000,7124000) (0,0) Label \"Point 1\",";
  expected[9] = "  (2457000,7123000) (11811,11811) Label \"Point 3\",";
  QCOMPARE(ReadBytes(a), CrLf(expected));
  QCOMPARE(prompter_->calls.size(), size_t(3));
  QCOMPARE(prompter_->calls[0].title, std::string("Информация!"));
  QCOMPARE(prompter_->calls[1].text, "Перерегистрировать 1 файл по каталогу " + catalog + "?");
  QCOMPARE(prompter_->calls[1].buttons, Buttons::kYesNoDefaultNo);
  QCOMPARE(prompter_->calls[2].title, std::string("Сообщение о завершении!"));
  QCOMPARE(prompter_->calls[2].text,
           std::string("Перезаписано - 1 файлов,\rпропущено - 0 файлов."));
  QCOMPARE(prompter_->probes, (std::vector<std::string>{"main", "main", "main"}));
  QCOMPARE(Visible(), std::string("main"));
  QVERIFY(w_->toolFlags().Flag2);

  // The re-registration is journalled: the undo gives the file its bytes back.
  QCOMPARE(UndoThroughTheMenu(*w_, *prompter_),
           std::string("Восстановлено файлов - 1\rОставлено файлов - 0"));
  QCOMPARE(ReadBytes(a), CrLf(TabFor("a.tif")));
}

QTEST_MAIN(ToolsMenuTest)
#include "tools_menu_test.moc"
