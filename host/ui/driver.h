// Dialog drivers: what stands between a dialog and the user. The active
// driver runs modal dialogs and answers message boxes, file dialogs and the
// colour dialog. The host starts with the headless driver, which plays
// scripted user actions queued per dialog name; a graphical front end would
// install a driver of its own.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace qs::ui {

enum class MessageButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Error, Warning, Information, Question };

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::OK;
  MessageIcon icon = MessageIcon::None;
};

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title;
  // The name offered at first; its folder is where relative answers live.
  std::string defaultName;
  // Either pairs "Drawings (*.dxf)|*.dxf;*.dwg|All files (*.*)|*.*||" or a
  // plain list of extensions "dxf;dwg"; empty or "*" accepts any file.
  std::string filter;
  // Accept any extension; otherwise a name without one gets the filter's
  // first extension and other extensions are refused.
  bool anyExtension = false;
  // Saving over an existing file asks first.
  bool confirmOverwrite = true;
};

struct ColorDialogRequest {
  int initial = 7;
  bool allowByLayer = true;
};

// A driver's answer: none available (the headless driver has nothing
// queued), the user cancelled, or a value (a button name "Yes", a path, a
// colour "5"/"BYLAYER"/"BYBLOCK").
struct Answer {
  enum class Kind { None, Cancel, Value };
  Kind kind = Kind::None;
  std::string value;
};

class DialogDriver {
 public:
  virtual ~DialogDriver() = default;
  // Takes user input for a dialog that has been initialised until it has
  // ended (Dialog::hasEnded). It must never return with the dialog open.
  virtual void runModal(Dialog& dialog) = 0;
  // One answer each; the caller checks it and asks again when it does not fit.
  virtual Answer answerMessageBox(const MessageBoxRequest& request) = 0;
  virtual Answer answerFileDialog(const FileDialogRequest& request) = 0;
  virtual Answer answerColorDialog(const ColorDialogRequest& request) = 0;
};

// The driver dialogs run through; null means dialogs cannot be shown.
DialogDriver* activeDriver();
void setActiveDriver(DialogDriver* driver);

// One scripted user action.
struct DialogAction {
  enum class Kind {
    Text,            // type text into a text box or editable combo box
    Choose,          // choose a combo box or list item by its text
    ChooseIndex,     // ... or by its index
    Check,           // tick or clear a check box (checked)
    Press,           // press a button; OK and Cancel always exist
    Cell,            // type text into a grid cell
    PressCell,       // press a grid cell's button
    DoubleClickRow,  // double-click a tree row of a grid
    SelectCell,      // put the grid's cursor on a cell (or a row: empty field)
    Answer,          // answer the next message box: OK, Cancel, Yes, No, Retry
    File,            // the next file dialog's answer: a path, or Cancel
    Color,           // the next colour dialog's answer: 1-255, BYLAYER, BYBLOCK, or Cancel
    Move,            // move or resize the dialog window
    Picture,         // draw the dialog as it is now to a PNG or SVG file (text)
    ExpandAll,       // open every node of a tree grid, top to bottom, as double-clicks do
    WriteRows,       // write the rows a grid shows to a text file (text), one line each
  };
  Kind kind = Kind::Press;
  ControlRef control;  // the control, or the grid
  std::string field;   // grid field
  int row = 0;
  int index = 0;
  bool checked = false;
  std::string text;
  Geometry geometry;

  static DialogAction setText(ControlRef c, std::string text);
  static DialogAction choose(ControlRef c, std::string item);
  static DialogAction chooseIndex(ControlRef c, int index);
  static DialogAction check(ControlRef c, bool checked);
  static DialogAction press(ControlRef c);
  static DialogAction setCell(ControlRef grid, std::string field, int row, std::string text);
  static DialogAction pressCell(ControlRef grid, std::string field, int row);
  static DialogAction doubleClickRow(ControlRef grid, int row);
  static DialogAction selectCell(ControlRef grid, std::string field, int row);
  static DialogAction answer(std::string button);
  static DialogAction pickFile(std::string path);
  static DialogAction pickColor(std::string color);
  static DialogAction move(Geometry g);
  static DialogAction picture(std::string path);
  static DialogAction expandAll(ControlRef grid);
  static DialogAction writeRows(ControlRef grid, std::string path);

  // As the transcript shows it: set name "Panel A".
  std::string describe() const;
};

// Plays queued actions. Each applied action is echoed to the command line.
// An action the dialog refuses cancels the dialog and drops the rest of its
// queue; a dialog whose actions run out is cancelled as if the user closed it.
class HeadlessDriver : public DialogDriver {
 public:
  // Appends to the queue of a dialog name; later openings of the same dialog
  // continue where the previous one stopped.
  void queueActions(const std::string& dialogName, std::vector<DialogAction> actions);
  void queueMessageBoxAnswers(std::vector<std::string> answers);
  void queueFileAnswers(std::vector<std::string> answers);
  void queueColorAnswers(std::vector<std::string> answers);
  size_t pendingActions(const std::string& dialogName) const;
  // Forgets everything queued.
  void clear();

  void runModal(Dialog& dialog) override;
  Answer answerMessageBox(const MessageBoxRequest& request) override;
  Answer answerFileDialog(const FileDialogRequest& request) override;
  Answer answerColorDialog(const ColorDialogRequest& request) override;

 private:
  // Answers queued by a dialog's own actions go before the ones queued
  // from outside: they belong to what the dialog is doing now.
  struct AnswerQueue {
    std::deque<std::string> fromDialog;
    std::deque<std::string> queued;
    Answer next();
    void clear();
  };
  std::string apply(Dialog& dialog, const DialogAction& action);

  std::map<std::string, std::deque<DialogAction>> actions_;
  AnswerQueue messageAnswers_;
  AnswerQueue fileAnswers_;
  AnswerQueue colorAnswers_;
};

// The host's headless driver (active unless another driver is installed).
HeadlessDriver& headlessDriver();

}  // namespace qs::ui
