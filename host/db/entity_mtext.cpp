#include "db/entity_mtext.h"

#include <algorithm>
#include <cmath>

#include "db/entity_line.h"
#include "db/entity_text.h"
#include "gi/stroke_font.h"
#include "lisp/ads.h"

namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kMTextVersion = 1;
}

QS_RX_DEFINE_MEMBERS(AcDbMText, AcDbEntity, "MTEXT", []() -> AcRxObject* { return new AcDbMText; })

AcDbMText::AcDbMText() = default;

AcGePoint3d AcDbMText::location() const {
  assertReadEnabled();
  return location_;
}
Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& p) {
  assertWriteEnabled();
  location_ = p;
  return Acad::eOk;
}
AcGeVector3d AcDbMText::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbMText::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  const double angle = ent::angleInPlane(direction_, normal_);
  normal_ = n.normal();
  direction_ = ent::directionInPlane(angle, normal_);
  return Acad::eOk;
}
AcGeVector3d AcDbMText::direction() const {
  assertReadEnabled();
  return direction_;
}
Acad::ErrorStatus AcDbMText::setDirection(const AcGeVector3d& d) {
  const AcGeVector3d inPlane = d - normal_ * d.dotProduct(normal_);
  if (inPlane.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  direction_ = inPlane.normal();
  return Acad::eOk;
}
double AcDbMText::rotation() const {
  assertReadEnabled();
  return ent::angleInPlane(direction_, normal_);
}
Acad::ErrorStatus AcDbMText::setRotation(double angle) {
  assertWriteEnabled();
  direction_ = ent::directionInPlane(angle, normal_);
  return Acad::eOk;
}
double AcDbMText::width() const {
  assertReadEnabled();
  return width_;
}
Acad::ErrorStatus AcDbMText::setWidth(double w) {
  if (w < 0.0) return Acad::eNegativeValueNotAllowed;
  assertWriteEnabled();
  width_ = w;
  return Acad::eOk;
}
double AcDbMText::textHeight() const {
  assertReadEnabled();
  return textHeight_;
}
Acad::ErrorStatus AcDbMText::setTextHeight(double h) {
  if (!(h > 0.0)) return Acad::eInvalidInput;
  assertWriteEnabled();
  textHeight_ = h;
  return Acad::eOk;
}
AcDbMText::AttachmentPoint AcDbMText::attachment() const {
  assertReadEnabled();
  return attachment_;
}
Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint a) {
  if (a < kTopLeft || a > kBottomRight) return Acad::eInvalidInput;
  assertWriteEnabled();
  attachment_ = a;
  return Acad::eOk;
}
AcDbMText::FlowDirection AcDbMText::flowDirection() const {
  assertReadEnabled();
  return flow_;
}
Acad::ErrorStatus AcDbMText::setFlowDirection(FlowDirection f) {
  assertWriteEnabled();
  flow_ = f;
  return Acad::eOk;
}
std::string AcDbMText::contents() const {
  assertReadEnabled();
  return contents_;
}
const char* AcDbMText::contentsConst() const {
  assertReadEnabled();
  return contents_.c_str();
}
Acad::ErrorStatus AcDbMText::setContents(const char* text) {
  assertWriteEnabled();
  contents_ = text ? text : "";
  return Acad::eOk;
}
AcDbObjectId AcDbMText::textStyle() const {
  assertReadEnabled();
  return style_;
}
Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId style) {
  assertWriteEnabled();
  style_ = style;
  return Acad::eOk;
}
double AcDbMText::lineSpacingFactor() const {
  assertReadEnabled();
  return lineSpacingFactor_;
}
Acad::ErrorStatus AcDbMText::setLineSpacingFactor(double f) {
  if (!(f > 0.0)) return Acad::eInvalidInput;
  assertWriteEnabled();
  lineSpacingFactor_ = f;
  return Acad::eOk;
}
int AcDbMText::lineSpacingStyle() const {
  assertReadEnabled();
  return lineSpacingStyle_;
}
Acad::ErrorStatus AcDbMText::setLineSpacingStyle(int style) {
  assertWriteEnabled();
  lineSpacingStyle_ = style;
  return Acad::eOk;
}

AcDbMText::Layout AcDbMText::layout() const {
  Layout out;
  qs::gi::MTextStyle base;
  base.height = textHeight_;
  out.styled = qs::gi::layoutMTextRuns(qs::gi::parseMTextRuns(contents_, base), width_, attachment_,
                                       lineSpacingFactor_);
  const qs::gi::MTextLayout& st = out.styled;
  out.width = st.width;
  out.height = st.height;
  for (size_t i = 0; i < st.lines.size(); ++i) {
    out.lines.push_back(Line{st.lines[i], place(st.lineStarts[i].x, st.lineStarts[i].y), st.lineWidths[i]});
  }
  out.box[0] = place(st.left, st.top);
  out.box[1] = place(st.left + st.width, st.top);
  out.box[2] = place(st.left + st.width, st.top - st.height);
  out.box[3] = place(st.left, st.top - st.height);
  return out;
}

AcGePoint3d AcDbMText::place(double x, double y) const {
  // From the text's own frame (the location at the origin) to the world.
  const AcGePoint3d origin = ent::toOcs(location_, normal_);
  const double rot = ent::angleInPlane(direction_, normal_);
  const double c = std::cos(rot), s = std::sin(rot);
  return ent::toWcs(AcGePoint3d(origin.x + x * c - y * s, origin.y + x * s + y * c, origin.z), normal_);
}

std::vector<AcDbMText::Line> AcDbMText::lines() const {
  assertReadEnabled();
  return layout().lines;
}

double AcDbMText::actualWidth() const {
  assertReadEnabled();
  return layout().width;
}
double AcDbMText::actualHeight() const {
  assertReadEnabled();
  return layout().height;
}
double AcDbMText::ascent() const {
  assertReadEnabled();
  return qs::gi::ascent(textHeight_);
}
double AcDbMText::descent() const {
  assertReadEnabled();
  return qs::gi::descent(textHeight_);
}

std::string AcDbMText::text() const {
  assertReadEnabled();
  std::string out;
  for (const std::string& para : qs::gi::parseMText(contents_)) {
    if (!out.empty()) out += '\n';
    out += para;
  }
  return out;
}

Acad::ErrorStatus AcDbMText::getBoundingPoints(AcGePoint3dArray& points) const {
  assertReadEnabled();
  const Layout lay = layout();
  points.append(lay.box[0]);
  points.append(lay.box[1]);
  points.append(lay.box[3]);
  points.append(lay.box[2]);
  return Acad::eOk;
}

bool AcDbMText::subWorldDraw(AcGiWorldDraw* wd) const {
  const Layout lay = layout();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const AcCmColor own = traits.trueColor();
  // Runs in colours of their own switch the traits and switch them back.
  auto colour = [&](const qs::gi::MTextStyle& st) {
    if (st.trueColor) {
      AcCmColor c;
      c.setRGB(st.r, st.g, st.b);
      traits.setTrueColor(c);
    } else if (st.colorIndex > 0) {
      traits.setColor(static_cast<Adesk::UInt16>(st.colorIndex));
    } else {
      traits.setTrueColor(own);
    }
  };
  for (const qs::gi::MTextPiece& piece : lay.styled.pieces) {
    if (piece.text.find_first_not_of(' ') == std::string::npos) continue;
    colour(piece.style);
    AcGiTextStyle style;
    style.textSize = piece.style.height;
    style.xScale = piece.style.widthFactor;
    style.obliquingAngle = piece.style.oblique;
    style.typeface = piece.style.font;
    style.bold = piece.style.bold;
    style.italic = piece.style.italic;
    style.trackingPercent = piece.style.tracking;
    if (wd->geometry().text(place(piece.baseline.x, piece.baseline.y), normal_, direction_, piece.text.c_str(), -1,
                            false, style)) {
      break;
    }
  }
  for (const qs::gi::MTextRule& rule : lay.styled.rules) {
    colour(rule.style);
    const AcGePoint3d pts[2] = {place(rule.a.x, rule.a.y), place(rule.b.x, rule.b.y)};
    if (wd->geometry().polyline(2, pts)) break;
  }
  traits.setTrueColor(own);
  return true;
}

Acad::ErrorStatus AcDbMText::subTransformBy(const AcGeMatrix3d& xform) {
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0) return Acad::eNotApplicable;
  assertWriteEnabled();
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  const AcGeVector3d dir = ent::linearPart(xform, direction_).normal();
  const AcGeVector3d newNormal = ent::unitNormal(ent::linearPart(xform, normal_));
  const bool keepsTurn = ent::linearPart(xform, x).crossProduct(ent::linearPart(xform, y)).dotProduct(newNormal) > 0.0;
  location_.transformBy(xform);
  normal_ = newNormal;
  textHeight_ *= s;
  if (!qs::gi::isUnboundedWidth(width_)) width_ *= s;
  direction_ = dir;
  if (!keepsTurn) {
    AcGeVector3d nx, ny;
    qs::ge::arbitraryAxes(normal_, nx, ny);
    const int column = (attachment_ - 1) % 3;
    const int row = (attachment_ - 1) / 3;
    if (dir.dotProduct(nx) < -1e-12) {
      // Read the other way; the box's left and right change places.
      direction_ = -dir;
      attachment_ = static_cast<AttachmentPoint>(row * 3 + (2 - column) + 1);
    } else {
      // Upright again; the box's top and bottom change places.
      attachment_ = static_cast<AttachmentPoint>((2 - row) * 3 + column + 1);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  gripPoints.append(location_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (indices.contains(0)) location_ += offset;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d&,
                                               const AcGePoint3d&, const AcGeMatrix3d&, AcGePoint3dArray& snapPoints,
                                               AcDbIntArray&) const {
  if (mode == AcDb::kOsModeIns) snapPoints.append(location_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::subGetGeomExtents(AcDbExtents& extents) const {
  const Layout lay = layout();
  for (const AcGePoint3d& c : lay.box) extents.addPoint(c);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::subExplode(AcDbVoidPtrArray& entitySet) const {
  // A text per styled piece, a line per rule; fonts other than the stroke
  // font are not carried over.
  const double rot = ent::angleInPlane(direction_, normal_);
  const Layout lay = layout();
  auto recolour = [&](AcDbEntity* e, const qs::gi::MTextStyle& st) {
    if (st.trueColor) {
      AcCmColor c;
      c.setRGB(st.r, st.g, st.b);
      e->setColor(c);
    } else if (st.colorIndex > 0) {
      e->setColorIndex(static_cast<Adesk::UInt16>(st.colorIndex));
    }
  };
  for (const qs::gi::MTextPiece& piece : lay.styled.pieces) {
    if (piece.text.find_first_not_of(' ') == std::string::npos) continue;
    auto* text = new AcDbText(place(piece.baseline.x, piece.baseline.y), piece.text.c_str(), style_,
                              piece.style.height, rot);
    text->setNormal(normal_);
    text->setPropertiesFrom(this);
    if (piece.style.widthFactor != 1.0) text->setWidthFactor(piece.style.widthFactor);
    if (piece.style.oblique != 0.0) text->setOblique(piece.style.oblique);
    recolour(text, piece.style);
    entitySet.append(text);
  }
  for (const qs::gi::MTextRule& rule : lay.styled.rules) {
    auto* line = new AcDbLine(place(rule.a.x, rule.a.y), place(rule.b.x, rule.b.y));
    line->setPropertiesFrom(this);
    recolour(line, rule.style);
    entitySet.append(line);
  }
  return Acad::eOk;
}

void AcDbMText::subList() const {
  AcDbEntity::subList();
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "Location:", location_.x, location_.y, location_.z);
  acutPrintf("%16s %10.4f\n", "Width:", width_);
  acutPrintf("%16s %10.4f\n", "Text height:", textHeight_);
  acutPrintf("%16s %10.4f\n", "Rotation:", ent::toDegrees(ent::angleInPlane(direction_, normal_)));
  acutPrintf("%16s %s\n", "Style:", ent::recordName(style_, "Standard").c_str());
  acutPrintf("%16s %s\n", "Contents:", contents_.c_str());
}

Acad::ErrorStatus AcDbMText::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kMTextVersion);
  filer->writePoint3d(location_);
  filer->writeVector3d(normal_);
  filer->writeVector3d(direction_);
  filer->writeString(contents_);
  filer->writeInt16(static_cast<Adesk::Int16>(attachment_));
  filer->writeInt16(static_cast<Adesk::Int16>(flow_));
  filer->writeDouble(width_);
  filer->writeDouble(textHeight_);
  filer->writeHardPointerId(style_);
  filer->writeDouble(lineSpacingFactor_);
  filer->writeInt16(static_cast<Adesk::Int16>(lineSpacingStyle_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0, attachment = 0, flow = 0, spacingStyle = 0;
  if ((es = ent::readVersion(filer, kMTextVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&location_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&direction_)) != Acad::eOk) return es;
  if ((es = filer->readString(contents_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&attachment)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&flow)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&width_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&textHeight_)) != Acad::eOk) return es;
  if ((es = ent::readId(filer, style_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&lineSpacingFactor_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&spacingStyle)) != Acad::eOk) return es;
  if (attachment < kTopLeft || attachment > kBottomRight || flow < kLtoR || flow > kByStyle) return Acad::eInvalidInput;
  attachment_ = static_cast<AttachmentPoint>(attachment);
  flow_ = static_cast<FlowDirection>(flow);
  lineSpacingStyle_ = spacingStyle;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeSubclassMarker("AcDbMText");
  filer->writeItem(10, location_);
  filer->writeItem(40, textHeight_);
  filer->writeItem(41, width_);
  filer->writeItem(71, static_cast<int>(attachment_));
  filer->writeItem(72, static_cast<int>(flow_));
  ent::writeLongString(filer, contents_);
  filer->writeItem(7, ent::recordName(style_, "Standard"));
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
  filer->writeItem(11, direction_);
  const Layout lay = layout();
  filer->writeItem(42, lay.width);
  filer->writeItem(43, lay.height);
  filer->writeItem(73, lineSpacingStyle_);
  filer->writeItem(44, lineSpacingFactor_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbMText::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  contents_.clear();
  normal_ = AcGeVector3d::kZAxis;
  attachment_ = kTopLeft;
  flow_ = kLtoR;
  width_ = 0.0;
  lineSpacingFactor_ = 1.0;
  lineSpacingStyle_ = 1;
  style_.setNull();
  AcGeVector3d dir;
  bool dirGiven = false;
  double angle = 0.0;
  AcDbDatabase* db = filer->database();
  es = ent::readDxfSection(filer, "AcDbMText", [&](const ent::DxfValue& v) {
    switch (v.code) {
      case 10: location_ = v.point; break;
      case 40: textHeight_ = v.real; break;
      case 41: width_ = v.real; break;
      case 71:
        if (v.integer >= kTopLeft && v.integer <= kBottomRight) attachment_ = static_cast<AttachmentPoint>(v.integer);
        break;
      case 72:
        if (v.integer >= kLtoR && v.integer <= kByStyle) flow_ = static_cast<FlowDirection>(v.integer);
        break;
      case 1:
      case 3: contents_ += v.text; break;
      case 7: style_ = ent::textStyleByName(db, v.text); break;
      case 210: normal_ = ent::unitNormal(v.point.asVector()); break;
      case 11:
        dir = v.point.asVector();
        dirGiven = true;
        break;
      case 50: angle = v.real; break;
      case 73: lineSpacingStyle_ = v.integer; break;
      case 44: lineSpacingFactor_ = v.real; break;
      default: break;
    }
  });
  const AcGeVector3d inPlane = dir - normal_ * dir.dotProduct(normal_);
  direction_ = dirGiven && !inPlane.isZeroLength() ? inPlane.normal() : ent::directionInPlane(angle, normal_);
  // Without a style the text uses the drawing's standard one, which is also
  // what it is written with.
  if (style_.isNull()) style_ = ent::textStyleByName(db, "Standard");
  return es;
}
