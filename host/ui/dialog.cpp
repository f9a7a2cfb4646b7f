#include "ui/dialog.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "ed/host_app.h"
#include "ui/common_dialogs.h"
#include "ui/driver.h"
#include "ui/settings.h"

namespace qs::ui {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void say(const std::string& line) { HostApp::instance().print("\n" + line); }

const char* kindName(ControlKind k) {
  switch (k) {
    case ControlKind::Text: return "text box";
    case ControlKind::Check: return "check box";
    case ControlKind::Combo: return "combo box";
    case ControlKind::Button: return "button";
    case ControlKind::List: return "list";
    case ControlKind::Grid: return "grid";
  }
  return "control";
}

std::string endName(int result) {
  if (result == IDOK) return "OK";
  if (result == IDCANCEL) return "Cancel";
  return std::to_string(result);
}

}  // namespace

std::string ControlRef::describe() const { return name.empty() ? "#" + std::to_string(id) : name; }

std::string geometrySection(const std::string& dialogName) { return "Dialog " + dialogName; }

Dialog::Dialog(std::string name, std::string caption, Geometry defaultGeometry)
    : name_(std::move(name)), caption_(std::move(caption)), geometry_(defaultGeometry) {}

Dialog::~Dialog() = default;

int Dialog::doModal() {
  DialogDriver* driver = activeDriver();
  if (driver == nullptr) {
    say("Dialog " + label() + " cannot open: no dialog driver.");
    return -1;
  }
  if (running_) {
    say("Dialog " + label() + " cannot open: it is already open.");
    return -1;
  }
  struct Running {
    Dialog& d;
    ~Running() { d.running_ = false; }
  } running{*this};
  running_ = true;
  ended_ = false;
  windowEnabled_ = true;
  result_ = IDCANCEL;
  restoreGeometry();
  const Geometry opened = geometry_;
  if (!onInitDialog()) {
    say("Dialog " + label() + " could not be created.");
    return -1;
  }
  say("Dialog " + label() + " opened: " + caption_);
  if (!ended_) driver->runModal(*this);
  if (!ended_) endDialog(IDCANCEL);  // a driver that gave up: the dialog never outlives doModal
  if (geometry_ != opened) rememberGeometry();
  say("Dialog " + label() + " closed: " + endName(result_));
  return result_;
}

void Dialog::endDialog(int result) {
  if (!running_) return;
  ended_ = true;
  result_ = result;
}

void Dialog::restoreGeometry() {
  if (name_.empty()) return;
  Settings& s = Settings::user();
  const std::string section = geometrySection(name_);
  const int unset = -1;
  Geometry g{s.getInt(section, "x", unset), s.getInt(section, "y", unset), s.getInt(section, "width", unset),
             s.getInt(section, "height", unset)};
  // Positions may be negative on a multi-screen desktop; sizes may not.
  if (g.width > 0 && g.height > 0 && s.value(section, "x") && s.value(section, "y")) geometry_ = g;
}

void Dialog::rememberGeometry() {
  if (name_.empty()) return;
  Settings& s = Settings::user();
  const std::string section = geometrySection(name_);
  const bool ok = s.setInt(section, "x", geometry_.x) && s.setInt(section, "y", geometry_.y) &&
                  s.setInt(section, "width", geometry_.width) && s.setInt(section, "height", geometry_.height);
  if (!ok) say("Dialog " + label() + ": its position could not be remembered (" + s.lastError() + ").");
}

// --- controls -------------------------------------------------------------------

Control& Dialog::add(int id, std::string name, ControlKind kind) {
  for (const auto& c : controls_) {
    if (c->id == id || sameName(c->name, name)) {
      throw std::logic_error("dialog " + name_ + ": control " + name + " (" + std::to_string(id) + ") already exists");
    }
  }
  auto c = std::make_unique<Control>();
  c->id = id;
  c->name = std::move(name);
  c->kind = kind;
  controls_.push_back(std::move(c));
  return *controls_.back();
}

Control& Dialog::addTextBox(int id, std::string name, std::string text) {
  Control& c = add(id, std::move(name), ControlKind::Text);
  c.text = std::move(text);
  return c;
}

Control& Dialog::addCheckBox(int id, std::string name, std::string caption, bool checked) {
  Control& c = add(id, std::move(name), ControlKind::Check);
  c.text = std::move(caption);
  c.checked = checked;
  return c;
}

Control& Dialog::addComboBox(int id, std::string name, std::vector<std::string> items, int selection, bool editable) {
  Control& c = add(id, std::move(name), ControlKind::Combo);
  c.items = std::move(items);
  c.editable = editable;
  if (selection >= 0 && selection < static_cast<int>(c.items.size())) {
    c.selection = selection;
    c.text = c.items[selection];
  }
  return c;
}

Control& Dialog::addButton(int id, std::string name, std::string caption, std::function<void()> handler) {
  Control& c = add(id, std::move(name), ControlKind::Button);
  c.text = std::move(caption);
  c.handler = std::move(handler);
  return c;
}

Control& Dialog::addList(int id, std::string name, std::vector<std::string> items) {
  Control& c = add(id, std::move(name), ControlKind::List);
  c.items = std::move(items);
  return c;
}

Control& Dialog::addGrid(int id, std::string name, CellHost& cells) {
  Control& c = add(id, std::move(name), ControlKind::Grid);
  c.cells = &cells;
  return c;
}

Control* Dialog::control(int id) {
  for (auto& c : controls_) {
    if (c->id == id) return c.get();
  }
  return nullptr;
}

Control* Dialog::control(std::string_view name) {
  for (auto& c : controls_) {
    if (sameName(c->name, name)) return c.get();
  }
  return nullptr;
}

Control& Dialog::known(int id) const {
  for (const auto& c : controls_) {
    if (c->id == id) return *c;
  }
  throw std::logic_error("dialog " + name_ + " has no control " + std::to_string(id));
}

std::string Dialog::text(int id) const { return known(id).text; }
void Dialog::setText(int id, std::string text) { known(id).text = std::move(text); }
bool Dialog::isChecked(int id) const { return known(id).checked; }
void Dialog::setChecked(int id, bool checked) { known(id).checked = checked; }
int Dialog::selection(int id) const { return known(id).selection; }
void Dialog::enableControl(int id, bool enable) { known(id).enabled = enable; }

// --- user input -------------------------------------------------------------------

Control* Dialog::find(const ControlRef& ref, std::string& why) {
  if (!windowEnabled_) {
    why = "the dialog window is disabled";
    return nullptr;
  }
  Control* c = ref.name.empty() ? control(ref.id) : control(ref.name);
  if (c == nullptr) {
    why = "no control " + ref.describe();
  } else if (!c->enabled) {
    why = ref.describe() + " is disabled";
    c = nullptr;
  }
  return c;
}

std::string Dialog::inputText(const ControlRef& ref, const std::string& text) {
  std::string why;
  Control* c = find(ref, why);
  if (c == nullptr) return why;
  if (c->kind == ControlKind::Combo && !c->editable) {
    // Typing into a drop-down list picks the item with that text.
    return inputChoose(ref, text);
  }
  if (c->kind != ControlKind::Text && c->kind != ControlKind::Combo) {
    return ref.describe() + " is a " + kindName(c->kind) + ", not a text box";
  }
  c->text = text;
  if (c->kind == ControlKind::Combo) {
    auto it = std::find(c->items.begin(), c->items.end(), text);
    c->selection = it == c->items.end() ? -1 : static_cast<int>(it - c->items.begin());
  }
  if (c->handler) c->handler();
  return {};
}

std::string Dialog::inputChoose(const ControlRef& ref, const std::string& itemText) {
  std::string why;
  Control* c = find(ref, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Combo && c->kind != ControlKind::List) {
    return ref.describe() + " is a " + kindName(c->kind) + ", it has no items";
  }
  auto it = std::find(c->items.begin(), c->items.end(), itemText);
  if (it == c->items.end()) {
    it = std::find_if(c->items.begin(), c->items.end(), [&](const std::string& s) { return sameName(s, itemText); });
  }
  if (it == c->items.end()) return ref.describe() + " has no item \"" + itemText + "\"";
  return inputChooseIndex(ref, static_cast<int>(it - c->items.begin()));
}

std::string Dialog::inputChooseIndex(const ControlRef& ref, int index) {
  std::string why;
  Control* c = find(ref, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Combo && c->kind != ControlKind::List) {
    return ref.describe() + " is a " + kindName(c->kind) + ", it has no items";
  }
  if (index < 0 || index >= static_cast<int>(c->items.size())) {
    return ref.describe() + " has no item " + std::to_string(index) + " (it has " + std::to_string(c->items.size()) +
           ")";
  }
  c->selection = index;
  if (c->kind == ControlKind::Combo) c->text = c->items[index];
  if (c->handler) c->handler();
  return {};
}

std::string Dialog::inputCheck(const ControlRef& ref, bool checked) {
  std::string why;
  Control* c = find(ref, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Check) return ref.describe() + " is a " + kindName(c->kind) + ", not a check box";
  c->checked = checked;
  if (c->handler) c->handler();
  return {};
}

std::string Dialog::inputPress(const ControlRef& ref) {
  if (!windowEnabled_) return "the dialog window is disabled";
  int id = ref.id;
  Control* c = ref.name.empty() ? control(ref.id) : control(ref.name);
  if (c == nullptr && !ref.name.empty()) {
    if (sameName(ref.name, "IDOK") || sameName(ref.name, "OK")) id = IDOK;
    if (sameName(ref.name, "IDCANCEL") || sameName(ref.name, "Cancel")) id = IDCANCEL;
    c = control(id);
  }
  if (c != nullptr) {
    if (!c->enabled) return ref.describe() + " is disabled";
    if (c->kind != ControlKind::Button) return ref.describe() + " is a " + kindName(c->kind) + ", not a button";
    id = c->id;
    if (c->handler) {
      c->handler();
      return {};
    }
  }
  // Enter and Escape reach OK and Cancel even in a dialog without such buttons.
  if (id == IDOK) {
    onOk();
  } else if (id == IDCANCEL) {
    onCancel();
  } else if (c != nullptr) {
    onCommand(id);
  } else {
    return "no button " + ref.describe();
  }
  return {};
}

std::string Dialog::inputCell(const ControlRef& grid, const std::string& field, int row, const std::string& text) {
  std::string why;
  Control* c = find(grid, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Grid) return grid.describe() + " is a " + kindName(c->kind) + ", not a grid";
  if (!c->cells->setCellText(field, row, text)) {
    return grid.describe() + " refused text for cell " + field + " of row " + std::to_string(row);
  }
  if (c->handler) c->handler();
  return {};
}

std::string Dialog::inputPressCell(const ControlRef& grid, const std::string& field, int row) {
  std::string why;
  Control* c = find(grid, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Grid) return grid.describe() + " is a " + kindName(c->kind) + ", not a grid";
  if (!c->cells->pressCellButton(field, row)) {
    return grid.describe() + " has no button in cell " + field + " of row " + std::to_string(row);
  }
  return {};
}

std::string Dialog::inputSelectCell(const ControlRef& grid, const std::string& field, int row) {
  std::string why;
  Control* c = find(grid, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Grid) return grid.describe() + " is a " + kindName(c->kind) + ", not a grid";
  if (!c->cells->selectCell(field, row)) {
    return grid.describe() + " has no cell " + field + " in row " + std::to_string(row);
  }
  return {};
}

void Dialog::place(int id, int x, int y, int width, int height) {
  Control& c = known(id);
  c.place = {x, y, width, height};
}

std::string Dialog::inputDoubleClickRow(const ControlRef& grid, int row) {
  std::string why;
  Control* c = find(grid, why);
  if (c == nullptr) return why;
  if (c->kind != ControlKind::Grid) return grid.describe() + " is a " + kindName(c->kind) + ", not a grid";
  if (!c->cells->doubleClickTreeRow(row)) return grid.describe() + " refused a double click on row " + std::to_string(row);
  return {};
}

}  // namespace qs::ui
