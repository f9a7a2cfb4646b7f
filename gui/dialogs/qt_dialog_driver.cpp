/*
 * Runs host dialogs as Qt windows and answers the host's message box, file and colour requests
 * with Qt dialogs. runModal wraps a ui::Dialog in a DialogWindow and runs it until it ends,
 * keeping a stack of running windows so that every nested dialog or box opens over the innermost
 * one (owner()). Each answer method turns a request into a Qt dialog and the user's choice into a
 * ui::Answer: a Value holding the button name, path or colour name, or Cancel. Without a
 * QApplication, runModal prints a note and cancels the dialog, and the answer methods return a
 * default Answer. nameFilters turns the host's filter strings into the file dialog's filters.
 */
#include "gui/dialogs/qt_dialog_driver.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "ed/host_app.h"
#include "gui/dialogs/color_dialog.h"
#include "gui/dialogs/dialog_window.h"
#include "ui/common_dialogs.h"

namespace qs::gui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Empty parts are kept: "a||b" split on "|" gives "a", "", "b", and a trailing separator adds a
// final empty part, which is how the host's closing "||" yields the empty pair nameFilters stops
// at.
QStringList split(const QString& text, const QString& separators) {
  QStringList out;
  QString part;
  for (QChar c : text) {
    if (separators.contains(c)) {
      out << part;
      part.clear();
    } else {
      part += c;
    }
  }
  out << part;
  return out;
}

// Qt reads "*.*" as names with a dot; the host means any file.
QString pattern(QString p) {
  p = p.trimmed();
  return p == QLatin1String("*.*") ? QStringLiteral("*") : p;
}

// A plain QCoreApplication gives false here, so widget dialogs are only built when a widget
// application runs.
bool haveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

QStringList nameFilters(const std::string& filter) {
  const QString f = q(filter);
  QStringList out;
  if (f.contains(QLatin1Char('|'))) {
    // "Description|patterns|Description|patterns||"; a description may carry
    // its own "(*.x)", which Qt would take for the patterns.
    const QStringList parts = split(f, QStringLiteral("|"));
    // Parts come in description/pattern pairs; "Drawings (*.dxf)|*.dxf;*.dwg|All files
    // (*.*)|*.*||" gives "Drawings (*.dxf *.dwg)" and "All files (*)", then the empty fifth and
    // sixth parts end the loop.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
      QString description = parts[i].trimmed();
      if (description.isEmpty() && parts[i + 1].trimmed().isEmpty()) break;
      const int paren = description.lastIndexOf(QLatin1Char('('));
      // paren > 0 keeps a description that is nothing but a parenthesis.
      if (paren > 0 && description.endsWith(QLatin1Char(')'))) description = description.left(paren).trimmed();
      QStringList patterns;
      for (const QString& p : split(parts[i + 1], QStringLiteral(";"))) {
        if (!p.trimmed().isEmpty()) patterns << pattern(p);
      }
      // A pair without patterns is dropped; one without a description is still kept, under
      // "Files".
      if (patterns.isEmpty()) continue;
      if (description.isEmpty()) description = QStringLiteral("Files");
      out << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
  } else {
    // A plain list: "dxf;dwg" or "*.dxf, .dwg" both give "Files (*.dxf *.dwg)"; any "*" or "*.*"
    // entry discards the rest, so only the fallback below remains.
    QStringList patterns;
    for (const QString& p : split(f, QStringLiteral(";,"))) {
      QString e = p.trimmed();
      if (e.isEmpty()) continue;
      if (e == QLatin1String("*") || e == QLatin1String("*.*")) {
        patterns.clear();
        break;
      }
      if (e.startsWith(QLatin1String("*."))) e = e.mid(2);
      if (e.startsWith(QLatin1Char('.'))) e = e.mid(1);
      patterns << QStringLiteral("*.") + e;
    }
    if (!patterns.isEmpty()) out << QStringLiteral("Files (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  // Every result has at least one filter, so the dialog always lists something.
  if (out.isEmpty()) out << QStringLiteral("All files (*)");
  return out;
}

QtDialogDriver::QtDialogDriver(QWidget* parent) : parent_(parent) {}

QtDialogDriver::~QtDialogDriver() = default;

QWidget* QtDialogDriver::owner() const {
  if (!running_.empty()) return running_.back();
  return parent_.data();
}

QWidget* QtDialogDriver::currentDialogWindow() const { return running_.empty() ? nullptr : running_.back(); }

void QtDialogDriver::runModal(ui::Dialog& dialog) {
  if (!haveApplication()) {
    HostApp::instance().print("\nDialog " + dialog.name() + " cannot be shown: no Qt application is running.");
    dialog.endDialog(ui::IDCANCEL);
    return;
  }
  // The window learns whether it is the innermost running one by comparing itself with the top of
  // running_.
  DialogWindow window(dialog, owner(), [this](const DialogWindow* w) { return !running_.empty() && running_.back() == w; });
  running_.push_back(&window);
  // The guard pops the window even if runUntilEnded throws, so running_ never keeps a pointer to
  // the window that lives in this frame.
  struct Pop {
    std::vector<DialogWindow*>& stack;
    ~Pop() { stack.pop_back(); }
  } pop{running_};
  window.runUntilEnded();
}

ui::Answer QtDialogDriver::answerMessageBox(const ui::MessageBoxRequest& request) {
  if (!haveApplication()) return {};
  QMessageBox box(owner());
  box.setObjectName(QStringLiteral("messageBox"));
  box.setWindowTitle(q(request.caption));
  box.setText(q(request.text));
  switch (request.icon) {
    case ui::MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case ui::MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case ui::MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case ui::MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case ui::MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
  }
  QMessageBox::StandardButtons buttons;
  // The default button: Ok for the OK kinds, otherwise the first button of the pair or triple.
  QMessageBox::StandardButton first = QMessageBox::Ok;
  switch (request.buttons) {
    case ui::MessageButtons::OK: buttons = QMessageBox::Ok; break;
    case ui::MessageButtons::OKCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case ui::MessageButtons::YesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      first = QMessageBox::Yes;
      break;
    case ui::MessageButtons::YesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      first = QMessageBox::Yes;
      break;
    case ui::MessageButtons::RetryCancel:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      first = QMessageBox::Retry;
      break;
  }
  box.setStandardButtons(buttons);
  box.setDefaultButton(first);
  box.exec();
  // Only Ok, Yes, No and Retry count as a value; Cancel and any other result of closing the box
  // answer Cancel.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return {ui::Answer::Kind::Value, "OK"};
    case QMessageBox::Yes: return {ui::Answer::Kind::Value, "Yes"};
    case QMessageBox::No: return {ui::Answer::Kind::Value, "No"};
    case QMessageBox::Retry: return {ui::Answer::Kind::Value, "Retry"};
    default: return {ui::Answer::Kind::Cancel, "Cancel"};
  }
}

ui::Answer QtDialogDriver::answerFileDialog(const ui::FileDialogRequest& request) {
  if (!haveApplication()) return {};
  QFileDialog dialog(owner(), q(request.title));
  dialog.setObjectName(QStringLiteral("fileDialog"));
  // The same dialog on every desktop, and one the tests can drive.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Replacing a file is asked by the host itself, as for every driver.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  const bool save = request.mode == ui::FileDialogMode::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters(nameFilters(request.filter));
  const std::vector<std::string> exts = ui::filterExtensions(request.filter);
  // Qt appends this suffix to a typed name without one; it is left unset when the request accepts
  // any extension or the first extension ui::filterExtensions gives is "*".
  if (!request.anyExtension && !exts.empty() && exts.front() != "*") dialog.setDefaultSuffix(q(exts.front()));
  // A default name "dir/a.dxf" opens the dialog in "dir" with "a.dxf" preselected; either part may
  // be missing.
  const std::filesystem::path name(request.defaultName);
  if (!name.parent_path().empty()) dialog.setDirectory(q(name.parent_path().string()));
  if (!name.filename().empty()) dialog.selectFile(q(name.filename().string()));
  // A rejected dialog or one with no selection answers Cancel; otherwise only the first selected
  // path is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {ui::Answer::Kind::Cancel, "Cancel"};
  return {ui::Answer::Kind::Value, dialog.selectedFiles().constFirst().toStdString()};
}

ui::Answer QtDialogDriver::answerColorDialog(const ui::ColorDialogRequest& request) {
  if (!haveApplication()) return {};
  ColorDialog dialog(request.initial, request.allowByLayer, owner());
  if (dialog.exec() != QDialog::Accepted) return {ui::Answer::Kind::Cancel, "Cancel"};
  // The answer is the chosen colour as ui::colorName spells it.
  return {ui::Answer::Kind::Value, ui::colorName(dialog.chosen())};
}

}  // namespace qs::gui
