// The workspace editor window (frmEdit): shows the display zoom range of one
// MapInfo workspace, lets the operator step or type a new minimum and
// maximum and rewrites all zoom lines of the workspace with them, switched
// on or, at the next press, off.
//
// The window holds no rule of its own: every event calls one operation of
// WorkspaceEditorState and then copies the state's fields into the controls.
// What lies outside the window (the main window, its Wub, the file selection
// dialog, the end of the program) is reached through FrmEditHost, so the
// window does not depend on the main window's class.
//
// One instance lives from its first show to the end of the program and is
// only hidden and shown again; each show re-reads the workspace.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "core/file_selection.h"
#include "core/prompter.h"
#include "forms/editor_state.h"

class QScrollBar;

namespace Ui {
class FrmEdit;
}

namespace planset::ui {

// What the editor needs from the windows around it. Every member must be set.
struct FrmEditHost {
  // The file selection dialog's otmena (true after its last Cancel).
  std::function<bool()> dialogCancelled;
  // The text of the file selection dialog's path label (UTF-8).
  std::function<std::string()> dialogPath;
  // Sets the main window's Wub.
  std::function<void(DialogMode)> setWub;
  // Shows the file selection dialog modally in the mode Wub holds and returns
  // when it has closed: true after OK, false after Cancel.
  std::function<bool()> runFileDialog;
  // Shows the main window.
  std::function<void()> showMainWindow;
};

class FrmEdit : public QWidget {
  Q_OBJECT

 public:
  // `prompter` and `files` (the workspace is read and rewritten there) must
  // outlive the window.
  FrmEdit(Prompter& prompter, FileSystem& files, FrmEditHost host, QWidget* parent = nullptr);
  ~FrmEdit() override;

 protected:
  // Each show (not a return from the minimized state) re-reads the
  // workspace: WorkspaceEditorState::Activate with the dialog's otmena and
  // path label.
  void showEvent(QShowEvent* event) override;
  // The close box acts as "В главное меню".
  void closeEvent(QCloseEvent* event) override;

 private:
  void Activate();
  void Step(ZoomBox box, QScrollBar* bar, int value);
  // A typed change of Text1 or Text2: the state takes it, and the box shows
  // the text as the state holds it (a comma becomes the point).
  void BoxChanged(ZoomBox box, const QString& text);
  void Restore();
  void Apply();
  void OpenWorkspace();
  void BackToMainWindow();
  // Copies the state into the controls.
  void Mirror();

  std::unique_ptr<Ui::FrmEdit> ui_;
  Prompter& prompter_;
  FileSystem& files_;
  FrmEditHost host_;
  WorkspaceEditorState state_;
  bool placed_ = false;
};

}  // namespace planset::ui
