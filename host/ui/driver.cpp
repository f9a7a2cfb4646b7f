#include "ui/driver.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "ed/host_app.h"
#include "ui/dialog_picture.h"
#include "ui/grid.h"

namespace qs::ui {

namespace {

DialogDriver*& activeSlot() {
  static DialogDriver* driver = &headlessDriver();
  return driver;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

Grid* gridOf(Dialog& d, const ControlRef& ref, std::string& why) {
  Control* c = ref.name.empty() ? d.control(ref.id) : d.control(ref.name);
  Grid* grid = c != nullptr && c->kind == ControlKind::Grid ? dynamic_cast<Grid*>(c->cells) : nullptr;
  if (grid == nullptr) why = ref.describe() + " is not a grid of this dialog";
  return grid;
}

std::string expandAll(Dialog& d, const ControlRef& ref) {
  std::string why;
  Grid* grid = gridOf(d, ref, why);
  if (grid == nullptr) return why;
  if (!d.isWindowEnabled()) return "the dialog window is disabled";
  // Rows a double-click adds are visited too.
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->isNode(r) && !grid->isExpanded(r)) grid->doubleClickTreeRow(r);
  }
  return {};
}

// Each row the grid shows: indented two blanks per tree level, the texts of
// its visible columns joined by " | ", empty ones at the end left off.
std::string writeRows(Dialog& d, const ControlRef& ref, const std::string& path) {
  std::string why;
  Grid* grid = gridOf(d, ref, why);
  if (grid == nullptr) return why;
  std::ofstream out(path);
  if (!out) return "cannot write " + quoted(path);
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (!grid->isRowVisible(r)) continue;
    std::vector<std::string> texts;
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (!grid->column(c).hidden()) texts.push_back(grid->text(r, grid->column(c).field));
    }
    while (!texts.empty() && texts.back().empty()) texts.pop_back();
    std::string line(static_cast<size_t>(2 * (grid->level(r) - 1)), ' ');
    for (size_t i = 0; i < texts.size(); ++i) line += (i > 0 ? " | " : "") + texts[i];
    out << line << '\n';
  }
  return out ? std::string() : "cannot write " + quoted(path);
}

}  // namespace

DialogDriver* activeDriver() { return activeSlot(); }
void setActiveDriver(DialogDriver* driver) { activeSlot() = driver; }

HeadlessDriver& headlessDriver() {
  static HeadlessDriver* driver = new HeadlessDriver();  // lives until the process ends, like the host
  return *driver;
}

// --- actions --------------------------------------------------------------------

DialogAction DialogAction::setText(ControlRef c, std::string text) {
  DialogAction a;
  a.kind = Kind::Text;
  a.control = std::move(c);
  a.text = std::move(text);
  return a;
}

DialogAction DialogAction::choose(ControlRef c, std::string item) {
  DialogAction a;
  a.kind = Kind::Choose;
  a.control = std::move(c);
  a.text = std::move(item);
  return a;
}

DialogAction DialogAction::chooseIndex(ControlRef c, int index) {
  DialogAction a;
  a.kind = Kind::ChooseIndex;
  a.control = std::move(c);
  a.index = index;
  return a;
}

DialogAction DialogAction::check(ControlRef c, bool checked) {
  DialogAction a;
  a.kind = Kind::Check;
  a.control = std::move(c);
  a.checked = checked;
  return a;
}

DialogAction DialogAction::press(ControlRef c) {
  DialogAction a;
  a.kind = Kind::Press;
  a.control = std::move(c);
  return a;
}

DialogAction DialogAction::setCell(ControlRef grid, std::string field, int row, std::string text) {
  DialogAction a;
  a.kind = Kind::Cell;
  a.control = std::move(grid);
  a.field = std::move(field);
  a.row = row;
  a.text = std::move(text);
  return a;
}

DialogAction DialogAction::pressCell(ControlRef grid, std::string field, int row) {
  DialogAction a;
  a.kind = Kind::PressCell;
  a.control = std::move(grid);
  a.field = std::move(field);
  a.row = row;
  return a;
}

DialogAction DialogAction::doubleClickRow(ControlRef grid, int row) {
  DialogAction a;
  a.kind = Kind::DoubleClickRow;
  a.control = std::move(grid);
  a.row = row;
  return a;
}

DialogAction DialogAction::selectCell(ControlRef grid, std::string field, int row) {
  DialogAction a;
  a.kind = Kind::SelectCell;
  a.control = std::move(grid);
  a.field = std::move(field);
  a.row = row;
  return a;
}

DialogAction DialogAction::picture(std::string path) {
  DialogAction a;
  a.kind = Kind::Picture;
  a.text = std::move(path);
  return a;
}

DialogAction DialogAction::expandAll(ControlRef grid) {
  DialogAction a;
  a.kind = Kind::ExpandAll;
  a.control = std::move(grid);
  return a;
}

DialogAction DialogAction::writeRows(ControlRef grid, std::string path) {
  DialogAction a;
  a.kind = Kind::WriteRows;
  a.control = std::move(grid);
  a.text = std::move(path);
  return a;
}

DialogAction DialogAction::answer(std::string button) {
  DialogAction a;
  a.kind = Kind::Answer;
  a.text = std::move(button);
  return a;
}

DialogAction DialogAction::pickFile(std::string path) {
  DialogAction a;
  a.kind = Kind::File;
  a.text = std::move(path);
  return a;
}

DialogAction DialogAction::pickColor(std::string color) {
  DialogAction a;
  a.kind = Kind::Color;
  a.text = std::move(color);
  return a;
}

DialogAction DialogAction::move(Geometry g) {
  DialogAction a;
  a.kind = Kind::Move;
  a.geometry = g;
  return a;
}

std::string DialogAction::describe() const {
  const std::string c = control.describe();
  switch (kind) {
    case Kind::Text: return "set " + c + " " + quoted(text);
    case Kind::Choose: return "choose " + c + " " + quoted(text);
    case Kind::ChooseIndex: return "choose " + c + " item " + std::to_string(index);
    case Kind::Check: return (checked ? "check " : "uncheck ") + c;
    case Kind::Press: return "press " + c;
    case Kind::Cell: return "cell " + c + " " + field + " row " + std::to_string(row) + " " + quoted(text);
    case Kind::PressCell: return "press cell " + c + " " + field + " row " + std::to_string(row);
    case Kind::DoubleClickRow: return "double-click " + c + " row " + std::to_string(row);
    case Kind::SelectCell: return "select " + c + " " + (field.empty() ? "" : field + " ") + "row " + std::to_string(row);
    case Kind::Picture: return "picture " + quoted(text);
    case Kind::ExpandAll: return "expand all of " + c;
    case Kind::WriteRows: return "write the rows of " + c + " to " + quoted(text);
    case Kind::Answer: return "next message box: " + text;
    case Kind::File: return "next file dialog: " + text;
    case Kind::Color: return "next colour dialog: " + text;
    case Kind::Move:
      return "move to " + std::to_string(geometry.x) + "," + std::to_string(geometry.y) + " size " +
             std::to_string(geometry.width) + "x" + std::to_string(geometry.height);
  }
  return "?";
}

// --- the headless driver -------------------------------------------------------------

Answer HeadlessDriver::AnswerQueue::next() {
  std::deque<std::string>& q = fromDialog.empty() ? queued : fromDialog;
  if (q.empty()) return {};
  std::string value = std::move(q.front());
  q.pop_front();
  const bool cancel = value.size() == 6 && std::equal(value.begin(), value.end(), "cancel", [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == b;
                      });
  if (cancel) return {Answer::Kind::Cancel, value};
  return {Answer::Kind::Value, value};
}

void HeadlessDriver::AnswerQueue::clear() {
  fromDialog.clear();
  queued.clear();
}

void HeadlessDriver::queueActions(const std::string& dialogName, std::vector<DialogAction> actions) {
  auto& q = actions_[dialogName];
  for (auto& a : actions) q.push_back(std::move(a));
}

void HeadlessDriver::queueMessageBoxAnswers(std::vector<std::string> answers) {
  for (auto& a : answers) messageAnswers_.queued.push_back(std::move(a));
}

void HeadlessDriver::queueFileAnswers(std::vector<std::string> answers) {
  for (auto& a : answers) fileAnswers_.queued.push_back(std::move(a));
}

void HeadlessDriver::queueColorAnswers(std::vector<std::string> answers) {
  for (auto& a : answers) colorAnswers_.queued.push_back(std::move(a));
}

size_t HeadlessDriver::pendingActions(const std::string& dialogName) const {
  auto it = actions_.find(dialogName);
  return it == actions_.end() ? 0 : it->second.size();
}

void HeadlessDriver::clear() {
  actions_.clear();
  messageAnswers_.clear();
  fileAnswers_.clear();
  colorAnswers_.clear();
}

std::string HeadlessDriver::apply(Dialog& d, const DialogAction& a) {
  using K = DialogAction::Kind;
  switch (a.kind) {
    case K::Text: return d.inputText(a.control, a.text);
    case K::Choose: return d.inputChoose(a.control, a.text);
    case K::ChooseIndex: return d.inputChooseIndex(a.control, a.index);
    case K::Check: return d.inputCheck(a.control, a.checked);
    case K::Press: return d.inputPress(a.control);
    case K::Cell: return d.inputCell(a.control, a.field, a.row, a.text);
    case K::PressCell: return d.inputPressCell(a.control, a.field, a.row);
    case K::DoubleClickRow: return d.inputDoubleClickRow(a.control, a.row);
    case K::SelectCell: return d.inputSelectCell(a.control, a.field, a.row);
    case K::Picture: return drawDialog(d, a.text);
    case K::ExpandAll: return expandAll(d, a.control);
    case K::WriteRows: return writeRows(d, a.control, a.text);
    case K::Answer: messageAnswers_.fromDialog.push_back(a.text); return {};
    case K::File: fileAnswers_.fromDialog.push_back(a.text); return {};
    case K::Color: colorAnswers_.fromDialog.push_back(a.text); return {};
    case K::Move:
      if (!d.isWindowEnabled()) return "the dialog window is disabled";
      d.inputMove(a.geometry);
      return {};
  }
  return "unknown action";
}

void HeadlessDriver::runModal(Dialog& d) {
  HostApp& host = HostApp::instance();
  const std::string tag = "[" + (d.name().empty() ? d.caption() : d.name()) + "] ";
  while (!d.hasEnded()) {
    // Looked up afresh each time: a handler may open other dialogs or clear
    // the queues.
    auto it = actions_.find(d.name());
    if (it == actions_.end() || it->second.empty()) {
      host.print("\n" + tag + "no scripted actions left: the dialog is cancelled");
      // A dialog that asks whether to save before closing is told No: a
      // script that ran out must not store what it left half done.
      messageAnswers_.fromDialog.push_front("No");
      const size_t waiting = messageAnswers_.fromDialog.size();
      d.inputPress(IDCANCEL);
      if (messageAnswers_.fromDialog.size() == waiting) messageAnswers_.fromDialog.pop_front();
      if (!d.hasEnded()) d.endDialog(IDCANCEL);
      return;
    }
    const DialogAction action = std::move(it->second.front());
    it->second.pop_front();
    host.print("\n" + tag + action.describe());
    const std::string why = apply(d, action);
    if (!why.empty()) {
      std::string line = "\n" + tag + "refused: " + why + "; the dialog is cancelled";
      it = actions_.find(d.name());
      if (it != actions_.end() && !it->second.empty()) {
        line += " and its " + std::to_string(it->second.size()) + " remaining action(s) dropped";
        it->second.clear();
      }
      host.print(line);
      d.endDialog(IDCANCEL);
    }
  }
}

Answer HeadlessDriver::answerMessageBox(const MessageBoxRequest&) { return messageAnswers_.next(); }
Answer HeadlessDriver::answerFileDialog(const FileDialogRequest&) { return fileAnswers_.next(); }
Answer HeadlessDriver::answerColorDialog(const ColorDialogRequest&) { return colorAnswers_.next(); }

}  // namespace qs::ui
