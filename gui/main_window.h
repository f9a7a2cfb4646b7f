// The desktop window: the drawing view above the command line, menus for
// files and the view, and a status bar with the cursor's coordinates and
// the object snap in force.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>

#include <string>

namespace qs::gui {

class CommandLineWidget;
class DrawingView;
class EditorSession;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  DrawingView& view() const { return *view_; }
  CommandLineWidget& commandLine() const { return *commandLine_; }
  EditorSession& session() const { return *session_; }

  // Menu actions, reachable by tests.
  void openDrawing();
  void openDrawingPath(const std::string& path);
  void saveDrawing();
  void saveDrawingAs();
  void plotToPdf();
  void zoomExtents();

  // The window's size, place and the split between view and command line,
  // kept in the user's settings when the window closes and taken up again
  // when a window opens.
  void saveWindowState() const;
  void restoreWindowState();

  // Remembers a drawing among the recent ones (newest first, at most 8).
  static void rememberRecent(const std::string& path);
  static QStringList recentDrawings();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void updateStatus();
  void updateTitle();
  void fillRecentMenu();
  void fillProjectMenu();
  // Asks about every changed drawing; false when the user cancelled.
  bool askToSaveChanges();
  std::string askFile(bool save, const std::string& title, const std::string& defaultName,
                      const std::string& filter);

  DrawingView* view_;
  CommandLineWidget* commandLine_;
  QSplitter* split_;
  EditorSession* session_;
  QLabel* coords_;
  QLabel* snap_;
  QMenu* recentMenu_;
  QMenu* projectMenu_;
};

}  // namespace qs::gui
