#include "db/entity_text.h"

#include <cmath>

#include "gi/stroke_font.h"
#include "lisp/ads.h"

namespace ent = qs::db::ent;

namespace {
constexpr Adesk::Int16 kTextVersion = 1;
constexpr Adesk::Int16 kAttdefVersion = 1;
constexpr Adesk::Int16 kAttribVersion = 1;

bool usesAlignmentPoint(AcDb::TextHorzMode h, AcDb::TextVertMode v) {
  return !(h == AcDb::kTextLeft && v == AcDb::kTextBase);
}
bool isTwoPoint(AcDb::TextHorzMode h) { return h == AcDb::kTextAlign || h == AcDb::kTextFit; }
}  // namespace

QS_RX_DEFINE_MEMBERS(AcDbText, AcDbEntity, "TEXT", []() -> AcRxObject* { return new AcDbText; })

AcDbText::AcDbText() = default;
AcDbText::AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style, double height, double rotation)
    : position_(position),
      alignment_(position),
      rotation_(rotation),
      height_(height),
      text_(text ? text : ""),
      style_(style) {}

AcGePoint3d AcDbText::position() const {
  assertReadEnabled();
  return position_;
}
Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& p) {
  assertWriteEnabled();
  position_ = p;
  // Left/baseline text has no alignment point of its own: it follows the
  // position, as a drawing file read back gives it.
  if (!usesAlignmentPoint(hmode_, vmode_)) alignment_ = p;
  return Acad::eOk;
}
AcGePoint3d AcDbText::alignmentPoint() const {
  assertReadEnabled();
  return alignment_;
}
Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  alignment_ = p;
  return Acad::eOk;
}
bool AcDbText::isDefaultAlignment() const {
  assertReadEnabled();
  return !usesAlignmentPoint(hmode_, vmode_);
}
AcGeVector3d AcDbText::normal() const {
  assertReadEnabled();
  return normal_;
}
Acad::ErrorStatus AcDbText::setNormal(const AcGeVector3d& n) {
  if (n.isZeroLength()) return Acad::eInvalidInput;
  assertWriteEnabled();
  normal_ = n.normal();
  return Acad::eOk;
}
double AcDbText::thickness() const {
  assertReadEnabled();
  return thickness_;
}
Acad::ErrorStatus AcDbText::setThickness(double t) {
  assertWriteEnabled();
  thickness_ = t;
  return Acad::eOk;
}
double AcDbText::oblique() const {
  assertReadEnabled();
  return oblique_;
}
Acad::ErrorStatus AcDbText::setOblique(double angle) {
  assertWriteEnabled();
  oblique_ = angle;
  return Acad::eOk;
}
double AcDbText::rotation() const {
  assertReadEnabled();
  return rotation_;
}
Acad::ErrorStatus AcDbText::setRotation(double angle) {
  assertWriteEnabled();
  rotation_ = angle;
  return Acad::eOk;
}
double AcDbText::height() const {
  assertReadEnabled();
  return height_;
}
Acad::ErrorStatus AcDbText::setHeight(double h) {
  if (!(h > 0.0)) return Acad::eInvalidInput;
  assertWriteEnabled();
  height_ = h;
  return Acad::eOk;
}
double AcDbText::widthFactor() const {
  assertReadEnabled();
  return widthFactor_;
}
Acad::ErrorStatus AcDbText::setWidthFactor(double f) {
  if (!(f > 0.0)) return Acad::eInvalidInput;
  assertWriteEnabled();
  widthFactor_ = f;
  return Acad::eOk;
}
bool AcDbText::isMirroredInX() const {
  assertReadEnabled();
  return (generation_ & 2) != 0;
}
Acad::ErrorStatus AcDbText::mirrorInX(bool on) {
  assertWriteEnabled();
  generation_ = on ? (generation_ | 2) : (generation_ & ~2);
  return Acad::eOk;
}
bool AcDbText::isMirroredInY() const {
  assertReadEnabled();
  return (generation_ & 4) != 0;
}
Acad::ErrorStatus AcDbText::mirrorInY(bool on) {
  assertWriteEnabled();
  generation_ = on ? (generation_ | 4) : (generation_ & ~4);
  return Acad::eOk;
}
std::string AcDbText::textString() const {
  assertReadEnabled();
  return text_;
}
const char* AcDbText::textStringConst() const {
  assertReadEnabled();
  return text_.c_str();
}
Acad::ErrorStatus AcDbText::setTextString(const char* text) {
  assertWriteEnabled();
  text_ = text ? text : "";
  return Acad::eOk;
}
AcDbObjectId AcDbText::textStyle() const {
  assertReadEnabled();
  return style_;
}
Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style) {
  assertWriteEnabled();
  style_ = style;
  return Acad::eOk;
}
AcDb::TextHorzMode AcDbText::horizontalMode() const {
  assertReadEnabled();
  return hmode_;
}
Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode) {
  assertWriteEnabled();
  hmode_ = mode;
  return Acad::eOk;
}
AcDb::TextVertMode AcDbText::verticalMode() const {
  assertReadEnabled();
  return vmode_;
}
Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode) {
  assertWriteEnabled();
  vmode_ = mode;
  return Acad::eOk;
}

std::string AcDbText::displayString() const { return qs::gi::decodeTextCodes(text_); }

AcDbText::Placement AcDbText::placement() const {
  const AcGePoint3d po = ent::toOcs(position_, normal_);
  const AcGePoint3d ao = ent::toOcs(alignment_, normal_);
  qs::gi::TextParams tp;
  tp.position = {po.x, po.y};
  tp.alignPoint = usesAlignmentPoint(hmode_, vmode_) ? qs::gi::Pt{ao.x, ao.y} : tp.position;
  tp.height = height_;
  tp.rotation = rotation_;
  tp.widthFactor = widthFactor_;
  tp.oblique = oblique_;
  tp.hAlign = static_cast<qs::gi::HAlign>(hmode_);
  tp.vAlign = static_cast<qs::gi::VAlign>(vmode_);
  const std::string shown = displayString();
  const qs::gi::TextLayout lay = qs::gi::layoutSingleLine(shown, tp);
  const double z = usesAlignmentPoint(hmode_, vmode_) && !isTwoPoint(hmode_) ? ao.z : po.z;
  Placement out;
  for (int i = 0; i < 4; ++i) out.box[i] = ent::toWcs(AcGePoint3d(lay.box[i].x, lay.box[i].y, z), normal_);
  out.start = out.box[3];
  out.height = lay.height;
  out.width = lay.width;
  double angle = rotation_;
  if (isTwoPoint(hmode_) && !ao.convert2d().isEqualTo(po.convert2d())) angle = std::atan2(ao.y - po.y, ao.x - po.x);
  out.direction = ent::directionInPlane(angle, normal_);
  const double natural = qs::gi::measureLine(shown, lay.height, 1.0);
  out.widthFactor = natural > 0.0 ? lay.width / natural : widthFactor_;
  return out;
}

Acad::ErrorStatus AcDbText::adjustAlignment(const AcDbDatabase*) {
  assertWriteEnabled();
  if (!usesAlignmentPoint(hmode_, vmode_)) return Acad::eOk;
  const Placement p = placement();
  if (isTwoPoint(hmode_)) {
    rotation_ = ent::angleInPlane(p.direction, normal_);
  } else {
    position_ = p.start;
  }
  return Acad::eOk;
}

AcGePoint3d AcDbText::referencePoint() const {
  return usesAlignmentPoint(hmode_, vmode_) && !isTwoPoint(hmode_) ? alignment_ : position_;
}

void AcDbText::drawString(AcGiWorldDraw* wd, const std::string& text) const {
  AcDbText shown;
  shown.copyTextFields(*this);
  shown.text_ = text;
  const Placement p = shown.placement();
  if (p.width <= 0.0) return;
  wd->geometry().text(p.start, normal_, p.direction, p.height, p.widthFactor, oblique_,
                      shown.displayString().c_str());
}

bool AcDbText::subWorldDraw(AcGiWorldDraw* wd) const {
  drawString(wd, text_);
  return true;
}

Acad::ErrorStatus AcDbText::subTransformBy(const AcGeMatrix3d& xform) {
  const double s = ent::uniformScaleInPlane(xform, normal_);
  if (s <= 0.0) return Acad::eNotApplicable;
  assertWriteEnabled();
  AcGeVector3d x, y;
  qs::ge::arbitraryAxes(normal_, x, y);
  const Placement before = placement();
  const AcGeVector3d dir = ent::linearPart(xform, before.direction).normal();
  const AcGeVector3d up = ent::linearPart(xform, normal_.crossProduct(before.direction)).normal();
  const AcGeVector3d newNormal = ent::unitNormal(ent::linearPart(xform, normal_));
  const bool keepsTurn = ent::linearPart(xform, x).crossProduct(ent::linearPart(xform, y)).dotProduct(newNormal) > 0.0;
  AcGePoint3d pos = position_;
  AcGePoint3d align = alignment_;
  // Where the baseline passes under a bottom-aligned reference point.
  AcGePoint3d baselineUnderAlign = alignment_ + normal_.crossProduct(before.direction) * (height_ / 3.0);
  baselineUnderAlign.transformBy(xform);
  pos.transformBy(xform);
  align.transformBy(xform);
  height_ *= s;
  normal_ = newNormal;
  AcGeVector3d readDir = dir;
  if (!keepsTurn) {
    AcGeVector3d nx, ny;
    qs::ge::arbitraryAxes(normal_, nx, ny);
    if (dir.dotProduct(nx) < -1e-12) {
      // Reflected across the reading direction: read the other way and
      // mirror the justification left to right.
      readDir = -dir;
      if (!usesAlignmentPoint(hmode_, vmode_)) {
        hmode_ = AcDb::kTextRight;
        align = pos;
      } else if (hmode_ == AcDb::kTextLeft) {
        hmode_ = AcDb::kTextRight;
      } else if (hmode_ == AcDb::kTextRight) {
        hmode_ = AcDb::kTextLeft;
      } else if (isTwoPoint(hmode_)) {
        std::swap(pos, align);
      }
    } else {
      // Reflected across the glyphs' up direction: the old baseline becomes
      // the top of the text.
      if (isTwoPoint(hmode_)) {
        pos += up * height_;
        align += up * height_;
      } else {
        if (!usesAlignmentPoint(hmode_, vmode_)) align = pos;
        switch (vmode_) {
          case AcDb::kTextBase: vmode_ = AcDb::kTextTop; break;
          case AcDb::kTextTop: vmode_ = AcDb::kTextBase; break;
          case AcDb::kTextBottom:
            vmode_ = AcDb::kTextTop;
            align = baselineUnderAlign;
            break;
          default: break;
        }
      }
    }
  }
  position_ = pos;
  alignment_ = align;
  rotation_ = ent::angleInPlane(readDir, normal_);
  if (usesAlignmentPoint(hmode_, vmode_)) {
    const Placement p = placement();
    if (!isTwoPoint(hmode_)) position_ = p.start;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&, AcDbIntArray&) const {
  gripPoints.append(referencePoint());
  if (isTwoPoint(hmode_)) gripPoints.append(alignment_);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (isTwoPoint(hmode_)) {
    if (indices.contains(0)) position_ += offset;
    if (indices.contains(1)) alignment_ += offset;
    return adjustAlignment();
  }
  if (indices.contains(0)) {
    position_ += offset;
    alignment_ += offset;
  }
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker, const AcGePoint3d&,
                                              const AcGePoint3d&, const AcGeMatrix3d&, AcGePoint3dArray& snapPoints,
                                              AcDbIntArray&) const {
  if (mode == AcDb::kOsModeIns) snapPoints.append(referencePoint());
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subGetGeomExtents(AcDbExtents& extents) const {
  const Placement p = placement();
  for (const AcGePoint3d& c : p.box) extents.addPoint(c);
  return Acad::eOk;
}

Acad::ErrorStatus AcDbText::subExplode(AcDbVoidPtrArray&) const { return Acad::eNotApplicable; }

void AcDbText::subList() const {
  AcDbEntity::subList();
  acutPrintf("%16s %s\n", "Style =", ent::recordName(style_, "Standard").c_str());
  acutPrintf("%16s X=%10.4f  Y=%10.4f  Z=%10.4f\n", "start point,", position_.x, position_.y, position_.z);
  acutPrintf("%16s %10.4f\n", "height", height_);
  acutPrintf("%16s %s\n", "text", text_.c_str());
  acutPrintf("%16s %10.4f\n", "rotation angle", ent::toDegrees(rotation_));
  acutPrintf("%16s %10.4f\n", "width factor", widthFactor_);
  acutPrintf("%16s %10.4f\n", "obliquing angle", ent::toDegrees(oblique_));
}

void AcDbText::copyTextFields(const AcDbText& o) {
  position_ = o.position_;
  alignment_ = o.alignment_;
  normal_ = o.normal_;
  thickness_ = o.thickness_;
  oblique_ = o.oblique_;
  rotation_ = o.rotation_;
  height_ = o.height_;
  widthFactor_ = o.widthFactor_;
  generation_ = o.generation_;
  text_ = o.text_;
  style_ = o.style_;
  hmode_ = o.hmode_;
  vmode_ = o.vmode_;
}

Acad::ErrorStatus AcDbText::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kTextVersion);
  filer->writePoint3d(position_);
  filer->writePoint3d(alignment_);
  filer->writeVector3d(normal_);
  filer->writeDouble(thickness_);
  filer->writeDouble(oblique_);
  filer->writeDouble(rotation_);
  filer->writeDouble(height_);
  filer->writeDouble(widthFactor_);
  filer->writeInt16(static_cast<Adesk::Int16>(generation_));
  filer->writeString(text_);
  filer->writeHardPointerId(style_);
  filer->writeInt16(static_cast<Adesk::Int16>(hmode_));
  filer->writeInt16(static_cast<Adesk::Int16>(vmode_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbText::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0;
  if ((es = ent::readVersion(filer, kTextVersion, version)) != Acad::eOk) return es;
  Adesk::Int16 generation = 0, h = 0, v = 0;
  if ((es = filer->readPoint3d(&position_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&alignment_)) != Acad::eOk) return es;
  if ((es = filer->readVector3d(&normal_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&thickness_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&oblique_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&rotation_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&height_)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&widthFactor_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&generation)) != Acad::eOk) return es;
  if ((es = filer->readString(text_)) != Acad::eOk) return es;
  if ((es = ent::readId(filer, style_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&h)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&v)) != Acad::eOk) return es;
  if (h < AcDb::kTextLeft || h > AcDb::kTextFit || v < AcDb::kTextBase || v > AcDb::kTextTop)
    return Acad::eInvalidInput;
  generation_ = generation;
  hmode_ = static_cast<AcDb::TextHorzMode>(h);
  vmode_ = static_cast<AcDb::TextVertMode>(v);
  return Acad::eOk;
}

void AcDbText::dxfOutTextSection(AcDbDxfFiler* filer) const {
  filer->writeSubclassMarker("AcDbText");
  if (thickness_ != 0.0) filer->writeItem(39, thickness_);
  filer->writeItem(10, ent::toOcs(position_, normal_));
  filer->writeItem(40, height_);
  filer->writeItem(1, text_);
  if (rotation_ != 0.0) filer->writeItem(50, ent::toDegrees(rotation_));
  if (widthFactor_ != 1.0) filer->writeItem(41, widthFactor_);
  if (oblique_ != 0.0) filer->writeItem(51, ent::toDegrees(oblique_));
  filer->writeItem(7, ent::recordName(style_, "Standard"));
  if (generation_ != 0) filer->writeItem(71, generation_);
  if (hmode_ != AcDb::kTextLeft) filer->writeItem(72, static_cast<int>(hmode_));
  if (usesAlignmentPoint(hmode_, vmode_)) filer->writeItem(11, ent::toOcs(alignment_, normal_));
  if (!normal_.isEqualTo(AcGeVector3d::kZAxis)) filer->writeItem(210, normal_);
}

void AcDbText::resetTextDefaults() {
  thickness_ = oblique_ = rotation_ = 0.0;
  widthFactor_ = 1.0;
  generation_ = 0;
  normal_ = AcGeVector3d::kZAxis;
  hmode_ = AcDb::kTextLeft;
  vmode_ = AcDb::kTextBase;
  style_.setNull();
}

bool AcDbText::readTextItem(const ent::DxfValue& v, DxfState& state) {
  switch (v.code) {
    case 10: state.position = v.point; return true;
    case 11:
      state.alignment = v.point;
      state.alignmentGiven = true;
      return true;
    case 39: thickness_ = v.real; return true;
    case 40: height_ = v.real; return true;
    case 1: text_ = v.text; return true;
    case 50: rotation_ = ent::toRadians(v.real); return true;
    case 41: widthFactor_ = v.real; return true;
    case 51: oblique_ = ent::toRadians(v.real); return true;
    case 7: style_ = ent::textStyleByName(state.db, v.text); return true;
    case 71: generation_ = v.integer; return true;
    case 72:
      if (v.integer >= AcDb::kTextLeft && v.integer <= AcDb::kTextFit) hmode_ = static_cast<AcDb::TextHorzMode>(v.integer);
      return true;
    case 210: normal_ = ent::unitNormal(v.point.asVector()); return true;
    default: return false;
  }
}

void AcDbText::finishTextRead(const DxfState& state) {
  // A text without a style names the drawing's standard one, which is also
  // what it is written with.
  if (style_.isNull()) style_ = ent::textStyleByName(state.db, "Standard");
  position_ = ent::toWcs(state.position, normal_);
  alignment_ = state.alignmentGiven ? ent::toWcs(state.alignment, normal_) : position_;
}

Acad::ErrorStatus AcDbText::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  dxfOutTextSection(filer);
  filer->writeSubclassMarker("AcDbText");
  if (vmode_ != AcDb::kTextBase) filer->writeItem(73, static_cast<int>(vmode_));
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbText::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  resetTextDefaults();
  DxfState state;
  state.db = filer->database();
  auto onItem = [&](const ent::DxfValue& v) {
    if (readTextItem(v, state)) return;
    if (v.code == 73 && v.integer >= AcDb::kTextBase && v.integer <= AcDb::kTextTop)
      vmode_ = static_cast<AcDb::TextVertMode>(v.integer);
  };
  es = ent::readDxfSection(filer, "AcDbText", onItem);
  // The second section holds the vertical alignment.
  if (es == Acad::eOk) es = ent::readDxfSection(filer, "AcDbText", onItem);
  finishTextRead(state);
  return es;
}

// --- AcDbAttributeDefinition ------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, "ATTDEF",
                     []() -> AcRxObject* { return new AcDbAttributeDefinition; })

AcDbAttributeDefinition::AcDbAttributeDefinition() = default;
AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const char* defaultText,
                                                 const char* tag, const char* prompt, AcDbObjectId style)
    : AcDbText(position, defaultText, style), tag_(tag ? tag : ""), prompt_(prompt ? prompt : "") {}

std::string AcDbAttributeDefinition::tag() const {
  assertReadEnabled();
  return tag_;
}
const char* AcDbAttributeDefinition::tagConst() const {
  assertReadEnabled();
  return tag_.c_str();
}
Acad::ErrorStatus AcDbAttributeDefinition::setTag(const char* tag) {
  assertWriteEnabled();
  tag_ = tag ? tag : "";
  return Acad::eOk;
}
std::string AcDbAttributeDefinition::prompt() const {
  assertReadEnabled();
  return prompt_;
}
const char* AcDbAttributeDefinition::promptConst() const {
  assertReadEnabled();
  return prompt_.c_str();
}
Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const char* prompt) {
  assertWriteEnabled();
  prompt_ = prompt ? prompt : "";
  return Acad::eOk;
}

namespace {
// The groups attribute definitions and attributes share after their text
// section: tag, flags, field length, vertical mode and position lock.
void writeAttributeGroups(AcDbDxfFiler* filer, const std::string& tag, int flags, Adesk::UInt16 fieldLength,
                          AcDb::TextVertMode vmode, bool lockPosition) {
  filer->writeItem(2, tag);
  filer->writeItem(70, flags);
  if (fieldLength != 0) filer->writeItem(73, static_cast<int>(fieldLength));
  if (vmode != AcDb::kTextBase) filer->writeItem(74, static_cast<int>(vmode));
  if (lockPosition) filer->writeItem(280, 1);
}

// Reads one of those shared groups; false for any other group code.
bool readAttributeGroup(const ent::DxfValue& v, AcDbText& text, std::string& tag, int& flags,
                        Adesk::UInt16& fieldLength, bool& lockPosition) {
  switch (v.code) {
    case 2: tag = v.text; return true;
    case 70: flags = v.integer; return true;
    case 73: fieldLength = static_cast<Adesk::UInt16>(v.integer); return true;
    case 74:
      if (v.integer >= AcDb::kTextBase && v.integer <= AcDb::kTextTop)
        text.setVerticalMode(static_cast<AcDb::TextVertMode>(v.integer));
      return true;
    case 280: lockPosition = v.integer != 0; return true;
    default: return false;
  }
}

Acad::ErrorStatus setFlag(AcDbObject* obj, int& flags, int bit, bool on) {
  obj->assertWriteEnabled();
  flags = on ? (flags | bit) : (flags & ~bit);
  return Acad::eOk;
}
}  // namespace

bool AcDbAttributeDefinition::isInvisible() const { return (flags_ & 1) != 0; }
Acad::ErrorStatus AcDbAttributeDefinition::setInvisible(bool on) { return setFlag(this, flags_, 1, on); }
bool AcDbAttributeDefinition::isConstant() const { return (flags_ & 2) != 0; }
Acad::ErrorStatus AcDbAttributeDefinition::setConstant(bool on) { return setFlag(this, flags_, 2, on); }
bool AcDbAttributeDefinition::isVerifiable() const { return (flags_ & 4) != 0; }
Acad::ErrorStatus AcDbAttributeDefinition::setVerifiable(bool on) { return setFlag(this, flags_, 4, on); }
bool AcDbAttributeDefinition::isPreset() const { return (flags_ & 8) != 0; }
Acad::ErrorStatus AcDbAttributeDefinition::setPreset(bool on) { return setFlag(this, flags_, 8, on); }
bool AcDbAttributeDefinition::lockPositionInBlock() const { return lockPosition_; }
Acad::ErrorStatus AcDbAttributeDefinition::setLockPositionInBlock(bool on) {
  assertWriteEnabled();
  lockPosition_ = on;
  return Acad::eOk;
}
Adesk::UInt16 AcDbAttributeDefinition::fieldLength() const { return fieldLength_; }
Acad::ErrorStatus AcDbAttributeDefinition::setFieldLength(Adesk::UInt16 length) {
  assertWriteEnabled();
  fieldLength_ = length;
  return Acad::eOk;
}

bool AcDbAttributeDefinition::subWorldDraw(AcGiWorldDraw* wd) const {
  drawString(wd, tag_);
  return true;
}

void AcDbAttributeDefinition::subList() const {
  AcDbText::subList();
  acutPrintf("%16s %s\n", "Tag:", tag_.c_str());
  acutPrintf("%16s %s\n", "Prompt:", prompt_.c_str());
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kAttdefVersion);
  filer->writeString(tag_);
  filer->writeString(prompt_);
  filer->writeInt16(static_cast<Adesk::Int16>(flags_));
  filer->writeBool(lockPosition_);
  filer->writeUInt16(fieldLength_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dwgInFields(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0, flags = 0;
  if ((es = ent::readVersion(filer, kAttdefVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readString(tag_)) != Acad::eOk) return es;
  if ((es = filer->readString(prompt_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&flags)) != Acad::eOk) return es;
  flags_ = flags;
  if ((es = filer->readBool(&lockPosition_)) != Acad::eOk) return es;
  return filer->readUInt16(&fieldLength_);
}

Acad::ErrorStatus AcDbAttributeDefinition::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  dxfOutTextSection(filer);
  filer->writeSubclassMarker("AcDbAttributeDefinition");
  filer->writeItem(3, prompt_);
  writeAttributeGroups(filer, tag_, flags_, fieldLength_, verticalMode(), lockPosition_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttributeDefinition::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  resetTextDefaults();
  flags_ = 0;
  lockPosition_ = false;
  fieldLength_ = 0;
  DxfState state;
  state.db = filer->database();
  auto onItem = [&](const ent::DxfValue& v) {
    if (readTextItem(v, state)) return;
    if (readAttributeGroup(v, *this, tag_, flags_, fieldLength_, lockPosition_)) return;
    if (v.code == 3) prompt_ = v.text;
  };
  es = ent::readDxfSection(filer, "AcDbText", onItem);
  if (es == Acad::eOk) es = ent::readDxfSection(filer, "AcDbAttributeDefinition", onItem);
  finishTextRead(state);
  return es;
}

// --- AcDbAttribute ---------------------------------------------------------------------------

QS_RX_DEFINE_MEMBERS(AcDbAttribute, AcDbText, "ATTRIB", []() -> AcRxObject* { return new AcDbAttribute; })

AcDbAttribute::AcDbAttribute() = default;
AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const char* text, const char* tag, AcDbObjectId style)
    : AcDbText(position, text, style), tag_(tag ? tag : "") {}

std::string AcDbAttribute::tag() const {
  assertReadEnabled();
  return tag_;
}
const char* AcDbAttribute::tagConst() const {
  assertReadEnabled();
  return tag_.c_str();
}
Acad::ErrorStatus AcDbAttribute::setTag(const char* tag) {
  assertWriteEnabled();
  tag_ = tag ? tag : "";
  return Acad::eOk;
}
bool AcDbAttribute::isInvisible() const { return (flags_ & 1) != 0; }
Acad::ErrorStatus AcDbAttribute::setInvisible(bool on) { return setFlag(this, flags_, 1, on); }
bool AcDbAttribute::isConstant() const { return (flags_ & 2) != 0; }
bool AcDbAttribute::isVerifiable() const { return (flags_ & 4) != 0; }
bool AcDbAttribute::isPreset() const { return (flags_ & 8) != 0; }
bool AcDbAttribute::lockPositionInBlock() const { return lockPosition_; }
Adesk::UInt16 AcDbAttribute::fieldLength() const { return fieldLength_; }
Acad::ErrorStatus AcDbAttribute::setFieldLength(Adesk::UInt16 length) {
  assertWriteEnabled();
  fieldLength_ = length;
  return Acad::eOk;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* def,
                                                       const AcGeMatrix3d& blockTransform) {
  if (def == nullptr) return Acad::eNullObjectPointer;
  assertWriteEnabled();
  copyTextFields(*def);
  setPropertiesFrom(def);
  tag_ = def->tag();
  flags_ = def->flags();
  lockPosition_ = def->lockPositionInBlock();
  fieldLength_ = def->fieldLength();
  if (transformBy(blockTransform) != Acad::eOk) {
    // A non-uniformly scaled block: place the attribute, keep its shape.
    AcGePoint3d p = position(), a = alignmentPoint();
    setPosition(p.transformBy(blockTransform));
    setAlignmentPoint(a.transformBy(blockTransform));
  }
  return Acad::eOk;
}

bool AcDbAttribute::subWorldDraw(AcGiWorldDraw* wd) const {
  if (!isInvisible()) drawString(wd, textString());
  return true;
}

void AcDbAttribute::subList() const {
  AcDbText::subList();
  acutPrintf("%16s %s\n", "Tag:", tag_.c_str());
}

Acad::ErrorStatus AcDbAttribute::dwgOutFields(AcDbDwgFiler* filer) const {
  Acad::ErrorStatus es = AcDbText::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt16(kAttribVersion);
  filer->writeString(tag_);
  filer->writeInt16(static_cast<Adesk::Int16>(flags_));
  filer->writeBool(lockPosition_);
  filer->writeUInt16(fieldLength_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dwgInFields(AcDbDwgFiler* filer) {
  Acad::ErrorStatus es = AcDbText::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int16 version = 0, flags = 0;
  if ((es = ent::readVersion(filer, kAttribVersion, version)) != Acad::eOk) return es;
  if ((es = filer->readString(tag_)) != Acad::eOk) return es;
  if ((es = filer->readInt16(&flags)) != Acad::eOk) return es;
  flags_ = flags;
  if ((es = filer->readBool(&lockPosition_)) != Acad::eOk) return es;
  return filer->readUInt16(&fieldLength_);
}

Acad::ErrorStatus AcDbAttribute::dxfOutFields(AcDbDxfFiler* filer) const {
  Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer);
  if (es != Acad::eOk) return es;
  dxfOutTextSection(filer);
  filer->writeSubclassMarker("AcDbAttribute");
  writeAttributeGroups(filer, tag_, flags_, fieldLength_, verticalMode(), lockPosition_);
  return filer->filerStatus();
}

Acad::ErrorStatus AcDbAttribute::dxfInFields(AcDbDxfFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer);
  if (es != Acad::eOk) return es;
  resetTextDefaults();
  flags_ = 0;
  lockPosition_ = false;
  fieldLength_ = 0;
  DxfState state;
  state.db = filer->database();
  auto onItem = [&](const ent::DxfValue& v) {
    if (readTextItem(v, state)) return;
    readAttributeGroup(v, *this, tag_, flags_, fieldLength_, lockPosition_);
  };
  es = ent::readDxfSection(filer, "AcDbText", onItem);
  if (es == Acad::eOk) es = ent::readDxfSection(filer, "AcDbAttribute", onItem);
  finishTextRead(state);
  return es;
}
