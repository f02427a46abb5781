// Scripted doubles of Prompter and FileDialog for tests: they record every
// call and play back queued answers.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/file_selection.h"
#include "core/prompter.h"
#include "tests/support/state_home.h"

namespace planset::testsupport {

struct PromptCall {
  std::string title;
  std::string text;
  Icon icon;
  Buttons buttons;
};

class ScriptedPrompter : public Prompter {
 public:
  // Answers given in order. When none is left, the first button of the set
  // (OK or Yes) is pressed and `unscripted` counts the call.
  std::deque<Answer> answers;
  std::vector<PromptCall> calls;
  int unscripted = 0;
  // Called at each message while it is "open", before it is answered.
  std::function<void(const PromptCall&)> onShow;

  ScriptedPrompter& Then(Answer a) {
    answers.push_back(a);
    return *this;
  }

  Answer Show(const std::string& title, const std::string& text, Icon icon,
              Buttons buttons) override {
    calls.push_back({title, text, icon, buttons});
    if (onShow) onShow(calls.back());
    if (answers.empty()) {
      ++unscripted;
      return buttons == Buttons::kOk ? Answer::kOk : Answer::kYes;
    }
    Answer a = answers.front();
    answers.pop_front();
    return a;
  }
};

struct FileDialogCall {
  bool save;
  std::string title;
  std::string filter;
  bool multiSelect;
};

class ScriptedFileDialog : public FileDialog {
 public:
  // Results of Open and Save in order; an exhausted queue cancels.
  std::deque<std::vector<std::string>> opens;
  std::deque<std::string> saves;
  std::vector<FileDialogCall> calls;

  std::vector<std::string> Open(const std::string& title, const std::string& filter,
                                bool multiSelect) override {
    calls.push_back({false, title, filter, multiSelect});
    if (opens.empty()) return {};
    auto r = opens.front();
    opens.pop_front();
    return r;
  }
  std::string Save(const std::string& title, const std::string& filter) override {
    calls.push_back({true, title, filter, false});
    if (saves.empty()) return {};
    auto r = saves.front();
    saves.pop_front();
    return r;
  }
};

// A file selection dialog that confirms a prepared selection (as if the
// operator had clicked its files) or cancels, and notes each use.
class ScriptedSelectionDialog : public FileSelectionDialog {
 public:
  FileSelection next;  // what OK leaves behind (otmena false, FileYes true)
  bool cancel = false;
  int runs = 0;
  DialogMode mode = DialogMode::kNone;
  std::function<void()> onRun;  // called at each use, while the dialog is "open"

  void Run(DialogMode m, FileSelection& selection) override {
    ++runs;
    mode = m;
    if (onRun) onRun();
    if (cancel) {
      selection.confirmedPath.clear();
      selection.otmena = true;
      return;
    }
    selection = next;
    selection.otmena = false;
    selection.FileYes = true;
  }
};

}  // namespace planset::testsupport
