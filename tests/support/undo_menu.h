// The undo through the main window's menu, for the window tests of the
// rewriting runs: Задачи → "Отменить последнюю операцию…" answered Да, the
// undo left to run on its worker thread, its end message answered OK.
#pragma once

#include <QAction>
#include <QTest>
#include <string>

#include "tests/support/scripted.h"
#include "tests/support/when_shown.h"
#include "ui/frm_main.h"

namespace planset::testsupport {

// The end message's text once the undo has ended (its progress window
// gone), or an empty text when it had not ended within kStateWait.
inline std::string UndoThroughTheMenu(ui::FrmMain& window, ScriptedPrompter& prompter) {
  const size_t before = prompter.calls.size();
  prompter.Then(Answer::kYes).Then(Answer::kOk);
  QAction* entry = window.findChild<QAction*>(QStringLiteral("Otmena"));
  if (entry == nullptr) return {};
  entry->trigger();
  const bool ended = QTest::qWaitFor(
      [&] { return prompter.calls.size() >= before + 2 && window.undoProgress() == nullptr; },
      kStateWait);
  return ended ? prompter.calls.back().text : std::string();
}

}  // namespace planset::testsupport
