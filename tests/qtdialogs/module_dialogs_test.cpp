// The module's dialogs in real windows, opened through their LISP functions
// over a project with the template's seed rows: what the user types and
// ticks reaches the database on OK, and Cancel leaves the rows alone.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>

#include "dialogs/block_table_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs_fixture.h"
#include "gui/dialogs/grid_view.h"
#include "qt_steps.h"

namespace {

using namespace qs::elec;
namespace ui = qs::ui;
using namespace qtsteps;

class QtModuleDialogs : public DialogProject {
 protected:
  void SetUp() override {
    DialogProject::SetUp();
    scope = std::make_unique<QtDriverScope>();
  }
  void TearDown() override {
    scope.reset();
    DialogProject::TearDown();
  }
  std::vector<std::string> ltg() {
    return rows("SELECT ixDwgLtg, iSortOrder, sDescription, sBlockName, bToScale FROM tblDwgLtg ORDER BY iSortOrder");
  }
  // Types into a grid cell through its editor.
  static void type(QTableView* view, int row, int column, const char* text) {
    const QModelIndex at = view->model()->index(row, column);
    view->setCurrentIndex(at);
    view->edit(at);
    auto* editor = find<QLineEdit>(view, "cellEditor");
    if (editor == nullptr) return;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
  }
  static int column(QTableView* view, const char* caption) {
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      if (view->model()->headerData(c, Qt::Horizontal).toString() == caption) return c;
    }
    ADD_FAILURE() << "no column " << caption;
    return 0;
  }
  std::unique_ptr<QtDriverScope> scope;
};

TEST_F(QtModuleDialogs, BlockTableEditsReachTheDatabaseOnOk) {
  std::string duplicateMessage;
  onNextModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "qs_elec:dwgLtgCustomization");
    auto* grid = find<QTableView>(w, "grid");
    ASSERT_NE(grid, nullptr);
    const int description = column(grid, "Description");
    // A duplicate name: the dialog's message, and the cell's old text back.
    onNextModal(
        [&](QWidget* box) {
          duplicateMessage = static_cast<QMessageBox*>(box)->text().toStdString();
          static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        },
        w);
    type(grid, 0, description, "2x2 Troffer");
    settle(100);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, description)).toString(), "2x4 Troffer");
    type(grid, 2, description, "Can Light");
    // Tick "To Scale" of the downlight.
    grid->setCurrentIndex(grid->model()->index(2, column(grid, "To Scale")));
    QTest::keyClick(grid, Qt::Key_Space);
    settle();
    shoot(w, "block_table");
    click(w, "ok");
  });
  EXPECT_EQ(call(customizeDwgLtg, "\"\""), "T") << output;
  EXPECT_EQ(duplicateMessage, "Duplicate names are not allowed.");
  EXPECT_EQ(one("SELECT sDescription, bToScale FROM tblDwgLtg WHERE ixDwgLtg = 3"), "Can Light|-1");
  EXPECT_EQ(one("SELECT sDescription FROM tblDwgLtg WHERE ixDwgLtg = 1"), "2x4 Troffer");
}

TEST_F(QtModuleDialogs, CancelAndClosingLeaveTheRowsAlone) {
  const auto before = ltg();
  for (bool close : {false, true}) {
    onNextModal([&](QWidget* w) {
      auto* grid = find<QTableView>(w, "grid");
      ASSERT_NE(grid, nullptr);
      type(grid, 1, column(grid, "Description"), "Changed");
      click(w, "add");
      settle();
      EXPECT_EQ(grid->model()->rowCount(), 6) << "the added row is shown";
      if (close) {
        w->close();
      } else {
        click(w, "cancel");
      }
    });
    EXPECT_EQ(call(customizeDwgLtg, "\"\""), "nil") << output;
    EXPECT_EQ(ltg(), before);
  }
}

TEST_F(QtModuleDialogs, OptionsTakeChoicesAndColoursFromTheirCellEditors) {
  auto rowOf = [](const std::string& key) {
    const auto& cat = optionCatalogue();
    for (size_t i = 0; i < cat.size(); ++i) {
      if (cat[i].key == key) return static_cast<int>(i);
    }
    ADD_FAILURE() << key;
    return 0;
  };
  onNextModal([&](QWidget* w) {
    auto* grid = find<QTableView>(w, "grid");
    ASSERT_NE(grid, nullptr);
    auto* model = grid->model();
    auto* gridModel = dynamic_cast<qs::gui::GridModel*>(model);
    ASSERT_NE(gridModel, nullptr);
    const int value = gridModel->viewColumn(COptionsCustomization::kValue);
    ASSERT_GE(value, 0);
    // Yes/No: chosen from the combo box of the cell.
    const QModelIndex vd80 = model->index(rowOf("VD80"), value);
    grid->setCurrentIndex(vd80);
    grid->edit(vd80);
    auto* box = find<QComboBox>(grid, "cellEditor");
    ASSERT_NE(box, nullptr);
    box->setFocus();
    const int yes = box->findText("Yes");
    ASSERT_GE(yes, 0);
    while (box->currentIndex() != yes) QTest::keyClick(box, box->currentIndex() < yes ? Qt::Key_Down : Qt::Key_Up);
    settle();
    EXPECT_EQ(model->data(vd80).toString(), "Yes");
    // A colour typed into the colour cell's box.
    const QModelIndex colour = model->index(rowOf("PI-CONTOURCOLOR1"), value);
    grid->setCurrentIndex(colour);
    grid->edit(colour);
    auto* colourEditor = find<QWidget>(grid, "cellEditor");
    ASSERT_NE(colourEditor, nullptr);
    ASSERT_NE(colourEditor->findChild<QWidget*>("cellButton"), nullptr) << "colour cells have a button";
    auto* colourBox = colourEditor->findChild<QComboBox*>();
    ASSERT_NE(colourBox, nullptr);
    ASSERT_TRUE(colourBox->isEditable());
    colourBox->lineEdit()->selectAll();
    QTest::keyClicks(colourBox->lineEdit(), "30");
    QTest::keyClick(colourBox->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(model->data(colour, Qt::DecorationRole).value<QColor>().isValid(), true) << "a swatch of colour 30";
    shoot(w, "options");
    click(w, "ok");
  });
  EXPECT_EQ(call(customizeOptions, "\"\""), "T") << output;
  EXPECT_EQ(one("SELECT bNumeric, sText, dNumber FROM tblGlobal WHERE sKey = 'VD80'"), "0|YES|NULL");
  EXPECT_EQ(one("SELECT bNumeric, sText, dNumber FROM tblGlobal WHERE sKey = 'PI-CONTOURCOLOR1'"), "-1|NULL|30");
}

}  // namespace
