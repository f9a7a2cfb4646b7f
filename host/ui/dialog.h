// Modal dialogs. A dialog is a class that holds its state and its rules; the
// window it appears in belongs to the active dialog driver (ui/driver.h). The
// headless driver plays scripted user actions against the dialog, a graphical
// front end would draw it: the dialog's logic is the same for both, because
// every user action reaches the dialog through the input methods below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::ui {

// End codes of a modal dialog and answers of a message box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A grid of named cells shown inside a dialog (the module draws its own grid
// control and exposes its cells through this). Rows are numbered as the grid
// numbers them; fields are the grid's column names. Each input returns false
// when the grid refuses it (no such field or row, a read-only cell, a cell
// without a button, a row that is not a tree node).
class CellHost {
 public:
  virtual ~CellHost() = default;
  virtual int rowCount() const = 0;
  virtual std::string cellText(const std::string& field, int row) const = 0;
  virtual bool setCellText(const std::string& field, int row, const std::string& text) = 0;
  virtual bool pressCellButton(const std::string& field, int row) = 0;
  virtual bool doubleClickTreeRow(int row) = 0;
  // Puts the cursor on a cell (row and field) or a row (empty field).
  virtual bool selectCell(const std::string& /*field*/, int /*row*/) { return false; }
};

enum class ControlKind { Text, Check, Combo, Button, List, Grid };

// One control of a dialog. The dialog's code reads and changes these freely;
// user input goes through Dialog's input methods, which check that the
// control can take it and then call the handler.
struct Control {
  int id = 0;
  std::string name;
  ControlKind kind = ControlKind::Text;
  std::string text;                // text box contents, button or check box caption, editable combo text
  bool checked = false;            // check box
  std::vector<std::string> items;  // combo box and list items
  int selection = -1;              // selected item of a combo box or list, -1 for none
  bool editable = false;           // a combo box whose text can be typed
  bool enabled = true;
  CellHost* cells = nullptr;       // grid
  // Where the control sits, in dialog units (x, y, width, height), for
  // drawing the dialog; a control without one is not drawn.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  } place;
  // Runs after the user changed the control (text typed, item chosen, box
  // ticked, grid cell edited) or pressed it (button). Cell buttons and tree
  // rows are the grid's own business.
  std::function<void()> handler;
};

// Where the dialog window is and how big it is, remembered per dialog name.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};

// Names a control in user input: by name (case-insensitive) or, when the
// name is empty, by id. "IDOK"/"OK" and "IDCANCEL"/"Cancel" name the
// standard buttons even when the dialog did not add them as controls.
struct ControlRef {
  // Implicit, so input reads naturally: inputPress("btnAdd"), inputPress(IDOK).
  ControlRef() = default;
  ControlRef(std::string n) : name(std::move(n)) {}
  ControlRef(const char* n) : name(n) {}
  ControlRef(int i) : id(i) {}
  std::string name;
  int id = 0;
  std::string describe() const;
};

class Dialog {
 public:
  // name: the dialog's lasting name, under which its geometry is remembered
  // (empty: nothing is remembered).
  Dialog(std::string name, std::string caption, Geometry defaultGeometry = {});
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  const std::string& name() const { return name_; }
  const std::string& caption() const { return caption_; }
  void setCaption(std::string caption) { caption_ = std::move(caption); }

  // Runs the dialog modally through the active driver: IDOK, IDCANCEL or
  // whatever end code endDialog was given; -1 when the dialog cannot be
  // created (no driver, the dialog is already open, onInitDialog failed).
  int doModal();
  // Ends the running dialog with a result; ignored when it is not running.
  void endDialog(int result);
  bool isRunning() const { return running_; }
  bool hasEnded() const { return ended_; }
  int result() const { return result_; }

  // The window is disabled while the dialog hands control elsewhere (for
  // example to LISP); a disabled window takes no user input.
  void enableWindow(bool enable) { windowEnabled_ = enable; }
  bool isWindowEnabled() const { return windowEnabled_; }
  // Disables the window for a scope and restores the previous state.
  class DisabledScope {
   public:
    explicit DisabledScope(Dialog& d) : dialog_(d), previous_(d.isWindowEnabled()) { d.enableWindow(false); }
    ~DisabledScope() { dialog_.enableWindow(previous_); }
    DisabledScope(const DisabledScope&) = delete;
    DisabledScope& operator=(const DisabledScope&) = delete;

   private:
    Dialog& dialog_;
    bool previous_;
  };

  // The dialog's client area in dialog units, for drawing it.
  void setLayoutSize(int width, int height) {
    layoutWidth_ = width;
    layoutHeight_ = height;
  }
  int layoutWidth() const { return layoutWidth_; }
  int layoutHeight() const { return layoutHeight_; }
  // Places a control (dialog units); throws std::logic_error for an unknown id.
  void place(int id, int x, int y, int width, int height);

  const Geometry& geometry() const { return geometry_; }
  void setGeometry(const Geometry& g) { geometry_ = g; }

  // --- controls ---------------------------------------------------------------
  // Ids and names are unique within a dialog; adding a duplicate throws
  // std::logic_error (a programming error in the dialog).
  Control& addTextBox(int id, std::string name, std::string text = {});
  Control& addCheckBox(int id, std::string name, std::string caption, bool checked = false);
  Control& addComboBox(int id, std::string name, std::vector<std::string> items, int selection = -1,
                       bool editable = false);
  Control& addButton(int id, std::string name, std::string caption, std::function<void()> handler = {});
  Control& addList(int id, std::string name, std::vector<std::string> items);
  Control& addGrid(int id, std::string name, CellHost& cells);

  Control* control(int id);
  Control* control(std::string_view name);
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  // Shorthands for the dialog's own code; they throw std::logic_error for an
  // unknown id.
  std::string text(int id) const;
  void setText(int id, std::string text);
  bool isChecked(int id) const;
  void setChecked(int id, bool checked);
  int selection(int id) const;
  void enableControl(int id, bool enable);

  // --- user input (called by drivers) ------------------------------------------
  // Each returns an empty string when the input was taken, else why not.
  std::string inputText(const ControlRef& ref, const std::string& text);
  std::string inputChoose(const ControlRef& ref, const std::string& itemText);
  std::string inputChooseIndex(const ControlRef& ref, int index);
  std::string inputCheck(const ControlRef& ref, bool checked);
  std::string inputPress(const ControlRef& ref);
  std::string inputCell(const ControlRef& grid, const std::string& field, int row, const std::string& text);
  std::string inputPressCell(const ControlRef& grid, const std::string& field, int row);
  std::string inputDoubleClickRow(const ControlRef& grid, int row);
  std::string inputSelectCell(const ControlRef& grid, const std::string& field, int row);
  // The user moved or resized the window.
  void inputMove(const Geometry& g) { geometry_ = g; }

 protected:
  // Called when the dialog opens, after its remembered geometry is restored.
  // Return false when the dialog cannot be shown; doModal then returns -1.
  virtual bool onInitDialog() { return true; }
  // The OK and Cancel buttons (and closing the window) end up here.
  virtual void onOk() { endDialog(IDOK); }
  virtual void onCancel() { endDialog(IDCANCEL); }
  // A button without a handler of its own was pressed.
  virtual void onCommand(int /*id*/) {}

 private:
  Control& add(int id, std::string name, ControlKind kind);
  Control* find(const ControlRef& ref, std::string& why);
  Control& known(int id) const;
  // How the transcript names the dialog.
  const std::string& label() const { return name_.empty() ? caption_ : name_; }
  void restoreGeometry();
  void rememberGeometry();

  std::string name_;
  std::string caption_;
  Geometry geometry_;
  std::vector<std::unique_ptr<Control>> controls_;
  bool running_ = false;
  bool ended_ = false;
  bool windowEnabled_ = true;
  int result_ = IDCANCEL;
  int layoutWidth_ = 0;
  int layoutHeight_ = 0;
};

// The settings section a dialog's geometry is remembered in.
std::string geometrySection(const std::string& dialogName);

}  // namespace qs::ui
