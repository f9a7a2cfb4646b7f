// The editor as the window drives it. Everything runs on the GUI thread:
// a command typed (or chosen from a menu) runs at once; when one of its
// prompts needs an answer the input source's wait hook runs a local event
// loop until the user gives one (a click, a typed line, Enter, Esc, a right
// click), and a jig's drag hook returns pointer samples the same way so the
// jig's entity follows the cursor. Between commands, clicks select
// entities and show their grips; dragging a grip runs GRIPMOVE with the
// grip's index and the two points, so it is undone like any command.
#pragma once

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ed/command_line.h"
#include "ed/input.h"
#include "object_snap.h"

class AcEdJig;
class QEventLoop;

namespace qs::gui {

class DrawingView;

class EditorSession : public QObject {
  Q_OBJECT

 public:
  explicit EditorSession(DrawingView& view, QObject* parent = nullptr);
  ~EditorSession() override;

  // --- the user's input -------------------------------------------------------
  // A line typed at the command line: an answer while a prompt waits, else
  // a command or LISP (run from the event loop, not inside the caller).
  void submitLine(const QString& text);
  void escape();
  // Runs a command with its answers given up front (menus), then after.
  void runCommand(const std::string& name, std::vector<qs::ed::Answer> answers = {},
                  std::function<void()> after = {});

  bool waiting() const { return loop_ != nullptr; }
  bool busy() const { return busy_; }
  // Nothing running, nothing about to run: the command line waits at "Command:".
  bool idle() const { return !busy_ && !queued_ && loop_ == nullptr; }
  // What the prompt waiting now wants (Other when idle).
  qs::ed::InputSource::Wants wants() const;
  // The current prompt's text: the last line printed.
  const QString& promptLine() const { return promptLine_; }
  const std::optional<SnapHit>& snap() const { return snap_; }
  const std::vector<AcDbObjectId>& picked() const { return picked_; }

  // The window is closing: a waiting prompt answers Esc, and so does every
  // prompt after it until the command has ended.
  void requestClose();
  bool closing() const { return closing_; }
  void keepOpen() { closing_ = false; }

  // Draws the drawing again (after anything that may have changed it).
  void refresh();

 signals:
  void output(QString text);
  void statusChanged();
  // A command (or line) has ended: the window may update title and menus.
  void commandEnded();

 private:
  void onPressed(QPointF world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void onReleased(QPointF world, Qt::MouseButton button);
  void onMoved(QPointF world, Qt::MouseButtons buttons);
  void onKey(int key, QString text);

  void runLine(const QString& text);
  void waitForAnswer();
  bool waitForSample(AcEdJig& jig, const AcGePoint3d* base, bool first, AcGePoint3d& world);
  void give(qs::ed::Answer answer);
  void finishWindow(const QPointF& to);
  QPointF snapped(const QPointF& world);
  double aperture() const;
  void updateOverlayForPrompt();

  // Between commands.
  void clearPicked();
  void pickAt(const QPointF& world);
  void showGrips();
  std::optional<int> gripAt(const QPointF& world) const;
  void previewGripMove(const QPointF& to);
  void finishGripMove(const QPointF& to);

  DrawingView& view_;
  qs::ed::CommandLine commandLine_{true};
  QEventLoop* loop_ = nullptr;
  bool busy_ = false;
  bool queued_ = false;  // a line or command is about to run
  bool closing_ = false;
  bool dirty_ = true;  // an answer was given since the drawing was last drawn
  QString promptLine_;
  std::optional<QPointF> cursor_;
  std::optional<SnapHit> snap_;
  // Jig dragging.
  bool sampling_ = false;  // a jig waits for the pointer to move
  std::optional<QPointF> sample_;
  // A selection window being dragged or waiting for its second corner.
  std::optional<QPointF> windowFrom_;
  bool windowDragged_ = false;
  // Between commands: picked entities and a grip being dragged.
  std::vector<AcDbObjectId> picked_;
  struct GripRef {
    AcDbObjectId id;
    int index = 0;
    QPointF point;
  };
  std::vector<GripRef> grips_;
  std::optional<GripRef> gripDrag_;
  bool gripDragged_ = false;
};

}  // namespace qs::gui
