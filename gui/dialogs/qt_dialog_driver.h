// The dialog model's Qt face: every dialog of the host and the module shown
// as a real modal window, built from the same Dialog definition the headless
// driver plays scripts against. User edits reach the dialog through the
// same input methods (Dialog::inputText, inputCell, ...), so the dialog's
// rules run unchanged; after each the window is refreshed from the model.
//
// Runs on the GUI thread. runModal may nest: a dialog button that opens
// another dialog, or a handler that disables the dialog and asks the editor
// for a point (a nested event loop) — the window is hidden while the model
// keeps it disabled in such a loop and shown again afterwards.
//
// Widgets carry the control's name as their objectName; a grid's view is
// named after the grid. The window's objectName is the dialog's name.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "ui/driver.h"

namespace qs::gui {

class DialogWindow;

class QtDialogDriver : public qs::ui::DialogDriver {
 public:
  // parent: the window dialogs appear over (the main window), or none.
  explicit QtDialogDriver(QWidget* parent = nullptr);
  ~QtDialogDriver() override;

  void runModal(qs::ui::Dialog& dialog) override;
  qs::ui::Answer answerMessageBox(const qs::ui::MessageBoxRequest& request) override;
  qs::ui::Answer answerFileDialog(const qs::ui::FileDialogRequest& request) override;
  qs::ui::Answer answerColorDialog(const qs::ui::ColorDialogRequest& request) override;

  // The window of the innermost running dialog, or null.
  QWidget* currentDialogWindow() const;

 private:
  // Where a new window goes: over the innermost running dialog, else over
  // the parent.
  QWidget* owner() const;

  QPointer<QWidget> parent_;
  std::vector<DialogWindow*> running_;
};

// Qt's name filters for a file dialog filter of the host ("Drawings
// (*.dxf)|*.dxf;*.dwg|All files (*.*)|*.*||" or "dxf;dwg").
QStringList nameFilters(const std::string& filter);

}  // namespace qs::gui
