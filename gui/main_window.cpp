#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "command_line_widget.h"
#include "drawing_view.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"
#include "editor_session.h"
#include "ui/driver.h"

namespace qs::gui {

namespace fs = std::filesystem;

namespace {

AcApDocument* activeDocument() { return HostApp::instance().documents().mdiActiveDocument(); }

bool modified(AcApDocument& doc) {
  return !doc.savedDigest() || ed::drawingDigest(*doc.database()) != *doc.savedDigest();
}

constexpr const char* kDrawingFilter = "Drawings (*.dxf)|*.dxf||";

}  // namespace

MainWindow::MainWindow()
    : view_(new DrawingView), commandLine_(new CommandLineWidget), coords_(new QLabel), snap_(new QLabel) {
  session_ = new EditorSession(*view_, this);
  split_ = new QSplitter(Qt::Vertical, this);
  split_->addWidget(view_);
  split_->addWidget(commandLine_);
  split_->setStretchFactor(0, 5);
  split_->setStretchFactor(1, 1);
  setCentralWidget(split_);
  resize(1200, 860);
  split_->setSizes({660, 160});
  restoreWindowState();

  connect(session_, &EditorSession::output, commandLine_, &CommandLineWidget::appendOutput);
  connect(session_, &EditorSession::statusChanged, this, &MainWindow::updateStatus);
  connect(session_, &EditorSession::commandEnded, this, [this] {
    updateTitle();
    if (HostApp::instance().quitRequested()) close();
    // A close asked for while a prompt waited happens once the command is over.
    if (session_->closing()) QTimer::singleShot(0, this, &QWidget::close);
  });
  connect(commandLine_, &CommandLineWidget::submitted, session_, &EditorSession::submitLine);
  connect(commandLine_, &CommandLineWidget::escaped, session_, &EditorSession::escape);
  connect(view_, &DrawingView::keyPressed, this, [this](int key, const QString& text) {
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter && !text.isEmpty() && text[0].isPrint()) {
      commandLine_->typeText(text);
    }
  });
  connect(view_, &DrawingView::viewChanged, this, &MainWindow::updateStatus);

  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&Open...", QKeySequence::Open, this, &MainWindow::openDrawing);
  file->addAction("&Save", QKeySequence::Save, this, &MainWindow::saveDrawing);
  file->addAction("Save &As...", QKeySequence::SaveAs, this, &MainWindow::saveDrawingAs);
  recentMenu_ = file->addMenu("&Recent Drawings");
  connect(recentMenu_, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
  projectMenu_ = file->addMenu("&Project Drawings");
  connect(projectMenu_, &QMenu::aboutToShow, this, &MainWindow::fillProjectMenu);
  file->addSeparator();
  file->addAction("&Plot to PDF...", QKeySequence(Qt::CTRL | Qt::Key_P), this, &MainWindow::plotToPdf);
  file->addSeparator();
  file->addAction("&Quit", QKeySequence::Quit, this, &QWidget::close);
  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction("&Undo", QKeySequence::Undo, this, [this] { session_->runCommand("U"); });
  edit->addAction("&Redo", QKeySequence::Redo, this, [this] { session_->runCommand("REDO"); });
  QMenu* viewMenu = menuBar()->addMenu("&View");
  viewMenu->addAction("Zoom &Extents", QKeySequence(Qt::CTRL | Qt::Key_E), this, &MainWindow::zoomExtents);

  statusBar()->addWidget(coords_);
  statusBar()->addPermanentWidget(snap_);
  session_->refresh();
  updateStatus();
  updateTitle();
  if (AcApDocument* doc = activeDocument()) rememberRecent(doc->fileName());
  HostApp::instance().print("Command: ");
  commandLine_->editor()->setFocus();
}

MainWindow::~MainWindow() = default;

void MainWindow::updateStatus() {
  const auto& cursor = view_->overlay().cursor;
  if (cursor) {
    const AcGePoint3d u = ed::worldToUcs(AcGePoint3d(cursor->x(), cursor->y(), 0.0));
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4f, %.4f", u.x, u.y);
    coords_->setText(buf);
  }
  const auto& snap = session_->snap();
  snap_->setText(QString("Snap: ") + (snap ? QString::fromStdString(snap->name) : QString("none")));
}

void MainWindow::updateTitle() {
  AcApDocument* doc = activeDocument();
  setWindowTitle(doc != nullptr ? QString::fromStdString(doc->docTitle()) + " - qscad" : QString("qscad"));
}

std::string MainWindow::askFile(bool save, const std::string& title, const std::string& defaultName,
                                const std::string& filter) {
  ui::DialogDriver* driver = ui::activeDriver();
  if (driver == nullptr) return {};
  ui::FileDialogRequest request;
  request.mode = save ? ui::FileDialogMode::Save : ui::FileDialogMode::Open;
  request.title = title;
  request.defaultName = defaultName;
  request.filter = filter;
  const ui::Answer a = driver->answerFileDialog(request);
  return a.kind == ui::Answer::Kind::Value ? a.value : std::string();
}

void MainWindow::openDrawing() {
  AcApDocument* doc = activeDocument();
  const std::string path = askFile(false, "Open Drawing", doc != nullptr ? doc->fileName() : "", kDrawingFilter);
  if (!path.empty()) openDrawingPath(path);
}

void MainWindow::openDrawingPath(const std::string& path) {
  session_->runCommand("OPEN", {ed::Answer::ofText(path)}, [path] {
    AcApDocManager& docs = HostApp::instance().documents();
    if (AcApDocument* doc = docs.findDocument(fs::absolute(path).lexically_normal().string())) {
      docs.activateDocument(doc);
    } else if (AcApDocument* byName = docs.findDocument(path)) {
      docs.activateDocument(byName);
    } else {
      return;
    }
    rememberRecent(fs::absolute(path).lexically_normal().string());
  });
}

void MainWindow::saveDrawing() { session_->runCommand("SAVE"); }

void MainWindow::saveDrawingAs() {
  AcApDocument* doc = activeDocument();
  const std::string path = askFile(true, "Save Drawing As", doc != nullptr ? doc->fileName() : "", kDrawingFilter);
  if (path.empty()) return;
  session_->runCommand("SAVEAS", {ed::Answer::ofText(path)}, [path] { rememberRecent(path); });
}

void MainWindow::plotToPdf() {
  AcApDocument* doc = activeDocument();
  if (doc == nullptr) return;
  fs::path suggested = doc->fileName();
  suggested.replace_extension(".pdf");
  const std::string path = askFile(true, "Plot to PDF", suggested.string(), "PDF files (*.pdf)|*.pdf||");
  if (path.empty()) return;
  // The plot command with the settings it remembers (paper, scale, colours ...).
  session_->runCommand("PLOT", {ed::Answer::ofText(path), ed::Answer::ofText("")});
}

void MainWindow::zoomExtents() { view_->zoomExtents(); }

void MainWindow::saveWindowState() const {
  QSettings settings;
  settings.setValue("window/geometry", saveGeometry());
  settings.setValue("window/split", split_->saveState());
}

void MainWindow::restoreWindowState() {
  // Nothing kept, or what was kept no longer fits (another screen): the
  // window keeps the size it was given.
  const QSettings settings;
  restoreGeometry(settings.value("window/geometry").toByteArray());
  split_->restoreState(settings.value("window/split").toByteArray());
}

void MainWindow::rememberRecent(const std::string& path) {
  if (path.empty()) return;
  QSettings settings;
  QStringList list = settings.value("recentDrawings").toStringList();
  const QString p = QString::fromStdString(path);
  list.removeAll(p);
  list.prepend(p);
  while (list.size() > 8) list.removeLast();
  settings.setValue("recentDrawings", list);
}

QStringList MainWindow::recentDrawings() { return QSettings().value("recentDrawings").toStringList(); }

void MainWindow::fillRecentMenu() {
  recentMenu_->clear();
  for (const QString& p : recentDrawings()) {
    recentMenu_->addAction(p, this, [this, p] { openDrawingPath(p.toStdString()); });
  }
  if (recentMenu_->isEmpty()) recentMenu_->addAction("(none)")->setEnabled(false);
}

void MainWindow::fillProjectMenu() {
  projectMenu_->clear();
  AcApDocument* doc = activeDocument();
  if (doc != nullptr) {
    // The drawings beside the active one: the project folder's.
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(doc->fileName()).parent_path(), ec)) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".dxf") names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      projectMenu_->addAction(QString::fromStdString(fs::path(n).filename().string()), this,
                              [this, n] { openDrawingPath(n); });
    }
  }
  if (projectMenu_->isEmpty()) projectMenu_->addAction("(none)")->setEnabled(false);
}

bool MainWindow::askToSaveChanges() {
  HostApp& host = HostApp::instance();
  for (AcApDocument* doc : host.documents().documents()) {
    if (!modified(*doc)) continue;
    ui::DialogDriver* driver = ui::activeDriver();
    if (driver == nullptr) return true;
    ui::MessageBoxRequest request;
    request.text = "Save changes to " + doc->docTitle() + "?";
    request.caption = "qscad";
    request.buttons = ui::MessageButtons::YesNoCancel;
    request.icon = ui::MessageIcon::Question;
    const ui::Answer a = driver->answerMessageBox(request);
    if (a.kind != ui::Answer::Kind::Value || a.value == "Cancel") return false;
    if (a.value == "No") continue;
    std::string error;
    if (!host.documents().saveDocumentAs(doc, doc->fileName(), error)) {
      host.print("\n" + error);
      return false;
    }
    host.print(std::string("\nSaved ") + doc->fileName() + ".");
  }
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (session_->waiting() || session_->busy()) {
    // The prompt answers Esc; the window closes once the command has ended.
    session_->requestClose();
    event->ignore();
    return;
  }
  // QUIT already asked about every drawing.
  if (!HostApp::instance().quitRequested() && !askToSaveChanges()) {
    session_->keepOpen();
    event->ignore();
    return;
  }
  saveWindowState();
  event->accept();
}

}  // namespace qs::gui
