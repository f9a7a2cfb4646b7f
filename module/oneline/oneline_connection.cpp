#include <algorithm>
#include <cmath>

#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "core/drawing_utils.h"
#include "db/entity_line.h"
#include "lisp/ads.h"
#include "oneline/oneline_entities.h"

using namespace qs::elec;

namespace {

// The one-line geometry has always turned with these values of pi.
constexpr double kHalfTurn = 3.14159265;
constexpr double kQuarterTurn = 1.570796325;
// Points closer than this are one point; segments whose ends differ less
// in X are vertical.
constexpr double kTolerance = 1e-9;

AcGeVector3d unitOf(const AcGeVector3d& v) {
  const double len = v.length();
  return len > 0.0 ? v / len : AcGeVector3d(0.0, 0.0, 0.0);
}

AcGePoint3d midpoint(const AcGePoint3d& a, const AcGePoint3d& b) { return a + (b - a) * 0.5; }




// The two sides of a symbol along the feeder: "LEFT"/"RIGHT", else
// "IN"/"OUT", else the insertion point.
void symbolSides(const AcDbBlockReference& ref, AcGePoint3d& left, AcGePoint3d& right) {
  if (blockAnchor(ref, "LEFT", left)) {
    if (!blockAnchor(ref, "RIGHT", right)) right = ref.position();
    return;
  }
  if (blockAnchor(ref, "IN", left)) {
    if (!blockAnchor(ref, "OUT", right)) right = ref.position();
    return;
  }
  left = right = ref.position();
}

void copyPlacement(const AcDbBlockReference& from, AcDbBlockReference& to) {
  to.setBlockTableRecord(from.blockTableRecord());
  to.setPosition(from.position());
  to.setRotation(from.rotation());
  to.setNormal(from.normal());
  to.setScaleFactors(from.scaleFactors());
}

AcDbBlockReference* pieceOf(const AcDbBlockReference& ref, const AcDbEntity& owner, AcDbObjectId layer) {
  auto* piece = new AcDbBlockReference;
  copyPlacement(ref, *piece);
  piece->setPropertiesFrom(&owner);
  if (!layer.isNull()) piece->setLayer(layer);
  return piece;
}

bool isOrdinaryFiler(const AcDbDwgFiler* filer) { return filer->filerType() == AcDb::kFileFiler; }

// 2-D intersection of the lines through P in direction a and through Q in
// direction b; false when they are parallel.
bool meet(const AcGePoint3d& p, double a, const AcGePoint3d& q, double b, AcGePoint3d& x) {
  const double dx1 = std::cos(a), dy1 = std::sin(a);
  const double dx2 = std::cos(b), dy2 = std::sin(b);
  const double det = dx1 * dy2 - dy1 * dx2;
  if (std::fabs(det) < 1e-12) return false;
  const double t = ((q.x - p.x) * dy2 - (q.y - p.y) * dx2) / det;
  x = AcGePoint3d(p.x + dx1 * t, p.y + dy1 * t, p.z);
  return true;
}

}  // namespace

namespace qs::elec {

std::vector<AcGePoint3d> defaultRoute(const AcGePoint3d& p0, double a0, bool hasDownstream, const AcGePoint3d& p1,
                                      double a1, double stubLength) {
  std::vector<AcGePoint3d> route{p0};
  if (!hasDownstream) {
    route.push_back(p0 + AcGeVector3d(std::cos(a0), std::sin(a0), 0.0) * stubLength);
    return route;
  }
  AcGePoint3d x;
  if (meet(p0, a0, p1, a1, x) && p0.distanceTo(x) < 100.0 * p0.distanceTo(p1)) {
    const AcGePoint3d c1(p0.x, p1.y, p0.z);
    const AcGePoint3d c2(p1.x, p0.y, p0.z);
    route.push_back(c1.distanceTo(x) <= c2.distanceTo(x) ? c1 : c2);
  } else if (meet(p0, a0, p1, a1 + kQuarterTurn, x) && std::fabs(x.y - p0.y) <= 0.01) {
    const double m = (p0.x + p1.x) / 2.0;
    route.emplace_back(m, p0.y, p0.z);
    route.emplace_back(m, p1.y, p0.z);
  } else {
    const double m = (p0.y + p1.y) / 2.0;
    route.emplace_back(p0.x, m, p0.z);
    route.emplace_back(p1.x, m, p0.z);
  }
  route.push_back(p1);
  return route;
}

}  // namespace qs::elec

// What each grip stands for.
enum class oneLineConnection::Grip { Label, ItemPoint, StartOffset, EndOffset, BreakPoint, Vertex, Midpoint };

// --- construction --------------------------------------------------------------------------------

oneLineConnection::oneLineConnection() = default;
oneLineConnection::~oneLineConnection() = default;

double oneLineConnection::drawingScale() const { return dimscaleOf(*this); }

AcDbObjectId oneLineConnection::layerOrOwn(AcDbObjectId id) const { return id.isNull() ? layerId() : id; }

std::unique_ptr<AcDbBlockReference> oneLineConnection::newSymbol(AcDbObjectId block, double scale) const {
  auto ref = std::make_unique<AcDbBlockReference>(AcGePoint3d::kOrigin, block);
  ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
  return ref;
}

std::vector<oneLineConnection::Item>& oneLineConnection::list(ItemList which) {
  switch (which) {
    case ItemList::WireBreaks:
      return wireBreaks_;
    case ItemList::AutoBreaks:
      return autoBreaks_;
    case ItemList::FeederItems:
      break;
  }
  return feederItems_;
}

const std::vector<oneLineConnection::Item>& oneLineConnection::items(ItemList which) const {
  assertReadEnabled();
  return const_cast<oneLineConnection*>(this)->list(which);
}

// --- geometry --------------------------------------------------------------------------------------

const std::vector<AcGePoint3d>& oneLineConnection::vertices() const {
  assertReadEnabled();
  return vertices_;
}

void oneLineConnection::setVertices(const std::vector<AcGePoint3d>& points) {
  assertWriteEnabled();
  vertices_ = points;
  reseatAll();
}

// A straight feeder's labels go along when one of its ends moves, except
// those whose direction the feeder fixed.
void oneLineConnection::moveLabelsWithEnd(const AcGeVector3d& offset) {
  if (vertices_.size() != 2) return;
  for (int i = 0; i < labels_.count(); ++i) {
    if (!labels_.at(i)->rotationLocked) labels_.at(i)->moveBy(offset);
  }
}

void oneLineConnection::setStartPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (vertices_.empty()) {
    vertices_.push_back(p);
    return;
  }
  const AcGePoint3d old = vertices_.front();
  moveLabelsWithEnd(p - old);
  if (vertices_.size() >= 2) {
    AcGePoint3d& next = vertices_[1];
    if (std::fabs(next.x - old.x) <= kTolerance) {
      next.x = p.x;
    } else {
      next.y = p.y;
    }
  }
  vertices_.front() = p;
  reseatAll();
}

void oneLineConnection::setEndPoint(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (vertices_.empty()) {
    vertices_.push_back(p);
    return;
  }
  const AcGePoint3d old = vertices_.back();
  moveLabelsWithEnd(p - old);
  if (vertices_.size() >= 2) {
    AcGePoint3d& prev = vertices_[vertices_.size() - 2];
    if (std::fabs(prev.x - old.x) <= kTolerance) {
      prev.x = p.x;
    } else {
      prev.y = p.y;
    }
  }
  vertices_.back() = p;
  reseatAll();
}

void oneLineConnection::moveStartBy(const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (!vertices_.empty()) setStartPoint(vertices_.front() + offset);
}

void oneLineConnection::moveEndBy(const AcGeVector3d& offset) {
  assertWriteEnabled();
  if (!vertices_.empty()) setEndPoint(vertices_.back() + offset);
}

bool oneLineConnection::nearestPoint(const AcGePoint3d& p, AcGePoint3d& nearest, int& segment) const {
  assertReadEnabled();
  if (vertices_.empty()) return false;
  if (vertices_.size() == 1 || p.isEqualTo(vertices_.front())) {
    nearest = vertices_.front();
    segment = 0;
    return true;
  }
  double best = -1.0;
  for (size_t i = 0; i + 1 < vertices_.size(); ++i) {
    const AcGePoint3d q = closestOnSegment(vertices_[i], vertices_[i + 1], p);
    const double d = q.distanceTo(p);
    if (best < 0.0 || d < best) {
      best = d;
      nearest = q;
      segment = static_cast<int>(i);
    }
  }
  return true;
}

bool oneLineConnection::insertVertexAt(const AcGePoint3d& p) {
  assertWriteEnabled();
  AcGePoint3d q;
  int segment = 0;
  if (vertices_.size() < 2 || !nearestPoint(p, q, segment)) return false;
  vertices_.insert(vertices_.begin() + segment + 1, q);
  // The symbols after the new vertex now sit one segment further on.
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (Item& item : *l) {
      if (item.segment > segment) {
        ++item.segment;
      } else if (item.segment == segment && item.block) {
        const double split = vertices_[segment].distanceTo(q);
        if (item.distance > split) {
          item.segment = segment + 1;
          item.distance -= split;
        }
      }
    }
  }
  reseatAll();
  return true;
}

bool oneLineConnection::addVertexAtEnd(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (vertices_.empty()) return false;
  if (p.distanceTo(vertices_.front()) <= p.distanceTo(vertices_.back())) {
    vertices_.insert(vertices_.begin(), vertices_.front());
    for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
      for (Item& item : *l) ++item.segment;
    }
  } else {
    vertices_.push_back(vertices_.back());
  }
  reseatAll();
  return true;
}

bool oneLineConnection::removeVertexNear(const AcGePoint3d& p) {
  assertWriteEnabled();
  if (vertices_.size() <= 2) return false;
  size_t nearest = 0;
  for (size_t i = 1; i < vertices_.size(); ++i) {
    if (vertices_[i].distanceTo(p) < vertices_[nearest].distanceTo(p)) nearest = i;
  }
  vertices_.erase(vertices_.begin() + static_cast<std::ptrdiff_t>(nearest));
  const int removed = static_cast<int>(nearest);
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (Item& item : *l) {
      if (item.segment >= removed && item.segment > 0) --item.segment;
    }
  }
  reseatAll();
  return true;
}

bool oneLineConnection::moveSegment(int segment, const AcGePoint3d& p) {
  assertWriteEnabled();
  if (segment < 0 || segment + 1 >= static_cast<int>(vertices_.size())) return false;
  AcGePoint3d& a = vertices_[static_cast<size_t>(segment)];
  AcGePoint3d& b = vertices_[static_cast<size_t>(segment) + 1];
  const AcGeVector3d dir = unitOf(b - a);
  AcGeVector3d shift;
  if (dir.isZeroLength()) {
    shift = p - a;
  } else {
    // Only across the segment: along it the segment stays where it is.
    const AcGeVector3d ap = p - a;
    shift = ap - dir * ap.dotProduct(dir);
  }
  a += shift;
  b += shift;
  reseatAll();
  return true;
}

std::vector<AcGePoint3d> oneLineConnection::verticesWithBreaks() const {
  assertReadEnabled();
  std::vector<AcGePoint3d> out;
  for (size_t s = 0; s < vertices_.size(); ++s) {
    out.push_back(vertices_[s]);
    if (s + 1 == vertices_.size()) break;
    const AcGePoint3d& a = vertices_[s];
    const AcGeVector3d dir = unitOf(vertices_[s + 1] - a);
    std::vector<std::pair<double, AcGePoint3d>> cuts;
    for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
      for (const Item& item : *l) {
        if (!item.block || item.segment != static_cast<int>(s)) continue;
        AcGePoint3d left, right;
        symbolSides(*item.block, left, right);
        for (const AcGePoint3d& c : {left, right}) {
          const double t = (c - a).dotProduct(dir);
          cuts.emplace_back(t, a + dir * t);
        }
      }
    }
    std::sort(cuts.begin(), cuts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& c : cuts) out.push_back(c.second);
  }
  return out;
}

// --- seating symbols ----------------------------------------------------------------------------------

void oneLineConnection::segmentEnds(int segment, AcGePoint3d& a, AcGePoint3d& b) const {
  const auto s = static_cast<size_t>(segment);
  a = vertices_[s];
  b = vertices_[s + 1];
  if (segment == 0 && startBlock_) blockAnchor(*startBlock_, "IN", a);
  if (s + 2 == vertices_.size() && endBlock_) blockAnchor(*endBlock_, "IN", b);
}

// Turns the symbol along its segment at its distance, then pushes it back
// inside the segment when one of its sides sticks out; a symbol wider than
// the segment is centred on it.
void oneLineConnection::seat(Item& item) const {
  if (!item.block || vertices_.size() < 2) return;
  const int last = static_cast<int>(vertices_.size()) - 2;
  item.segment = std::clamp(item.segment, 0, last);
  const AcGePoint3d origin = vertices_[static_cast<size_t>(item.segment)];
  const AcGeVector3d along = vertices_[static_cast<size_t>(item.segment) + 1] - origin;
  const AcGeVector3d dir = unitOf(along);
  AcDbBlockReference& ref = *item.block;
  ref.setRotation(std::atan2(dir.y, dir.x));
  ref.setPosition(origin + dir * item.distance);
  if (!dir.isZeroLength()) {
    AcGePoint3d a, b, left, right;
    segmentEnds(item.segment, a, b);
    symbolSides(ref, left, right);
    // The sides in the order they meet the feeder.
    if ((right - left).dotProduct(dir) < 0.0) std::swap(left, right);
    const double leftOver = -(left - a).dotProduct(dir);
    const double rightOver = -(b - right).dotProduct(dir);
    if (leftOver > kTolerance && rightOver > kTolerance) {
      const AcGePoint3d centre = midpoint(left, right);
      const AcGePoint3d target = midpoint(a, b);
      ref.setPosition(ref.position() + dir * (target - centre).dotProduct(dir));
    } else if (leftOver > kTolerance) {
      ref.setPosition(ref.position() + dir * leftOver);
    } else if (rightOver > kTolerance) {
      ref.setPosition(ref.position() - dir * rightOver);
    }
  }
  item.distance = dir.isZeroLength() ? 0.0 : (ref.position() - origin).dotProduct(dir);
}

void oneLineConnection::placeEndBlocks() {
  if (vertices_.size() < 2) return;
  if (startBlock_) {
    const AcGeVector3d dir = unitOf(vertices_[1] - vertices_[0]);
    startBlock_->setPosition(vertices_[0]);
    startBlock_->setRotation(std::atan2(dir.y, dir.x));
  }
  if (endBlock_) {
    const size_t n = vertices_.size();
    const AcGeVector3d dir = unitOf(vertices_[n - 2] - vertices_[n - 1]);
    endBlock_->setPosition(vertices_[n - 1]);
    endBlock_->setRotation(std::atan2(dir.y, dir.x));
  }
}

void oneLineConnection::reseatAll() {
  placeEndBlocks();
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (Item& item : *l) seat(item);
  }
}

// --- breaks and feeder blocks -----------------------------------------------------------------------------

bool oneLineConnection::insertWireBreak(const AcGePoint3d& p, AcDbObjectId block) {
  assertWriteEnabled();
  AcGePoint3d at;
  int segment = 0;
  if (block.isNull() || vertices_.size() < 2 || !nearestPoint(p, at, segment)) return false;
  Item item;
  item.block = newSymbol(block, drawingScale());
  item.segment = segment;
  item.distance = vertices_[static_cast<size_t>(segment)].distanceTo(at);
  item.type = "BREAK";
  seat(item);
  wireBreaks_.push_back(std::move(item));
  return true;
}

bool oneLineConnection::removeWireBreak(const AcGePoint3d& p) {
  assertWriteEnabled();
  auto nearest = wireBreaks_.end();
  double best = -1.0;
  for (auto it = wireBreaks_.begin(); it != wireBreaks_.end(); ++it) {
    if (!it->block) continue;
    const double d = it->block->position().distanceTo(p);
    if (best < 0.0 || d < best) {
      best = d;
      nearest = it;
    }
  }
  if (nearest == wireBreaks_.end()) return false;
  wireBreaks_.erase(nearest);
  return true;
}

bool oneLineConnection::insertAutoBreak(int segment, const AcGePoint3d& p, double scale, AcDbObjectId block) {
  assertWriteEnabled();
  if (block.isNull() || segment < 0 || segment + 1 >= static_cast<int>(vertices_.size())) return false;
  Item item;
  item.block = newSymbol(block, drawingScale() * scale);
  item.segment = segment;
  const AcGePoint3d& a = vertices_[static_cast<size_t>(segment)];
  item.distance = (p - a).dotProduct(unitOf(vertices_[static_cast<size_t>(segment) + 1] - a));
  item.type = "AUTOBREAK";
  seat(item);
  autoBreaks_.push_back(std::move(item));
  return true;
}

void oneLineConnection::removeAutoBreaks() {
  assertWriteEnabled();
  autoBreaks_.clear();
}

bool oneLineConnection::setFeederItem(const std::string& type, AcDbObjectId block, double size, bool flip,
                                      const AcGePoint3d* at, AcDbObjectId layer) {
  assertWriteEnabled();
  if (block.isNull() || vertices_.size() < 2) return false;
  Item item;
  item.block = newSymbol(block, drawingScale() * (size > 0.0 ? size : 1.0));
  if (flip) {
    AcGeScale3d s = item.block->scaleFactors();
    s.sx = -s.sx;
    item.block->setScaleFactors(s);
  }
  item.type = type;
  item.layer = layer.isNull() ? feederItemLayer_ : layer;
  const auto old = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  if (old != feederItems_.end()) {
    item.flag = old->flag;
    item.text = old->text;
    item.value = old->value;
    if (layer.isNull()) item.layer = old->layer;
  }
  if (at != nullptr) {
    AcGePoint3d q;
    nearestPoint(*at, q, item.segment);
    item.distance = vertices_[static_cast<size_t>(item.segment)].distanceTo(q);
  } else {
    // Spaced from the end it belongs to by one and a half half-lengths.
    AcGePoint3d left, right;
    symbolSides(*item.block, left, right);
    const double half = std::max(left.distanceTo(right) / 2.0, 0.0);
    const int last = static_cast<int>(vertices_.size()) - 2;
    AcGePoint3d a, b;
    if (type == "OCP") {
      item.segment = 0;
      segmentEnds(0, a, b);
      item.distance = vertices_[0].distanceTo(a) + 1.5 * half;
    } else if (type == "DISCONNECT" || type == "ID") {
      item.segment = last;
      segmentEnds(last, a, b);
      item.distance = vertices_[static_cast<size_t>(last)].distanceTo(b) - 1.5 * half;
    } else {
      double longest = -1.0;
      for (int s = 0; s <= last; ++s) {
        const double len = vertices_[static_cast<size_t>(s)].distanceTo(vertices_[static_cast<size_t>(s) + 1]);
        if (len > longest) {
          longest = len;
          item.segment = s;
        }
      }
      item.distance = longest / 2.0;
    }
  }
  seat(item);
  if (old != feederItems_.end()) {
    *old = std::move(item);
  } else {
    feederItems_.push_back(std::move(item));
  }
  return true;
}

bool oneLineConnection::removeFeederItem(const std::string& type) {
  assertWriteEnabled();
  const auto it = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  if (it == feederItems_.end()) return false;
  feederItems_.erase(it);
  return true;
}

bool oneLineConnection::setFeederItemData(const std::string& type, const std::string& text, double value) {
  assertWriteEnabled();
  const auto it = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  if (it == feederItems_.end()) return false;
  it->text = text;
  it->value = value;
  return true;
}

const oneLineConnection::Item* oneLineConnection::feederItem(const std::string& type) const {
  assertReadEnabled();
  const auto it = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  return it == feederItems_.end() ? nullptr : &*it;
}

bool oneLineConnection::flipFeederItem(const std::string& type) {
  assertWriteEnabled();
  const auto it = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  if (it == feederItems_.end() || !it->block) return false;
  AcGeScale3d s = it->block->scaleFactors();
  s.sx = -s.sx;
  it->block->setScaleFactors(s);
  seat(*it);
  return true;
}

bool oneLineConnection::setFeederItemLocation(const std::string& type, const AcGePoint3d& p, bool flip) {
  assertWriteEnabled();
  const auto it = std::find_if(feederItems_.begin(), feederItems_.end(), [&](const Item& i) { return i.type == type; });
  if (it == feederItems_.end() || !it->block || vertices_.size() < 2) return false;
  AcGePoint3d q;
  nearestPoint(p, q, it->segment);
  it->distance = vertices_[static_cast<size_t>(it->segment)].distanceTo(q);
  AcGeScale3d s = it->block->scaleFactors();
  s.sx = flip ? -std::fabs(s.sx) : std::fabs(s.sx);
  it->block->setScaleFactors(s);
  seat(*it);
  return true;
}

void oneLineConnection::setFeederItemLayer(int index, AcDbObjectId layer) {
  assertWriteEnabled();
  if (index < 0) {
    for (Item& item : feederItems_) item.layer = layer;
  } else if (index < static_cast<int>(feederItems_.size())) {
    feederItems_[static_cast<size_t>(index)].layer = layer;
  }
}

void oneLineConnection::setFeederItemLayerByType(const std::string& type, AcDbObjectId layer) {
  assertWriteEnabled();
  for (Item& item : feederItems_) {
    if (item.type == type) item.layer = layer;
  }
}

AcDbObjectId oneLineConnection::feederItemLayer() const {
  assertReadEnabled();
  return feederItemLayer_;
}

// --- end symbols -----------------------------------------------------------------------------------------

void oneLineConnection::setStartBlock(AcDbObjectId block) {
  assertWriteEnabled();
  startBlock_ = block.isNull() ? nullptr : newSymbol(block, drawingScale() * blockScale_);
  reseatAll();
}

void oneLineConnection::setEndBlock(AcDbObjectId block) {
  assertWriteEnabled();
  endBlock_ = block.isNull() ? nullptr : newSymbol(block, drawingScale() * blockScale_);
  reseatAll();
}

const AcDbBlockReference* oneLineConnection::startBlock() const {
  assertReadEnabled();
  return startBlock_.get();
}

const AcDbBlockReference* oneLineConnection::endBlock() const {
  assertReadEnabled();
  return endBlock_.get();
}

void oneLineConnection::setStartBlockLayer(AcDbObjectId layer) {
  assertWriteEnabled();
  startBlockLayer_ = layer;
}

void oneLineConnection::setEndBlockLayer(AcDbObjectId layer) {
  assertWriteEnabled();
  endBlockLayer_ = layer;
}

// --- database identity and devices -------------------------------------------------------------------------

std::int32_t oneLineConnection::circuitIndex() const {
  assertReadEnabled();
  return circuitIndex_;
}

void oneLineConnection::setCircuitIndex(std::int32_t index) {
  assertWriteEnabled();
  circuitIndex_ = index;
}

AcDbObjectId oneLineConnection::upstreamDevice() const {
  assertReadEnabled();
  return upstreamDevice_;
}

AcDbObjectId oneLineConnection::downstreamDevice() const {
  assertReadEnabled();
  return downstreamDevice_;
}

const std::string& oneLineConnection::upstreamTable() const {
  assertReadEnabled();
  return upstreamTable_;
}

std::int32_t oneLineConnection::upstreamIndex() const {
  assertReadEnabled();
  return upstreamIndex_;
}

const std::string& oneLineConnection::downstreamTable() const {
  assertReadEnabled();
  return downstreamTable_;
}

std::int32_t oneLineConnection::downstreamIndex() const {
  assertReadEnabled();
  return downstreamIndex_;
}

std::int32_t oneLineConnection::downstreamConnection() const {
  assertReadEnabled();
  return downstreamConnection_;
}

bool oneLineConnection::setUpstreamDevice(AcDbObjectId device, bool reroute) {
  assertWriteEnabled();
  const AcDbObjectId self = objectId();
  if (self.isNull()) return false;
  oneLineDevice* dev = nullptr;
  if (acdbOpenObject(dev, device, AcDb::kForWrite) != Acad::eOk) return false;
  dev->addConnection(self);
  upstreamTable_ = dev->tableName();
  upstreamIndex_ = dev->rowIndex();
  dev->close();
  // A feeder leaves one device only.
  if (!upstreamDevice_.isNull() && upstreamDevice_ != device) {
    oneLineDevice* old = nullptr;
    if (acdbOpenObject(old, upstreamDevice_, AcDb::kForWrite) == Acad::eOk) {
      old->removeConnection(self);
      old->close();
    }
  }
  upstreamDevice_ = device;
  if (reroute) resetRoute();
  return true;
}

bool oneLineConnection::setDownstreamDevice(AcDbObjectId device, int slot, bool reroute) {
  assertWriteEnabled();
  const AcDbObjectId self = objectId();
  if (self.isNull()) return false;
  if (!downstreamDevice_.isNull() && downstreamDevice_ != device) {
    oneLineDevice* old = nullptr;
    if (acdbOpenObject(old, downstreamDevice_, AcDb::kForWrite) == Acad::eOk) {
      old->clearFeed(self);
      old->close();
    }
  }
  oneLineDevice* dev = nullptr;
  if (acdbOpenObject(dev, device, AcDb::kForWrite) != Acad::eOk) return false;
  const int feed = slot == 1 ? 1 : 2;
  // The device may list the feeder in its other slot from an earlier link.
  dev->clearFeed(self);
  if (feed == 1) {
    dev->setFeed1(self);
  } else {
    dev->setFeed2(self);
  }
  downstreamTable_ = dev->tableName();
  downstreamIndex_ = dev->rowIndex();
  dev->close();
  downstreamDevice_ = device;
  downstreamConnection_ = feed;
  if (reroute) resetRoute();
  return true;
}

bool oneLineConnection::relinkCopiedEnds() {
  assertWriteEnabled();
  if (vertices_.empty() || database() == nullptr) return false;
  const bool upOpen = upstreamDevice_.isNull() && upstreamIndex_ < 0;
  const bool downOpen = downstreamDevice_.isNull() && downstreamIndex_ < 0;
  if (!upOpen && !downOpen) return false;
  const double tolerance = 1e-6 * std::max(1.0, drawingScale());
  AcDbObjectId up, down;
  for (const AcDbObjectId& id : modelSpaceIds(database(), oneLineDevice::desc())) {
    oneLineDevice* dev = nullptr;
    if (acdbOpenObject(dev, id, AcDb::kForRead) != Acad::eOk) continue;
    if (upOpen && up.isNull() && dev->tableName() == upstreamTable_ && dev->rowIndex() == upstreamIndex_ &&
        dev->outPoint().distanceTo(vertices_.front()) <= tolerance) {
      up = id;
    }
    if (downOpen && down.isNull() && dev->tableName() == downstreamTable_ && dev->rowIndex() == downstreamIndex_ &&
        dev->inPoint(downstreamConnection_ == 2 ? 2 : 1).distanceTo(vertices_.back()) <= tolerance) {
      down = id;
    }
    dev->close();
  }
  bool linked = false;
  if (!up.isNull()) linked = setUpstreamDevice(up, false) || linked;
  if (!down.isNull()) linked = setDownstreamDevice(down, downstreamConnection_ == 2 ? 2 : 1, false) || linked;
  return linked;
}

bool oneLineConnection::resetRoute() {
  assertWriteEnabled();
  oneLineDevice* up = nullptr;
  if (upstreamDevice_.isNull() || acdbOpenObject(up, upstreamDevice_, AcDb::kForRead) != Acad::eOk) return false;
  const AcGePoint3d p0 = up->outPoint();
  const double a0 = up->outAngle();
  up->close();
  AcGePoint3d p1;
  double a1 = 0.0;
  bool down = false;
  oneLineDevice* dev = nullptr;
  if (!downstreamDevice_.isNull() && acdbOpenObject(dev, downstreamDevice_, AcDb::kForRead) == Acad::eOk) {
    p1 = dev->inPointFor(objectId());
    a1 = dev->inAngle();
    dev->close();
    down = true;
  }
  vertices_ = defaultRoute(p0, a0, down, p1, a1, 0.25 * drawingScale());
  reseatAll();
  return true;
}

// --- text settings ------------------------------------------------------------------------------------------
//
// The values are kept here and handed to every label the feeder carries.

AcDbObjectId oneLineConnection::textStyle() const {
  assertReadEnabled();
  return textStyle_;
}

AcDbObjectId oneLineConnection::textLayer() const {
  assertReadEnabled();
  return textLayer_;
}

double oneLineConnection::textHeight() const {
  assertReadEnabled();
  return textHeight_;
}

void oneLineConnection::setTextStyle(AcDbObjectId id) {
  assertWriteEnabled();
  textStyle_ = id;
  qs::elec::LabelTextSettings s;
  s.style = id;
  labels_.applySettings(s);
}

void oneLineConnection::setTextLayer(AcDbObjectId id) {
  assertWriteEnabled();
  textLayer_ = id;
  qs::elec::LabelTextSettings s;
  s.layer = id;
  labels_.applySettings(s);
}

void oneLineConnection::setTextHeight(double height) {
  assertWriteEnabled();
  textHeight_ = height;
  labels_.applyTextSize(height);
}

AcDbObjectId oneLineConnection::leaderLayer() const {
  assertReadEnabled();
  return leaderLayer_;
}

const std::string& oneLineConnection::leaderStyleName() const {
  assertReadEnabled();
  return leaderStyleName_;
}

double oneLineConnection::leaderSize() const {
  assertReadEnabled();
  return leaderSize_;
}

void oneLineConnection::setLeaderSettings(AcDbObjectId layer, const std::string& name, double size) {
  assertWriteEnabled();
  leaderLayer_ = layer;
  leaderStyleName_ = name;
  leaderSize_ = size;
  qs::elec::LabelTextSettings s;
  s.leaderLayer = layer;
  s.leaderName = name;
  s.leaderSize = size;
  labels_.applySettings(s);
}

bool oneLineConnection::textInLine() const {
  assertReadEnabled();
  return textInLine_;
}

void oneLineConnection::setTextInLine(bool on) {
  assertWriteEnabled();
  textInLine_ = on;
}

// Widens the label texts that show the wire description, which run long.
void oneLineConnection::doubleLabelWidth() {
  assertWriteEnabled();
  for (int i = 0; i < labels_.count(); ++i) {
    qs::elec::OneLineLabel& l = *labels_.at(i);
    const bool wires = std::any_of(l.fields.begin(), l.fields.end(),
                                   [](const qs::elec::LabelField& f) { return f.key == "HR_WIRES"; });
    if (!wires) continue;
    const double w = l.text().width();
    const bool bounded = w > 0.0 && w < 10000.0;
    l.text().setWidth(2.0 * (bounded ? w : l.text().actualWidth()));
  }
}

int oneLineConnection::labelCount() const {
  assertReadEnabled();
  return labels_.count();
}

qs::elec::LabelList& oneLineConnection::labels() {
  assertWriteEnabled();
  return labels_;
}

const qs::elec::LabelList& oneLineConnection::labels() const {
  assertReadEnabled();
  return labels_;
}

bool oneLineConnection::inLineText(AcDbMText& text, int& segment, double& from, double& to) const {
  if (!textInLine_ || vertices_.size() < 2) return false;
  const qs::elec::OneLineLabel* first = labels_.at(0);
  if (first == nullptr || first->disabled) return false;
  AcGePoint3d on;
  if (!nearestPoint(first->text().location(), on, segment)) return false;
  const AcGePoint3d a = vertices_[static_cast<size_t>(segment)];
  const AcGePoint3d b = vertices_[static_cast<size_t>(segment) + 1];
  const AcGeVector3d dir = unitOf(b - a);
  double angle = std::atan2(dir.y, dir.x);
  if (angle < 0.0) angle += 2.0 * 3.14159265;
  // Never upside down.
  if (angle > 1.570796325 + 1e-9 && angle <= 3.0 * 1.570796325 + 1e-9) angle += 3.14159265;
  text.setContents(first->text().contentsConst());
  text.setTextStyle(first->text().textStyle());
  text.setTextHeight(first->text().textHeight());
  text.setLayer(first->text().layerId());
  text.setAttachment(AcDbMText::kMiddleCenter);
  text.setNormal(AcGeVector3d::kZAxis);
  text.setRotation(angle);
  text.setLocation(on);
  const double half = text.actualWidth() / 2.0 + 0.25 * text.textHeight();
  const double t = (on - a).dotProduct(dir);
  from = t - half;
  to = t + half;
  return true;
}

double oneLineConnection::blockScale() const {
  assertReadEnabled();
  return blockScale_;
}

void oneLineConnection::setBlockScale(double scale) {
  assertWriteEnabled();
  blockScale_ = scale;
}

double oneLineConnection::offsetDistance() const {
  assertReadEnabled();
  return offsetDistance_;
}

void oneLineConnection::setOffsetDistance(double distance) {
  assertWriteEnabled();
  offsetDistance_ = distance;
}

void oneLineConnection::highlightSegment(int segment) const {
  highlightedSegment_ = segment;
  highlight();
}

// --- drawing ------------------------------------------------------------------------------------------------------

std::vector<std::pair<AcGePoint3d, AcGePoint3d>> oneLineConnection::drawnPieces() const {
  std::vector<std::pair<AcGePoint3d, AcGePoint3d>> pieces;
  if (vertices_.size() < 2) return pieces;
  AcDbMText inLineLabel;
  int inLineSegment = -1;
  double inLineFrom = 0.0, inLineTo = 0.0;
  const bool inLine = inLineText(inLineLabel, inLineSegment, inLineFrom, inLineTo);
  for (int s = 0; s + 1 < static_cast<int>(vertices_.size()); ++s) {
    AcGePoint3d a, b;
    segmentEnds(s, a, b);
    const AcGeVector3d dir = unitOf(b - a);
    const double length = (b - a).dotProduct(dir);
    std::vector<std::pair<double, double>> cuts;
    if (inLine && inLineSegment == s) cuts.emplace_back(inLineFrom - (a - vertices_[static_cast<size_t>(s)]).dotProduct(dir),
                                                          inLineTo - (a - vertices_[static_cast<size_t>(s)]).dotProduct(dir));
    for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
      for (const Item& item : *l) {
        if (!item.block || item.segment != s) continue;
        AcGePoint3d left, right;
        symbolSides(*item.block, left, right);
        double t0 = (left - a).dotProduct(dir), t1 = (right - a).dotProduct(dir);
        if (t0 > t1) std::swap(t0, t1);
        cuts.emplace_back(t0, t1);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    double from = 0.0;
    for (const auto& [t0, t1] : cuts) {
      if (t0 > from + kTolerance) pieces.emplace_back(a + dir * from, a + dir * std::min(t0, length));
      from = std::max(from, t1);
    }
    if (length > from + kTolerance || (dir.isZeroLength() && cuts.empty())) {
      pieces.emplace_back(a + dir * from, b);
    }
  }
  return pieces;
}

bool oneLineConnection::subWorldDraw(AcGiWorldDraw* wd) const {
  AcGiWorldGeometry& g = wd->geometry();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  traits.setLayer(layerId());
  for (const auto& [a, b] : drawnPieces()) {
    const AcGePoint3d line[2] = {a, b};
    g.polyline(2, line);
  }
  const auto drawSymbol = [&](const AcDbBlockReference& ref, AcDbObjectId layer) {
    traits.setLayer(layerOrOwn(layer));
    g.draw(&ref);
  };
  if (startBlock_) drawSymbol(*startBlock_, startBlockLayer_);
  if (endBlock_) drawSymbol(*endBlock_, endBlockLayer_);
  for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (const Item& item : *l) {
      if (item.block) drawSymbol(*item.block, item.layer);
    }
  }
  // The labels last; the first one along the line when it is written in it.
  const AcDbObjectId textLayer = textLayer_.isValid() && !textLayer_.isErased() ? textLayer_ : AcDbObjectId();
  AcDbMText inLine;
  int segment = 0;
  double from = 0.0, to = 0.0;
  const bool written = inLineText(inLine, segment, from, to);
  labels_.draw(wd, textLayer, written ? 0 : -1);
  if (written) {
    if (textLayer.isValid()) traits.setLayer(textLayer);
    g.draw(&inLine);
  }
  traits.setLayer(layerId());
  return true;
}

Acad::ErrorStatus oneLineConnection::subExplode(AcDbVoidPtrArray& entitySet) const {
  for (const auto& [a, b] : drawnPieces()) {
    auto* line = new AcDbLine(a, b);
    line->setPropertiesFrom(this);
    entitySet.append(line);
  }
  if (startBlock_) entitySet.append(pieceOf(*startBlock_, *this, startBlockLayer_));
  if (endBlock_) entitySet.append(pieceOf(*endBlock_, *this, endBlockLayer_));
  for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (const Item& item : *l) {
      if (item.block) entitySet.append(pieceOf(*item.block, *this, item.layer));
    }
  }
  const AcDbObjectId textLayer = textLayer_.isValid() && !textLayer_.isErased() ? textLayer_ : AcDbObjectId();
  auto* inLine = new AcDbMText;
  int segment = 0;
  double from = 0.0, to = 0.0;
  const bool written = inLineText(*inLine, segment, from, to);
  if (written) {
    if (textLayer.isValid()) inLine->setLayer(textLayer);
    entitySet.append(inLine);
  } else {
    delete inLine;
  }
  return labels_.explode(entitySet, textLayer, written ? 0 : -1);
}

void oneLineConnection::subList() const {
  AcDbEntity::subList();
  acutPrintf("                   Circuit index = %i\n", static_cast<int>(circuitIndex_));
  acutPrintf("                   Upstream device\n");
  acutPrintf("                        Table = tbl%s\n", upstreamTable_.c_str());
  acutPrintf("                        Index = %i\n", static_cast<int>(upstreamIndex_));
  acutPrintf("                   Downstream device\n");
  acutPrintf("                        Table = tbl%s\n", downstreamTable_.c_str());
  acutPrintf("                        Index = %i\n", static_cast<int>(downstreamIndex_));
  acutPrintf("                   Text style = \"%s\"\n", nameOf(textStyle_).c_str());
}

// --- transforms and grips --------------------------------------------------------------------------------------------

Acad::ErrorStatus oneLineConnection::subTransformBy(const AcGeMatrix3d& xform) {
  assertWriteEnabled();
  for (AcGePoint3d& p : vertices_) p.transformBy(xform);
  for (auto* ref : {startBlock_.get(), endBlock_.get()}) {
    if (ref != nullptr && ref->transformBy(xform) != Acad::eOk) return Acad::eNotApplicable;
  }
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (Item& item : *l) {
      if (item.block && item.block->transformBy(xform) != Acad::eOk) return Acad::eNotApplicable;
    }
  }
  // Distances along the segments change with a scale.
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (Item& item : *l) {
      if (!item.block || vertices_.size() < 2) continue;
      const auto s = static_cast<size_t>(std::clamp(item.segment, 0, static_cast<int>(vertices_.size()) - 2));
      item.distance = (item.block->position() - vertices_[s]).dotProduct(unitOf(vertices_[s + 1] - vertices_[s]));
    }
  }
  labels_.transformBy(xform);
  return Acad::eOk;
}

// The host transforms the feeder itself: its symbols must not be shared
// with a copy made behind its back.
Acad::ErrorStatus oneLineConnection::subGetTransformedCopy(const AcGeMatrix3d&, AcDbEntity*& copy) const {
  copy = nullptr;
  return Acad::eNotImplementedYet;
}

std::vector<oneLineConnection::GripRef> oneLineConnection::gripList(AcGePoint3dArray* points) const {
  std::vector<GripRef> grips;
  const auto add = [&](Grip kind, int index, int sub, const AcGePoint3d& p) {
    grips.push_back({kind, index, sub});
    if (points != nullptr) points->append(p);
  };
  AcGePoint3dArray labelGrips;
  labels_.getGripPoints(labelGrips);
  for (int i = 0; i < labelGrips.length(); ++i) add(Grip::Label, i, 0, labelGrips[i]);
  for (size_t i = 0; i < feederItems_.size(); ++i) {
    const Item& item = feederItems_[i];
    if (!item.block) continue;
    AcGePoint3d offset;
    blockAnchor(*item.block, "OFFSET", offset);
    add(Grip::ItemPoint, static_cast<int>(i), 0, item.block->position());
    add(Grip::ItemPoint, static_cast<int>(i), 1, offset);
  }
  AcGePoint3d p;
  if (startBlock_ && blockAnchor(*startBlock_, "OFFSET", p)) add(Grip::StartOffset, 0, 0, p);
  if (endBlock_ && blockAnchor(*endBlock_, "OFFSET", p)) add(Grip::EndOffset, 0, 0, p);
  for (size_t i = 0; i < wireBreaks_.size(); ++i) {
    const Item& item = wireBreaks_[i];
    if (!item.block) continue;
    add(Grip::BreakPoint, static_cast<int>(i), 0, item.block->position());
    int sub = 1;
    for (const char* tag : {"LEFT", "RIGHT", "OFFSET"}) {
      blockAnchor(*item.block, tag, p);
      add(Grip::BreakPoint, static_cast<int>(i), sub++, p);
    }
  }
  for (size_t i = 0; i < vertices_.size(); ++i) {
    add(Grip::Vertex, static_cast<int>(i), 0, vertices_[i]);
    if (i + 1 < vertices_.size()) add(Grip::Midpoint, static_cast<int>(i), 0, midpoint(vertices_[i], vertices_[i + 1]));
  }
  return grips;
}

Acad::ErrorStatus oneLineConnection::subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray&,
                                                      AcDbIntArray&) const {
  assertReadEnabled();
  gripPoints.setLogicalLength(0);
  gripList(&gripPoints);
  return Acad::eOk;
}

// Several grips may move at once (a stretch window holds them): each vertex
// and symbol moves once however many of its grips were picked.
Acad::ErrorStatus oneLineConnection::subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  assertWriteEnabled();
  const std::vector<GripRef> grips = gripList(nullptr);
  std::vector<bool> movedVertex(vertices_.size(), false);
  std::vector<bool> movedItem(feederItems_.size(), false), movedBreak(wireBreaks_.size(), false);
  AcDbIntArray labelGrips;
  for (int i : indices) {
    if (i < 0 || i >= static_cast<int>(grips.size())) continue;
    const GripRef& g = grips[static_cast<size_t>(i)];
    switch (g.kind) {
      case Grip::Label:
        labelGrips.append(g.index);
        break;
      case Grip::ItemPoint:
        movedItem[static_cast<size_t>(g.index)] = true;
        break;
      case Grip::BreakPoint:
        movedBreak[static_cast<size_t>(g.index)] = true;
        break;
      case Grip::StartOffset:
        if (!movedVertex.empty()) movedVertex.front() = true;
        break;
      case Grip::EndOffset:
        if (!movedVertex.empty()) movedVertex.back() = true;
        break;
      case Grip::Vertex:
        movedVertex[static_cast<size_t>(g.index)] = true;
        break;
      case Grip::Midpoint:
        movedVertex[static_cast<size_t>(g.index)] = true;
        movedVertex[static_cast<size_t>(g.index) + 1] = true;
        break;
    }
  }
  // Symbols slide to where their grip went: onto the nearest segment.
  const auto slide = [&](Item& item) {
    if (!item.block) return;
    AcGePoint3d q;
    if (!nearestPoint(item.block->position() + offset, q, item.segment)) return;
    item.distance = vertices_[static_cast<size_t>(item.segment)].distanceTo(q);
  };
  for (size_t i = 0; i < vertices_.size(); ++i) {
    if (movedVertex[i]) vertices_[i] += offset;
  }
  for (size_t i = 0; i < feederItems_.size(); ++i) {
    if (movedItem[i]) slide(feederItems_[i]);
  }
  for (size_t i = 0; i < wireBreaks_.size(); ++i) {
    if (movedBreak[i]) slide(wireBreaks_[i]);
  }
  reseatAll();
  labels_.moveGripPointsAt(labelGrips, offset);
  return Acad::eOk;
}

// STRETCH works on the vertices only.
Acad::ErrorStatus oneLineConnection::subGetStretchPoints(AcGePoint3dArray& stretchPoints) const {
  assertReadEnabled();
  for (const AcGePoint3d& p : vertices_) stretchPoints.append(p);
  return Acad::eOk;
}

Acad::ErrorStatus oneLineConnection::subMoveStretchPointsAt(const AcDbIntArray& indices,
                                                            const AcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices) {
    if (i >= 0 && i < static_cast<int>(vertices_.size())) vertices_[static_cast<size_t>(i)] += offset;
  }
  reseatAll();
  return Acad::eOk;
}

// --- snaps and extents -----------------------------------------------------------------------------------------------

Acad::ErrorStatus oneLineConnection::subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                                       const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                                       const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                                       AcDbIntArray& geomIds) const {
  assertReadEnabled();
  for (size_t i = 0; i + 1 < vertices_.size(); ++i) {
    AcDbLine piece(vertices_[i], vertices_[i + 1]);
    piece.getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
  }
  for (const auto* ref : {startBlock_.get(), endBlock_.get()}) {
    if (ref != nullptr) ref->getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
  }
  for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (const Item& item : *l) {
      if (item.block) {
        item.block->getOsnapPoints(mode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints, geomIds);
      }
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus oneLineConnection::subGetGeomExtents(AcDbExtents& extents) const {
  assertReadEnabled();
  AcDbExtents all;
  for (const AcGePoint3d& p : vertices_) all.addPoint(p);
  const auto addRef = [&](const AcDbBlockReference* ref) {
    AcDbExtents e;
    if (ref != nullptr && ref->getGeomExtents(e) == Acad::eOk && !e.isEmpty()) all.addExt(e);
  };
  addRef(startBlock_.get());
  addRef(endBlock_.get());
  for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (const Item& item : *l) addRef(item.block.get());
  }
  labels_.addExtents(all);
  extents = all;
  return all.isEmpty() ? Acad::eInvalidExtents : Acad::eOk;
}

// --- audit ----------------------------------------------------------------------------------------------------------------

// A symbol whose block definition is gone cannot be drawn or seated: it is
// dropped; a link to a device that is gone is cleared.
Acad::ErrorStatus oneLineConnection::audit(AcDbAuditInfo* info) {
  const Acad::ErrorStatus es = AcDbEntity::audit(info);
  if (es != Acad::eOk) return es;
  const auto gone = [](const std::unique_ptr<AcDbBlockReference>& ref) {
    return ref && !blockDefinitionExists(ref->blockTableRecord());
  };
  const auto deviceGone = [](AcDbObjectId id) {
    oneLineDevice* dev = nullptr;
    if (id.isNull()) return false;
    if (acdbOpenObject(dev, id, AcDb::kForRead) != Acad::eOk) return true;
    dev->close();
    return false;
  };
  bool broken = gone(startBlock_) || gone(endBlock_) || deviceGone(upstreamDevice_) || deviceGone(downstreamDevice_);
  for (const auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    for (const Item& item : *l) broken = broken || gone(item.block);
  }
  if (!broken || !isWriteEnabled()) return Acad::eOk;
  if (gone(startBlock_)) startBlock_.reset();
  if (gone(endBlock_)) endBlock_.reset();
  for (auto* l : {&feederItems_, &wireBreaks_, &autoBreaks_}) {
    l->erase(std::remove_if(l->begin(), l->end(), [&](const Item& item) { return gone(item.block); }), l->end());
  }
  if (deviceGone(upstreamDevice_)) upstreamDevice_.setNull();
  if (deviceGone(downstreamDevice_)) downstreamDevice_.setNull();
  reseatAll();
  return Acad::eOk;
}

// --- filing ------------------------------------------------------------------------------------------------------------------
//
// feeder := version:Int32 itemCount:Int32 { item } circuitIndex:Int32 (version >= 7)
//           [version >= 2: startBlock:optRef startBlockLayer:optHard endBlock:optRef endBlockLayer:optHard
//                          breakCount:Int32 { item }]
//           [version >= 8: autoBreakCount:Int32 { item }]  [version >= 9: feederItemLayer:optHard]
//           upstream:optSoft downstream:optSoft upstreamTable:String upstreamIndex:Int32
//           downstreamTable:String downstreamIndex:Int32 downstreamConnection:Int32
//           vertexCount:Int32 { Point3d } textLayer:optHard textStyle:optHard textHeight:Double
//           [version >= 6: blockScale:Double] [version >= 12: offsetDistance:Double]
//           [version >= 10: textInLine:Bool]
//           [version >= 11: leaderLayer:optHard leaderStyleName:String leaderSize:Double]
//           labelCount:Int32 { label }
// item   := present:Bool [<block reference record>] segment:Int32 distance:Double
//           placed:Bool [xScale:Double yScale:Double position:Point3d]
//           type:String layer:optHard flag:Bool text:String value:Double
// optRef := Bool [<block reference record>]
//
// On copy, deep-clone and wblock-clone filers the three row indexes are
// written negated when 1 or more, and both device pointers as absent.

namespace {

Acad::ErrorStatus writeItem(AcDbDwgFiler* filer, const oneLineConnection::Item& item) {
  Acad::ErrorStatus es;
  filer->writeBool(item.block != nullptr);
  if (item.block && (es = item.block->dwgOutFields(filer)) != Acad::eOk) return es;
  filer->writeInt32(item.segment);
  filer->writeDouble(item.distance);
  filer->writeBool(item.block != nullptr);
  if (item.block) {
    filer->writeDouble(item.block->scaleFactors().sx);
    filer->writeDouble(item.block->scaleFactors().sy);
    filer->writePoint3d(item.block->position());
  }
  filer->writeString(item.type);
  if ((es = writeOptionalId(filer, item.layer, true)) != Acad::eOk) return es;
  filer->writeBool(item.flag);
  filer->writeString(item.text);
  filer->writeDouble(item.value);
  return filer->filerStatus();
}

Acad::ErrorStatus readItem(AcDbDwgFiler* filer, oneLineConnection::Item& item) {
  Acad::ErrorStatus es;
  bool present = false;
  if ((es = filer->readBool(&present)) != Acad::eOk) return es;
  if (present) {
    item.block = std::make_unique<AcDbBlockReference>();
    if ((es = item.block->dwgInFields(filer)) != Acad::eOk) return es;
  }
  if ((es = filer->readInt32(&item.segment)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&item.distance)) != Acad::eOk) return es;
  bool placed = false;
  if ((es = filer->readBool(&placed)) != Acad::eOk) return es;
  if (placed) {
    double sx = 1.0, sy = 1.0;
    AcGePoint3d at;
    if ((es = filer->readDouble(&sx)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&sy)) != Acad::eOk) return es;
    if ((es = filer->readPoint3d(&at)) != Acad::eOk) return es;
    if (item.block) {
      item.block->setScaleFactors(AcGeScale3d(sx, sy, item.block->scaleFactors().sz));
      item.block->setPosition(at);
    }
  }
  if ((es = filer->readString(item.type)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, item.layer, true)) != Acad::eOk) return es;
  if ((es = filer->readBool(&item.flag)) != Acad::eOk) return es;
  if ((es = filer->readString(item.text)) != Acad::eOk) return es;
  return filer->readDouble(&item.value);
}

Acad::ErrorStatus writeItems(AcDbDwgFiler* filer, const std::vector<oneLineConnection::Item>& items) {
  filer->writeInt32(static_cast<Adesk::Int32>(items.size()));
  for (const auto& item : items) {
    const Acad::ErrorStatus es = writeItem(filer, item);
    if (es != Acad::eOk) return es;
  }
  return filer->filerStatus();
}

Acad::ErrorStatus readItems(AcDbDwgFiler* filer, std::vector<oneLineConnection::Item>& items) {
  Adesk::Int32 count = 0;
  Acad::ErrorStatus es = filer->readInt32(&count);
  if (es != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  items.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    oneLineConnection::Item item;
    if ((es = readItem(filer, item)) != Acad::eOk) return es;
    items.push_back(std::move(item));
  }
  return Acad::eOk;
}

Acad::ErrorStatus writeOptionalBlock(AcDbDwgFiler* filer, const std::unique_ptr<AcDbBlockReference>& ref) {
  filer->writeBool(ref != nullptr);
  if (ref) return ref->dwgOutFields(filer);
  return filer->filerStatus();
}

Acad::ErrorStatus readOptionalBlock(AcDbDwgFiler* filer, std::unique_ptr<AcDbBlockReference>& ref) {
  bool present = false;
  Acad::ErrorStatus es = filer->readBool(&present);
  if (es != Acad::eOk) return es;
  ref.reset();
  if (!present) return Acad::eOk;
  ref = std::make_unique<AcDbBlockReference>();
  return ref->dwgInFields(filer);
}

std::int32_t cloneIndex(const AcDbDwgFiler* filer, std::int32_t index) {
  return isCloningFiler(filer) && index >= 1 ? -index : index;
}

}  // namespace

Acad::ErrorStatus oneLineConnection::writeLabels(AcDbDwgFiler* filer) const { return labels_.dwgOutFields(filer); }

Acad::ErrorStatus oneLineConnection::readLabels(AcDbDwgFiler* filer, Adesk::Int32 version) {
  if (version >= 5) {
    qs::elec::LabelList read;
    const Acad::ErrorStatus es = read.dwgInFields(filer);
    if (es != Acad::eOk) return es;
    labels_ = std::move(read);
    return Acad::eOk;
  }
  // The first feeders kept their labels in a layout of their own, which
  // this build cannot read: such a feeder stays a proxy with its record
  // unchanged; one without labels reads as usual.
  Adesk::Int32 count = 0;
  const Acad::ErrorStatus es = filer->readInt32(&count);
  if (es != Acad::eOk) return es;
  labels_.removeAllLabels();
  return count != 0 ? Acad::eMakeMeProxy : Acad::eOk;
}

Acad::ErrorStatus oneLineConnection::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  const bool cloning = isCloningFiler(filer);
  filer->writeInt32(kObjectVersion);
  if ((es = writeItems(filer, feederItems_)) != Acad::eOk) return es;
  filer->writeInt32(cloneIndex(filer, circuitIndex_));
  if ((es = writeOptionalBlock(filer, startBlock_)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, startBlockLayer_, true)) != Acad::eOk) return es;
  if ((es = writeOptionalBlock(filer, endBlock_)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, endBlockLayer_, true)) != Acad::eOk) return es;
  if ((es = writeItems(filer, wireBreaks_)) != Acad::eOk) return es;
  if ((es = writeItems(filer, autoBreaks_)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, feederItemLayer_, true)) != Acad::eOk) return es;
  if (cloning) {
    filer->writeBool(false);
    filer->writeBool(false);
  } else {
    if ((es = writeOptionalId(filer, upstreamDevice_, false)) != Acad::eOk) return es;
    if ((es = writeOptionalId(filer, downstreamDevice_, false)) != Acad::eOk) return es;
  }
  filer->writeString(upstreamTable_);
  filer->writeInt32(cloneIndex(filer, upstreamIndex_));
  filer->writeString(downstreamTable_);
  filer->writeInt32(cloneIndex(filer, downstreamIndex_));
  filer->writeInt32(downstreamConnection_);
  filer->writeInt32(static_cast<Adesk::Int32>(vertices_.size()));
  for (const AcGePoint3d& p : vertices_) filer->writePoint3d(p);
  if ((es = writeOptionalId(filer, textLayer_, true)) != Acad::eOk) return es;
  if ((es = writeOptionalId(filer, textStyle_, true)) != Acad::eOk) return es;
  filer->writeDouble(textHeight_);
  filer->writeDouble(blockScale_);
  filer->writeDouble(offsetDistance_);
  filer->writeBool(textInLine_);
  if ((es = writeOptionalId(filer, leaderLayer_, true)) != Acad::eOk) return es;
  filer->writeString(leaderStyleName_);
  filer->writeDouble(leaderSize_);
  if ((es = writeLabels(filer)) != Acad::eOk) return es;
  return filer->filerStatus();
}

Acad::ErrorStatus oneLineConnection::dwgInFields(AcDbDwgFiler* filer) {
  assertWriteEnabled();
  Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer);
  if (es != Acad::eOk) return es;
  Adesk::Int32 version = 0;
  if ((es = filer->readInt32(&version)) != Acad::eOk) return es;
  if (version > kObjectVersion) return Acad::eMakeMeProxy;
  if (version < 1) return Acad::eInvalidInput;
  if ((es = readItems(filer, feederItems_)) != Acad::eOk) return es;
  circuitIndex_ = -1;
  if (version >= 7 && (es = filer->readInt32(&circuitIndex_)) != Acad::eOk) return es;
  startBlock_.reset();
  endBlock_.reset();
  startBlockLayer_.setNull();
  endBlockLayer_.setNull();
  wireBreaks_.clear();
  autoBreaks_.clear();
  feederItemLayer_.setNull();
  if (version >= 2) {
    if ((es = readOptionalBlock(filer, startBlock_)) != Acad::eOk) return es;
    if ((es = readOptionalId(filer, startBlockLayer_, true)) != Acad::eOk) return es;
    if ((es = readOptionalBlock(filer, endBlock_)) != Acad::eOk) return es;
    if ((es = readOptionalId(filer, endBlockLayer_, true)) != Acad::eOk) return es;
    if ((es = readItems(filer, wireBreaks_)) != Acad::eOk) return es;
  }
  if (version >= 8 && (es = readItems(filer, autoBreaks_)) != Acad::eOk) return es;
  if (version >= 9 && (es = readOptionalId(filer, feederItemLayer_, true)) != Acad::eOk) return es;
  AcDbObjectId up, down;
  if ((es = readOptionalId(filer, up, false)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, down, false)) != Acad::eOk) return es;
  if ((es = filer->readString(upstreamTable_)) != Acad::eOk) return es;
  if ((es = filer->readInt32(&upstreamIndex_)) != Acad::eOk) return es;
  if ((es = filer->readString(downstreamTable_)) != Acad::eOk) return es;
  if ((es = filer->readInt32(&downstreamIndex_)) != Acad::eOk) return es;
  if ((es = filer->readInt32(&downstreamConnection_)) != Acad::eOk) return es;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  vertices_.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    AcGePoint3d p;
    if ((es = filer->readPoint3d(&p)) != Acad::eOk) return es;
    vertices_.push_back(p);
  }
  if ((es = readOptionalId(filer, textLayer_, true)) != Acad::eOk) return es;
  if ((es = readOptionalId(filer, textStyle_, true)) != Acad::eOk) return es;
  if ((es = filer->readDouble(&textHeight_)) != Acad::eOk) return es;
  blockScale_ = drawingScale();
  if (version >= 6 && (es = filer->readDouble(&blockScale_)) != Acad::eOk) return es;
  offsetDistance_ = 0.3 * blockScale_;
  if (version >= 12 && (es = filer->readDouble(&offsetDistance_)) != Acad::eOk) return es;
  textInLine_ = false;
  if (version >= 10 && (es = filer->readBool(&textInLine_)) != Acad::eOk) return es;
  leaderLayer_.setNull();
  leaderStyleName_.clear();
  leaderSize_ = 0.0;
  if (version >= 11) {
    if ((es = readOptionalId(filer, leaderLayer_, true)) != Acad::eOk) return es;
    if ((es = filer->readString(leaderStyleName_)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&leaderSize_)) != Acad::eOk) return es;
  }
  if ((es = readLabels(filer, version)) != Acad::eOk) return es;

  if (isCloningFiler(filer)) {
    upstreamDevice_.setNull();
    downstreamDevice_.setNull();
  } else {
    upstreamDevice_ = up;
    downstreamDevice_ = down;
  }
  if (version < 3) reseatAll();
  if (isOrdinaryFiler(filer)) {
    // A row index whose device is gone no longer names this feeder's end;
    // a device that is there is the authority on its own row.
    if (upstreamDevice_.isNull() && upstreamIndex_ > 0) upstreamIndex_ = 0;
    if (downstreamDevice_.isNull() && downstreamIndex_ > 0) downstreamIndex_ = 0;
    oneLineDevice* dev = nullptr;
    if (!upstreamDevice_.isNull() && acdbOpenObject(dev, upstreamDevice_, AcDb::kForRead) == Acad::eOk) {
      upstreamTable_ = dev->tableName();
      upstreamIndex_ = dev->rowIndex();
      dev->close();
    }
    if (!downstreamDevice_.isNull() && acdbOpenObject(dev, downstreamDevice_, AcDb::kForRead) == Acad::eOk) {
      downstreamTable_ = dev->tableName();
      downstreamIndex_ = dev->rowIndex();
      const AcDbObjectId self = objectId();
      if (!self.isNull()) downstreamConnection_ = dev->feedSlot(self);
      dev->close();
    }
  }
  return filer->filerStatus();
}
