/*
 * Connects the drawing view's mouse and key signals to the editor's command machinery. The
 * constructor installs hooks on the host, the input source and the jig class, so printed text
 * becomes output and a prompt's wait or a jig's drag runs a local QEventLoop (loop_). The pointer
 * and key handlers quit that loop once give() pushes an answer or onMoved stores a sample. Lines
 * and commands are deferred through a zero-delay timer with queued_ set, then run with busy_ set,
 * and refresh() redraws after each. Between commands, clicks pick entities or open a selection
 * window, and a grip drag is previewed on a cloned entity and committed by feeding four answers to
 * GRIPMOVE.
 */
#include "editor_session.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <cstdio>

#include "db/db_database.h"
#include "drawing_view.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/jig.h"
#include "ed/selection.h"
#include "ed/ucs.h"

namespace qs::gui {

namespace {

using Wants = ed::InputSource::Wants;

// Formats with up to ten significant digits, so 0.1 stays "0.1" and 1234567.5 prints in full,
// while very large or very small values switch to exponent form; the result goes into the WINDOW
// and CROSSING answer text.
std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// Turns a view point (world x, y with z 0) into the current UCS, the frame that answers given to
// prompts are in.
AcGePoint3d ucsOf(const QPointF& world) { return ed::worldToUcs(AcGePoint3d(world.x(), world.y(), 0.0)); }

// The reverse, for a prompt's base point: the UCS point is mapped to world and its z is dropped
// for the flat overlay.
QPointF worldOf(const AcGePoint3d& ucs) {
  const AcGePoint3d w = ed::ucsToWorld(ucs);
  return {w.x, w.y};
}

}  // namespace

EditorSession::EditorSession(DrawingView& view, QObject* parent) : QObject(parent), view_(view) {
  HostApp& host = HostApp::instance();
  // promptLine_ keeps only the text after the last newline, and appends when a chunk has none.
  // Example: printing "\nCommand: " sets it to "Command: ", and a later "LINE" makes it "Command:
  // LINE".
  host.setOutput([this](std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const qsizetype nl = s.lastIndexOf('\n');
    promptLine_ = nl < 0 ? promptLine_ + s : s.mid(nl + 1);
    emit output(s);
  });
  // Each prompt that finds no answer queued calls back here, so the wait runs on the GUI thread
  // inside a local event loop.
  ed::inputSource().setWaitHook([this] { waitForAnswer(); });
  // A jig asks for each pointer sample through this hook; the bool result tells it whether world
  // was filled with a sample.
  AcEdJig::setDragHook([this](AcEdJig& jig, const AcGePoint3d* base, bool first, AcGePoint3d& world) {
    return waitForSample(jig, base, first, world);
  });
  connect(&view_, &DrawingView::pressed, this, &EditorSession::onPressed);
  connect(&view_, &DrawingView::released, this, &EditorSession::onReleased);
  connect(&view_, &DrawingView::moved, this, &EditorSession::onMoved);
  connect(&view_, &DrawingView::keyPressed, this, &EditorSession::onKey);
}

// The hooks capture this, so they are cleared before the session goes away.
EditorSession::~EditorSession() {
  AcEdJig::setDragHook(nullptr);
  ed::inputSource().setWaitHook(nullptr);
  HostApp::instance().setOutput(nullptr);
}

// Only a prompt actually waiting in a local loop reports what it wants; otherwise Other, so left
// clicks are handled as picks between commands.
Wants EditorSession::wants() const {
  return waiting() ? ed::inputSource().promptState().wants : Wants::Other;
}

// Regenerates from the active document, marks the drawing clean and rebuilds the grips, which also
// drops picked ids whose entities no longer open.
void EditorSession::refresh() {
  view_.regenerate(HostApp::instance().documents().mdiActiveDocument());
  dirty_ = false;
  showGrips();
}

// --- typed input -------------------------------------------------------------------

void EditorSession::submitLine(const QString& text) {
  if (waiting()) {
    give(ed::Answer::ofText(text.toStdString()));
    return;
  }
  // Only one line or command may be queued or running; input that arrives before it has finished
  // is dropped.
  if (busy_ || queued_) return;
  // Run from the event loop: the caller (a key press, a test's event)
  // returns first, and the command's prompts wait in their own loops.
  queued_ = true;
  QTimer::singleShot(0, this, [this, text] {
    queued_ = false;
    runLine(text);
  });
}

// Esc unwinds one layer at a time: an open selection window first, then a waiting prompt (answered
// "ESC"), then a grip drag; only when none of these is active does it cancel the command line,
// unpick everything and print the cancel prompt.
void EditorSession::escape() {
  if (windowFrom_) {
    windowFrom_.reset();
    view_.overlay().window.reset();
    view_.overlayChanged();
    return;
  }
  if (waiting()) {
    give(ed::Answer::ofText("ESC"));
    return;
  }
  if (gripDrag_) {
    gripDrag_.reset();
    view_.overlay().jig.clear();
    view_.overlay().rubberFrom.reset();
    view_.overlay().hotGrip.reset();
    view_.overlayChanged();
    return;
  }
  HostApp& host = HostApp::instance();
  commandLine_.cancel();
  clearPicked();
  refresh();
  host.print("*Cancel*\nCommand: ");
}

// Clears the picks, echoes the line and feeds it to the command line. If the feed reports that
// input continues, only a newline is printed so the next part starts a fresh line; otherwise
// "Command: " is printed, unless quit was requested.
void EditorSession::runLine(const QString& text) {
  if (busy_) return;
  HostApp& host = HostApp::instance();
  busy_ = true;
  clearPicked();
  refresh();
  host.print(text.toStdString());
  // Prompts inside feed() reenter waitForAnswer through the wait hook, so this call returns only
  // after the command has ended or wants more lines.
  const bool continues = commandLine_.feed(text.toStdString()) == ed::CommandLine::Fed::Continues;
  busy_ = false;
  refresh();
  if (continues) {
    host.print("\n");
  } else if (!host.quitRequested()) {
    host.print("\nCommand: ");
  }
  emit commandEnded();
}

void EditorSession::runCommand(const std::string& name, std::vector<ed::Answer> answers,
                               std::function<void()> after) {
  if (busy_ || queued_) return;
  queued_ = true;
  QTimer::singleShot(0, this, [this, name, answers, after] {
    queued_ = false;
    if (busy_) return;
    HostApp& host = HostApp::instance();
    busy_ = true;
    clearPicked();
    refresh();
    host.print(name);
    {
      // The braces limit the Feed object's lifetime to this command's run.
      const ed::InputSource::Feed feed(answers, !answers.empty());
      ed::CommandRegistry::instance().run(name);
    }
    busy_ = false;
    // after runs once the command has returned and before the redraw, so whatever it changes is
    // shown by the refresh.
    if (after) after();
    refresh();
    if (!host.quitRequested()) host.print("\nCommand: ");
    emit commandEnded();
  });
}

// --- waiting for the user ---------------------------------------------------------------

void EditorSession::give(ed::Answer answer) {
  // dirty_ makes the next wait redraw first, since the answer may change the drawing. The loop is
  // quit only if one is running.
  ed::inputSource().push(std::move(answer));
  dirty_ = true;
  if (loop_ != nullptr) loop_->quit();
}

void EditorSession::requestClose() {
  // Answering the waiting prompt with ESC starts the unwinding; waitForAnswer then answers every
  // later prompt itself.
  closing_ = true;
  if (waiting()) give(ed::Answer::ofText("ESC"));
}

void EditorSession::updateOverlayForPrompt() {
  DrawingView::Overlay& o = view_.overlay();
  const ed::InputSource::PromptState& st = ed::inputSource().promptState();
  o.rubberFrom.reset();
  // Only a point prompt with a base point gets a rubber band from that base; any other prompt
  // shows none.
  if (st.wants == Wants::Point && st.hasBase) o.rubberFrom = worldOf(st.base);
  view_.overlayChanged();
  emit statusChanged();
}

void EditorSession::waitForAnswer() {
  // While closing, each prompt is answered ESC at once without entering a loop, so the command
  // runs out.
  if (closing_) {
    ed::inputSource().push(ed::Answer::ofText("ESC"));
    return;
  }
  if (dirty_) refresh();
  QEventLoop loop;
  loop_ = &loop;
  updateOverlayForPrompt();
  while (ed::inputSource().pending() == 0 && !closing_) loop.exec();
  loop_ = nullptr;
  // If closing left no answer, ESC is pushed so the prompt still receives one.
  if (ed::inputSource().pending() == 0) ed::inputSource().push(ed::Answer::ofText("ESC"));
  // The rubber band and any half-made selection window belong to this prompt and are cleared once
  // it is answered.
  DrawingView::Overlay& o = view_.overlay();
  o.rubberFrom.reset();
  o.window.reset();
  windowFrom_.reset();
  view_.overlayChanged();
}

// The jig's entity is added to the overlay with 0.25 / scale, a quarter pixel in world units
// (0.0625 at 4 pixels per unit), and a rubber band is drawn from base. On the first call with a
// known cursor, the snapped cursor is used at once, so the entity appears without waiting for a
// move. It fills world and returns true only when a sample came and no typed answer is pending;
// otherwise it clears the overlay and returns false, leaving any typed answer queued for the
// prompt.
bool EditorSession::waitForSample(AcEdJig& jig, const AcGePoint3d* base, bool first, AcGePoint3d& world) {
  if (closing_) return false;
  if (dirty_) refresh();
  DrawingView::Overlay& o = view_.overlay();
  // The entity as the last sample left it.
  o.jig.clear();
  if (const AcDbEntity* e = jig.entity()) {
    AcDbDatabase* db = view_.document() != nullptr ? view_.document()->database() : nullptr;
    o.jig.add(*e, db, 0.25 / view_.scale());
  }
  o.rubberFrom.reset();
  if (base != nullptr) o.rubberFrom = QPointF(base->x, base->y);
  view_.overlayChanged();
  emit statusChanged();
  bool gotSample = false;
  if (first && cursor_) {
    sample_ = snapped(*cursor_);
  }
  if (!sample_) {
    QEventLoop loop;
    loop_ = &loop;
    sampling_ = true;
    while (ed::inputSource().pending() == 0 && !sample_ && !closing_) loop.exec();
    sampling_ = false;
    loop_ = nullptr;
  }
  if (ed::inputSource().pending() == 0 && sample_ && !closing_) {
    world = AcGePoint3d(sample_->x(), sample_->y(), 0.0);
    gotSample = true;
  }
  sample_.reset();
  if (!gotSample) {
    o.jig.clear();
    o.rubberFrom.reset();
    view_.overlayChanged();
  }
  return gotSample;
}

// --- the pointer -------------------------------------------------------------------------

double EditorSession::aperture() const { return 8.0 / view_.scale(); }

// Looks for an object snap within the aperture, 8 pixels in world units (0.8 at 10 pixels per
// unit). The from-point for relative snaps is the prompt's base, else the rubber band start, as in
// a grip drag. The hit is kept in snap_ for the status and the marker; the raw point is returned
// when there is none.
QPointF EditorSession::snapped(const QPointF& world) {
  std::optional<QPointF> from;
  const ed::InputSource::PromptState& st = ed::inputSource().promptState();
  if (st.hasBase) {
    from = worldOf(st.base);
  } else if (view_.overlay().rubberFrom) {
    from = view_.overlay().rubberFrom;
  }
  snap_ = findSnap(view_.displayList(), world, aperture(), from);
  return snap_ ? snap_->point : world;
}

void EditorSession::onMoved(QPointF world, Qt::MouseButtons) {
  cursor_ = world;
  DrawingView::Overlay& o = view_.overlay();
  o.cursor = world;
  // Snapping applies only while a point is asked for, by a prompt, a jig or a grip drag; otherwise
  // the snap marker is removed.
  const bool pointPrompt = (waiting() && wants() == Wants::Point) || sampling_ || gripDrag_;
  QPointF at = world;
  if (pointPrompt) {
    at = snapped(world);
  } else {
    snap_.reset();
  }
  o.snap.reset();
  if (snap_) {
    o.snap = snap_->point;
    o.snapName = snap_->name;
  }
  // A window counts as dragged once its corners are more than 4 screen pixels apart, so the button
  // release closes it.
  if (windowFrom_) {
    o.window = std::array<QPointF, 2>{*windowFrom_, world};
    if (std::hypot(view_.toDevice(world).x() - view_.toDevice(*windowFrom_).x(),
                   view_.toDevice(world).y() - view_.toDevice(*windowFrom_).y()) > 4.0) {
      windowDragged_ = true;
    }
  }
  if (gripDrag_) {
    // The world distance times scale gives pixels: a grip moved more than 4 pixels is completed on
    // release instead of on a second click.
    if (std::hypot(world.x() - gripDrag_->point.x(), world.y() - gripDrag_->point.y()) * view_.scale() > 4.0) {
      gripDragged_ = true;
    }
    previewGripMove(at);
  }
  // Only a jig waiting for the pointer takes samples.
  if (sampling_ && loop_ != nullptr) {
    // The snapped point becomes the jig's sample, and quitting the jig's loop delivers it.
    sample_ = at;
    loop_->quit();
  }
  view_.overlayChanged();
  emit statusChanged();
}

void EditorSession::onPressed(QPointF world, Qt::MouseButton button, Qt::KeyboardModifiers) {
  cursor_ = world;
  view_.setFocus();
  if (button == Qt::RightButton) {
    // Right click is Enter: it ends a prompt, or repeats the last command.
    if (waiting()) {
      give(ed::Answer::ofText(""));
    } else if (!busy_) {
      submitLine(QString());
    }
    return;
  }
  if (button != Qt::LeftButton) return;
  // With no prompt waiting, a left click completes a grip drag begun by a click, starts a drag on
  // a grip under the cursor, or picks. All of these are ignored while a command is running or
  // queued.
  if (!waiting()) {
    if (busy_ || queued_) return;
    if (gripDrag_) {
      finishGripMove(snapped(world));
      return;
    }
    if (const std::optional<int> g = gripAt(world)) {
      gripDrag_ = grips_[static_cast<size_t>(*g)];
      gripDragged_ = false;
      view_.overlay().hotGrip = *g;
      view_.overlay().rubberFrom = gripDrag_->point;
      view_.overlayChanged();
      return;
    }
    pickAt(world);
    return;
  }
  switch (wants()) {
    case Wants::Point:
      // Point prompts get the snapped point; entity prompts get the raw click.
      give(ed::Answer::ofPoint(ucsOf(snapped(world))));
      break;
    case Wants::Entity:
      give(ed::Answer::ofPoint(ucsOf(world)));
      break;
    case Wants::Selection:
      // A click near an entity answers with that point; a click on empty space opens a window,
      // whose second corner comes from the next click or from the release.
      if (windowFrom_) {
        finishWindow(world);
      } else if (!view_.displayList().entitiesNear(world, aperture()).empty()) {
        give(ed::Answer::ofPoint(ucsOf(world)));
      } else {
        windowFrom_ = world;
        windowDragged_ = false;
        view_.overlay().window = std::array<QPointF, 2>{world, world};
        view_.overlayChanged();
      }
      break;
    case Wants::Other:
      break;
  }
}

void EditorSession::onReleased(QPointF world, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  // A window dragged with the button held ends where it is let go; a click
  // leaves it open for a second click.
  if (windowFrom_ && windowDragged_) finishWindow(world);
  if (gripDrag_ && gripDragged_) finishGripMove(snapped(world));
}

void EditorSession::finishWindow(const QPointF& to) {
  const QPointF from = *windowFrom_;
  windowFrom_.reset();
  view_.overlay().window.reset();
  view_.overlayChanged();
  // Dragged to the right: a window (wholly inside); to the left: crossing.
  const bool crossing = to.x() < from.x();
  const AcGePoint3d a = ucsOf(from);
  const AcGePoint3d b = ucsOf(to);
  // Example: from UCS (0,0) to (10,5) gives "WINDOW 0,0 10,5"; dragged from (10,5) to (0,0) it
  // gives "CROSSING 10,5 0,0".
  const std::string answer = std::string(crossing ? "CROSSING " : "WINDOW ") + number(a.x) + "," + number(a.y) +
                             " " + number(b.x) + "," + number(b.y);
  if (waiting()) {
    give(ed::Answer::ofText(answer));
    return;
  }
  // Between commands: the entities in the window are picked.
  const std::vector<AcDbObjectId> found = crossing ? ed::selectCrossing(a, b) : ed::selectWindow(a, b);
  // Ids already picked are skipped, so repeated windows never duplicate entries or highlights.
  for (const AcDbObjectId& id : found) {
    if (std::find(picked_.begin(), picked_.end(), id) == picked_.end()) {
      picked_.push_back(id);
      ed::setHighlight(id, true);
    }
  }
  refresh();
}

void EditorSession::onKey(int key, QString text) {
  if (key == Qt::Key_Escape) {
    escape();
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    submitLine(QString());
  }
  // Other keys typed over the drawing go to the command line (the window
  // hands them on).
  (void)text;
}

// --- picking and grips between commands -----------------------------------------------------

void EditorSession::clearPicked() {
  // Unhighlights and forgets every pick, and drops the grips, any grip drag and its preview.
  for (const AcDbObjectId& id : picked_) ed::setHighlight(id, false);
  picked_.clear();
  grips_.clear();
  gripDrag_.reset();
  DrawingView::Overlay& o = view_.overlay();
  o.grips.clear();
  o.hotGrip.reset();
  o.jig.clear();
  o.rubberFrom.reset();
}

void EditorSession::pickAt(const QPointF& world) {
  // Only the first entity near the click is picked; an empty spot starts a window instead, as at a
  // selection prompt.
  const std::vector<AcDbObjectId> near = view_.displayList().entitiesNear(world, aperture());
  if (near.empty()) {
    windowFrom_ = world;
    windowDragged_ = false;
    view_.overlay().window = std::array<QPointF, 2>{world, world};
    view_.overlayChanged();
    return;
  }
  const AcDbObjectId id = near.front();
  if (std::find(picked_.begin(), picked_.end(), id) == picked_.end()) {
    picked_.push_back(id);
    ed::setHighlight(id, true);
  }
  refresh();
  emit statusChanged();
}

void EditorSession::showGrips() {
  grips_.clear();
  DrawingView::Overlay& o = view_.overlay();
  o.grips.clear();
  // Ids whose entities no longer open for read are removed from picked_ before the grips are
  // collected.
  std::erase_if(picked_, [](const AcDbObjectId& id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return true;
    e->close();
    return false;
  });
  for (const AcDbObjectId& id : picked_) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3dArray points;
    AcDbIntArray modes;
    AcDbIntArray geomIds;
    if (e->getGripPoints(points, modes, geomIds) == Acad::eOk) {
      for (int i = 0; i < points.length(); ++i) {
        // Each GripRef keeps the entity, its index in the entity's grip array and the world point;
        // GRIPMOVE later gets these as the grip number and the from-point.
        grips_.push_back(GripRef{id, i, QPointF(points[i].x, points[i].y)});
        o.grips.push_back(QPointF(points[i].x, points[i].y));
      }
    }
    e->close();
  }
  view_.overlayChanged();
}

std::optional<int> EditorSession::gripAt(const QPointF& world) const {
  // A grip is hit when the click lies within 6 pixels of it on both axes; at 2 pixels per unit
  // that is ±3 world units. The first match in grips_ order wins.
  const double r = 6.0 / view_.scale();
  for (size_t i = 0; i < grips_.size(); ++i) {
    const QPointF d = grips_[i].point - world;
    if (std::abs(d.x()) <= r && std::abs(d.y()) <= r) return static_cast<int>(i);
  }
  return std::nullopt;
}

void EditorSession::previewGripMove(const QPointF& to) {
  DrawingView::Overlay& o = view_.overlay();
  o.jig.clear();
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, gripDrag_->id, AcDb::kForRead) != Acad::eOk) return;
  // The move is tried on a clone, so the database entity stays unchanged until GRIPMOVE; the
  // original is closed straight after cloning.
  AcDbEntity* copy = AcDbEntity::cast(e->clone());
  e->close();
  if (copy == nullptr) return;
  AcDbIntArray indexes;
  indexes.append(gripDrag_->index);
  // Only the dragged grip moves, by the vector from its point to the target.
  const QPointF d = to - gripDrag_->point;
  if (copy->moveGripPointsAt(indexes, AcGeVector3d(d.x(), d.y(), 0.0)) == Acad::eOk) {
    AcDbDatabase* db = view_.document() != nullptr ? view_.document()->database() : nullptr;
    o.jig.add(*copy, db, 0.25 / view_.scale());
  }
  delete copy;
}

void EditorSession::finishGripMove(const QPointF& to) {
  const GripRef grip = *gripDrag_;
  gripDrag_.reset();
  DrawingView::Overlay& o = view_.overlay();
  o.jig.clear();
  o.rubberFrom.reset();
  o.hotGrip.reset();
  ads_name name{};
  // Without an ads name the drag is dropped, and the overlay has already been cleared.
  if (acdbGetAdsName(name, grip.id) != Acad::eOk) return;
  const AcGePoint3d from = ucsOf(grip.point);
  // The answers are the entity with its grip point, the grip index as text, then the from-point
  // and the to-point, all in UCS.
  std::vector<ed::Answer> answers{ed::Answer::ofEntity(name, from), ed::Answer::ofText(std::to_string(grip.index)),
                                  ed::Answer::ofPoint(from), ed::Answer::ofPoint(ucsOf(to))};
  const std::vector<AcDbObjectId> keep = picked_;
  // GRIPMOVE clears the picked set; the entity stays picked afterwards.
  queued_ = true;
  QTimer::singleShot(0, this, [this, answers, keep] {
    queued_ = false;
    if (busy_) return;
    HostApp& host = HostApp::instance();
    busy_ = true;
    clearPicked();
    host.print("GRIPMOVE");
    {
      const ed::InputSource::Feed feed(answers, true);
      ed::CommandRegistry::instance().run("GRIPMOVE");
    }
    busy_ = false;
    // The saved picks come back after GRIPMOVE, and refresh then rebuilds their grips at the moved
    // positions.
    for (const AcDbObjectId& id : keep) {
      picked_.push_back(id);
      ed::setHighlight(id, true);
    }
    refresh();
    if (!host.quitRequested()) host.print("\nCommand: ");
    emit commandEnded();
  });
}

}  // namespace qs::gui
