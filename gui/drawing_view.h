// The drawing view: model space of the active drawing, drawn from a display
// list kept in world coordinates. The list is rendered once into a backing
// image; panning moves that image and zooming re-renders it, so neither
// draws the entities again. On top come what the editor shows while it asks:
// the jig's entity, grips, a rubber band from the base point, a selection
// window and the object snap marker under the cursor.
//
// Middle button drags the view, the wheel zooms about the cursor. Other
// mouse input and keys are handed on as signals in world coordinates.
#pragma once

#include <cstdint>
#include <QImage>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "display_list.h"

class AcApDocument;

namespace qs::gui {

class DrawingView : public QWidget {
  Q_OBJECT

 public:
  explicit DrawingView(QWidget* parent = nullptr);

  // Draws the document (null: nothing) again from its database.
  void regenerate(AcApDocument* doc);
  AcApDocument* document() const { return doc_; }
  const DisplayList& displayList() const { return list_; }

  // --- the view -------------------------------------------------------------
  void zoomExtents();
  // Shows the world box, fitted with a small margin.
  void showWorld(const QRectF& world);
  void zoomAbout(const QPointF& device, double factor);
  void panBy(const QPointF& deviceDelta);
  double scale() const { return scale_; }
  QPointF center() const { return center_; }
  QTransform worldToDevice() const;
  QPointF toWorld(const QPointF& device) const;
  QPointF toDevice(const QPointF& world) const;
  QRectF visibleWorld() const;

  // --- what is shown on top --------------------------------------------------
  struct Overlay {
    DisplayList jig;                  // the entity being dragged
    std::vector<QPointF> grips;       // world
    std::optional<int> hotGrip;       // index into grips
    std::optional<QPointF> rubberFrom;  // world: a line from here to the cursor
    std::optional<std::array<QPointF, 2>> window;  // world corners of a selection window
    std::optional<QPointF> snap;      // world
    std::string snapName;             // "END", "MID" ...
    std::optional<QPointF> cursor;    // world
  };
  Overlay& overlay() { return overlay_; }
  void overlayChanged() { update(); }

  // Renders what the widget shows now into a painter of the widget's size.
  void renderFrame(QPainter& painter);
  // Renders the display list into the backing image again.
  void invalidateBacking() { backingValid_ = false; }
  // Re-renders the backing image now (what a zoom or a regeneration costs).
  void renderBacking();

 signals:
  void pressed(QPointF world, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void released(QPointF world, Qt::MouseButton button);
  void moved(QPointF world, Qt::MouseButtons buttons);
  void keyPressed(int key, QString text);
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void syncFromDocument();
  void syncToDocument();
  void paintOverlay(QPainter& painter);
  double deviationFor(double scale) const;

  AcApDocument* doc_ = nullptr;
  DisplayList list_;
  double builtScale_ = 0.0;
  std::optional<std::uint64_t> builtChanges_;  // the drawing's change count when the list was made
  QPointF center_{0.0, 0.0};
  double scale_ = 1.0;  // pixels per world unit
  bool fitted_ = false;
  std::optional<std::array<double, 4>> synced_;  // the document's view as last read or written
  QImage backing_;
  bool backingValid_ = false;
  QPointF backingCenter_;
  std::optional<QPoint> panFrom_;
  QPointF panOffset_;
  Overlay overlay_;
};

}  // namespace qs::gui
