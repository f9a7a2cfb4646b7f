// The Qt face over the host's dialog model: each kind of control typed,
// ticked, chosen and pressed through real widgets, with the dialog's own
// rules answering; a grid with per-kind cell editors; refused input; the
// remembered window geometry; nesting; and the common dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>

#include <fstream>

#include "qt_steps.h"
#include "ui/common_dialogs.h"
#include "ui/grid.h"
#include "ui_fixture.h"

namespace {

namespace ui = qs::ui;
using namespace qtsteps;

// Text box, check box, combo box, list and buttons, with rules between them.
class FormDialog : public ui::Dialog {
 public:
  explicit FormDialog(std::string name = "test:form") : Dialog(std::move(name), "Feeder") {}
  bool onInitDialog() override {
    addTextBox(10, "name");
    addCheckBox(11, "lock", "Lock the name").handler = [this] { enableControl(10, !isChecked(11)); };
    addComboBox(12, "kind", {"Panel", "Switchboard", "Transformer"}, 0).handler = [this] {
      setText(14, "kind: " + text(12));
    };
    addButton(13, "add", "Add", [this] { control(15)->items.push_back(text(10)); });
    addTextBox(14, "echo").enabled = false;
    addList(15, "list", {"first"}).handler = [this] { setText(10, control(15)->items[selection(15)]); };
    addButton(ui::IDOK, "ok", "OK");
    addButton(ui::IDCANCEL, "cancel", "Cancel");
    setLayoutSize(200, 130);
    place(10, 5, 5, 120, 13);
    place(11, 130, 5, 65, 13);
    place(12, 5, 22, 120, 60);
    place(13, 130, 22, 65, 14);
    place(14, 5, 40, 190, 13);
    place(15, 5, 58, 190, 45);
    place(ui::IDOK, 85, 110, 52, 14);
    place(ui::IDCANCEL, 143, 110, 52, 14);
    return true;
  }
  void onOk() override {
    if (text(10).empty()) {
      ui::messageBox("A name is required.", "Feeder", ui::MessageButtons::OK, ui::MessageIcon::Warning);
      return;
    }
    endDialog(ui::IDOK);
  }
};

class QtHostDialogs : public UiSession {
 protected:
  void SetUp() override {
    UiSession::SetUp();
    scope = std::make_unique<QtDriverScope>();
  }
  void TearDown() override {
    scope.reset();
    UiSession::TearDown();
  }
  std::unique_ptr<QtDriverScope> scope;
};

TEST_F(QtHostDialogs, ControlsGoThroughTheDialogsInputsAndShowWhatItsRulesChanged) {
  FormDialog d;
  bool askedForName = false;
  onNextModal([&](QWidget* w) {
    EXPECT_EQ(w->objectName(), "test:form");
    EXPECT_EQ(w->windowTitle(), "Feeder");
    // OK without a name: the dialog's own message box, and it stays open.
    onNextModal(
        [&](QWidget* box) {
          askedForName = qobject_cast<QMessageBox*>(box) != nullptr &&
                         static_cast<QMessageBox*>(box)->text() == "A name is required.";
          static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        },
        w);
    click(w, "ok");
    EXPECT_TRUE(w->isVisible());

    auto* kind = find<QComboBox>(w, "kind");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    settle();
    EXPECT_EQ(find<QLineEdit>(w, "echo")->text(), "kind: Switchboard") << "the handler's change is shown";
    EXPECT_FALSE(find<QLineEdit>(w, "echo")->isEnabled());

    auto* name = find<QLineEdit>(w, "name");
    QTest::keyClicks(name, "LP-1");
    // Add acts on the typed name: it reaches the dialog before the press.
    click(w, "add");
    settle();
    EXPECT_EQ(find<QListWidget>(w, "list")->count(), 2);

    click(w, "lock");
    EXPECT_FALSE(name->isEnabled()) << "ticking the lock disables the name";
    click(w, "lock");
    EXPECT_TRUE(name->isEnabled());

    find<QListWidget>(w, "list")->setCurrentRow(0);
    settle();
    EXPECT_EQ(name->text(), "first") << "choosing an item wrote the name";
    find<QListWidget>(w, "list")->setCurrentRow(1);
    settle();
    shoot(w, "form");
    click(w, "ok");
  });
  ASSERT_EQ(d.doModal(), ui::IDOK) << output;
  EXPECT_TRUE(askedForName);
  EXPECT_EQ(d.text(10), "LP-1");
  EXPECT_EQ(d.selection(12), 1);
  EXPECT_EQ(d.control(15)->items, (std::vector<std::string>{"first", "LP-1"}));
  EXPECT_FALSE(d.isChecked(11));
}

TEST_F(QtHostDialogs, EnterIsOkEscapeAndClosingAreCancel) {
  {
    FormDialog d;
    onNextModal([](QWidget* w) {
      QTest::keyClicks(find<QLineEdit>(w, "name"), "LP-2");
      QTest::keyClick(find<QLineEdit>(w, "name"), Qt::Key_Return);
    });
    EXPECT_EQ(d.doModal(), ui::IDOK);
    EXPECT_EQ(d.text(10), "LP-2");
  }
  {
    FormDialog d;
    onNextModal([](QWidget* w) {
      QTest::keyClicks(find<QLineEdit>(w, "name"), "LP-3");
      QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  }
  {
    FormDialog d;
    onNextModal([](QWidget* w) { w->close(); });
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  }
}

// A grid with every kind of editor the tests drive, whose rules refuse
// edits of a locked row.
class GridDialog : public ui::Dialog {
 public:
  GridDialog() : Dialog("test:grid", "Circuits") {
    grid.addColumn({"name", "Name", ui::CellKind::Text, {}, 60});
    grid.addColumn({"on", "On", ui::CellKind::Check, {}, 25});
    grid.addColumn({"size", "Size", ui::CellKind::Choice, {"S", "M", "L"}, 40});
    grid.addColumn({"colour", "Colour", ui::CellKind::Color, {}, 60});
    grid.addColumn({"amps", "Amps", ui::CellKind::Number, {}, 40});
    grid.addColumn({"key", "Key", ui::CellKind::Text, {}, 0});
    const char* names[] = {"B", "C", "A"};
    for (int r = 0; r < 3; ++r) {
      grid.appendRow();
      grid.setText(r, "name", names[r]);
      grid.setText(r, "on", "0");
      grid.setText(r, "size", "S");
      grid.setText(r, "colour", "BYLAYER");
    }
    grid.onBeginEdit = [](const ui::CellEdit& e) { return e.row != 1; };
  }
  bool onInitDialog() override {
    addGrid(20, "grid", grid);
    setLayoutSize(260, 110);
    place(20, 5, 5, 250, 80);
    return true;
  }
  ui::Grid grid;
};

TEST_F(QtHostDialogs, GridCellsTakeTypedTextTicksChoicesAndTheColourDialog) {
  GridDialog d;
  onNextModal([&](QWidget* w) {
    auto* view = find<QTableView>(w, "grid");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->model()->columnCount(), 5) << "the hidden column is not shown";
    auto at = [&](int row, int column) { return view->model()->index(row, column); };

    // Text: typed into the cell's editor, Enter ends the edit (not the dialog).
    view->setCurrentIndex(at(0, 0));
    view->edit(at(0, 0));
    auto* editor = find<QLineEdit>(view, "cellEditor");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Main");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(view->model()->data(at(0, 0)).toString(), "Main");

    // Check: the space bar ticks the current cell.
    view->setCurrentIndex(at(0, 1));
    QTest::keyClick(view, Qt::Key_Space);
    settle();

    // Choice: the combo box offers the column's choices.
    view->setCurrentIndex(at(2, 2));
    view->edit(at(2, 2));
    auto* size = find<QComboBox>(view, "cellEditor");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->count(), 3);
    EXPECT_FALSE(size->isEditable());
    QTest::keyClick(size, Qt::Key_Down);
    settle();

    // Number: text is the grid's message, and the cell keeps its value.
    onNextModal([](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); }, w);
    view->setCurrentIndex(at(0, 4));
    view->edit(at(0, 4));
    QTest::keyClicks(find<QLineEdit>(view, "cellEditor"), "lots");
    QTest::keyClick(find<QLineEdit>(view, "cellEditor"), Qt::Key_Return);
    settle(100);

    // The locked row: refused, the reason on the status line, text kept.
    view->setCurrentIndex(at(1, 0));
    view->edit(at(1, 0));
    QTest::keyClicks(find<QLineEdit>(view, "cellEditor"), "X");
    QTest::keyClick(find<QLineEdit>(view, "cellEditor"), Qt::Key_Return);
    settle();
    EXPECT_EQ(find<QLabel>(w, "status")->text(), "grid refused text for cell name of row 1");
    EXPECT_EQ(view->model()->data(at(1, 0)).toString(), "C");

    // Colour: the cell's button opens the colour dialog.
    view->setCurrentIndex(at(2, 3));
    view->edit(at(2, 3));
    onNextModal(
        [](QWidget* colors) {
          EXPECT_EQ(colors->objectName(), "colorDialog");
          click(colors, "color5");
          EXPECT_EQ(find<QLabel>(colors, "chosen")->text(), "Color: 5");
          click(colors, "OK");
        },
        w);
    click(view, "cellButton");
    settle(100);
    EXPECT_TRUE(find<QLabel>(w, "status")->text().isEmpty()) << "an accepted input clears the status line";

    // A header click sorts by that column.
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(view->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    settle();
    shoot(w, "grid");
    w->close();
  });
  EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  const ui::Grid& g = d.grid;
  // Sorted by name: A (was row 2), C, Main.
  EXPECT_EQ(g.text(0, "name"), "A");
  EXPECT_EQ(g.text(0, "size"), "M");
  EXPECT_EQ(g.text(0, "colour"), "5");
  EXPECT_EQ(g.text(1, "name"), "C");
  EXPECT_EQ(g.text(2, "name"), "Main");
  EXPECT_EQ(g.text(2, "on"), "1");
  EXPECT_EQ(g.text(2, "amps"), "");
  EXPECT_NE(output.find("[Select Color] BYLAYER \u2192 5"), std::string::npos) << output;
}

TEST_F(QtHostDialogs, WindowGeometryIsRememberedUnderTheDialogsName) {
  QRect placed;
  {
    FormDialog d;
    onNextModal([&](QWidget* w) {
      w->move(150, 120);
      w->resize(w->width() + 80, w->height() + 40);
      settle();
      placed = QRect(w->pos(), w->size());
      // The list on the bottom edge grew with the window; OK moved along.
      EXPECT_GT(find<QListWidget>(w, "list")->height(), 45 * 2);
      click(w, "cancel");
    });
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  }
  ASSERT_EQ(placed.topLeft(), QPoint(150, 120));
  auto& s = ui::Settings::user();
  EXPECT_EQ(s.getInt("Dialog test:form", "x"), 150);
  EXPECT_EQ(s.getInt("Dialog test:form", "width"), placed.width());
  QRect reopened;
  {
    FormDialog d;
    onNextModal([&](QWidget* w) {
      reopened = QRect(w->pos(), w->size());
      click(w, "cancel");
    });
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  }
  EXPECT_EQ(reopened, placed);
  // Another dialog name remembers nothing of this one.
  FormDialog other("test:other");
  onNextModal([&](QWidget* w) {
    EXPECT_NE(w->pos(), QPoint(150, 120));
    click(w, "cancel");
  });
  other.doModal();
}

// A button that opens another dialog and one that hands the screen to the
// editor (the window disabled, an event loop of the editor's own).
class OuterDialog : public ui::Dialog {
 public:
  OuterDialog() : Dialog("test:outer", "Outer") {}
  bool onInitDialog() override {
    addButton(30, "more", "More...", [this] {
      FormDialog inner;
      innerResult = inner.doModal();
      innerName = inner.text(10);
    });
    addButton(31, "pick", "Pick <", [this] {
      DisabledScope disabled(*this);
      QEventLoop editorInput;
      QTimer::singleShot(200, &editorInput, [&] {
        shownWhilePicking = window() != nullptr && window()->isVisible();
        editorInput.quit();
      });
      editorInput.exec();
    });
    setLayoutSize(120, 40);
    place(30, 5, 5, 50, 14);
    place(31, 60, 5, 50, 14);
    return true;
  }
  QWidget* window() const {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "test:outer") return w;
    }
    return nullptr;
  }
  int innerResult = 0;
  std::string innerName;
  bool shownWhilePicking = true;
};

TEST_F(QtHostDialogs, NestedDialogsAndTheEditorsOwnLoopWhileTheDialogIsDisabled) {
  OuterDialog d;
  onNextModal([&](QWidget* w) {
    EXPECT_TRUE(find<QPushButton>(w, "OK")) << "a dialog without OK or Cancel gets both";
    onNextModal(
        [this, w](QWidget* inner) {
          EXPECT_EQ(inner->objectName(), "test:form");
          EXPECT_EQ(inner->parentWidget(), w) << "the inner window is over the outer one";
          EXPECT_EQ(scope->driver.currentDialogWindow(), inner);
          QTest::keyClicks(find<QLineEdit>(inner, "name"), "inner");
          click(inner, "ok");
        },
        w);
    click(w, "more");
    EXPECT_TRUE(w->isVisible());
    click(w, "pick");
    EXPECT_TRUE(w->isVisible()) << "shown again once the model enabled it";
    click(w, "OK");
  });
  EXPECT_EQ(d.doModal(), ui::IDOK);
  EXPECT_EQ(d.innerResult, ui::IDOK);
  EXPECT_EQ(d.innerName, "inner");
  EXPECT_FALSE(d.shownWhilePicking) << "hidden while the editor had the screen";
}

TEST_F(QtHostDialogs, MessageBoxesAnswerWithTheButtonClicked) {
  onNextModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Save");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui::messageBox("Save the changes?", "Save", ui::MessageButtons::YesNoCancel, ui::MessageIcon::Question),
            ui::IDNO);
  onNextModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(ui::messageBox("Try again?", "Plot", ui::MessageButtons::RetryCancel), ui::IDCANCEL);
}

TEST_F(QtHostDialogs, FileDialogAddsTheExtensionAndTheHostAsksBeforeReplacing) {
  std::ofstream(dir / "old.dxf") << "0\nEOF\n";
  ui::FileDialogRequest request;
  request.mode = ui::FileDialogMode::Save;
  request.title = "Save Drawing As";
  request.defaultName = (dir / "plan.dxf").string();
  request.filter = "Drawings (*.dxf)|*.dxf;*.dwg|All files (*.*)|*.*||";
  bool asked = false;
  onNextModal([&](QWidget* w) {
    auto* files = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->nameFilters(), (QStringList{"Drawings (*.dxf *.dwg)", "All files (*)"}));
    EXPECT_EQ(files->directory().absolutePath().toStdString(), dir.string());
    auto* name = find<QLineEdit>(w, "fileNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "plan.dxf");
    onNextModal(
        [&](QWidget* box) {
          asked = static_cast<QMessageBox*>(box)->text().contains("already exists");
          static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        },
        w);
    name->clear();
    QTest::keyClicks(name, "old");
    QTest::keyClick(name, Qt::Key_Return);
  });
  std::string path;
  ASSERT_TRUE(ui::chooseFile(request, path)) << output;
  EXPECT_EQ(path, (dir / "old.dxf").string());
  EXPECT_TRUE(asked);

  request.mode = ui::FileDialogMode::Open;
  onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(ui::chooseFile(request, path));
}

TEST_F(QtHostDialogs, ColourDialogOffersLogicalColoursOnlyWhenAllowed) {
  int colour = 3;
  onNextModal([](QWidget* w) {
    EXPECT_EQ(find<QLabel>(w, "chosen")->text(), "Color: 3");
    click(w, "BYBLOCK");
    click(w, "OK");
  });
  ASSERT_TRUE(ui::chooseColor(colour, true));
  EXPECT_EQ(colour, 0);
  onNextModal([](QWidget* w) {
    EXPECT_EQ(w->findChild<QWidget*>("BYLAYER"), nullptr);
    EXPECT_EQ(find<QLabel>(w, "chosen")->text(), "Color: 7") << "BYBLOCK is not offered: the usual colour instead";
    click(w, "color250");
    click(w, "Cancel");
  });
  EXPECT_FALSE(ui::chooseColor(colour, false));
  EXPECT_EQ(colour, 0);
}

TEST(QtNameFilters, HostFiltersBecomeQtNameFilters) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"Drawings (*.dxf)|*.dxf;*.dwg|All files (*.*)|*.*||", {"Drawings (*.dxf *.dwg)", "All files (*)"}},
      {"Drawing (*.dwg)|*.dwg||", {"Drawing (*.dwg)"}},
      {"dxf;dwg", {"Files (*.dxf *.dwg)"}},
      {"*.csv", {"Files (*.csv)"}},
      {"", {"All files (*)"}},
      {"*", {"All files (*)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(qs::gui::nameFilters(c.filter), c.expected) << c.filter;
}

}  // namespace
