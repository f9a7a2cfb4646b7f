#include <algorithm>
#include <cmath>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "db/entity_line.h"
#include "lisp/ads.h"
#include "oneline/oneline_entities.h"

using namespace qs::elec;

namespace {

enum Corner { kTR = 0, kTL = 1, kBL = 2, kBR = 3 };

double planAngle(const AcGePoint3d& from, const AcGePoint3d& to) { return std::atan2(to.y - from.y, to.x - from.x); }

AcGeVector3d unitOf(const AcGeVector3d& v) {
  const double len = v.length();
  return len > 0.0 ? v / len : AcGeVector3d(0.0, 0.0, 0.0);
}

AcGePoint3d midpoint(const AcGePoint3d& a, const AcGePoint3d& b) { return a + (b - a) * 0.5; }




const char* const kSlotNames[4] = {"Top block", "Bottom block", "Main breaker", "Meter"};

}  // namespace

// What each grip stands for; its index says which corner, edge, block or
// bump point.
enum class oneLinePanel::Grip { Base, Corner, Edge, BusStart, BusEnd, BlockOffset, Insertion, HorizontalStart,
                                HorizontalEnd, BumpCorner, BumpSide };

// --- construction ---------------------------------------------------------------------------

oneLinePanel::oneLinePanel() {
  construct(AcGePoint3d(-1, 1, 0), AcGePoint3d(1, -1, 0), AcDbObjectId(), AcDbObjectId(), AcDbObjectId(), true, 0.0,
            1.0, true, true);
}

oneLinePanel::oneLinePanel(const AcGePoint3d& a, const AcGePoint3d& b, AcDbObjectId topBlock,
                           AcDbObjectId bottomBlock, AcDbObjectId mainBreakerBlock, bool verticalMainBreakerAllowed,
                           double busInsetLimit, double scale, bool hasBus, bool busStartsAtTop) {
  construct(a, b, topBlock, bottomBlock, mainBreakerBlock, verticalMainBreakerAllowed, busInsetLimit, scale, hasBus,
            busStartsAtTop);
}

oneLinePanel::~oneLinePanel() = default;

void oneLinePanel::construct(const AcGePoint3d& a, const AcGePoint3d& b, AcDbObjectId top, AcDbObjectId bottom,
                             AcDbObjectId mainBreaker, bool verticalAllowed, double insetLimit, double scale,
                             bool hasBus, bool busStartsAtTop) {
  const double left = std::min(a.x, b.x);
  const double right = std::max(a.x, b.x);
  const double bottomY = std::min(a.y, b.y);
  const double topY = std::max(a.y, b.y);
  corners_[kTL] = AcGePoint3d(left, topY, 0.0);
  corners_[kTR] = AcGePoint3d(right, topY, 0.0);
  corners_[kBR] = AcGePoint3d(right, bottomY, 0.0);
  corners_[kBL] = AcGePoint3d(left, bottomY, 0.0);
  const double w = right - left;
  const double h = topY - bottomY;
  clearBump();
  hasBus_ = hasBus;
  busInsetLimit_ = insetLimit;
  const AcGePoint3d topMid = midpoint(corners_[kTL], corners_[kTR]);
  const AcGePoint3d bottomMid = midpoint(corners_[kBL], corners_[kBR]);
  const AcGePoint3d leftMid = midpoint(corners_[kTL], corners_[kBL]);
  const AcGePoint3d rightMid = midpoint(corners_[kTR], corners_[kBR]);
  bool reversed = false;
  verticalMainBreaker_ = false;
  if (h > w) {
    const double d = std::min({h * 0.25, w * 0.5, insetLimit});
    const AcGePoint3d upper = topMid - AcGeVector3d(0, d, 0);
    const AcGePoint3d lower = bottomMid + AcGeVector3d(0, d, 0);
    busStart_ = busStartsAtTop ? upper : lower;
    busEnd_ = busStartsAtTop ? lower : upper;
    reversed = busEnd_.y > busStart_.y;
  } else {
    const double d = std::min({h * 0.5, w * 0.25, insetLimit});
    const AcGePoint3d leftIn = leftMid + AcGeVector3d(d, 0, 0);
    const AcGePoint3d rightIn = rightMid - AcGeVector3d(d, 0, 0);
    if (!verticalAllowed) {
      busStart_ = leftIn;
      busEnd_ = rightIn;
      reversed = busStart_.x > busEnd_.x;
    } else {
      horizontalBusStart_ = leftIn;
      horizontalBusEnd_ = rightIn;
      verticalMainBreaker_ = true;
      busEnd_ = horizontalBusStart_ + AcGeVector3d(d, 0, 0);
      const double drop = std::min(h * 0.25, insetLimit);
      busStart_ = busEnd_;
      busStart_.y = busStartsAtTop ? topY - drop : bottomY + drop;
      reversed = busEnd_.y > busStart_.y;
    }
  }
  if (!verticalMainBreaker_) {
    horizontalBusStart_ = busStart_;
    horizontalBusEnd_ = busEnd_;
  }
  setTextScale(scale);
  replaceBlock(kTop, top);
  placeTopBlock();
  replaceBlock(kBottom, bottom);
  placeBottomBlock();
  setMainBreakerBlock(mainBreaker, insetLimit);
  if (reversed && blocks_[kMainBreaker]) {
    mirrorBlock(*blocks_[kMainBreaker]);
    reseatBusBlocks();
  }
  blocks_[kMeter].reset();
  version_ = kObjectVersion;
}

// --- outline --------------------------------------------------------------------------------------

AcGePoint3d oneLinePanel::cornerTopLeft() const {
  assertReadEnabled();
  return corners_[kTL];
}
AcGePoint3d oneLinePanel::cornerTopRight() const {
  assertReadEnabled();
  return corners_[kTR];
}
AcGePoint3d oneLinePanel::cornerBottomRight() const {
  assertReadEnabled();
  return corners_[kBR];
}
AcGePoint3d oneLinePanel::cornerBottomLeft() const {
  assertReadEnabled();
  return corners_[kBL];
}

void oneLinePanel::setCorners(const AcGePoint3d& upperLeft, const AcGePoint3d& lowerRight) {
  assertWriteEnabled();
  corners_[kTL] = upperLeft;
  corners_[kBR] = lowerRight;
  corners_[kTR] = AcGePoint3d(lowerRight.x, upperLeft.y, upperLeft.z);
  corners_[kBL] = AcGePoint3d(upperLeft.x, lowerRight.y, lowerRight.z);
}

// --- bus ------------------------------------------------------------------------------------------

bool oneLinePanel::hasBus() const {
  assertReadEnabled();
  return hasBus_;
}
void oneLinePanel::showBus() {
  assertWriteEnabled();
  hasBus_ = true;
}
void oneLinePanel::hideBus() {
  assertWriteEnabled();
  hasBus_ = false;
}
AcGePoint3d oneLinePanel::busStart() const {
  assertReadEnabled();
  return busStart_;
}
AcGePoint3d oneLinePanel::busEnd() const {
  assertReadEnabled();
  return busEnd_;
}
bool oneLinePanel::verticalMainBreaker() const {
  assertReadEnabled();
  return verticalMainBreaker_;
}
AcGePoint3d oneLinePanel::horizontalBusStart() const {
  assertReadEnabled();
  return horizontalBusStart_;
}
AcGePoint3d oneLinePanel::horizontalBusEnd() const {
  assertReadEnabled();
  return horizontalBusEnd_;
}
double oneLinePanel::busInsetLimit() const {
  assertReadEnabled();
  return busInsetLimit_;
}

void oneLinePanel::setBusStart(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (verticalMainBreaker_) {
    horizontalBusStart_ = p;
  } else {
    busStart_ = p;
  }
  placeTopBlock();
  reseatBusBlocks();
}

void oneLinePanel::setBusEnd(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (verticalMainBreaker_) {
    horizontalBusEnd_ = p;
  } else {
    busEnd_ = p;
  }
  placeBottomBlock();
  reseatBusBlocks();
}

void oneLinePanel::setVerticalBusTop(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (!verticalMainBreaker_) return;
  busStart_ = p;
  busEnd_.x = p.x;
  placeTopBlock();
  reseatBusBlocks();
}

void oneLinePanel::setVerticalMainBreaker(bool on) {
  assertWriteEnabled();
  verticalMainBreaker_ = on;
  placeBottomBlock();
  reseatBusBlocks();
}

AcGePoint3d oneLinePanel::busTopPoint() const {
  assertReadEnabled();
  AcGePoint3d p = busStart_;
  if (blocks_[kTop]) blockAnchor(*blocks_[kTop], "IN", p);
  return p;
}

AcGePoint3d oneLinePanel::busBottomPoint() const {
  assertReadEnabled();
  AcGePoint3d p = busEnd_;
  if (blocks_[kBottom] && !verticalMainBreaker_) blockAnchor(*blocks_[kBottom], "IN", p);
  return p;
}

bool oneLinePanel::getBusPoints(BusPoints& out) const {
  assertReadEnabled();
  if (!hasBus_) return false;
  out = BusPoints();
  out.start = busStart_;
  out.topIn = busStart_;
  if (blocks_[kTop]) {
    out.topFlipped = isFlipped(*blocks_[kTop]);
    blockAnchor(*blocks_[kTop], "IN", out.topIn);
  }
  out.end = busEnd_;
  if (blocks_[kBottom]) out.bottomFlipped = isFlipped(*blocks_[kBottom]);
  if (blocks_[kMainBreaker]) {
    out.hasMainBreaker = true;
    out.mainBreaker = blocks_[kMainBreaker]->position();
    out.mainBreakerFlipped = isFlipped(*blocks_[kMainBreaker]);
  }
  if (blocks_[kMeter]) {
    out.hasMeter = true;
    out.meter = blocks_[kMeter]->position();
    out.meterFlipped = isFlipped(*blocks_[kMeter]);
  }
  out.verticalMainBreaker = verticalMainBreaker_;
  if (verticalMainBreaker_) {
    out.horizontalStart = horizontalBusStart_;
    out.horizontalEnd = horizontalBusEnd_;
  }
  return true;
}

// --- blocks ---------------------------------------------------------------------------------------

const AcDbBlockReference* oneLinePanel::block(Slot slot) const {
  assertReadEnabled();
  return blocks_[slot].get();
}

bool oneLinePanel::replaceBlock(Slot slot, AcDbObjectId block) {
  std::unique_ptr<AcDbBlockReference>& ref = blocks_[slot];
  if (block.isNull()) {
    const bool had = ref != nullptr;
    ref.reset();
    return had;
  }
  if (ref && ref->blockTableRecord() == block) return false;
  auto placed = std::make_unique<AcDbBlockReference>(AcGePoint3d::kOrigin, block);
  if (ref) {
    placed->setPosition(ref->position());
    placed->setRotation(ref->rotation());
    placed->setNormal(ref->normal());
    placed->setScaleFactors(ref->scaleFactors());
  } else {
    const double s = dimscaleOf(*this);
    placed->setScaleFactors(AcGeScale3d(s, s, s));
  }
  ref = std::move(placed);
  return true;
}

void oneLinePanel::placeTopBlock() {
  AcDbBlockReference* ref = blocks_[kTop].get();
  if (ref == nullptr) return;
  ref->setPosition(busStart_);
  ref->setRotation(planAngle(busEnd_, busStart_));
}

void oneLinePanel::placeBottomBlock() {
  AcDbBlockReference* ref = blocks_[kBottom].get();
  if (ref == nullptr) return;
  if (verticalMainBreaker_) {
    ref->setPosition(horizontalBusEnd_);
    ref->setRotation(planAngle(horizontalBusStart_, horizontalBusEnd_));
  } else {
    ref->setPosition(busEnd_);
    ref->setRotation(planAngle(busStart_, busEnd_));
  }
}

void oneLinePanel::reseatOnBus(AcDbBlockReference* ref) const {
  if (ref == nullptr) return;
  const AcGeVector3d along = busEnd_ - busStart_;
  const AcGePoint3d at = ref->position();
  AcGePoint3d seat;
  if (along.lengthSqrd() <= 0.0) {
    seat = midpoint(busStart_, busEnd_);
  } else {
    const double t = (at - busStart_).dotProduct(along) / along.lengthSqrd();
    seat = busStart_ + along * t;
    // A breaker already on the bus stays exactly where it is.
    if (seat.distanceTo(at) <= 0.01) seat = at;
  }
  ref->setPosition(seat);
  ref->setRotation(planAngle(busStart_, busEnd_));
}

void oneLinePanel::reseatBusBlocks() {
  reseatOnBus(blocks_[kMainBreaker].get());
  reseatOnBus(blocks_[kMeter].get());
}

void oneLinePanel::mirrorBlock(AcDbBlockReference& ref) {
  AcGeScale3d s = ref.scaleFactors();
  s.sx = -s.sx;
  ref.setScaleFactors(s);
}

bool oneLinePanel::setTopBlock(AcDbObjectId block) {
  assertWriteEnabled();
  if (!replaceBlock(kTop, block)) return false;
  placeTopBlock();
  return true;
}

bool oneLinePanel::setBottomBlock(AcDbObjectId block) {
  assertWriteEnabled();
  if (!replaceBlock(kBottom, block)) return false;
  placeBottomBlock();
  return true;
}

bool oneLinePanel::setMainBreakerBlock(AcDbObjectId block, double busInset) {
  assertWriteEnabled();
  const bool first = blocks_[kMainBreaker] == nullptr;
  if (!replaceBlock(kMainBreaker, block)) return false;
  AcDbBlockReference* ref = blocks_[kMainBreaker].get();
  if (ref == nullptr) return true;
  if (first) {
    // How far the breaker's "IN" lies behind its insertion point, measured
    // while it still sits at the origin.
    AcGePoint3d in;
    const bool hasIn = blockAnchor(*ref, "IN", in);
    const double s = hasIn ? ref->position().distanceTo(in) : 3.0 * textScale();
    const AcGeVector3d dir = unitOf(busEnd_ - busStart_);
    const AcGePoint3d top = busTopPoint();
    ref->setPosition(top + dir * (busInset * 0.5 + s));
    ref->setRotation(planAngle(busStart_, busEnd_));
    AcGePoint3d out;
    if (hasIn && blockAnchor(*ref, "OUT", out)) {
      AcGePoint3d q = busEnd_;
      if (blocks_[kBottom]) blockAnchor(*blocks_[kBottom], "IN", q);
      blockAnchor(*ref, "IN", in);
      if (in.distanceTo(top) > q.distanceTo(top)) ref->setPosition(top + dir * (top.distanceTo(q) * 0.5));
    }
  }
  reseatOnBus(ref);
  return true;
}

bool oneLinePanel::setMeterBlock(AcDbObjectId block) {
  assertWriteEnabled();
  const bool first = blocks_[kMeter] == nullptr;
  if (!replaceBlock(kMeter, block)) return false;
  AcDbBlockReference* ref = blocks_[kMeter].get();
  if (ref == nullptr || !first) return true;
  const AcGePoint3d top = busTopPoint();
  AcGePoint3d breakerIn, meterIn, meterOut;
  double s = 1.5 * textScale();
  if (blocks_[kMainBreaker] && blockAnchor(*blocks_[kMainBreaker], "IN", breakerIn)) {
    s = top.distanceTo(breakerIn) * 0.5;
  } else if (blockAnchor(*ref, "IN", meterIn) && blockAnchor(*ref, "OUT", meterOut)) {
    s = 1.5 * meterIn.distanceTo(meterOut);
  }
  s = std::min(s, 0.3 * dimscaleOf(*this));
  ref->setPosition(top + unitOf(busEnd_ - busStart_) * s);
  ref->setRotation(planAngle(busStart_, busEnd_));
  return true;
}

void oneLinePanel::removeMeter() {
  assertWriteEnabled();
  blocks_[kMeter].reset();
}

void oneLinePanel::setMainBreakerPoint(const AcGePoint3d& p, bool flip) {
  assertWriteEnabled();
  AcDbBlockReference* ref = blocks_[kMainBreaker].get();
  if (ref == nullptr) return;
  ref->setPosition(p);
  if (flip) mirrorBlock(*ref);
  reseatOnBus(ref);
}

void oneLinePanel::setMeterPoint(const AcGePoint3d& p, bool flip) {
  assertWriteEnabled();
  AcDbBlockReference* ref = blocks_[kMeter].get();
  if (ref == nullptr) return;
  ref->setPosition(p);
  reseatOnBus(ref);
  if (flip) mirrorBlock(*ref);
}

std::string oneLinePanel::meterBlockName() const {
  assertReadEnabled();
  return blocks_[kMeter] ? nameOf(blocks_[kMeter]->blockTableRecord()) : std::string();
}

std::string oneLinePanel::meterLayerName() const {
  assertReadEnabled();
  return nameOf(blockLayers_[kMeter]);
}

void oneLinePanel::setBlockScale(double scale) {
  assertWriteEnabled();
  for (auto& ref : blocks_) {
    if (!ref || scale == 0.0) continue;
    const AcGeScale3d old = ref->scaleFactors();
    ref->setScaleFactors(AcGeScale3d(old.sx < 0.0 ? -scale : scale, scale, scale));
  }
  placeTopBlock();
  placeBottomBlock();
  reseatBusBlocks();
}

// --- layers -----------------------------------------------------------------------------------------

AcDbObjectId oneLinePanel::busLayer() const {
  assertReadEnabled();
  return busLayer_;
}
AcDbObjectId oneLinePanel::blockLayer(Slot slot) const {
  assertReadEnabled();
  return blockLayers_[slot];
}
AcDbObjectId oneLinePanel::reservedLayer() const {
  assertReadEnabled();
  return reservedLayer_;
}
void oneLinePanel::setBusLayer(AcDbObjectId id) {
  assertWriteEnabled();
  busLayer_ = id;
}
void oneLinePanel::setTopBlockLayer(AcDbObjectId id) {
  assertWriteEnabled();
  blockLayers_[kTop] = id;
}
void oneLinePanel::setBottomBlockLayer(AcDbObjectId id) {
  assertWriteEnabled();
  blockLayers_[kBottom] = id;
}
void oneLinePanel::setMainBreakerLayer(AcDbObjectId id) {
  assertWriteEnabled();
  blockLayers_[kMainBreaker] = id;
}
void oneLinePanel::setMeterLayer(AcDbObjectId id) {
  assertWriteEnabled();
  blockLayers_[kMeter] = id;
}
void oneLinePanel::setReservedLayer(AcDbObjectId id) {
  assertWriteEnabled();
  reservedLayer_ = id;
}

AcDbObjectId oneLinePanel::layerOrOwn(AcDbObjectId id) const { return id.isNull() ? layerId() : id; }

// --- bump ---------------------------------------------------------------------------------------------

void oneLinePanel::clearBump() {
  for (AcGePoint3d& p : bump_) p = AcGePoint3d::kOrigin;
  bumpSide_ = kNoBump;
}

void oneLinePanel::setBump(const AcGePoint3d& p, const AcGePoint3d& q, std::int32_t side) {
  assertWriteEnabled();
  if ((side != kBumpTop && side != kBumpBottom) || p.x == q.x) {
    clearBump();
    return;
  }
  double minX = std::min(p.x, q.x);
  double maxX = std::max(p.x, q.x);
  double minY = std::min(p.y, q.y);
  double maxY = std::max(p.y, q.y);
  const double topY = std::max(corners_[kTL].y, corners_[kTR].y);
  const double bottomY = std::min(corners_[kBL].y, corners_[kBR].y);
  const double leftX = std::min(corners_[kTL].x, corners_[kBL].x);
  const double rightX = std::max(corners_[kTR].x, corners_[kBR].x);
  // A bump grows out of its edge: it never reaches into the panel.
  if (side == kBumpBottom && maxY > bottomY) maxY = bottomY;
  if (side == kBumpTop && minY < topY) minY = topY;
  if (minX < leftX) minX = leftX;
  if (maxX > rightX) maxX = rightX;
  if ((maxX - minX) * (maxY - minY) < 1.0 || maxX <= leftX || minX >= rightX) {
    clearBump();
    return;
  }
  const double z = p.z;
  bumpSide_ = side;
  bump_[0] = AcGePoint3d(minX, maxY, z);
  bump_[2] = AcGePoint3d(maxX, maxY, z);
  bump_[3] = AcGePoint3d(minX, minY, z);
  bump_[1] = AcGePoint3d(maxX, minY, z);
}

bool oneLinePanel::hasBump() const {
  assertReadEnabled();
  return (bumpSide_ == kBumpTop || bumpSide_ == kBumpBottom) && bump_[0].x != bump_[1].x;
}

std::int32_t oneLinePanel::bumpSide() const {
  assertReadEnabled();
  return bumpSide_;
}

bool oneLinePanel::getBump(AcGePoint3d& p1, AcGePoint3d& p2) const {
  assertReadEnabled();
  p1 = bump_[0];
  p2 = bump_[1];
  return !p1.isEqualTo(p2);
}

AcGePoint3d oneLinePanel::bumpPoint(int n) const {
  assertReadEnabled();
  return n >= 1 && n <= 4 ? bump_[n - 1] : AcGePoint3d::kOrigin;
}

// --- connection points -----------------------------------------------------------------------------------

AcGePoint3d oneLinePanel::inPoint(int) const {
  assertReadEnabled();
  if (!hasBus_) return midpoint(corners_[kTL], corners_[kTR]);
  if (blocks_[kTop]) {
    AcGePoint3d p;
    blockAnchor(*blocks_[kTop], "OUT", p);
    return p;
  }
  return busStart_;
}

AcGePoint3d oneLinePanel::outPoint() const {
  assertReadEnabled();
  if (!hasBus_) return midpoint(corners_[kBL], corners_[kBR]);
  if (blocks_[kBottom]) {
    AcGePoint3d p;
    blockAnchor(*blocks_[kBottom], "OUT", p);
    return p;
  }
  return busEnd_;
}

double oneLinePanel::inAngle() const {
  assertReadEnabled();
  return hasBus_ ? planAngle(busStart_, busEnd_) + kQuarterTurn : kQuarterTurn;
}

double oneLinePanel::outAngle() const { return inAngle(); }

// --- drawing ------------------------------------------------------------------------------------------------

oneLinePanel::Lines oneLinePanel::lines() const {
  Lines out;
  const bool bump = hasBump();
  if (bump && bumpSide_ == kBumpTop) {
    out.outline.push_back({corners_[kTR], bump_[1], bump_[2], bump_[0], bump_[3], corners_[kTL]});
  } else {
    out.outline.push_back({corners_[kTR], corners_[kTL]});
  }
  out.outline.push_back({corners_[kTL], corners_[kBL]});
  if (bump && bumpSide_ == kBumpBottom) {
    out.outline.push_back({corners_[kBL], bump_[0], bump_[3], bump_[1], bump_[2], corners_[kBR]});
  } else {
    out.outline.push_back({corners_[kBR], corners_[kBL]});
  }
  out.outline.push_back({corners_[kBR], corners_[kTR]});
  if (!hasBus_) return out;

  const AcGePoint3d top = busTopPoint();
  const AcGePoint3d bottom = busBottomPoint();
  // The breaker and the meter interrupt the bus between their terminals.
  struct Gap {
    AcGePoint3d in, out;
  };
  std::vector<Gap> gaps;
  for (Slot slot : {kMainBreaker, kMeter}) {
    Gap g;
    if (blocks_[slot] && blockAnchor(*blocks_[slot], "IN", g.in) && blockAnchor(*blocks_[slot], "OUT", g.out)) {
      gaps.push_back(g);
    }
  }
  std::sort(gaps.begin(), gaps.end(),
            [&](const Gap& a, const Gap& b) { return a.in.distanceTo(top) < b.in.distanceTo(top); });
  AcGePoint3d from = top;
  for (const Gap& g : gaps) {
    out.bus.push_back({from, g.in});
    from = g.out;
  }
  out.bus.push_back({from, bottom});
  if (verticalMainBreaker_) {
    AcGePoint3d end = horizontalBusEnd_;
    if (blocks_[kBottom]) blockAnchor(*blocks_[kBottom], "IN", end);
    out.bus.push_back({horizontalBusStart_, end});
  }
  return out;
}

bool oneLinePanel::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& g = wd->geometry();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const Lines drawn = lines();
  traits.setLayer(layerId());
  for (const auto& l : drawn.outline) g.polyline(static_cast<Adesk::UInt32>(l.size()), l.data());
  traits.setLayer(layerOrOwn(busLayer_));
  for (const auto& l : drawn.bus) g.polyline(static_cast<Adesk::UInt32>(l.size()), l.data());
  for (int slot = 0; slot < 4; ++slot) {
    if (!blocks_[slot]) continue;
    traits.setLayer(layerOrOwn(blockLayers_[slot]));
    g.draw(blocks_[slot].get());
  }
  traits.setLayer(layerId());
  return oneLineDevice::subWorldDraw(wd);
}

Acad::ErrorStatus oneLinePanel::subExplode(AcDbVoidPtrArray& entitySet) const {
  const Lines drawn = lines();
  const auto addLines = [&](const std::vector<std::vector<AcGePoint3d>>& set, AcDbObjectId layer) {
    for (const auto& l : set) {
      for (size_t i = 0; i + 1 < l.size(); ++i) {
        auto* piece = new AcDbLine(l[i], l[i + 1]);
        piece->setPropertiesFrom(this);
        if (!layer.isNull()) piece->setLayer(layer);
        entitySet.append(piece);
      }
    }
  };
  addLines(drawn.outline, AcDbObjectId());
  addLines(drawn.bus, busLayer_);
  for (int slot = 0; slot < 4; ++slot) {
    if (!blocks_[slot]) continue;
    auto* piece = new AcDbBlockReference(blocks_[slot]->position(), blocks_[slot]->blockTableRecord());
    piece->setRotation(blocks_[slot]->rotation());
    piece->setNormal(blocks_[slot]->normal());
    piece->setScaleFactors(blocks_[slot]->scaleFactors());
    piece->setPropertiesFrom(this);
    if (!blockLayers_[slot].isNull()) piece->setLayer(blockLayers_[slot]);
    entitySet.append(piece);
  }
  return oneLineDevice::subExplode(entitySet);
}

void oneLinePanel::subList() const {
  oneLineDevice::subList();
  acutPrintf("                   Upper left = (%g, %g)\n", corners_[kTL].x, corners_[kTL].y);
  acutPrintf("                   Lower right = (%g, %g)\n", corners_[kBR].x, corners_[kBR].y);
  acutPrintf("                   Bus = %s\n", hasBus_ ? "yes" : "no");
  for (int slot = 0; slot < 4; ++slot) {
    if (!blocks_[slot]) continue;
    acutPrintf("                   %s = \"%s\"\n", kSlotNames[slot],
               nameOf(blocks_[slot]->blockTableRecord()).c_str());
  }
}

// --- transforms ---------------------------------------------------------------------------------------------

Acad::ErrorStatus oneLinePanel::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  const FeederPoints before = feederPoints();
  for (auto& ref : blocks_) {
    if (!ref) continue;
    const Acad::ErrorStatus es = ref->transformBy(xform);
    if (es != Acad::eOk) return es;
  }
  for (AcGePoint3d& p : corners_) p.transformBy(xform);
  busStart_.transformBy(xform);
  busEnd_.transformBy(xform);
  horizontalBusStart_.transformBy(xform);
  horizontalBusEnd_.transformBy(xform);
  if (hasBump()) {
    for (AcGePoint3d& p : bump_) p.transformBy(xform);
  }
  dragFeeders(before, true);
  return oneLineDevice::subTransformBy(xform);
}

// --- grips ------------------------------------------------------------------------------------------------------

std::vector<oneLinePanel::GripRef> oneLinePanel::gripList(AcGePoint3dArray* points) const {
  std::vector<GripRef> grips;
  const auto add = [&](Grip kind, int index, const AcGePoint3d& p) {
    grips.push_back({kind, index});
    if (points != nullptr) points->append(p);
  };
  AcGePoint3dArray base;
  AcDbIntArray modes, ids;
  oneLineDevice::subGetGripPoints(base, modes, ids);
  for (int i = 0; i < base.length(); ++i) add(Grip::Base, i, base[i]);
  for (int c = 0; c < 4; ++c) add(Grip::Corner, c, corners_[c]);
  // Edges: top, right, bottom, left.
  add(Grip::Edge, 0, midpoint(corners_[kTR], corners_[kTL]));
  add(Grip::Edge, 1, midpoint(corners_[kTR], corners_[kBR]));
  add(Grip::Edge, 2, midpoint(corners_[kBR], corners_[kBL]));
  add(Grip::Edge, 3, midpoint(corners_[kTL], corners_[kBL]));
  if (hasBus_) {
    add(Grip::BusStart, 0, busStart_);
    add(Grip::BusEnd, 0, busEnd_);
    for (Slot slot : {kTop, kBottom}) {
      AcGePoint3d p;
      if (blocks_[slot] && !verticalMainBreaker_ && blockAnchor(*blocks_[slot], "OFFSET", p)) {
        add(Grip::BlockOffset, slot, p);
      }
    }
    for (Slot slot : {kMainBreaker, kMeter}) {
      if (!blocks_[slot]) continue;
      add(Grip::Insertion, slot, blocks_[slot]->position());
      AcGePoint3d p;
      blockAnchor(*blocks_[slot], "OFFSET", p);
      add(Grip::BlockOffset, slot, p);
    }
  }
  if (verticalMainBreaker_) {
    add(Grip::HorizontalStart, 0, horizontalBusStart_);
    add(Grip::HorizontalEnd, 0, horizontalBusEnd_);
  }
  if (hasBump()) {
    // The outer corners and the midpoints of the three outer sides.
    const bool top = bumpSide_ == kBumpTop;
    const AcGePoint3d& outerLeft = top ? bump_[0] : bump_[3];
    const AcGePoint3d& outerRight = top ? bump_[2] : bump_[1];
    add(Grip::BumpCorner, 0, outerLeft);
    add(Grip::BumpCorner, 1, outerRight);
    add(Grip::BumpSide, 0, midpoint(bump_[0], bump_[3]));
    add(Grip::BumpSide, 1, midpoint(outerLeft, outerRight));
    add(Grip::BumpSide, 2, midpoint(bump_[2], bump_[1]));
  }
  return grips;
}

Acad::ErrorStatus oneLinePanel::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                 AcDbIntArray&) const {
  gripList(&gripPoints);
  return Acad::eOk;
}

void oneLinePanel::moveEdge(int edge, const AcGeVector3d& offset) {
  // Edge e runs between these corners; it moves across itself only.
  static const int kEnds[4][2] = {{kTR, kTL}, {kTR, kBR}, {kBR, kBL}, {kTL, kBL}};
  static const int kFacing[4] = {2, 3, 0, 1};
  const int a = kEnds[edge][0], b = kEnds[edge][1];
  const int fa = kEnds[kFacing[edge]][0], fb = kEnds[kFacing[edge]][1];
  const AcGeVector3d across = unitOf(midpoint(corners_[a], corners_[b]) - midpoint(corners_[fa], corners_[fb]));
  const AcGeVector3d move = across * offset.dotProduct(across);
  corners_[a] += move;
  corners_[b] += move;
  // The bump rides on its edge.
  if (hasBump() && ((edge == 0 && bumpSide_ == kBumpTop) || (edge == 2 && bumpSide_ == kBumpBottom))) {
    for (AcGePoint3d& p : bump_) p += move;
  }
}

void oneLinePanel::moveBump(const GripRef& grip, const AcGeVector3d& offset) {
  const bool top = bumpSide_ == kBumpTop;
  const AcGePoint3d outerLeft = top ? bump_[0] : bump_[3];
  const AcGePoint3d outerRight = top ? bump_[2] : bump_[1];
  const AcGePoint3d innerLeft = top ? bump_[3] : bump_[0];
  const AcGePoint3d innerRight = top ? bump_[1] : bump_[2];
  // The bump again from two opposite corners, one of them moved.
  AcGePoint3d p = outerLeft, q = innerRight;
  if (grip.kind == Grip::BumpCorner && grip.index == 0) {
    p = outerLeft + offset;
  } else if (grip.kind == Grip::BumpCorner) {
    p = innerLeft;
    q = outerRight + offset;
  } else if (grip.index == 0) {
    p = outerLeft + AcGeVector3d(offset.x, 0, 0);
  } else if (grip.index == 1) {
    p = outerLeft + AcGeVector3d(0, offset.y, 0);
  } else {
    p = innerLeft;
    q = outerRight + AcGeVector3d(offset.x, 0, 0);
  }
  setBump(p, q, bumpSide_);
}

// Several grips may move at once (a stretch window holds them): each edge,
// point and block moves once however many of its grips were picked.
Acad::ErrorStatus oneLinePanel::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const FeederPoints before = feederPoints();
  const std::vector<GripRef> grips = gripList(nullptr);
  AcDbIntArray baseGrips;
  // A corner moves its two edges: top 0, right 1, bottom 2, left 3.
  static const int kCornerEdges[4][2] = {{0, 1}, {0, 3}, {2, 3}, {2, 1}};
  bool edges[4] = {false, false, false, false};
  bool start = false, end = false, hStart = false, hEnd = false;
  bool onBus[4] = {false, false, false, false};
  const GripRef* bump = nullptr;
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(grips.size())) continue;
    const GripRef& g = grips[static_cast<size_t>(i)];
    switch (g.kind) {
      case Grip::Base:
        baseGrips.append(g.index);
        break;
      case Grip::Corner:
        edges[kCornerEdges[g.index][0]] = edges[kCornerEdges[g.index][1]] = true;
        break;
      case Grip::Edge:
        edges[g.index] = true;
        break;
      case Grip::BusStart:
        start = true;
        break;
      case Grip::BusEnd:
        end = true;
        break;
      case Grip::BlockOffset:
      case Grip::Insertion:
        // The top and bottom blocks sit on the bus ends and move them.
        if (g.index == kTop) {
          start = true;
        } else if (g.index == kBottom) {
          end = true;
        } else {
          onBus[g.index] = true;
        }
        break;
      case Grip::HorizontalStart:
        hStart = true;
        break;
      case Grip::HorizontalEnd:
        hEnd = true;
        break;
      case Grip::BumpCorner:
      case Grip::BumpSide:
        bump = &g;
        break;
    }
  }
  for (int e = 0; e < 4; ++e) {
    if (edges[e]) moveEdge(e, offset);
  }
  if (bump != nullptr) moveBump(*bump, offset);
  if (start) busStart_ += offset;
  if (end) busEnd_ += offset;
  if (hStart) horizontalBusStart_ += offset;
  if (hEnd) horizontalBusEnd_ += offset;
  for (Slot slot : {kMainBreaker, kMeter}) {
    if (onBus[slot] && blocks_[slot]) blocks_[slot]->setPosition(blocks_[slot]->position() + offset);
  }
  if (start || end || hStart || hEnd || onBus[kMainBreaker] || onBus[kMeter]) {
    placeTopBlock();
    placeBottomBlock();
    reseatBusBlocks();
  }
  dragFeeders(before, false);
  if (!baseGrips.isEmpty()) return oneLineDevice::subMoveGripPointsAt(baseGrips, offset);
  return Acad::eOk;
}

// --- snaps, extents, intersections -------------------------------------------------------------------------------

Acad::ErrorStatus oneLinePanel::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                                  const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                  const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                  AcDbIntArray& geomIds) const {
  const Lines drawn = lines();
  const auto lineSnaps = [&](const std::vector<std::vector<AcGePoint3d>>& set) {
    for (const auto& l : set) {
      for (size_t i = 0; i + 1 < l.size(); ++i) {
        AcDbLine piece(l[i], l[i + 1]);
        piece.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
      }
    }
  };
  lineSnaps(drawn.outline);
  lineSnaps(drawn.bus);
  for (const auto& ref : blocks_) {
    if (ref) ref->getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
  }
  if (mode == AcDb::kOsModeEnd) {
    for (Slot slot : {kMainBreaker, kMeter}) {
      if (!blocks_[slot]) continue;
      AcGePoint3d p;
      if (blockAnchor(*blocks_[slot], "IN", p)) snapPoints.append(p);
      if (blockAnchor(*blocks_[slot], "OUT", p)) snapPoints.append(p);
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus oneLinePanel::subGetGeomExtents(AcDbExtents& extents) const {
  AcDbExtents all;
  oneLineDevice::subGetGeomExtents(all);
  for (const AcGePoint3d& p : corners_) all.addPoint(p);
  if (hasBump()) {
    for (const AcGePoint3d& p : bump_) all.addPoint(p);
  }
  for (const auto& ref : blocks_) {
    AcDbExtents e;
    if (ref && ref->getGeomExtents(e) == Acad::eOk && !e.isEmpty()) all.addExt(e);
  }
  extents = all;
  return Acad::eOk;
}

Acad::ErrorStatus oneLinePanel::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                 AcGePoint3dArray& points, Adesk::GsMarker thisMarker,
                                                 Adesk::GsMarker otherMarker) const {
  const Lines drawn = lines();
  // The other entity is asked with our pieces as its argument, so the
  // extend choices change sides.
  AcDb::Intersect swapped = type == AcDb::kExtendThis ? AcDb::kExtendArg
                            : type == AcDb::kExtendArg ? AcDb::kExtendThis
                                                       : type;
  const auto withLines = [&](const std::vector<std::vector<AcGePoint3d>>& set) {
    for (const auto& l : set) {
      for (size_t i = 0; i + 1 < l.size(); ++i) {
        AcDbLine piece(l[i], l[i + 1]);
        other->intersectWith(&piece, swapped, points, otherMarker, thisMarker);
      }
    }
  };
  withLines(drawn.outline);
  withLines(drawn.bus);
  for (Slot slot : {kTop, kBottom}) {
    if (blocks_[slot]) blocks_[slot]->intersectWith(other, type, points, thisMarker, otherMarker);
  }
  return Acad::eOk;
}

Acad::ErrorStatus oneLinePanel::subIntersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                                 const AcGePlane& projPlane, AcGePoint3dArray& points,
                                                 Adesk::GsMarker thisMarker, Adesk::GsMarker otherMarker) const {
  const Lines drawn = lines();
  AcDb::Intersect swapped = type == AcDb::kExtendThis ? AcDb::kExtendArg
                            : type == AcDb::kExtendArg ? AcDb::kExtendThis
                                                       : type;
  const auto withLines = [&](const std::vector<std::vector<AcGePoint3d>>& set) {
    for (const auto& l : set) {
      for (size_t i = 0; i + 1 < l.size(); ++i) {
        AcDbLine piece(l[i], l[i + 1]);
        other->intersectWith(&piece, swapped, projPlane, points, otherMarker, thisMarker);
      }
    }
  };
  withLines(drawn.outline);
  withLines(drawn.bus);
  for (Slot slot : {kTop, kBottom}) {
    if (blocks_[slot]) blocks_[slot]->intersectWith(other, type, projPlane, points, thisMarker, otherMarker);
  }
  return Acad::eOk;
}

// --- audit ----------------------------------------------------------------------------------------------------------

// A symbol whose block definition is gone cannot be drawn or placed: it is
// dropped. A bump side out of range means no bump.
Acad::ErrorStatus oneLinePanel::audit(AcDbAuditInfo* info) {
  const Acad::ErrorStatus es = oneLineDevice::audit(info);
  if (es != Acad::eOk) return es;
  bool broken = bumpSide_ < kNoBump || bumpSide_ > kBumpBottom;
  for (const auto& ref : blocks_) broken = broken || (ref && !blockDefinitionExists(ref->blockTableRecord()));
  if (!broken || !isWriteEnabled()) return Acad::eOk;
  for (auto& ref : blocks_) {
    if (ref && !blockDefinitionExists(ref->blockTableRecord())) ref.reset();
  }
  if (bumpSide_ < kNoBump || bumpSide_ > kBumpBottom) clearBump();
  return Acad::eOk;
}

// --- filing -----------------------------------------------------------------------------------------------------------
//
// panel := device version:Int32 cornerTR cornerTL cornerBL cornerBR :Point3d hasBus:Bool
//          busStart busEnd :Point3d reservedLayer:optHard busLayer:optHard
//          top bottom mainBreaker [version >= 3: meter]
//          [version >= 2: verticalMainBreaker:Bool horizontalStart horizontalEnd :Point3d]
//          [version >= 4: bumpPoint3 bumpPoint1 bumpPoint4 bumpPoint2 :Point3d bumpSide:Int32]
// slot  := present:Bool [<block reference record> layer:optHard]

Acad::ErrorStatus oneLinePanel::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = oneLineDevice::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt32(kObjectVersion);
  filer->writePoint3d(corners_[kTR]);
  filer->writePoint3d(corners_[kTL]);
  filer->writePoint3d(corners_[kBL]);
  filer->writePoint3d(corners_[kBR]);
  filer->writeBool(hasBus_);
  filer->writePoint3d(busStart_);
  filer->writePoint3d(busEnd_);
  if ((es = writeOptionalId(filer, reservedLayer_, true)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, busLayer_, true)) != Acad::eOk) return es;
  for (int slot = 0; slot < 4; ++slot) {
    filer->writeBool(blocks_[slot] != nullptr);
    if (!blocks_[slot]) continue;
    if ((es = blocks_[slot]->dwgOutFields(filer)) != Acad::eOk) return es;
    if ((es = writeOptionalId(filer, blockLayers_[slot], true)) != Acad::eOk) return es;
  }
  filer->writeBool(verticalMainBreaker_);
  filer->writePoint3d(horizontalBusStart_);
  filer->writePoint3d(horizontalBusEnd_);
  filer->writePoint3d(bump_[2]);
  filer->writePoint3d(bump_[0]);
  filer->writePoint3d(bump_[3]);
  filer->writePoint3d(bump_[1]);
  filer->writeInt32(bumpSide_);
  return filer->filerStatus();
}

Acad::ErrorStatus oneLinePanel::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = oneLineDevice::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kObjectVersion) return Acad::eMakeMeProxy;
  for (int c : {kTR, kTL, kBL, kBR}) {
    if ((es = filer->readPoint3d(&corners_[c])) != Acad::eOk) return es;
  }
  if ((es = filer->readBool(&hasBus_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&busStart_)) != Acad::eOk) return es;
  if ((es = filer->readPoint3d(&busEnd_)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, reservedLayer_, true)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, busLayer_, true)) != Acad::eOk) return es;
  const int slots = version >= 3 ? 4 : 3;
  for (int slot = 0; slot < 4; ++slot) {
    bool present = false;
    if (slot < slots && (es = filer->readBool(&present)) != Acad::eOk) return es;
    if (!present) {
      blocks_[slot].reset();
      blockLayers_[slot].setNull();
      continue;
    }
    if (!blocks_[slot]) blocks_[slot] = std::make_unique<AcDbBlockReference>();
    if ((es = blocks_[slot]->dwgInFields(filer)) != Acad::eOk) return es;
    if ((es = readOptionalId(filer, blockLayers_[slot], true)) != Acad::eOk) return es;
  }
  verticalMainBreaker_ = false;
  if (version >= 2) {
    if ((es = filer->readBool(&verticalMainBreaker_)) != Acad::eOk) return es;
    if ((es = filer->readPoint3d(&horizontalBusStart_)) != Acad::eOk) return es;
    if ((es = filer->readPoint3d(&horizontalBusEnd_)) != Acad::eOk) return es;
  } else {
    horizontalBusStart_ = busStart_;
    horizontalBusEnd_ = busEnd_;
  }
  clearBump();
  if (version >= 4) {
    for (int n : {2, 0, 3, 1}) {
      if ((es = filer->readPoint3d(&bump_[n])) != Acad::eOk) return es;
    }
    if ((es = filer->readInt32(&bumpSide_)) != Acad::eOk) return es;
  }
  version_ = version;
  return filer->filerStatus();
}

// --- the bus as a whole ------------------------------------------------------------------------------------

void oneLinePanel::setBusGeometry(const AcGePoint3d& start, const AcGePoint3d& end, bool verticalMainBreaker,
                                  const AcGePoint3d& horizontalStart, const AcGePoint3d& horizontalEnd) {
  assertWriteEnabled();
  busStart_ = start;
  busEnd_ = end;
  verticalMainBreaker_ = verticalMainBreaker;
  horizontalBusStart_ = verticalMainBreaker ? horizontalStart : start;
  horizontalBusEnd_ = verticalMainBreaker ? horizontalEnd : end;
  placeTopBlock();
  placeBottomBlock();
  reseatBusBlocks();
}

void oneLinePanel::setBlockFlipped(Slot slot, bool flipped) {
  assertWriteEnabled();
  AcDbBlockReference* ref = blocks_[slot].get();
  if (ref != nullptr && isFlipped(*ref) != flipped) mirrorBlock(*ref);
}
