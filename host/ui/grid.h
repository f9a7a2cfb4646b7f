// The grid control: rows of cells under a fixed header row, one column per
// field. Dialogs bind each column to a field name and read and write cells
// by that name (case-sensitively), never by position, so columns can be
// added, hidden or reordered without touching the dialog's logic.
//
// Rows are numbered from 0 (the header row is not a row). Each cell has a
// kind that decides what it takes:
//   Text         any text
//   Number       a decimal number (or nothing); other text is refused with a message
//   Check        "1" ticked or "0" clear ("-1", "true", "false" are read too)
//   YesNo        "Yes" or "No"
//   Choice       one of its choices (any text when the cell is editable)
//   TableChoice  the same, with choices the dialog filled from a table
//   Block        a block name: its choices end with a browse entry ("Browse. . ."
//                unless set otherwise); choosing it, or pressing the cell's button,
//                opens a drawing-file dialog and the chosen file's name (without
//                folder and extension) becomes the cell text
//   Color        "BYBLOCK", "BYLAYER", a colour number or, when editable, any
//                text; choosing "Set color . . ." or pressing the button opens the
//                colour dialog
// A column gives its cells their kind and choices; a single cell can carry
// its own (a grid of options holds a different kind of value in each row).
//
// Edits: every change made through edit() (the user's way in) first asks
// onBeginEdit (false: the cell is not for editing now), then checks the
// kind, then asks onEndEdit with the text before and after the edit. An
// end-edit hook that answers false rejects the edit: the cell gets its
// previous text back and becomes the current cell again, so the user is back
// where the edit started. The hook shows its own message. The dialog's own
// code writes cells with setText, which asks nobody.
//
// Trees: each row has a level (1 for the top). A row followed by deeper rows
// is a node; collapsing it hides those rows (they keep their numbers).
//
// The headless driver reaches the grid through CellHost: typing into a
// cell, pressing its button, double-clicking a node, selecting a cell, and
// pressing a header cell (row -1), which sorts by that column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace qs::ui {

enum class CellKind { Text, Number, Check, YesNo, Choice, TableChoice, Block, Color };

// The browse entries of block cells, the colour entry and the file filter
// the block browse uses.
extern const char* const kBrowseChoice;       // "Browse. . ."
extern const char* const kSetColorChoice;     // "Set color . . ."
extern const char* const kDrawingFileFilter;  // "Drawing (*.dwg)|*.dwg||"

struct GridColumn {
  std::string field;    // what the dialog's code names the column by
  std::string caption;  // the header text
  CellKind kind = CellKind::Text;
  std::vector<std::string> choices;
  int width = 60;           // in dialog units; 0 hides the column
  bool readOnly = false;    // the user cannot edit it (the code still can)
  bool editable = false;    // a choice cell that takes any text too
  std::string browseChoice; // block cells: the browse entry, kBrowseChoice when empty
  bool hidden() const { return width == 0; }
};

// One edit as the hooks see it.
struct CellEdit {
  int row = 0;
  std::string field;
  std::string previous;  // the text before the edit
  std::string text;      // the text the user entered
};

class Grid : public CellHost {
 public:
  Grid() = default;

  // --- columns -------------------------------------------------------------------
  // Adds a column; its position is returned. A field name used twice throws
  // std::logic_error.
  int addColumn(GridColumn column);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  // -1 for an unknown field.
  int columnIndex(const std::string& field) const;
  const GridColumn& column(int index) const { return columns_.at(index); }
  GridColumn& column(const std::string& field);
  void setColumnHidden(const std::string& field, bool hidden, int width = 60);

  // --- rows --------------------------------------------------------------------------
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  // Inserts an empty row before row (rowCount() appends); its number.
  int insertRow(int row, int level = 1);
  int appendRow(int level = 1) { return insertRow(rowCount(), level); }
  bool deleteRow(int row);
  void clearRows();
  // Moves a row (with nothing else) to another position; false when either
  // is out of range.
  bool moveRow(int from, int to);
  bool moveRowUp(int row) { return moveRow(row, row - 1); }
  bool moveRowDown(int row) { return moveRow(row, row + 1); }
  // Stable sort of all rows by a column: numerically when every non-empty
  // cell of it is a number, else by text ignoring case.
  bool sortRows(const std::string& field, bool ascending = true);
  // A number the dialog keeps with each row (a database index, say).
  std::int64_t rowData(int row) const;
  void setRowData(int row, std::int64_t data);

  // --- trees ---------------------------------------------------------------------------
  int level(int row) const;
  bool isNode(int row) const;
  bool isExpanded(int row) const;
  void setExpanded(int row, bool expanded);
  // Hidden under a collapsed node.
  bool isRowVisible(int row) const;

  // --- cells ---------------------------------------------------------------------------
  // "" for an unknown cell.
  std::string text(int row, const std::string& field) const;
  // Writes a cell without asking the hooks or checking its kind; false for
  // an unknown cell.
  bool setText(int row, const std::string& field, std::string text);
  // A check cell as a bool.
  bool isChecked(int row, const std::string& field) const;
  void setChecked(int row, const std::string& field, bool checked);
  // A cell's own kind and choices, in place of its column's.
  void setCellKind(int row, const std::string& field, CellKind kind, std::vector<std::string> choices = {},
                   bool editable = false, std::string browseChoice = {});
  CellKind cellKind(int row, const std::string& field) const;
  std::vector<std::string> cellChoices(int row, const std::string& field) const;
  void setCellReadOnly(int row, const std::string& field, bool readOnly);
  bool isCellReadOnly(int row, const std::string& field) const;
  // A choice cell that takes any text as well as its choices.
  bool isCellEditable(int row, const std::string& field) const;
  // Marks a whole column (a failed check shows which columns to look at).
  void setColumnHighlighted(const std::string& field, bool on);
  bool isColumnHighlighted(const std::string& field) const;

  // The current cell: where the cursor is; row -1 when there is none.
  int currentRow() const { return currentRow_; }
  const std::string& currentField() const { return currentField_; }
  bool setCurrent(int row, const std::string& field = {});

  // The user's edit of a cell. Returns false when the cell cannot take the
  // input at all (unknown cell, read-only, a begin-edit hook said no, a
  // choice that is not offered); a checked kind or a rejecting end-edit hook
  // still returns true, having put the previous text back.
  bool edit(int row, const std::string& field, const std::string& text);
  // The cell's button: browse for a block cell, the colour dialog for a
  // colour cell, toggle for a check cell.
  bool pressButton(int row, const std::string& field);

  // --- hooks -------------------------------------------------------------------------
  std::function<bool(const CellEdit&)> onBeginEdit;
  std::function<bool(const CellEdit&)> onEndEdit;
  // The user moves the cursor to another row (by selecting a cell or by
  // starting an edit in another row); false keeps the cursor where it was
  // and drops the edit. The hook shows its own message.
  std::function<bool(int from, int to)> onRowChange;
  // After an edit was accepted (the new text is in the cell).
  std::function<void(const CellEdit&)> onChanged;
  // The caption of the grid's own messages (a number cell given text).
  std::string messageCaption = "qscad";

  // --- CellHost --------------------------------------------------------------------------
  std::string cellText(const std::string& field, int row) const override;
  bool setCellText(const std::string& field, int row, const std::string& text) override;
  bool pressCellButton(const std::string& field, int row) override;
  bool doubleClickTreeRow(int row) override;
  bool selectCell(const std::string& field, int row) override;

 private:
  struct Cell {
    std::string text;
    bool ownKind = false;
    CellKind kind = CellKind::Text;
    std::vector<std::string> choices;
    bool editable = false;
    std::string browseChoice;
    bool readOnly = false;
  };
  struct Row {
    std::vector<Cell> cells;
    int level = 1;
    bool expanded = true;
    std::int64_t data = 0;
  };
  const Cell* cell(int row, const std::string& field) const;
  Cell* cell(int row, const std::string& field);
  bool validRow(int row) const { return row >= 0 && row < rowCount(); }
  bool commit(int row, const std::string& field, const std::string& text);
  bool browseBlock(int row, const std::string& field);
  bool pickColor(int row, const std::string& field);
  std::string browseEntry(const Cell& c, const GridColumn& col) const;

  std::vector<GridColumn> columns_;
  std::vector<bool> highlighted_;
  std::vector<Row> rows_;
  int currentRow_ = -1;
  std::string currentField_;
};

}  // namespace qs::ui
