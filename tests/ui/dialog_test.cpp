#include <fstream>
#include <map>

#include "ui/common_dialogs.h"
#include "ui_fixture.h"

namespace ui = qs::ui;
using ui::DialogAction;

namespace {

// Two circuits with a load and a rating each; the rating cell has a button
// that fills in the usual breaker size, and the rows are tree nodes.
class CircuitGrid : public ui::CellHost {
 public:
  struct Row {
    std::string load, rating;
  };
  std::vector<Row> rows{2};
  int expanded = -1;

  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string cellText(const std::string& field, int row) const override {
    if (!valid(row)) return {};
    return field == "load" ? rows[row].load : field == "rating" ? rows[row].rating : "";
  }
  bool setCellText(const std::string& field, int row, const std::string& text) override {
    if (!valid(row)) return false;
    if (field == "load") {
      rows[row].load = text;
    } else if (field == "rating") {
      rows[row].rating = text;
    } else {
      return false;
    }
    return true;
  }
  bool pressCellButton(const std::string& field, int row) override {
    if (!valid(row) || field != "rating") return false;
    rows[row].rating = "20";
    return true;
  }
  bool doubleClickTreeRow(int row) override {
    if (!valid(row)) return false;
    expanded = row;
    return true;
  }

 private:
  bool valid(int row) const { return row >= 0 && row < rowCount(); }
};

class PanelDialog : public ui::Dialog {
 public:
  enum { kName = 1001, kVoltage, kSpare, kNotes, kColor, kGrid };

  PanelDialog() : Dialog("test:panel", "Panel", {0, 0, 400, 300}) {
    addTextBox(kName, "name");
    addComboBox(kVoltage, "voltage", {"120", "208", "480"}, 0);
    // Notes only make sense for a spare panel.
    addCheckBox(kSpare, "spare", "Spare").handler = [this] { enableControl(kNotes, isChecked(kSpare)); };
    addTextBox(kNotes, "notes").enabled = false;
    addButton(kColor, "color", "Colour...", [this] { ui::chooseColor(color, true); });
    addGrid(kGrid, "circuits", grid);
    addButton(ui::IDOK, "ok", "OK");
    addButton(ui::IDCANCEL, "cancel", "Cancel");
  }

  CircuitGrid grid;
  int color = 7;
  ui::Geometry openedAt;

 protected:
  bool onInitDialog() override {
    openedAt = geometry();
    return true;
  }
  void onOk() override {
    for (const auto& row : grid.rows) {
      if (!row.rating.empty()) continue;
      if (ui::messageBox("Some circuits have no rating.\nSave anyway?", "Panel", ui::MessageButtons::YesNo,
                         ui::MessageIcon::Warning) != ui::IDYES) {
        return;  // stays open for the user to fill them in
      }
      break;
    }
    endDialog(ui::IDOK);
  }
};

using qs::lisp::Value;

// (test-panel-dialog) runs the panel dialog and returns
// (result name voltage spare notes color load0 rating0 rating1 expanded).
void defineTestPanelDialog() {
  qs::HostApp::instance().lisp().defineBuiltin("test-panel-dialog", [](qs::lisp::Call& c) -> Value {
    PanelDialog d;
    const int result = d.doModal();
    auto str = [](const std::string& s) { return qs::lisp::makeString(s); };
    return qs::lisp::list({qs::lisp::makeInt(result), str(d.text(PanelDialog::kName)),
                           str(d.text(PanelDialog::kVoltage)), d.isChecked(PanelDialog::kSpare) ? c.runtime.t() : nullptr,
                           str(d.text(PanelDialog::kNotes)), qs::lisp::makeInt(d.color), str(d.grid.rows[0].load),
                           str(d.grid.rows[0].rating), str(d.grid.rows[1].rating), qs::lisp::makeInt(d.grid.expanded)});
  });
}

class DialogTest : public UiSession {
 protected:
  bool said(const std::string& fragment) const { return output.find(fragment) != std::string::npos; }
};

TEST_F(DialogTest, ScriptedUserFillsThePanelAndTheResultReachesLisp) {
  defineTestPanelDialog();
  AcApDocument* doc = open("a.dxf");
  EXPECT_EQ(eval(doc, R"((dialog-actions "test:panel" '(
      ("set" "name" "LP-1") ("choose" "voltage" "208") ("check" "spare") ("set" "notes" "future")
      ("cell" "circuits" "load" 0 "1200") ("press-cell" "circuits" "rating" 0) ("double-click" "circuits" 1)
      ("color" 3) ("press" "color")
      ("answer" "No") ("press" "IDOK")
      ("choose" "voltage" 2) ("answer" "Yes") ("press" "OK")
      ("set" "name" "for the next opening"))))"),
            "15");
  EXPECT_EQ(eval(doc, "(test-panel-dialog)"), R"((1 "LP-1" "480" T "future" 3 "1200" "20" "" 1))");
  // The first OK was answered No and kept the dialog open; the second ended it.
  EXPECT_TRUE(said("[Panel] Some circuits have no rating. Save anyway? \u2014 Yes/No \u2192 No"));
  EXPECT_TRUE(said("[Panel] Some circuits have no rating. Save anyway? \u2014 Yes/No \u2192 Yes"));
  EXPECT_TRUE(said("[test:panel] set name \"LP-1\""));
  EXPECT_TRUE(said("[Select Color] 7 \u2192 3"));
  EXPECT_TRUE(said("Dialog test:panel closed: OK"));
  EXPECT_EQ(ui::headlessDriver().pendingActions("test:panel"), 1u);
}

TEST_F(DialogTest, RunningOutOfActionsCancels) {
  defineTestPanelDialog();
  AcApDocument* doc = open("a.dxf");
  EXPECT_EQ(eval(doc, R"((dialog-actions "test:panel" '(("set" "name" "LP-2") ("check" "spare"))))"), "2");
  EXPECT_EQ(eval(doc, "(car (test-panel-dialog))"), "2");
  EXPECT_TRUE(said("[test:panel] no scripted actions left: the dialog is cancelled"));
  EXPECT_TRUE(said("Dialog test:panel closed: Cancel"));
  // With nothing queued at all the dialog is cancelled straight away.
  EXPECT_EQ(eval(doc, "(test-panel-dialog)"), R"((2 "" "120" nil "" 7 "" "" "" -1))");
}

TEST_F(DialogTest, RefusedActionCancelsAndDropsTheRest) {
  struct Case {
    const char* what;
    DialogAction action;
    const char* why;
  };
  const Case cases[] = {
      {"unknown button", DialogAction::press("nosuch"), "no button nosuch"},
      {"unknown control", DialogAction::setText("nosuch", "x"), "no control nosuch"},
      {"wrong kind", DialogAction::check("name", true), "name is a text box, not a check box"},
      {"missing item", DialogAction::choose("voltage", "600"), "voltage has no item \"600\""},
      {"index out of range", DialogAction::chooseIndex("voltage", 3), "voltage has no item 3 (it has 3)"},
      {"disabled control", DialogAction::setText("notes", "x"), "notes is disabled"},
      {"grid refuses a field", DialogAction::setCell("circuits", "phase", 0, "A"),
       "circuits refused text for cell phase of row 0"},
      {"grid refuses a row", DialogAction::doubleClickRow("circuits", 5), "circuits refused a double click on row 5"},
      {"no cell button", DialogAction::pressCell("circuits", "load", 0), "circuits has no button in cell load of row 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    output.clear();
    ui::headlessDriver().queueActions("test:panel", {c.action, DialogAction::setText("name", "x"), DialogAction::press("OK")});
    PanelDialog d;
    EXPECT_EQ(d.doModal(), ui::IDCANCEL);
    EXPECT_TRUE(said(std::string("refused: ") + c.why + "; the dialog is cancelled and its 2 remaining action(s) dropped"))
        << output;
    EXPECT_EQ(ui::headlessDriver().pendingActions("test:panel"), 0u);
  }
}

class FailingDialog : public ui::Dialog {
 public:
  FailingDialog() : Dialog("test:failing", "Failing") {}

 protected:
  bool onInitDialog() override { return false; }
};

// Opens itself again from a button: a dialog already open cannot be opened.
class ReentrantDialog : public ui::Dialog {
 public:
  ReentrantDialog() : Dialog("test:reentrant", "Again") {
    addButton(1001, "again", "Again", [this] { nested = doModal(); });
  }
  int nested = 0;
};

TEST_F(DialogTest, DialogThatCannotBeCreatedReturnsMinusOne) {
  ui::headlessDriver().queueActions("test:failing", {DialogAction::press("OK")});
  FailingDialog failing;
  EXPECT_EQ(failing.doModal(), -1);
  EXPECT_TRUE(said("Dialog test:failing could not be created."));
  EXPECT_EQ(ui::headlessDriver().pendingActions("test:failing"), 1u) << "no action may reach a dialog that never opened";

  ui::setActiveDriver(nullptr);
  PanelDialog noDriver;
  EXPECT_EQ(noDriver.doModal(), -1);
  ui::setActiveDriver(&ui::headlessDriver());

  ui::headlessDriver().queueActions("test:reentrant", {DialogAction::press("again"), DialogAction::press("OK")});
  ReentrantDialog reentrant;
  EXPECT_EQ(reentrant.doModal(), ui::IDOK);
  EXPECT_EQ(reentrant.nested, -1);
}

// A dialog that hands control to LISP from a button, as the module does when
// it asks its companion LISP layer for something.
class LookupDialog : public ui::Dialog {
 public:
  explicit LookupDialog(AcApDocument* doc) : Dialog("test:lookup", "Lookup"), doc_(doc) {
    addTextBox(1001, "name");
    addButton(1002, "lookup", "Look up", [this] {
      DisabledScope off(*this);
      qs::HostApp::instance().evalInDocument(*doc_, "(setq seen (test-window-enabled))", "test");
    });
    addButton(1003, "leak", "Leak", [this] { enableWindow(false); });
  }

 private:
  AcApDocument* doc_;
};

TEST_F(DialogTest, WindowIsDisabledWhileLispRunsFromTheDialog) {
  AcApDocument* doc = open("a.dxf");
  LookupDialog d(doc);
  qs::HostApp::instance().lisp().defineBuiltin("test-window-enabled", [&d](qs::lisp::Call& c) -> Value {
    return d.isWindowEnabled() ? c.runtime.t() : nullptr;
  });
  ui::headlessDriver().queueActions(
      "test:lookup", {DialogAction::press("lookup"), DialogAction::setText("name", "after"), DialogAction::press("OK")});
  EXPECT_EQ(d.doModal(), ui::IDOK);
  EXPECT_EQ(eval(doc, "seen"), "nil");
  EXPECT_EQ(d.text(1001), "after");

  // Input for a window left disabled is refused rather than applied.
  ui::headlessDriver().queueActions(
      "test:lookup", {DialogAction::press("leak"), DialogAction::setText("name", "lost"), DialogAction::press("OK")});
  EXPECT_EQ(d.doModal(), ui::IDCANCEL);
  EXPECT_EQ(d.text(1001), "after");
  EXPECT_TRUE(said("refused: the dialog window is disabled"));
}

TEST_F(DialogTest, DialogGeometryIsRememberedUnderItsName) {
  const auto file = configDir / "settings.ini";
  PanelDialog untouched;
  untouched.doModal();
  EXPECT_EQ(untouched.openedAt, (ui::Geometry{0, 0, 400, 300}));
  EXPECT_FALSE(std::filesystem::exists(file)) << "a dialog that was not moved writes nothing";

  ui::headlessDriver().queueActions("test:panel", {DialogAction::move({-10, 20, 500, 350}), DialogAction::press("Cancel")});
  PanelDialog moved;
  moved.doModal();
  ui::Settings fresh(file);
  EXPECT_EQ(fresh.getInt("Dialog test:panel", "width"), 500);

  ui::Settings::user().reload();
  PanelDialog reopened;
  reopened.doModal();
  EXPECT_EQ(reopened.openedAt, (ui::Geometry{-10, 20, 500, 350}));
}

TEST_F(DialogTest, MessageBoxAnswers) {
  using B = ui::MessageButtons;
  struct Case {
    B buttons;
    std::vector<std::string> answers;
    bool driver;
    int expected;
    const char* transcript;
  };
  const Case cases[] = {
      {B::OK, {}, true, ui::IDOK, "[Check] Go? \u2014 OK \u2192 OK (default: no answer queued)"},
      {B::YesNo, {}, true, ui::IDYES, "Yes/No \u2192 Yes (default: no answer queued)"},
      {B::YesNo, {"No"}, true, ui::IDNO, "[Check] Go? \u2014 Yes/No \u2192 No"},
      {B::YesNoCancel, {"cancel"}, true, ui::IDCANCEL, "Yes/No/Cancel \u2192 Cancel"},
      {B::RetryCancel, {"Retry"}, true, ui::IDRETRY, "Retry/Cancel \u2192 Retry"},
      {B::OKCancel, {"Yes", "Cancel"}, true, ui::IDCANCEL, "answer \"Yes\" does not fit OK/Cancel: refused"},
      {B::YesNo, {"Cancel", "No"}, true, ui::IDNO, "answer \"Cancel\" does not fit Yes/No: refused"},
      {B::OKCancel, {}, false, ui::IDOK, "OK/Cancel \u2192 OK (default: no dialog driver)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transcript);
    output.clear();
    ui::headlessDriver().queueMessageBoxAnswers(c.answers);
    ui::setActiveDriver(c.driver ? &ui::headlessDriver() : nullptr);
    EXPECT_EQ(ui::messageBox("Go?", "Check", c.buttons, ui::MessageIcon::Question), c.expected);
    ui::setActiveDriver(&ui::headlessDriver());
    EXPECT_TRUE(said(c.transcript)) << output;
    // Every queued answer was used up by this one box.
    EXPECT_EQ(ui::messageBox("Next?", "Check"), ui::IDOK);
    EXPECT_TRUE(said("[Check] Next? \u2014 OK \u2192 OK (default: no answer queued)")) << output;
    ui::headlessDriver().clear();
  }
}

TEST_F(DialogTest, ColourDialogFromLisp) {
  AcApDocument* doc = open("a.dxf");
  struct Case {
    const char* source;
    const char* result;
    const char* transcript;
  };
  const Case cases[] = {
      {"(colordialog-answers '(5)) (acad_colordlg 1)", "5", "[Select Color] 1 \u2192 5"},
      {"(colordialog-answers '(\"bylayer\")) (acad_colordlg 3)", "256", "[Select Color] 3 \u2192 BYLAYER"},
      {"(colordialog-answers '(\"BYBLOCK\" 3)) (acad_colordlg 256 nil)", "3",
       "\"BYBLOCK\" refused: BYLAYER and BYBLOCK are not offered here"},
      {"(colordialog-answers '(\"Cancel\")) (acad_colordlg 1)", "nil", "[Select Color] cancelled"},
      {"(acad_colordlg 1 T)", "nil", "[Select Color] cancelled (no answer queued)"},
      {"(colordialog-answers '(0 999))", "error: bad colour answer \"999\"", ""},
      {"(acad_colordlg 257)", "error: bad argument value: 257", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    output.clear();
    EXPECT_EQ(eval(doc, c.source), c.result);
    EXPECT_TRUE(said(c.transcript)) << output;
    ui::headlessDriver().clear();
  }
}

TEST_F(DialogTest, FileDialogChecksTheChosenName) {
  namespace fs = std::filesystem;
  const fs::path plans = dir / "plans";
  fs::create_directories(plans);
  std::ofstream(plans / "existing.dxf") << "0\nEOF\n";
  std::ofstream(plans / "notes.txt") << "notes\n";
  using M = ui::FileDialogMode;
  struct Case {
    const char* what;
    M mode;
    const char* filter;
    bool anyExtension;
    std::vector<std::string> answers;
    std::vector<std::string> messageAnswers;
    const char* chosen;  // in plans, empty when cancelled
    const char* transcript;
  };
  const std::string existing = (plans / "existing.dxf").string();
  const Case cases[] = {
      {"open an existing file", M::Open, "dxf", false, {existing}, {}, "existing.dxf", "file \u2192 "},
      {"open a missing file", M::Open, "dxf", false, {"missing.dxf", existing}, {}, "existing.dxf",
       "\"missing.dxf\" refused: no such file"},
      {"extension added", M::Save, "Drawings (*.dxf)|*.dxf||", false, {"new"}, {}, "new.dxf", "new.dxf"},
      {"wrong extension", M::Save, "Drawings (*.dxf)|*.dxf||", false, {"notes.txt", "Cancel"}, {}, "",
       "\"notes.txt\" refused: the name must end in .dxf"},
      {"any extension", M::Open, "dxf", true, {"notes.txt"}, {}, "notes.txt", "notes.txt"},
      {"replace refused", M::Save, "dxf;dwg", false, {"existing"}, {"No"}, "", "refused: not replaced"},
      {"replace accepted", M::Save, "dxf;dwg", false, {"existing.dxf"}, {"Yes"}, "existing.dxf",
       "already exists. Do you want to replace it? \u2014 Yes/No \u2192 Yes"},
      {"nothing queued", M::Open, "*", false, {}, {}, "", "file dialog cancelled (no answer queued)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    output.clear();
    ui::headlessDriver().queueFileAnswers(c.answers);
    ui::headlessDriver().queueMessageBoxAnswers(c.messageAnswers);
    ui::FileDialogRequest request{c.mode, "Panel file", (plans / "panel.dxf").string(), c.filter, c.anyExtension};
    std::string path;
    const bool ok = ui::chooseFile(request, path);
    EXPECT_EQ(ok, *c.chosen != '\0');
    if (ok) {
      EXPECT_EQ(path, (plans / c.chosen).string());
    }
    EXPECT_TRUE(said(c.transcript)) << output;
    ui::headlessDriver().clear();
  }

  AcApDocument* doc = open("a.dxf");
  EXPECT_EQ(eval(doc, "(filedialog-answers '(\"fresh\")) (getfiled \"Save panel\" \"" + plans.string() + "/\" \"dxf\" 1)"),
            "\"" + (plans / "fresh.dxf").string() + "\"");
}

TEST_F(DialogTest, FilterExtensions) {
  const std::map<std::string, std::vector<std::string>> cases = {
      {"Drawings (*.dxf;*.DWG)|*.dxf;*.DWG|All files (*.*)|*.*||", {"dxf", "dwg", "*"}},
      {"dxf; dwg", {"dxf", "dwg"}},
      {"*.csv", {"csv"}},
      {"*", {"*"}},
      {"", {}},
  };
  for (const auto& [filter, exts] : cases) EXPECT_EQ(ui::filterExtensions(filter), exts) << filter;
}

TEST_F(DialogTest, BadActionListsAreLispErrors) {
  AcApDocument* doc = open("a.dxf");
  const std::map<std::string, std::string> cases = {
      {R"((dialog-actions "d" '(("press"))))", "error: bad dialog action (\"press\"): expected (\"press\" button)"},
      {R"((dialog-actions "d" '(("wave" "hand"))))", "error: bad dialog action (\"wave\" \"hand\"): unknown action \"wave\""},
      {R"((dialog-actions "d" '(("cell" "g" "f" "1" "x"))))",
       "error: bad dialog action (\"cell\" \"g\" \"f\" \"1\" \"x\"): element 4 must be an integer"},
      {R"((dialog-actions "d" '(("answer" "Maybe"))))",
       "error: bad dialog action (\"answer\" \"Maybe\"): answers are OK, Cancel, Yes, No or Retry"},
      {R"((messagebox-answers '("Yes" "Later")))", "error: bad message box answer \"Later\": OK, Cancel, Yes, No or Retry"},
  };
  for (const auto& [source, error] : cases) EXPECT_EQ(eval(doc, source), error);
  EXPECT_EQ(ui::headlessDriver().pendingActions("d"), 0u) << "a bad list queues nothing";
}

}  // namespace
