/*
 * Implements the world-draw listener that entities draw themselves into. draw() pushes a frame
 * holding the entity's own traits, works out its effective traits (ByBlock taken from the
 * enclosing frame), and calls the entity's worldDraw. The entity then calls back the primitive
 * methods, which transform local points by the composed model transform and hand world geometry to
 * the virtual emit* sinks of a subclass. The resolved style is cached until a trait, frame or
 * transform changes, and layer and linetype records are cached per id for the life of the object.
 * The default sinks reduce arcs, polygons and text to polylines through divide().
 */
#include "gi/draw_context.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "db/db_database.h"
#include "gi/stroke_font.h"

namespace qs::gi {

namespace {

// The sweep of a full circle, and the upper bound that circularArc clamps every sweep to.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A unit vector along v with its component along n removed; any unit vector
// in the plane when v has no such component.
AcGeVector3d inPlaneUnit(const AcGeVector3d& v, const AcGeVector3d& n) {
  // Projects v onto the plane; n must be unit, as every caller passes a unitOr result. Example:
  // v=(1,0,1), n=(0,0,1) gives u=(1,0,0).
  AcGeVector3d u = v - n * v.dotProduct(n);
  if (u.length() > 1e-12) return u / u.length();
  AcGeVector3d x;
  AcGeVector3d y;
  qs::ge::arbitraryAxes(n, x, y);
  return x;
}

// Below 1e-12 the vector counts as zero and the fallback is returned, so later code never divides
// by a vanishing length.
AcGeVector3d unitOr(const AcGeVector3d& v, const AcGeVector3d& fallback) {
  const double len = v.length();
  return len > 1e-12 ? v / len : fallback;
}

// Linetype records keep dashes positive, gaps negative and dots as 0; the
// canvas wants dash, gap, dash, ... starting with a dash. Neighbours of one
// kind join, also across the pattern's repeat, and a pattern that starts
// with a gap starts one step later.
std::vector<double> alternatingPattern(const std::vector<double>& record) {
  // Zero counts as a dash, because the test is >= 0. Example: {-0.2, 0.5, -0.3} gives the runs gap
  // 0.2, dash 0.5, gap 0.3. The two end gaps merge into gap 0.5, and the rotation then yields
  // {0.5, 0.5}.
  std::vector<std::pair<bool, double>> runs;
  for (double d : record) {
    const bool dash = d >= 0.0;
    if (!runs.empty() && runs.back().first == dash) {
      runs.back().second += std::abs(d);
    } else {
      runs.emplace_back(dash, std::abs(d));
    }
  }
  // After this merge the first and last runs differ in kind, so the runs alternate and their count
  // is even.
  if (runs.size() > 1 && runs.front().first == runs.back().first) {
    runs.front().second += runs.back().second;
    runs.pop_back();
  }
  if (runs.size() < 2) return {};  // all dash (continuous) or all gap
  // With alternating runs, one rotation moves the leading gap to the end, so the output starts
  // with a dash.
  if (!runs.front().first) std::rotate(runs.begin(), runs.begin() + 1, runs.end());
  std::vector<double> out;
  for (const auto& run : runs) out.push_back(run.second);
  return out;
}

}  // namespace

// The identity at the bottom of the stack keeps xforms_.back() valid at all times.
// popModelTransform never removes it.
DrawContext::DrawContext(AcDbDatabase* db, AcGiRegenType regen) : db_(db), regen_(regen) {
  xforms_.push_back(AcGeMatrix3d::kIdentity);
}

DrawContext::~DrawContext() = default;

// The same object serves as the geometry and traits interfaces, so const_cast is needed to return
// a non-const reference from a const method.
AcGiWorldGeometry& DrawContext::geometry() const { return const_cast<DrawContext&>(*this); }
AcGiSubEntityTraits& DrawContext::subEntityTraits() const { return const_cast<DrawContext&>(*this); }

// --- traits -----------------------------------------------------------------------

DrawContext::Frame* DrawContext::top() { return frames_.empty() ? nullptr : &frames_.back(); }
const DrawContext::Frame* DrawContext::top() const { return frames_.empty() ? nullptr : &frames_.back(); }

// Primitives drawn between top-level draws use outside_, which has no ByBlock inheritance.
const DrawTraits& DrawContext::traits() const { return frames_.empty() ? outside_ : frames_.back().effective; }

// Only the top frame is recomputed: a frame's effective traits depend only on its own raw traits
// and its parent's effective traits, and the frames below are unchanged.
void DrawContext::traitsChanged() {
  if (!frames_.empty()) computeEffective(frames_.size() - 1);
  resolvedValid_ = false;
}

// Frame 0 keeps its raw values, so ByBlock at the top level stays ByBlock; resolved() later turns
// such a colour into 7. Example: an inner ByBlock colour under a parent that is ByLayer on a layer
// of colour 3 becomes 3.
void DrawContext::computeEffective(size_t index) {
  Frame& f = frames_[index];
  f.effective = f.raw;
  if (index == 0) return;
  // ByBlock takes the enclosing entity's value as it shows: a ByLayer
  // value there means the enclosing entity's layer, not this one's.
  const DrawTraits& parent = frames_[index - 1].effective;
  DrawTraits& e = f.effective;
  if (e.color.isByBlock()) e.color = parent.color.isByLayer() ? layerInfo(parent.layerId).color : parent.color;
  if (e.lineWeight == AcDb::kLnWtByBlock) {
    e.lineWeight = parent.lineWeight == AcDb::kLnWtByLayer ? layerInfo(parent.layerId).lineWeight : parent.lineWeight;
  }
  if (db_ != nullptr && !e.linetypeId.isNull() && e.linetypeId == db_->byBlockLinetype()) {
    const bool parentByLayer = parent.linetypeId.isNull() || parent.linetypeId == db_->byLayerLinetype();
    e.linetypeId = parentByLayer ? layerInfo(parent.layerId).linetypeId : parent.linetypeId;
  }
  // An entity with a null layer, or on layer zero, takes the enclosing entity's layer.
  if (e.layerId.isNull() || (db_ != nullptr && e.layerId == db_->layerZero())) e.layerId = parent.layerId;
}

// Setters write the raw traits of the current frame, or outside_ when no entity is being drawn.
// Then they recompute the effective traits and drop the cached resolved style.
#define QS_TRAIT_SETTER(NAME, TYPE, FIELD)    \
  void DrawContext::NAME(TYPE value) {        \
    if (Frame* f = top()) {                   \
      f->raw.FIELD = value;                   \
    } else {                                  \
      outside_.FIELD = value;                 \
    }                                         \
    traitsChanged();                          \
  }

QS_TRAIT_SETTER(setTrueColor, const AcCmColor&, color)
QS_TRAIT_SETTER(setLayer, const AcDbObjectId&, layerId)
QS_TRAIT_SETTER(setLineType, const AcDbObjectId&, linetypeId)
QS_TRAIT_SETTER(setSelectionMarker, Adesk::LongPtr, marker)
QS_TRAIT_SETTER(setFillType, AcGiFillType, fillType)
QS_TRAIT_SETTER(setLineWeight, AcDb::LineWeight, lineWeight)
QS_TRAIT_SETTER(setLineTypeScale, double, linetypeScale)
#undef QS_TRAIT_SETTER

void DrawContext::setColor(Adesk::UInt16 colorIndex) { setTrueColor(AcCmColor::fromIndex(colorIndex)); }

// The getters return raw values as set, not the ByBlock-inherited ones.
Adesk::UInt16 DrawContext::color() const { return trueColor().colorIndex(); }
AcCmColor DrawContext::trueColor() const { return top() ? top()->raw.color : outside_.color; }
AcDbObjectId DrawContext::layerId() const { return top() ? top()->raw.layerId : outside_.layerId; }
AcDbObjectId DrawContext::lineTypeId() const { return top() ? top()->raw.linetypeId : outside_.linetypeId; }
AcGiFillType DrawContext::fillType() const { return top() ? top()->raw.fillType : outside_.fillType; }
AcDb::LineWeight DrawContext::lineWeight() const { return top() ? top()->raw.lineWeight : outside_.lineWeight; }
double DrawContext::lineTypeScale() const { return top() ? top()->raw.linetypeScale : outside_.linetypeScale; }
Adesk::LongPtr DrawContext::selectionMarker() const { return top() ? top()->raw.marker : outside_.marker; }

// Failures are cached too: a null or unopenable id keeps the defaults (colour 7, default weight,
// visible). The returned reference points into a std::map, so it stays valid when later ids are
// inserted.
const DrawContext::LayerInfo& DrawContext::layerInfo(AcDbObjectId id) const {
  auto it = layers_.find(id);
  if (it != layers_.end()) return it->second;
  LayerInfo info;
  AcDbLayerTableRecord* layer = nullptr;
  if (!id.isNull() && acdbOpenObject(layer, id, AcDb::kForRead) == Acad::eOk) {
    info.color = layer->color();
    info.linetypeId = layer->linetypeObjectId();
    info.lineWeight = layer->lineWeight();
    info.hidden = layer->isOff() || layer->isFrozen();
    layer->close();
  }
  return layers_.emplace(id, info).first->second;
}

// An empty cached vector means a continuous line, and so does an id that cannot be opened.
const std::vector<double>& DrawContext::linetypeDashes(AcDbObjectId id) const {
  auto it = linetypes_.find(id);
  if (it != linetypes_.end()) return it->second;
  std::vector<double> dashes;
  AcDbLinetypeTableRecord* linetype = nullptr;
  if (!id.isNull() && acdbOpenObject(linetype, id, AcDb::kForRead) == Acad::eOk) {
    std::vector<double> record;
    for (int i = 0; i < linetype->numDashes(); ++i) record.push_back(linetype->dashLengthAt(i));
    linetype->close();
    dashes = alternatingPattern(record);
  }
  return linetypes_.emplace(id, std::move(dashes)).first->second;
}

// True colours are packed as 0xRRGGBB: 0x336699 gives 51,102,153. Any index outside 1..255, such
// as a ByBlock that reached the top level, draws as 7. Any negative weight becomes -3, which the
// canvas draws at the default width.
const ResolvedStyle& DrawContext::resolved() const {
  if (resolvedValid_) return resolved_;
  const DrawTraits& t = traits();
  const LayerInfo& layer = layerInfo(t.layerId);
  ResolvedStyle r;
  r.hidden = layer.hidden;

  AcCmColor c = t.color.isByLayer() ? layer.color : t.color;
  if (c.isByColor()) {
    const int rgb = c.rgb();
    r.style.color = Color::rgb(static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
                               static_cast<std::uint8_t>(rgb & 0xFF));
    r.colorIndex = -1;
  } else {
    const int index = c.colorIndex();
    r.colorIndex = index >= 1 && index <= 255 ? index : 7;
    r.style.color = Color::index(r.colorIndex);
  }

  AcDb::LineWeight lw = t.lineWeight == AcDb::kLnWtByLayer ? layer.lineWeight : t.lineWeight;
  r.style.lineweight = lw < 0 ? -3 : static_cast<int>(lw);

  AcDbObjectId lt = t.linetypeId;
  if (lt.isNull() || (db_ != nullptr && lt == db_->byLayerLinetype())) lt = layer.linetypeId;
  // A ByBlock linetype can only still be here at the top level, and it draws continuous.
  if (!(db_ != nullptr && lt == db_->byBlockLinetype())) {
    const std::vector<double>& pattern = linetypeDashes(lt);
    if (!pattern.empty()) {
      // Dashes scale by the entity's linetype scale, the transform's scale and the database
      // ltscale. Example: pattern {0.5, 0.25}, entity scale 1, a block scaled by 3 and ltscale 2
      // give {3, 1.5}.
      double scale = t.linetypeScale * xforms_.back().scale();
      if (db_ != nullptr) scale *= db_->ltscale();
      for (double d : pattern) r.style.dashes.push_back(d * scale);
    }
  }
  resolved_ = std::move(r);
  resolvedValid_ = true;
  return resolved_;
}

// Linear search through the table's record ids; the result is the record's position, not a stored
// number.
int DrawContext::layerIndex(AcDbObjectId id) const {
  if (db_ == nullptr || id.isNull()) return -1;
  AcDbLayerTable* table = nullptr;
  if (db_->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return -1;
  const auto& ids = table->recordIds();
  const auto it = std::find(ids.begin(), ids.end(), id);
  const int index = it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  table->close();
  return index;
}

int DrawContext::linetypeIndex(AcDbObjectId id) const {
  if (db_ == nullptr || id.isNull()) return -1;
  AcDbLinetypeTable* table = nullptr;
  if (db_->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return -1;
  const auto& ids = table->recordIds();
  const auto it = std::find(ids.begin(), ids.end(), id);
  const int index = it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
  table->close();
  return index;
}

// --- transforms and nesting -----------------------------------------------------------

bool DrawContext::pushModelTransform(const AcGeMatrix3d& xform) {
  // The product current * xform applies the new transform first to local points, then the
  // enclosing transforms.
  xforms_.push_back(xforms_.back() * xform);
  resolvedValid_ = false;
  return stopped_;
}

bool DrawContext::popModelTransform() {
  // The base identity is never popped, so an extra pop is harmless.
  if (xforms_.size() > 1) xforms_.pop_back();
  resolvedValid_ = false;
  return stopped_;
}

AcGeMatrix3d DrawContext::modelTransform() const { return xforms_.back(); }

bool DrawContext::draw(const AcDbEntity* entity) {
  // Null entities, a stopped drawing and nesting at kMaxDepth all return without pushing a frame.
  if (entity == nullptr || stopped_ || depth() >= kMaxDepth) return stopped_;
  // A block that contains a reference to itself stops at its second turn.
  for (const Frame& f : frames_) {
    if (f.entity == entity) return stopped_;
  }
  if (entity->visibility() == AcDb::kInvisible) return stopped_;
  // The first entity drawn supplies the database when none was given, so later layer and linetype
  // lookups can work.
  if (db_ == nullptr) db_ = entity->database();

  Frame frame;
  frame.entity = entity;
  frame.raw.color = entity->color();
  frame.raw.layerId = entity->layerId();
  frame.raw.linetypeId = entity->linetypeId();
  frame.raw.lineWeight = entity->lineWeight();
  frame.raw.linetypeScale = entity->linetypeScale();
  frames_.push_back(frame);
  computeEffective(frames_.size() - 1);
  resolvedValid_ = false;

  // The saved depth lets the stack be cut back after worldDraw, so transforms the entity pushed
  // and never popped do not leak into later drawing.
  const size_t xformDepth = xforms_.size();
  // skipped() resolves the new frame's traits, so an entity on a hidden layer is not drawn at all.
  if (!skipped()) entity->worldDraw(this);
  xforms_.resize(xformDepth);
  frames_.pop_back();
  resolvedValid_ = false;
  return stopped_;
}

// stopped_ is sticky: once a sink asks to stop, every later call returns true at once.
bool DrawContext::stopIf(bool stop) {
  if (stop) stopped_ = true;
  return stopped_;
}

// --- primitives --------------------------------------------------------------------------

bool DrawContext::polyline(Adesk::UInt32 count, const AcGePoint3d* points, const AcGeVector3d*,
                           Adesk::LongPtr subEntMarker) {
  if (stopped_ || count == 0 || points == nullptr || skipped()) return stopped_;
  const AcGeMatrix3d& m = xforms_.back();
  std::vector<AcGePoint3d> world(points, points + count);
  for (AcGePoint3d& p : world) p.transformBy(m);
  // A marker below zero leaves the current marker in place. Otherwise it is set only for the
  // duration of the emit and then restored.
  if (subEntMarker < 0) return stopIf(emitPolyline(world, false));
  const Adesk::LongPtr saved = selectionMarker();
  setSelectionMarker(subEntMarker);
  const bool stop = emitPolyline(world, false);
  setSelectionMarker(saved);
  return stopIf(stop);
}

bool DrawContext::polygon(Adesk::UInt32 count, const AcGePoint3d* points) {
  if (stopped_ || count == 0 || points == nullptr || skipped()) return stopped_;
  const AcGeMatrix3d& m = xforms_.back();
  std::vector<AcGePoint3d> world(points, points + count);
  for (AcGePoint3d& p : world) p.transformBy(m);
  // The polygon counts as filled only when the fill type is kAcGiFillAlways.
  return stopIf(emitPolygon(world, traits().fillType == kAcGiFillAlways));
}

bool DrawContext::drawArc(const ArcPrim& local) {
  const AcGeMatrix3d& m = xforms_.back();
  // A uniformly scaled orthogonal transform keeps a circle a circle. k, the length of the
  // transformed unit start vector, is that scale factor.
  if (m.isUniScaledOrtho()) {
    ArcPrim w = local;
    w.center = m * local.center;
    AcGeVector3d s = local.startVector;
    s.transformBy(m);
    const double k = s.length();
    w.radius = local.radius * k;
    w.startVector = unitOr(s, AcGeVector3d::kXAxis);
    AcGeVector3d n = local.normal;
    n.transformBy(m);
    // A mirroring transform turns counterclockwise into clockwise: the same
    // arc then runs counterclockwise about the opposite normal.
    w.normal = unitOr(m.det() < 0.0 ? -n : n, AcGeVector3d::kZAxis);
    return stopIf(emitArc(w));
  }
  // Under a distorting transform the arc is divided in local coordinates with the transform's
  // scale as stretch, then mapped point by point. A full circle drops its repeated last point and
  // is drawn closed.
  std::vector<AcGePoint3d> points = divide(local, m.scale());
  for (AcGePoint3d& p : points) p.transformBy(m);
  if (local.full && points.size() > 1) points.pop_back();
  return stopIf(emitPolyline(points, local.full));
}

bool DrawContext::circle(const AcGePoint3d& center, double radius, const AcGeVector3d& normal) {
  // !(radius > 0.0) also rejects NaN radii.
  if (stopped_ || !(radius > 0.0) || skipped()) return stopped_;
  ArcPrim a;
  a.center = center;
  a.radius = radius;
  a.normal = unitOr(normal, AcGeVector3d::kZAxis);
  AcGeVector3d y;
  // A full circle may start anywhere in the plane, so any in-plane axis serves as its start
  // vector.
  qs::ge::arbitraryAxes(a.normal, a.startVector, y);
  a.sweep = kTwoPi;
  a.full = true;
  return drawArc(a);
}

bool DrawContext::circularArc(const AcGePoint3d& center, double radius, const AcGeVector3d& normal,
                              const AcGeVector3d& startVector, double sweepAngle, AcGiArcType arcType) {
  // Zero and non-finite sweeps draw nothing and do not stop the drawing.
  if (stopped_ || !(radius > 0.0) || !std::isfinite(sweepAngle) || sweepAngle == 0.0 || skipped()) return stopped_;
  ArcPrim a;
  a.center = center;
  a.radius = radius;
  a.normal = unitOr(normal, AcGeVector3d::kZAxis);
  a.startVector = inPlaneUnit(startVector, a.normal);
  if (sweepAngle < 0.0) {
    // Clockwise from the start is counterclockwise from the other end.
    a.startVector.rotateBy(sweepAngle, a.normal);
    sweepAngle = -sweepAngle;
  }
  a.sweep = std::min(sweepAngle, kTwoPi);
  AcGeVector3d endVector = a.startVector;
  endVector.rotateBy(a.sweep, a.normal);
  const AcGePoint3d start = center + a.startVector * radius;
  const AcGePoint3d end = center + endVector * radius;

  // Filled chord and sector arcs become one polygon: the divided arc, with the centre added for a
  // sector.
  if (arcType != kAcGiArcSimple && traits().fillType == kAcGiFillAlways) {
    std::vector<AcGePoint3d> outline = divide(a, xforms_.back().scale());
    if (arcType == kAcGiArcSector) outline.push_back(center);
    for (AcGePoint3d& p : outline) p.transformBy(xforms_.back());
    return stopIf(emitPolygon(outline, true));
  }
  // drawArc returns the stopped state, so true here means drawing has stopped.
  if (drawArc(a)) return true;
  if (arcType == kAcGiArcSimple) return stopped_;
  std::vector<AcGePoint3d> closing;
  // A sector is closed through the centre (end, centre, start); a chord runs from end straight
  // back to start.
  if (arcType == kAcGiArcSector) {
    closing = {end, center, start};
  } else {
    closing = {end, start};
  }
  for (AcGePoint3d& p : closing) p.transformBy(xforms_.back());
  return stopIf(emitPolyline(closing, false));
}

bool DrawContext::text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                       double height, double width, double oblique, const char* string) {
  AcGiTextStyle style;
  style.textSize = height;
  style.xScale = width;
  style.obliquingAngle = oblique;
  // Length -1 and raw false are ignored by the overload below, which reads only the style.
  return text(position, normal, direction, string, -1, false, style);
}

bool DrawContext::text(const AcGePoint3d& position, const AcGeVector3d& normal, const AcGeVector3d& direction,
                       const char* string, Adesk::Int32, Adesk::Boolean, const AcGiTextStyle& style) {
  const double height = style.textSize;
  const double width = style.xScale;
  const double oblique = style.obliquingAngle;
  // The height must be positive; this also rejects NaN.
  if (stopped_ || string == nullptr || !(height > 0.0) || skipped()) return stopped_;
  const AcGeVector3d n = unitOr(normal, AcGeVector3d::kZAxis);
  const AcGeVector3d xDir = inPlaneUnit(direction, n);
  // The y axis completes a right-handed frame with the normal, so text reads counterclockwise
  // about n.
  const AcGeVector3d yDir = n.crossProduct(xDir);

  TextParams params;
  params.height = height;
  params.widthFactor = width > 0.0 ? width : 1.0;
  params.oblique = std::isfinite(oblique) ? oblique : 0.0;
  // A tracking that is not positive or not finite falls back to 1.
  params.tracking = style.trackingPercent > 0.0 && std::isfinite(style.trackingPercent) ? style.trackingPercent : 1.0;
  // The stroke font has one weight and no italic: italic is a slant of its
  // own unless the text is slanted already.
  constexpr double kItalicSlant = 0.26;  // about 15 degrees
  if (style.italic && params.oblique == 0.0) params.oblique = kItalicSlant;
  const TextLayout layout = layoutSingleLine(string, params);

  const AcGeMatrix3d& m = xforms_.back();
  // Maps stroke-font layout coordinates (x along the text, y up from the baseline) into world
  // space through the current transform.
  auto place = [&](Pt p) { return m * (position + xDir * p.x + yDir * p.y); };

  TextPrim t;
  t.text = string;
  t.widthFactor = params.widthFactor;
  // The oblique stored here is the one asked for, without the italic slant, since the strokes
  // already show that slant.
  t.oblique = std::isfinite(oblique) ? oblique : 0.0;
  t.tracking = params.tracking;
  t.typeface = style.typeface;
  t.bold = style.bold;
  t.italic = style.italic;
  for (const Polyline& stroke : layout.strokes) {
    std::vector<AcGePoint3d> s;
    s.reserve(stroke.size());
    for (Pt p : stroke) s.push_back(place(p));
    t.strokes.push_back(std::move(s));
  }
  for (size_t i = 0; i < 4; ++i) t.box[i] = place(layout.box[i]);
  t.similar = m.isUniScaledOrtho();
  if (t.similar) {
    t.position = m * position;
    AcGeVector3d d = xDir;
    d.transformBy(m);
    // The height scales by the length of the transformed unit direction, the uniform scale of the
    // transform.
    t.height = height * d.length();
    t.direction = unitOr(d, AcGeVector3d::kXAxis);
    AcGeVector3d nn = n;
    nn.transformBy(m);
    t.normal = unitOr(m.det() < 0.0 ? -nn : nn, AcGeVector3d::kZAxis);
  } else {
    t.position = position;
    t.direction = xDir;
    t.normal = n;
    t.height = height;
  }
  return stopIf(emitText(t));
}

bool DrawContext::infinite(const AcGePoint3d& base, const AcGePoint3d& through, bool ray) {
  if (stopped_ || skipped()) return stopped_;
  const AcGeMatrix3d& m = xforms_.back();
  const AcGePoint3d a = m * base;
  const AcGeVector3d d = (m * through) - a;
  // A base and a through point that coincide after the transform give no direction, so nothing is
  // drawn and drawing does not stop.
  if (!(d.length() > 0.0)) return false;
  return stopIf(emitInfinite(a, d.normal(), ray));
}

bool DrawContext::xline(const AcGePoint3d& first, const AcGePoint3d& second) { return infinite(first, second, false); }

bool DrawContext::ray(const AcGePoint3d& base, const AcGePoint3d& through) { return infinite(base, through, true); }

// --- default sinks -------------------------------------------------------------------------

bool DrawContext::emitInfinite(const AcGePoint3d&, const AcGeVector3d&, bool) { return false; }

// The default outline ignores the fill, so consumers that need filled areas must override
// emitPolygon.
bool DrawContext::emitPolygon(std::span<const AcGePoint3d> points, bool) { return emitPolyline(points, true); }

bool DrawContext::emitArc(const ArcPrim& arc) {
  // The default division uses a stretch of 1, since the arc is already in world coordinates.
  std::vector<AcGePoint3d> points = divide(arc);
  if (arc.full && points.size() > 1) points.pop_back();
  return emitPolyline(points, arc.full);
}

bool DrawContext::emitText(const TextPrim& text) {
  // The first stroke whose sink asks to stop ends the text.
  for (const auto& stroke : text.strokes) {
    if (emitPolyline(stroke, false)) return true;
  }
  return false;
}

std::vector<AcGePoint3d> DrawContext::divide(const ArcPrim& arc, double stretch) const {
  // An absolute deviation is divided by the stretch; otherwise it is relative to the radius.
  // Capping it at the radius keeps the acos argument at or above zero.
  double dev = deviation_ > 0.0 ? deviation_ / std::max(stretch, 1e-300) : arc.radius * relativeDeviation_;
  dev = std::min(dev, arc.radius);
  // A chord of angle t departs from the arc by r(1 - cos(t/2)), so this step is the widest chord
  // within dev. Example: r=10 and dev=0.01 give about 0.0894 rad, and a full circle needs 71
  // segments. The default relative deviation of 1e-6 needs 2222 segments.
  const double step = 2.0 * std::acos(1.0 - dev / arc.radius);
  // At least one segment per 45 degrees, whatever the deviation. The count is clamped to 1..8192.
  const double minSegments = std::ceil(arc.sweep / (std::numbers::pi / 4.0));
  const double wanted = step > 0.0 ? std::ceil(arc.sweep / step) : 8192.0;
  const int segments = static_cast<int>(std::clamp(std::max(wanted, minSegments), 1.0, 8192.0));
  const AcGeVector3d u = arc.startVector;
  // v = normal × u makes increasing t run counterclockwise about the normal.
  const AcGeVector3d v = arc.normal.crossProduct(u);
  std::vector<AcGePoint3d> points;
  points.reserve(static_cast<size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const double t = arc.sweep * i / segments;
    points.push_back(arc.center + (u * std::cos(t) + v * std::sin(t)) * arc.radius);
  }
  return points;
}

}  // namespace qs::gi
