#include "ui/grid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "ui/common_dialogs.h"

namespace qs::ui {

const char* const kBrowseChoice = "Browse. . .";
const char* const kSetColorChoice = "Set color . . .";
const char* const kDrawingFileFilter = "Drawing (*.dwg)|*.dwg||";

namespace {

bool parseNumber(const std::string& text, double& out) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  size_t e = text.find_last_not_of(" \t");
  std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0';
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int Grid::addColumn(GridColumn column) {
  if (columnIndex(column.field) >= 0) throw std::logic_error("grid column " + column.field + " added twice");
  columns_.push_back(std::move(column));
  highlighted_.push_back(false);
  for (Row& r : rows_) r.cells.emplace_back();
  return columnCount() - 1;
}

int Grid::columnIndex(const std::string& field) const {
  for (int i = 0; i < columnCount(); ++i) {
    if (columns_[i].field == field) return i;
  }
  return -1;
}

GridColumn& Grid::column(const std::string& field) {
  int i = columnIndex(field);
  if (i < 0) throw std::logic_error("no grid column " + field);
  return columns_[i];
}

void Grid::setColumnHidden(const std::string& field, bool hidden, int width) {
  column(field).width = hidden ? 0 : width;
}

int Grid::insertRow(int row, int level) {
  row = std::clamp(row, 0, rowCount());
  Row r;
  r.cells.resize(columns_.size());
  r.level = level;
  rows_.insert(rows_.begin() + row, std::move(r));
  if (currentRow_ >= row) ++currentRow_;
  return row;
}

bool Grid::deleteRow(int row) {
  if (!validRow(row)) return false;
  rows_.erase(rows_.begin() + row);
  if (currentRow_ >= rowCount()) currentRow_ = rowCount() - 1;
  return true;
}

void Grid::clearRows() {
  rows_.clear();
  currentRow_ = -1;
}

bool Grid::moveRow(int from, int to) {
  if (!validRow(from) || !validRow(to)) return false;
  Row r = std::move(rows_[from]);
  rows_.erase(rows_.begin() + from);
  rows_.insert(rows_.begin() + to, std::move(r));
  if (currentRow_ == from) currentRow_ = to;
  return true;
}

bool Grid::sortRows(const std::string& field, bool ascending) {
  int c = columnIndex(field);
  if (c < 0) return false;
  bool numeric = true;
  for (const Row& r : rows_) {
    double v = 0;
    if (!r.cells[c].text.empty() && !parseNumber(r.cells[c].text, v)) numeric = false;
  }
  auto key = [&](const Row& r) { return r.cells[c].text; };
  std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
    bool less;
    if (numeric) {
      double x = 0, y = 0;
      parseNumber(key(a), x);
      parseNumber(key(b), y);
      less = ascending ? x < y : y < x;
    } else {
      less = ascending ? lower(key(a)) < lower(key(b)) : lower(key(b)) < lower(key(a));
    }
    return less;
  });
  return true;
}

std::int64_t Grid::rowData(int row) const { return validRow(row) ? rows_[row].data : 0; }
void Grid::setRowData(int row, std::int64_t data) {
  if (validRow(row)) rows_[row].data = data;
}

int Grid::level(int row) const { return validRow(row) ? rows_[row].level : 0; }
bool Grid::isNode(int row) const { return validRow(row + 1) && rows_[row + 1].level > rows_[row].level; }
bool Grid::isExpanded(int row) const { return validRow(row) && rows_[row].expanded; }
void Grid::setExpanded(int row, bool expanded) {
  if (validRow(row)) rows_[row].expanded = expanded;
}

bool Grid::isRowVisible(int row) const {
  if (!validRow(row)) return false;
  // Walk up through the ancestors: each must be expanded.
  int need = rows_[row].level;
  for (int r = row - 1; r >= 0 && need > 1; --r) {
    if (rows_[r].level < need) {
      if (!rows_[r].expanded) return false;
      need = rows_[r].level;
    }
  }
  return true;
}

const Grid::Cell* Grid::cell(int row, const std::string& field) const {
  int c = columnIndex(field);
  if (c < 0 || !validRow(row)) return nullptr;
  return &rows_[row].cells[c];
}

Grid::Cell* Grid::cell(int row, const std::string& field) {
  return const_cast<Cell*>(static_cast<const Grid*>(this)->cell(row, field));
}

std::string Grid::text(int row, const std::string& field) const {
  const Cell* c = cell(row, field);
  return c ? c->text : std::string();
}

bool Grid::setText(int row, const std::string& field, std::string text) {
  Cell* c = cell(row, field);
  if (c == nullptr) return false;
  c->text = std::move(text);
  return true;
}

bool Grid::isChecked(int row, const std::string& field) const {
  std::string t = lower(text(row, field));
  return t == "1" || t == "-1" || t == "true";
}

void Grid::setChecked(int row, const std::string& field, bool checked) { setText(row, field, checked ? "1" : "0"); }

void Grid::setCellKind(int row, const std::string& field, CellKind kind, std::vector<std::string> choices,
                       bool editable, std::string browseChoice) {
  Cell* c = cell(row, field);
  if (c == nullptr) return;
  c->ownKind = true;
  c->kind = kind;
  c->choices = std::move(choices);
  c->editable = editable;
  c->browseChoice = std::move(browseChoice);
}

CellKind Grid::cellKind(int row, const std::string& field) const {
  const Cell* c = cell(row, field);
  if (c == nullptr) return CellKind::Text;
  return c->ownKind ? c->kind : columns_[columnIndex(field)].kind;
}

std::string Grid::browseEntry(const Cell& c, const GridColumn& col) const {
  const std::string& b = c.ownKind ? c.browseChoice : col.browseChoice;
  return b.empty() ? std::string(kBrowseChoice) : b;
}

std::vector<std::string> Grid::cellChoices(int row, const std::string& field) const {
  const Cell* c = cell(row, field);
  if (c == nullptr) return {};
  const GridColumn& col = columns_[columnIndex(field)];
  CellKind kind = c->ownKind ? c->kind : col.kind;
  std::vector<std::string> out = c->ownKind ? c->choices : col.choices;
  if (kind == CellKind::YesNo && out.empty()) out = {"Yes", "No"};
  if (kind == CellKind::Block) out.push_back(browseEntry(*c, col));
  if (kind == CellKind::Color) {
    if (out.empty()) out = {"BYBLOCK", "BYLAYER"};
    out.push_back(kSetColorChoice);
  }
  return out;
}

void Grid::setCellReadOnly(int row, const std::string& field, bool readOnly) {
  if (Cell* c = cell(row, field)) c->readOnly = readOnly;
}

bool Grid::isCellReadOnly(int row, const std::string& field) const {
  const Cell* c = cell(row, field);
  return c == nullptr || c->readOnly || columns_[columnIndex(field)].readOnly;
}

bool Grid::isCellEditable(int row, const std::string& field) const {
  const Cell* c = cell(row, field);
  if (c == nullptr) return false;
  return c->ownKind ? c->editable : columns_[columnIndex(field)].editable;
}

void Grid::setColumnHighlighted(const std::string& field, bool on) {
  int c = columnIndex(field);
  if (c >= 0) highlighted_[c] = on;
}

bool Grid::isColumnHighlighted(const std::string& field) const {
  int c = columnIndex(field);
  return c >= 0 && highlighted_[c];
}

bool Grid::setCurrent(int row, const std::string& field) {
  if (!validRow(row) || (!field.empty() && columnIndex(field) < 0)) return false;
  currentRow_ = row;
  currentField_ = field;
  return true;
}

bool Grid::commit(int row, const std::string& field, const std::string& text) {
  Cell* c = cell(row, field);
  CellEdit e{row, field, c->text, text};
  if (onEndEdit && !onEndEdit(e)) {
    // Rejected: the previous text stays and the cursor goes back.
    cell(row, field)->text = e.previous;
    setCurrent(row, field);
    return true;
  }
  cell(row, field)->text = text;
  if (onChanged) onChanged(e);
  return true;
}

bool Grid::edit(int row, const std::string& field, const std::string& input) {
  Cell* c = cell(row, field);
  if (c == nullptr || isCellReadOnly(row, field)) return false;
  if (row != currentRow_ && onRowChange && !onRowChange(currentRow_, row)) return true;
  setCurrent(row, field);
  if (onBeginEdit && !onBeginEdit(CellEdit{row, field, c->text, input})) return false;
  CellKind kind = cellKind(row, field);
  const GridColumn& col = columns_[columnIndex(field)];
  bool editable = c->ownKind ? c->editable : col.editable;
  std::string text = input;
  switch (kind) {
    case CellKind::Text:
      break;
    case CellKind::Number: {
      double v = 0;
      std::string trimmed = text;
      if (trimmed.find_first_not_of(" \t") != std::string::npos && !parseNumber(trimmed, v)) {
        messageBox("Please enter a number.", messageCaption, MessageButtons::OK, MessageIcon::Error);
        setCurrent(row, field);
        return true;
      }
      break;
    }
    case CellKind::Check: {
      std::string t = lower(text);
      if (t == "1" || t == "-1" || t == "true") {
        text = "1";
      } else if (t == "0" || t == "false") {
        text = "0";
      } else {
        return false;
      }
      break;
    }
    default: {
      std::vector<std::string> choices = cellChoices(row, field);
      if (kind == CellKind::Block && text == browseEntry(*c, col)) return browseBlock(row, field);
      if (kind == CellKind::Color && text == kSetColorChoice) return pickColor(row, field);
      bool offered = std::find(choices.begin(), choices.end(), text) != choices.end();
      // Block cells take a typed block name; colour cells take a colour number.
      if (kind == CellKind::Block && !text.empty()) offered = true;
      if (kind == CellKind::Color && colorFromText(text) >= 0) offered = true;
      if (!offered && !editable) return false;
      break;
    }
  }
  return commit(row, field, text);
}

bool Grid::browseBlock(int row, const std::string& field) {
  FileDialogRequest request;
  request.title = "Select Block";
  request.filter = kDrawingFileFilter;
  std::string path;
  if (!chooseFile(request, path)) return true;  // cancelled: the cell keeps its text
  return commit(row, field, std::filesystem::path(path).stem().string());
}

bool Grid::pickColor(int row, const std::string& field) {
  int index = colorFromText(text(row, field));
  if (index < 0) index = 7;
  if (!chooseColor(index, true)) return true;
  return commit(row, field, colorName(index));
}

bool Grid::pressButton(int row, const std::string& field) {
  if (row == -1) return sortRows(field);
  Cell* c = cell(row, field);
  if (c == nullptr || isCellReadOnly(row, field)) return false;
  setCurrent(row, field);
  switch (cellKind(row, field)) {
    case CellKind::Block:
      if (onBeginEdit && !onBeginEdit(CellEdit{row, field, c->text, c->text})) return false;
      return browseBlock(row, field);
    case CellKind::Color:
      if (onBeginEdit && !onBeginEdit(CellEdit{row, field, c->text, c->text})) return false;
      return pickColor(row, field);
    case CellKind::Check:
      return edit(row, field, isChecked(row, field) ? "0" : "1");
    default:
      return false;
  }
}

std::string Grid::cellText(const std::string& field, int row) const {
  if (row == -1) {
    int c = columnIndex(field);
    return c < 0 ? std::string() : columns_[c].caption;
  }
  return text(row, field);
}

bool Grid::setCellText(const std::string& field, int row, const std::string& text) { return edit(row, field, text); }
bool Grid::pressCellButton(const std::string& field, int row) { return pressButton(row, field); }

bool Grid::doubleClickTreeRow(int row) {
  if (!isNode(row)) return false;
  setExpanded(row, !isExpanded(row));
  return true;
}

bool Grid::selectCell(const std::string& field, int row) {
  if (!validRow(row) || (!field.empty() && columnIndex(field) < 0)) return false;
  if (row != currentRow_ && onRowChange && !onRowChange(currentRow_, row)) return true;
  return setCurrent(row, field);
}

}  // namespace qs::ui
