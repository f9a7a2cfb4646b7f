/*
 * Shows a dialog's grid control as a Qt table. GridModel exposes the grid's visible columns and
 * rows to Qt, CellDelegate builds the cell editors, and GridView turns selection moves,
 * double-clicks and header clicks into dialog inputs. No edit here changes the grid directly: each
 * one is posted through the PostInput callback as an input to the dialog, and the grid's new state
 * comes back when GridView::refresh reloads the model. The model caches the visible column list
 * and row count, and reload compares them with the grid to choose between a full reset and a plain
 * repaint.
 */
#include "gui/dialogs/grid_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "gi/canvas.h"
#include "ui/common_dialogs.h"

namespace qs::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// These kinds get a combo box filled from the cell's choices; every other kind except Check gets
// the default editor.
bool hasChoices(ui::CellKind k) {
  return k == ui::CellKind::YesNo || k == ui::CellKind::Choice || k == ui::CellKind::TableChoice ||
         k == ui::CellKind::Block || k == ui::CellKind::Color;
}

// Block and Colour cells also get the "..." button; they are a subset of the kinds with choices.
bool hasButton(ui::CellKind k) { return k == ui::CellKind::Block || k == ui::CellKind::Color; }

// The editor of choice cells with a button: the combo box and a "..." that
// presses the cell's button (browse for a block, the colour dialog).
class ChoiceWithButton : public QWidget {
 public:
  explicit ChoiceWithButton(QWidget* parent) : QWidget(parent), combo(new QComboBox(this)), button(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(combo, 1);
    row->addWidget(button);
    button->setText(QStringLiteral("..."));
    button->setObjectName(QStringLiteral("cellButton"));
    // When the view focuses the editor, the combo takes the focus, so typing goes into the combo.
    setFocusProxy(combo);
  }
  QComboBox* combo;
  QToolButton* button;
};

// Finds the combo in either editor shape; nullptr means the editor came from QStyledItemDelegate.
QComboBox* comboOf(QWidget* editor) {
  if (auto* c = qobject_cast<QComboBox*>(editor)) return c;
  if (auto* w = dynamic_cast<ChoiceWithButton*>(editor)) return w->combo;
  return nullptr;
}

}  // namespace

// --- the model --------------------------------------------------------------------

GridModel::GridModel(ui::Dialog& dialog, ui::ControlRef control, ui::Grid& grid, PostInput post, QObject* parent)
    : QAbstractTableModel(parent), dialog_(dialog), control_(std::move(control)), grid_(grid), post_(std::move(post)) {
  // columns_ maps view columns to grid columns: with grid columns 0, 1 and 2 and column 1 hidden,
  // columns_ is {0, 2}, so view column 1 shows grid column 2.
  columns_ = visibleColumns();
  rows_ = grid_.rowCount();
}

std::vector<int> GridModel::visibleColumns() const {
  std::vector<int> out;
  for (int c = 0; c < grid_.columnCount(); ++c) {
    if (!grid_.column(c).hidden()) out.push_back(c);
  }
  return out;
}

// Scans every row on each call, and data calls it for each column-0 display request; the grid
// counts as a tree only once some row is deeper than level 1.
bool GridModel::isTree() const {
  for (int r = 0; r < grid_.rowCount(); ++r) {
    if (grid_.level(r) > 1) return true;
  }
  return false;
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// at() throws for a view column outside columns_.
const std::string& GridModel::field(int column) const { return grid_.column(columns_.at(column)).field; }

// Returns -1 when the field is hidden or absent.
int GridModel::viewColumn(const std::string& f) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (grid_.column(columns_[i]).field == f) return static_cast<int>(i);
  }
  return -1;
}

bool GridModel::reload() {
  // A new column set or row count needs a full reset, which drops the view's current index and any
  // open editor; true tells the view to size the columns again.
  if (columns_ != visibleColumns() || rows_ != grid_.rowCount()) {
    beginResetModel();
    columns_ = visibleColumns();
    rows_ = grid_.rowCount();
    endResetModel();
    return true;
  }
  // The shape is unchanged, so every cell and header is repainted without a reset; the guards
  // avoid an invalid range when the grid is empty.
  if (rows_ > 0 && !columns_.empty()) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  return false;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  // Rows are checked against the live grid because rows_ can lag behind it until reload runs.
  if (!index.isValid() || index.row() >= grid_.rowCount()) return {};
  const int row = index.row();
  const std::string& f = field(index.column());
  const ui::CellKind kind = grid_.cellKind(row, f);
  switch (role) {
    case Qt::DisplayRole: {
      // Check cells show only their check box, no text.
      if (kind == ui::CellKind::Check) return {};
      QString text = q(grid_.text(row, f));
      if (index.column() == 0 && isTree()) {
        // Tree rows: indented by level, nodes marked open or closed.
        const QString mark = grid_.isNode(row) ? (grid_.isExpanded(row) ? QStringLiteral("\u25be ") : QStringLiteral("\u25b8 "))
                                               : QStringLiteral("   ");
        // Level 1 gets no indent: a level-3 row gets 4 * (3 - 1) = 8 spaces before its mark.
        text = QString(4 * (grid_.level(row) - 1), QLatin1Char(' ')) + mark + text;
      }
      return text;
    }
    case Qt::EditRole:
      return q(grid_.text(row, f));
    case Qt::CheckStateRole:
      if (kind != ui::CellKind::Check) return {};
      return grid_.isChecked(row, f) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
      if (kind != ui::CellKind::Color) return {};
      // Only values from 1 to 255 get a swatch.
      const int c = ui::colorFromText(grid_.text(row, f));
      if (c < 1 || c > 255) return {};
      const gi::Rgb rgb = gi::indexColor(c);
      return QColor(rgb.r, rgb.g, rgb.b);
    }
    case Qt::BackgroundRole:
      // A highlighted column's colour wins over the read-only shading.
      if (grid_.isColumnHighlighted(f)) return QColor(255, 244, 176);
      if (grid_.isCellReadOnly(row, f)) return QColor(242, 242, 242);
      return {};
    case Qt::ToolTipRole:
      return kind == ui::CellKind::Check ? QVariant() : QVariant(q(grid_.text(row, f)));
    default:
      return {};
  }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const std::string& fld = field(index.column());
  // Read-only cells stay selectable so the cursor can reach them, but are neither checkable nor
  // editable.
  if (grid_.isCellReadOnly(index.row(), fld)) return f;
  if (grid_.cellKind(index.row(), fld) == ui::CellKind::Check) return f | Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsEditable;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const int row = index.row();
  const std::string f = field(index.column());
  std::string text;
  if (role == Qt::CheckStateRole) {
    // The check state becomes the text "1" or "0", the form compared with the grid's text below.
    text = value.toInt() == Qt::Checked ? "1" : "0";
  } else if (role == Qt::EditRole) {
    text = value.toString().toStdString();
  } else {
    return false;
  }
  // An editor closed without a change is no edit: the dialog's hooks would
  // see an edit that did not happen.
  if (text == grid_.text(row, f)) return false;
  ui::Dialog* d = &dialog_;
  const ui::ControlRef id = control_;
  // The edit is only posted, so the cell shows its old text until the input runs and a refresh
  // reloads it; true tells the view the edit was taken. The lambda holds the dialog pointer and a
  // copy of the control reference, not the model.
  post([d, id, f, row, text] { return d->inputCell(id, f, row, text); });
  return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const ui::GridColumn& col = grid_.column(columns_[section]);
  if (role == Qt::DisplayRole) return q(col.caption);
  // The header uses a stronger yellow than the highlighted column's cells.
  if (role == Qt::BackgroundRole && grid_.isColumnHighlighted(col.field)) return QColor(255, 224, 96);
  return {};
}

// --- the editors -----------------------------------------------------------------------

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ui::Grid& g = model_.grid();
  const int row = index.row();
  const std::string f = model_.field(index.column());
  const ui::CellKind kind = g.cellKind(row, f);
  // No editor: check cells toggle through ItemIsUserCheckable instead.
  if (kind == ui::CellKind::Check) return nullptr;
  if (!hasChoices(kind)) {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor->setObjectName(QStringLiteral("cellEditor"));
    return editor;
  }
  // createEditor is const, but the delegate's signals are emitted from the lambdas below.
  auto* self = const_cast<CellDelegate*>(this);
  QWidget* editor = nullptr;
  QComboBox* combo = nullptr;
  if (hasButton(kind)) {
    auto* w = new ChoiceWithButton(parent);
    editor = w;
    combo = w->combo;
    GridModel* model = &model_;
    connect(w->button, &QToolButton::clicked, w, [self, w, model, f, row] {
      // The editor closes before the press is posted, and with NoHint no data is committed, so
      // text typed in the box is not sent as an edit.
      emit self->closeEditor(w, QAbstractItemDelegate::NoHint);
      ui::Dialog* d = &model->dialog();
      const ui::ControlRef id = model->control();
      model->post([d, id, f, row] { return d->inputPressCell(id, f, row); });
    });
  } else {
    combo = new QComboBox(parent);
    editor = combo;
  }
  editor->setObjectName(QStringLiteral("cellEditor"));
  // The choices are read once, when the editor opens.
  for (const std::string& choice : g.cellChoices(row, f)) combo->addItem(q(choice));
  // Block cells take a typed block name, colour cells a colour number.
  combo->setEditable(g.isCellEditable(row, f) || hasButton(kind));
  combo->setInsertPolicy(QComboBox::NoInsert);
  // Choosing an item is the edit: it goes in at once, as a click in a
  // drop-down list does.
  connect(combo, &QComboBox::activated, editor, [self, editor] {
    emit self->commitData(editor);
    emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
  });
  // Only the composite editor gets this: Return in its line edit commits and closes it the same
  // way choosing an item does.
  if (combo->lineEdit() != nullptr && editor != combo) {
    connect(combo->lineEdit(), &QLineEdit::returnPressed, editor, [self, editor] {
      emit self->commitData(editor);
      emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
  }
  return editor;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // Filled once: the grid is refreshed after every input, and what the user
  // is typing must survive a refresh that an earlier input caused.
  if (editor->property("qsFilled").toBool()) return;
  editor->setProperty("qsFilled", true);
  if (QComboBox* combo = comboOf(editor)) {
    const QString text = index.data(Qt::EditRole).toString();
    // Text that is not among the choices leaves the current index alone; an editable combo still
    // shows the text itself.
    const int i = combo->findText(text);
    if (i >= 0) combo->setCurrentIndex(i);
    if (combo->isEditable()) combo->setEditText(text);
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (QComboBox* combo = comboOf(editor)) {
    // For an editable combo currentText is the typed text, so a typed block name or colour number
    // reaches setData, which drops it when it equals the cell's text.
    model->setData(index, combo->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void CellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The editor covers the cell exactly, the "..." button included.
  editor->setGeometry(option.rect);
}

// --- the view -------------------------------------------------------------------------------

GridView::GridView(GridModel& model, double unitX, QWidget* parent) : QTableView(parent), model_(model), unitX_(unitX) {
  setModel(&model_);
  setItemDelegate(new CellDelegate(model_, this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // Any key starts editing the current cell.
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  // Rows are the font's height plus 8 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  setWordWrap(false);

  ui::Dialog* d = &model_.dialog();
  const ui::ControlRef id = model_.control();
  GridModel* m = &model_;
  // Cursor moves become inputSelectCell; moves made by refresh itself are skipped through
  // refreshing_.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this, m, d, id](const QModelIndex& now) {
    if (refreshing_ || !now.isValid()) return;
    const std::string f = m->field(now.column());
    const int row = now.row();
    m->post([d, id, f, row] { return d->inputSelectCell(id, f, row); });
  });
  connect(this, &QAbstractItemView::doubleClicked, this, [m, d, id](const QModelIndex& at) {
    // Only node rows send a double-click to the dialog; on other rows a double-click only starts
    // the cell's editor.
    if (!at.isValid() || !m->grid().isNode(at.row())) return;
    const int row = at.row();
    m->post([d, id, row] { return d->inputDoubleClickRow(id, row); });
  });
  // A header click presses the header cell: the grid sorts by that column.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [m, d, id](int section) {
    if (section < 0 || section >= m->columnCount()) return;
    const std::string f = m->field(section);
    // Row -1 marks the press as one on the header cell.
    m->post([d, id, f] { return d->inputPressCell(id, f, -1); });
  });
  refresh();
}

void GridView::keyPressEvent(QKeyEvent* event) {
  // Enter ends the cell's edit; it must not reach the dialog's default button.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Outside an edit, Enter goes through QTableView as usual.
  if (enter && state() == QAbstractItemView::EditingState) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void GridView::refresh() {
  refreshing_ = true;
  const bool reset = model_.reload();
  const ui::Grid& g = model_.grid();
  // Widths are set only on the first refresh and after a reset, so widths the user dragged survive
  // ordinary refreshes. A column 40 dialog units wide with unitX 1.75 gets 40 * 1.75 + 0.5 = 70.5,
  // so 70 pixels.
  if (reset || !widthsSet_) {
    widthsSet_ = true;
    for (int c = 0; c < model_.columnCount(); ++c) {
      const ui::GridColumn& col = g.column(g.columnIndex(model_.field(c)));
      setColumnWidth(c, static_cast<int>(col.width * unitX_ + 0.5));
    }
  }
  // Hidden rows stay in the model, so row numbers match the grid's.
  for (int r = 0; r < g.rowCount(); ++r) setRowHidden(r, !g.isRowVisible(r));
  // The grid's cursor is the view's current cell.
  if (g.currentRow() >= 0 && g.currentRow() < model_.rowCount() && model_.columnCount() > 0) {
    // A cursor field that is empty or hidden keeps the view's current column, or column 0 when
    // there is none.
    int c = g.currentField().empty() ? -1 : model_.viewColumn(g.currentField());
    if (c < 0) c = std::max(0, currentIndex().column());
    const QModelIndex at = model_.index(g.currentRow(), c);
    // Moving only when the cell differs avoids resetting the selection and scrolling on every
    // refresh.
    if (currentIndex() != at) {
      selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
      scrollTo(at);
    }
  } else if (currentIndex().isValid()) {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
  }
  viewport()->update();
  refreshing_ = false;
}

}  // namespace qs::gui
