// The window program on a Russian desktop (LC_ALL=ru_RU.UTF-8, set for this
// test by its CMake file): the desktop's formatting writes "3,75", yet the
// program starts, because its own number formatting is the "." convention.
#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTest>
#include <clocale>
#include <memory>

#include "core/number_format.h"
#include "forms/settings_file.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "ui/frm_main.h"
#include "ui/program_start.h"

using planset::testsupport::ReadBytes;
using planset::testsupport::TempDir;

class StartRuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The application object has set the process's locale from LC_ALL.
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric == nullptr || !QByteArray(numeric).startsWith("ru_RU")) {
      QSKIP(
          "ru_RU.UTF-8 is not generated on this machine (scripts/setup.sh runs locale-gen); "
          "the start under a Russian desktop is not tested");
    }
  }

  void theProgramsOwnFormattingWritesAPoint() {
    // The fault as it was: the desktop's formatting writes a comma.
    QCOMPARE(QString::fromStdString(planset::ProcessFormatted375()), QStringLiteral("3,75"));
    QCOMPARE(QLocale::system().toString(3.75), QStringLiteral("3,75"));

    const std::string formatted = planset::ui::UseProgramNumberFormatting();
    QCOMPARE(QString::fromStdString(formatted), QStringLiteral("3.75"));
    QCOMPARE(QString::fromStdString(planset::ProcessFormatted375()), QStringLiteral("3.75"));

    TempDir dir;
    planset::testsupport::ScriptedPrompter prompter;
    planset::ui::FrmMain window(prompter, planset::FileSystem::Default(),
                                planset::DirProgFor(dir.path()));
    QCOMPARE(window.LoadSettings(formatted), planset::LoadOutcome::kReady);
    QVERIFY(prompter.calls.empty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }

  void theProgramStartsAndWritesItsSettings() {
    // The program itself, started as a desktop starts it: the settings file
    // is recreated only after the decimal-separator test has passed, and the
    // program is still running then.
    TempDir dir;
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(dir.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PLANSET_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const QString cfg = QString::fromStdString(dir.Path("planset.cfg"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cfg).size() > 0, 20000);
    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(ReadBytes(dir.Path("planset.cfg")),
             std::string("Scale   =2000\r\nDpi     =300\r\n\r\n\r\n"));
    // The session manager's termination request ends it with the signal's
    // status, without writing the settings (as Quit does).
    program.terminate();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 143);
    QCOMPARE(ReadBytes(dir.Path("planset.cfg")),
             std::string("Scale   =2000\r\nDpi     =300\r\n\r\n\r\n"));
  }
};

QTEST_MAIN(StartRuTest)
#include "start_ru_test.moc"
