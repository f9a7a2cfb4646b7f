// A dialog's grid in Qt: a table model over the host's Grid and the cell
// editors its kinds need. Every edit becomes a Dialog input (inputCell,
// inputPressCell, inputSelectCell, inputDoubleClickRow) handed to the
// window, which runs it once Qt's item view has finished its own handling,
// so a handler may rebuild the rows or open a message box safely.
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::gui {

// A user input for the dialog; returns "" when taken, else why not.
using Input = std::function<std::string()>;
using PostInput = std::function<void(Input)>;

class GridModel : public QAbstractTableModel {
 public:
  GridModel(ui::Dialog& dialog, ui::ControlRef control, ui::Grid& grid, PostInput post, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  ui::Grid& grid() const { return grid_; }
  // The field a view column shows; the view column of a field (-1: hidden).
  const std::string& field(int column) const;
  int viewColumn(const std::string& field) const;
  // Rereads the grid; true when rows or columns changed shape (the view
  // was reset).
  bool reload();
  // Hands an input to the window (later, from the event loop).
  void post(Input input) const { post_(std::move(input)); }
  ui::Dialog& dialog() const { return dialog_; }
  const ui::ControlRef& control() const { return control_; }

 private:
  std::vector<int> visibleColumns() const;
  bool isTree() const;

  ui::Dialog& dialog_;
  ui::ControlRef control_;
  ui::Grid& grid_;
  PostInput post_;
  std::vector<int> columns_;  // grid column of each view column
  int rows_ = 0;
};

// Editors by cell kind: a line edit for text and numbers, a combo box of the
// cell's choices for yes/no, choice, table choice, block and colour cells
// (the last two with a "..." button that presses the cell's button); check
// cells are ticked in place.
class CellDelegate : public QStyledItemDelegate {
 public:
  explicit CellDelegate(GridModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  GridModel& model_;
};

// The view: a table whose rows under a collapsed tree node are hidden;
// selecting a cell, double-clicking a node and clicking a header become
// dialog inputs.
class GridView : public QTableView {
 public:
  GridView(GridModel& model, double unitX, QWidget* parent);
  GridModel& gridModel() const { return model_; }
  // Brings the view in line with the grid after an input.
  void refresh();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  GridModel& model_;
  double unitX_;
  bool refreshing_ = false;
  bool widthsSet_ = false;
};

}  // namespace qs::gui
