/*
 * A drawing view widget showing a document's model space. It keeps a world centre and a scale in
 * pixels per world unit with y pointing up, builds a DisplayList from the document's database and
 * paints it into a cached backing image, then draws the transient overlay (jig, rubber band,
 * selection window, grips, snap marker) over it each frame. Its view follows the document's stored
 * view in both directions: syncFromDocument applies a view set by commands, and syncToDocument
 * writes one back after wheel zooms and middle-button pans. The list is rebuilt only when the
 * database's change count moves or the view comes much closer than when it was built. Mouse, wheel
 * and key input other than panning and zooming is passed on as signals in world coordinates.
 */
#include "drawing_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

#include "db/db_database.h"
#include "ed/document.h"

namespace qs::gui {

namespace {
const QColor kBackground(255, 255, 255);
const QColor kGrip(30, 90, 230);
const QColor kHotGrip(230, 40, 40);
const QColor kSnap(0, 150, 60);
const QColor kJig(90, 90, 90);
}  // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  setMinimumSize(200, 150);
}

double DrawingView::deviationFor(double scale) const { return 0.25 / std::max(scale, 1e-12); }

void DrawingView::regenerate(AcApDocument* doc) {
  if (doc != doc_) {
    // Another drawing: shown at its own view, else its extents.
    fitted_ = false;
    synced_.reset();
    doc_ = doc;
  }
  if (doc_ == nullptr || doc_->database() == nullptr) {
    list_.clear();
    builtChanges_.reset();
  } else {
    AcDbDatabase& db = *doc_->database();
    syncFromDocument();
    if (!fitted_) {
      // The first drawing shown: its extents, before the curves are divided.
      list_.build(db, 0.0);
      builtChanges_.reset();
      zoomExtents();
    }
    // The list is made again only when the drawing changed since it was
    // made, or the view came much closer: on a large drawing making it and
    // drawing it again cost far more than answering a prompt. A changed view
    // marks the picture out of date itself.
    if (builtChanges_ == db.changeCount() && scale_ <= 2.0 * builtScale_) return;
    // Built at 10 px per unit, zooming to 25 exceeds 20 and rebuilds; zooming out never does, as
    // the finer division still holds.
    builtScale_ = scale_;
    list_.build(db, deviationFor(scale_));
    builtChanges_ = db.changeCount();
  }
  backingValid_ = false;
  update();
}

void DrawingView::syncFromDocument() {
  // ZOOM, PAN and LISP that set the document's view move this one.
  const std::optional<std::array<double, 4>> wanted = doc_->view();
  // An unchanged document view returns early, so a view the user moved to since is kept.
  if (wanted == synced_) return;
  synced_ = wanted;
  if (wanted) {
    const auto& v = *wanted;
    // The stored view is two corners, minimum x and y then maximum, as syncToDocument writes it.
    showWorld(QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3])));
    fitted_ = true;
  } else {
    // A document without a view is fitted to its extents by regenerate.
    fitted_ = false;
  }
}

void DrawingView::syncToDocument() {
  if (doc_ == nullptr) return;
  const QRectF w = visibleWorld();
  const std::array<double, 4> v{w.left(), w.top(), w.right(), w.bottom()};
  doc_->view() = v;
  // Recording what was written keeps the next syncFromDocument from applying it again.
  synced_ = v;
}

QTransform DrawingView::worldToDevice() const {
  // x maps to scale·(x − cx) + w/2 and y to −scale·(y − cy) + h/2; in an 800 by 600 widget with
  // centre (100,50) and scale 2, world (110,60) lands at (420,280).
  return QTransform(scale_, 0.0, 0.0, -scale_, width() / 2.0 - center_.x() * scale_,
                    height() / 2.0 + center_.y() * scale_);
}

QPointF DrawingView::toWorld(const QPointF& d) const {
  // The inverse of worldToDevice.
  return {center_.x() + (d.x() - width() / 2.0) / scale_, center_.y() - (d.y() - height() / 2.0) / scale_};
}

QPointF DrawingView::toDevice(const QPointF& w) const { return worldToDevice().map(w); }

QRectF DrawingView::visibleWorld() const {
  // The bottom-left and top-right device corners are the smallest and largest world points.
  const QPointF a = toWorld(QPointF(0, height()));
  const QPointF b = toWorld(QPointF(width(), 0));
  return QRectF(a, b);  // y up: top() is the smaller y
}

void DrawingView::showWorld(const QRectF& world) {
  // The 1e-9 floor keeps a point or a straight vertical or horizontal extent from dividing by
  // zero; 0.95 leaves a margin: 100 by 100 world units in 800 by 600 gives min(7.6, 5.7) = 5.7.
  const double w = std::max(world.width(), 1e-9);
  const double h = std::max(world.height(), 1e-9);
  scale_ = std::min(width() * 0.95 / w, height() * 0.95 / h);
  // A widget not yet sized can give a zero scale, replaced by 1.
  if (!std::isfinite(scale_) || scale_ <= 0.0) scale_ = 1.0;
  center_ = world.center();
  backingValid_ = false;
  update();
  emit viewChanged();
}

void DrawingView::zoomExtents() {
  if (const std::optional<QRectF> ext = list_.extents()) {
    showWorld(*ext);
  } else {
    // With nothing to fit, the origin is shown at one pixel per unit.
    center_ = QPointF(0, 0);
    scale_ = 1.0;
  }
  fitted_ = true;
  if (doc_ != nullptr) {
    // Both are cleared, so the document keeps no fixed view and syncFromDocument sees no change.
    doc_->view().reset();
    synced_.reset();
  }
  // A much closer view divides curves finer.
  if (doc_ != nullptr && doc_->database() != nullptr && scale_ > 2.0 * builtScale_) {
    builtScale_ = scale_;
    list_.build(*doc_->database(), deviationFor(scale_));
    builtChanges_ = doc_->database()->changeCount();
  }
  backingValid_ = false;
  update();
}

void DrawingView::zoomAbout(const QPointF& device, double factor) {
  // Zooming by 1.25 from scale 2 at device x 600 in an 800-wide view: anchor is cx + 100, and the
  // new centre cx + 100 − 200 / 2.5 = cx + 20 keeps it under the cursor.
  const QPointF anchor = toWorld(device);
  scale_ *= factor;
  // The world point under the cursor stays under it.
  center_ = QPointF(anchor.x() - (device.x() - width() / 2.0) / scale_,
                    anchor.y() + (device.y() - height() / 2.0) / scale_);
  // During wheel zooms the list is rebuilt only past four times the built scale, against twice in
  // regenerate and zoomExtents.
  if (doc_ != nullptr && doc_->database() != nullptr && scale_ > 4.0 * builtScale_) {
    builtScale_ = scale_;
    list_.build(*doc_->database(), deviationFor(scale_));
    builtChanges_ = doc_->database()->changeCount();
  }
  backingValid_ = false;
  syncToDocument();
  update();
  emit viewChanged();
}

void DrawingView::panBy(const QPointF& d) {
  // Device y grows downward, so its delta is negated; the backing stays valid because renderFrame
  // shifts it, and the release repaints what the drag uncovered.
  center_ -= QPointF(d.x() / scale_, -d.y() / scale_);
  update();
  emit viewChanged();
}

void DrawingView::renderBacking() {
  const qreal dpr = devicePixelRatioF();
  // The image is sized in device pixels and reallocated only when size or pixel ratio change.
  if (backing_.size() != size() * dpr) {
    backing_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    backing_.setDevicePixelRatio(dpr);
  }
  backing_.fill(kBackground);
  QPainter p(&backing_);
  // Antialiasing costs too much for very large drawings.
  p.setRenderHint(QPainter::Antialiasing, list_.strokeCount() < 50000);
  list_.paint(p, worldToDevice(), visibleWorld());
  // The centre at render time, against which renderFrame measures later pans.
  backingCenter_ = center_;
  backingValid_ = true;
}

void DrawingView::renderFrame(QPainter& p) {
  if (!backingValid_) renderBacking();
  // Panning the centre 10 units right at scale 2 draws the old image 20 px left; the background
  // fill clears the strip it no longer covers.
  const QPointF shift((backingCenter_.x() - center_.x()) * scale_, -(backingCenter_.y() - center_.y()) * scale_);
  if (shift != QPointF(0, 0)) p.fillRect(rect(), kBackground);
  p.drawImage(shift, backing_);
  paintOverlay(p);
}

void DrawingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  renderFrame(p);
}

void DrawingView::paintOverlay(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  const QTransform t = worldToDevice();
  if (overlay_.jig.strokeCount() > 0) overlay_.jig.paint(p, t, visibleWorld(), &kJig);
  // The rubber band needs both its start and a cursor position.
  if (overlay_.rubberFrom && overlay_.cursor) {
    QPen pen(QColor(120, 120, 120), 1.0, Qt::DashLine);
    p.setPen(pen);
    p.drawLine(t.map(*overlay_.rubberFrom), t.map(*overlay_.cursor));
  }
  if (overlay_.window) {
    const QPointF a = t.map((*overlay_.window)[0]);
    const QPointF b = t.map((*overlay_.window)[1]);
    // Left to right: a window (solid, blue); right to left: crossing (dashed, green).
    const bool crossing = b.x() < a.x();
    QPen pen(crossing ? QColor(0, 140, 60) : QColor(30, 90, 230), 1.0, crossing ? Qt::DashLine : Qt::SolidLine);
    p.setPen(pen);
    p.setBrush(crossing ? QColor(0, 160, 60, 40) : QColor(30, 90, 230, 40));
    p.drawRect(QRectF(a, b).normalized());
  }
  for (size_t i = 0; i < overlay_.grips.size(); ++i) {
    const QPointF c = t.map(overlay_.grips[i]);
    const bool hot = overlay_.hotGrip && *overlay_.hotGrip == static_cast<int>(i);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(hot ? kHotGrip : kGrip);
    p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
  }
  if (overlay_.snap) {
    const QPointF c = t.map(*overlay_.snap);
    p.setPen(QPen(kSnap, 2.0));
    p.setBrush(Qt::NoBrush);
    const std::string& kind = overlay_.snapName;
    // Unknown snap names get the crossed box drawn last.
    if (kind == "END") {
      p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
    } else if (kind == "MID") {
      p.drawPolygon(QPolygonF({QPointF(c.x(), c.y() - 7), QPointF(c.x() + 7, c.y() + 5), QPointF(c.x() - 7, c.y() + 5)}));
    } else if (kind == "CEN") {
      p.drawEllipse(c, 7, 7);
    } else if (kind == "INS") {
      p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
      p.drawLine(c - QPointF(6, 0), c + QPointF(6, 0));
    } else if (kind == "PER") {
      p.drawLine(c + QPointF(-6, 6), c + QPointF(6, 6));
      p.drawLine(c + QPointF(-6, 6), c + QPointF(-6, -6));
      p.drawLine(c + QPointF(-6, 0), c + QPointF(0, 0));
      p.drawLine(c + QPointF(0, 0), c + QPointF(0, 6));
    } else {
      p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
      p.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
      p.drawLine(c + QPointF(-6, -6), c + QPointF(6, -6));
      p.drawLine(c + QPointF(-6, 6), c + QPointF(6, 6));
    }
  }
}

void DrawingView::resizeEvent(QResizeEvent*) {
  backingValid_ = false;
  // Until the view has been fitted, each resize fits the extents again, now that showWorld knows
  // the widget's size.
  if (!fitted_ && doc_ != nullptr) zoomExtents();
}

void DrawingView::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    // The middle button pans here and is not emitted.
    panFrom_ = e->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
    return;
  }
  emit pressed(toWorld(e->position()), e->button(), e->modifiers());
}

void DrawingView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::MiddleButton) {
    panFrom_.reset();
    setCursor(Qt::CrossCursor);
    // The parts uncovered by the drag are drawn now.
    backingValid_ = false;
    syncToDocument();
    update();
    return;
  }
  emit released(toWorld(e->position()), e->button());
}

void DrawingView::mouseMoveEvent(QMouseEvent* e) {
  if (panFrom_) {
    const QPoint now = e->position().toPoint();
    // Each move pans by the delta since the previous one.
    panBy(QPointF(now - *panFrom_));
    panFrom_ = now;
    return;
  }
  emit moved(toWorld(e->position()), e->buttons());
}

void DrawingView::wheelEvent(QWheelEvent* e) {
  // A wheel notch is 120 units and scales by 1.25: two notches give 1.5625, one back gives 0.8;
  // purely horizontal scrolling is ignored.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps == 0.0) return;
  zoomAbout(e->position(), std::pow(1.25, steps));
}

void DrawingView::keyPressEvent(QKeyEvent* e) { emit keyPressed(e->key(), e->text()); }

void DrawingView::leaveEvent(QEvent*) {
  // Dropping the cursor and snap hides the rubber band and snap marker outside the widget.
  overlay_.cursor.reset();
  overlay_.snap.reset();
  update();
}

}  // namespace qs::gui
