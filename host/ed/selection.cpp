#include "ed/selection.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "db/db_database.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "db/entities.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/input.h"
#include "ed/ucs.h"
#include "gi/draw_queries.h"
#include "lisp/builtins_common.h"
#include "lisp/resbuf_bridge.h"

namespace qs::ed {

namespace {

using lisp::Call;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;
using Name = std::array<std::int64_t, 2>;
using Path2 = std::vector<AcGePoint2d>;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const AcDbObject* peek(const AcDbObjectId& id) { return id.slot() ? id.slot()->object.get() : nullptr; }

AcDbDatabase* workingDatabase() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  return doc != nullptr ? doc->database() : nullptr;
}

std::vector<AcDbObjectId> modelSpaceIds() {
  AcDbDatabase* db = workingDatabase();
  if (db == nullptr) return {};
  const auto* ms = AcDbBlockTableRecord::cast(peek(db->modelSpaceId()));
  return ms != nullptr ? ms->entityIds() : std::vector<AcDbObjectId>();
}

// Walks model space: every entity that is not erased, passes the filter and,
// for selection by geometry, lies on a layer that is on and thawed. Each is
// open for read while f looks at it; one that cannot be opened (a command
// holds it open for write) is left out.
// The same, with a cheap test (near) asked before the filter and f, so that
// a pick can pass over entities far from it without working out their shape.
template <class Near, class F>
void forEachEntityWhere(bool visibleOnly, const SelectionFilter& filter, Near&& near, F&& f) {
  std::map<AcDbObjectId, bool> layerShown;
  for (const AcDbObjectId& id : modelSpaceIds()) {
    if (id.isErased()) continue;
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    bool wanted = true;
    if (visibleOnly) {
      const AcDbObjectId layer = ent->layerId();
      auto it = layerShown.find(layer);
      if (it == layerShown.end()) {
        bool shown = true;
        AcDbLayerTableRecord* rec = nullptr;
        if (acdbOpenObject(rec, layer, AcDb::kForRead) == Acad::eOk) {
          shown = !rec->isOff() && !rec->isFrozen();
          rec->close();
        }
        it = layerShown.emplace(layer, shown).first;
      }
      wanted = it->second;
    }
    if (wanted && near(*ent) && filter.matches(*ent)) f(id, *ent);
    ent->close();
  }
}

template <class F>
void forEachEntity(bool visibleOnly, const SelectionFilter& filter, F&& f) {
  forEachEntityWhere(visibleOnly, filter, [](const AcDbEntity&) { return true; }, std::forward<F>(f));
}

// Whether a chosen entity (a set handed over, the previous set) is still
// there and passes the filter.
bool stillWanted(const AcDbObjectId& id, const SelectionFilter& filter) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  const bool wanted = filter.matches(*ent);
  ent->close();
  return wanted;
}

// What the entity draws, in UCS xy; closed paths repeat their first point.
std::vector<Path2> shapeOf(const AcDbEntity& e, const Ucs& ucs) {
  const bool world = ucs.isWorld();
  const AcGeMatrix3d toUcs = ucs.fromWorld();
  std::vector<Path2> out;
  for (gi::DrawnPath& p : gi::drawnPaths(e)) {
    if (p.points.empty()) continue;
    if (p.unbounded != 0) {
      // A ray or construction line as a segment far longer than any drawing
      // (a million times its distance from the origin, and at least 1e9).
      const AcGePoint3d base = p.points[0];
      const AcGeVector3d along = (p.points[1] - base).normal() * std::max(1e9, 1e6 * base.asVector().length());
      p.points = {p.unbounded == 1 ? base : base - along, base + along};
    }
    Path2 q;
    q.reserve(p.points.size() + 1);
    for (const AcGePoint3d& pt : p.points) q.push_back((world ? pt : toUcs * pt).convert2d());
    if (p.closed && q.size() > 2) q.push_back(q.front());
    out.push_back(std::move(q));
  }
  return out;
}

bool segmentsMeet(const AcGePoint2d& a0, const AcGePoint2d& a1, const AcGePoint2d& b0, const AcGePoint2d& b1) {
  if (a0.isEqualTo(a1)) return ge::distancePointSegment(a0, b0, b1) <= AcGeContext::gTol.equalPoint();
  if (b0.isEqualTo(b1)) return ge::distancePointSegment(b0, a0, a1) <= AcGeContext::gTol.equalPoint();
  return ge::intersectSegments(a0, a1, b0, b1).kind != ge::SegmentIntersection::kNone;
}

// Whether a drawn path meets a chain of segments (closed: the last point
// joins the first).
bool pathMeetsChain(const Path2& path, const std::vector<AcGePoint2d>& chain, bool closed) {
  const size_t edges = closed ? chain.size() : chain.size() - 1;
  for (size_t e = 0; e < edges; ++e) {
    const AcGePoint2d& b0 = chain[e];
    const AcGePoint2d& b1 = chain[(e + 1) % chain.size()];
    if (path.size() == 1) {
      if (segmentsMeet(path[0], path[0], b0, b1)) return true;
      continue;
    }
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      if (segmentsMeet(path[i], path[i + 1], b0, b1)) return true;
    }
  }
  return false;
}

// A drawn segment passes through the polygon's edge (not just touching it).
bool pathCrossesPolygon(const Path2& path, const std::vector<AcGePoint2d>& polygon) {
  const double eps = 1e-9;
  for (size_t e = 0; e < polygon.size(); ++e) {
    const AcGePoint2d& b0 = polygon[e];
    const AcGePoint2d& b1 = polygon[(e + 1) % polygon.size()];
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const auto x = ge::intersectSegments(path[i], path[i + 1], b0, b1);
      if (x.kind == ge::SegmentIntersection::kPoint && x.paramA[0] > eps && x.paramA[0] < 1 - eps &&
          x.paramB[0] > eps && x.paramB[0] < 1 - eps) {
        return true;
      }
    }
  }
  return false;
}

std::vector<AcGePoint2d> flat(const std::vector<AcGePoint3d>& points) {
  std::vector<AcGePoint2d> out;
  for (const AcGePoint3d& p : points) out.push_back(p.convert2d());
  return out;
}

std::vector<AcGePoint2d> rectangle(const AcGePoint3d& c1, const AcGePoint3d& c2) {
  const double x0 = std::min(c1.x, c2.x);
  const double x1 = std::max(c1.x, c2.x);
  const double y0 = std::min(c1.y, c2.y);
  const double y1 = std::max(c1.y, c2.y);
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

bool crossesPolygon(const AcDbEntity& e, const std::vector<AcGePoint2d>& polygon, const Ucs& ucs) {
  const std::vector<Path2> shape = shapeOf(e, ucs);
  for (const Path2& path : shape) {
    for (const AcGePoint2d& p : path) {
      if (ge::pointInPolygon(p, polygon, true)) return true;
    }
  }
  for (const Path2& path : shape) {
    if (pathMeetsChain(path, polygon, true)) return true;
  }
  return false;
}

bool insidePolygon(const AcDbEntity& e, const std::vector<AcGePoint2d>& polygon, const Ucs& ucs) {
  const std::vector<Path2> shape = shapeOf(e, ucs);
  if (shape.empty()) return false;
  for (const Path2& path : shape) {
    for (const AcGePoint2d& p : path) {
      if (!ge::pointInPolygon(p, polygon, true)) return false;
    }
    if (pathCrossesPolygon(path, polygon)) return false;
  }
  return true;
}

bool insideWindow(const AcDbEntity& e, const AcGePoint3d& c1, const AcGePoint3d& c2, const Ucs& ucs) {
  AcDbExtents ext;
  if (e.getGeomExtents(ext) != Acad::eOk || ext.isEmpty()) return insidePolygon(e, rectangle(c1, c2), ucs);
  const double x0 = std::min(c1.x, c2.x);
  const double x1 = std::max(c1.x, c2.x);
  const double y0 = std::min(c1.y, c2.y);
  const double y1 = std::max(c1.y, c2.y);
  const double tol = AcGeContext::gTol.equalPoint();
  const AcGeMatrix3d toUcs = ucs.fromWorld();
  const AcGePoint3d& lo = ext.minPoint();
  const AcGePoint3d& hi = ext.maxPoint();
  for (int k = 0; k < 8; ++k) {
    AcGePoint3d corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    if (!ucs.isWorld()) corner = toUcs * corner;
    if (corner.x < x0 - tol || corner.x > x1 + tol || corner.y < y0 - tol || corner.y > y1 + tol) return false;
  }
  return true;
}

std::vector<AcDbObjectId> collect(bool visibleOnly, const SelectionFilter& filter,
                                  const std::function<bool(const AcDbEntity&)>& test) {
  std::vector<AcDbObjectId> out;
  forEachEntity(visibleOnly, filter, [&](const AcDbObjectId& id, const AcDbEntity& e) {
    if (test(e)) out.push_back(id);
  });
  return out;
}

// --- filters ----------------------------------------------------------------------------

bool sameNumber(double a, double b) { return std::fabs(a - b) <= 1e-10 * std::max(1.0, std::fabs(b)); }

bool compareNumbers(double value, double wanted, const std::string& op) {
  if (op.empty() || op == "=") return sameNumber(value, wanted);
  if (op == "!=" || op == "/=" || op == "<>") return !sameNumber(value, wanted);
  if (op == "<") return value < wanted;
  if (op == "<=") return value <= wanted || sameNumber(value, wanted);
  if (op == ">") return value > wanted;
  if (op == ">=") return value >= wanted || sameNumber(value, wanted);
  return op == "*";
}

// The entity's own group items, written once per test.
class EntityItems {
 public:
  explicit EntityItems(const AcDbEntity& e) : entity_(e) {}
  const db::DxfItems& items() {
    if (!filled_) {
      db::DxfItemFiler filer(entity_.database());
      entity_.dxfOutFields(&filer);
      items_ = filer.takeItems();
      filled_ = true;
    }
    return items_;
  }

 private:
  const AcDbEntity& entity_;
  db::DxfItems items_;
  bool filled_ = false;
};

bool itemMatches(const SelectionFilter::Item& item, const AcDbEntity& e, EntityItems& cache, const std::string& op) {
  using Type = SelectionFilter::Item::Type;
  auto text = [&](const std::string& value) {
    const bool hit = lisp::detail::wildcardMatch(upper(value), upper(item.text));
    return (op == "!=" || op == "/=" || op == "<>") ? !hit : hit;
  };
  if (item.code == 0 && item.type == Type::Text) return text(entityTypeName(e));
  if (item.code == 8 && item.type == Type::Text) return text(e.layer());
  if (item.code == 62 && item.type == Type::Number) return compareNumbers(e.colorIndex(), item.number, op);
  const db::DxfItems& items = cache.items();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].code != item.code) continue;
    switch (item.type) {
      case Type::Text:
        if (text(items[i].value)) return true;
        break;
      case Type::Number:
        if (compareNumbers(std::strtod(items[i].value.c_str(), nullptr), item.number, op)) return true;
        break;
      case Type::Point: {
        double v[3] = {std::strtod(items[i].value.c_str(), nullptr), 0.0, 0.0};
        for (size_t k = 1; k <= 2 && i + k < items.size(); ++k) {
          if (db::isPointCoordinate(item.code, items[i + k].code, static_cast<int>(k))) {
            v[k] = std::strtod(items[i + k].value.c_str(), nullptr);
          }
        }
        if (sameNumber(v[0], item.point.x) && sameNumber(v[1], item.point.y) && sameNumber(v[2], item.point.z)) {
          return true;
        }
        break;
      }
    }
  }
  return false;
}

// Evaluates the items from i up to the end of the group opened by `group`
// ("AND", "OR", "XOR", "NOT"; empty for the whole list).
bool evalGroup(const std::vector<SelectionFilter::Item>& items, size_t& i, const std::string& group,
               const AcDbEntity& e, EntityItems& cache) {
  std::vector<bool> results;
  std::string op;
  while (i < items.size()) {
    const SelectionFilter::Item& item = items[i];
    if (item.code == -4) {
      const std::string t = upper(trimmed(item.text));
      ++i;
      if (t.size() > 1 && t.front() == '<' && std::isalpha(static_cast<unsigned char>(t[1]))) {
        results.push_back(evalGroup(items, i, t.substr(1), e, cache));
      } else if (t.size() > 1 && t.back() == '>' && std::isalpha(static_cast<unsigned char>(t[0]))) {
        break;
      } else {
        op = t;
      }
      continue;
    }
    results.push_back(itemMatches(item, e, cache, op));
    op.clear();
    ++i;
  }
  if (group == "OR") return std::any_of(results.begin(), results.end(), [](bool b) { return b; });
  if (group == "XOR") return std::count(results.begin(), results.end(), true) == 1;
  if (group == "NOT") return !results.empty() && !results[0];
  return std::all_of(results.begin(), results.end(), [](bool b) { return b; });
}

// Balanced groups with known names, so a typo is an error and not an
// everything-passes filter.
bool wellFormed(const std::vector<SelectionFilter::Item>& items) {
  std::vector<std::string> open;
  for (const SelectionFilter::Item& item : items) {
    if (item.code != -4) continue;
    if (item.type != SelectionFilter::Item::Type::Text) return false;
    const std::string t = upper(trimmed(item.text));
    static const char* const kGroups[] = {"AND", "OR", "XOR", "NOT"};
    bool handled = false;
    for (const char* g : kGroups) {
      if (t == std::string("<") + g) {
        open.emplace_back(g);
        handled = true;
      } else if (t == std::string(g) + ">") {
        if (open.empty() || open.back() != g) return false;
        open.pop_back();
        handled = true;
      }
    }
    static const char* const kOps[] = {"=", "!=", "/=", "<>", "<", "<=", ">", ">=", "*"};
    for (const char* o : kOps) handled = handled || t == o;
    if (!handled) return false;
  }
  return open.empty();
}

// --- the registry ---------------------------------------------------------------------------

struct Registry {
  std::map<std::int64_t, std::vector<Name>> sets;
  std::int64_t next = 1;
  std::vector<AcDbObjectId> previous;
  // What interactive selection highlighted and still shows so.
  std::vector<AcDbObjectId> highlighted;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::vector<Name>* liveSet(const ads_name ss) {
  if (ss == nullptr) return nullptr;
  auto it = registry().sets.find(ss[0]);
  return it == registry().sets.end() ? nullptr : &it->second;
}

std::optional<Name> nameOf(const AcDbObjectId& id) {
  ads_name n{};
  if (acdbGetAdsName(n, id) != Acad::eOk) return std::nullopt;
  return Name{n[0], n[1]};
}

// The objects of ids by hashing, so that sets as large as a drawing are
// compared in linear time.
std::unordered_set<const void*> slotsOf(const std::vector<AcDbObjectId>& ids) {
  std::unordered_set<const void*> slots;
  slots.reserve(ids.size());
  for (const AcDbObjectId& id : ids) slots.insert(id.slot());
  return slots;
}

void addUnique(std::vector<AcDbObjectId>& to, const std::vector<AcDbObjectId>& ids, int* duplicates = nullptr) {
  std::unordered_set<const void*> have = slotsOf(to);
  for (const AcDbObjectId& id : ids) {
    if (!have.insert(id.slot()).second) {
      if (duplicates != nullptr) ++*duplicates;
    } else {
      to.push_back(id);
    }
  }
}

}  // namespace

// --- filters ------------------------------------------------------------------------------

std::string entityTypeName(const AcDbEntity& entity) {
  const AcRxClass* cls = entity.isA();
  return *cls->dxfName() != '\0' ? cls->dxfName() : cls->name();
}

SelectionFilter SelectionFilter::fromLisp(const Value& list) {
  SelectionFilter f;
  if (lisp::isNil(list)) return f;
  if (!lisp::is(list, Kind::Cons)) throw LispError("bad argument type: filter list " + lisp::toPrin1(list));
  for (const Value& pair : lisp::vectorFromList(list)) {
    if (!lisp::is(pair, Kind::Cons) || !lisp::is(lisp::as<lisp::Cons>(pair).car, Kind::Int)) {
      throw LispError("bad ssget list element: " + lisp::toPrin1(pair));
    }
    const auto& cell = lisp::as<lisp::Cons>(pair);
    Item item;
    item.code = lisp::as<lisp::Int>(cell.car).value;
    const Value& v = cell.cdr;
    if (lisp::is(v, Kind::String)) {
      item.type = Item::Type::Text;
      item.text = lisp::as<lisp::String>(v).value;
    } else if (lisp::isNumber(v)) {
      item.type = Item::Type::Number;
      item.number = lisp::toDouble(v);
    } else if (lisp::is(v, Kind::Cons)) {
      const std::vector<Value> coords = lisp::vectorFromList(v);
      if (coords.size() < 2 || coords.size() > 3) throw LispError("bad ssget list element: " + lisp::toPrin1(pair));
      item.type = Item::Type::Point;
      for (size_t k = 0; k < coords.size(); ++k) item.point[static_cast<unsigned>(k)] = lisp::toDouble(coords[k]);
    } else {
      throw LispError("bad ssget list element: " + lisp::toPrin1(pair));
    }
    f.items_.push_back(std::move(item));
  }
  if (!wellFormed(f.items_)) throw LispError("bad ssget list: " + lisp::toPrin1(list));
  return f;
}

bool SelectionFilter::fromResbuf(const resbuf* rb, SelectionFilter& out) {
  out.items_.clear();
  for (; rb != nullptr; rb = rb->rbnext) {
    Item item;
    item.code = rb->restype == RTDXF0 ? 0 : rb->restype;
    switch (lisp::resbufValueType(rb->restype)) {
      case lisp::ResbufValue::String:
        item.type = Item::Type::Text;
        item.text = rb->resval.rstring != nullptr ? rb->resval.rstring : "";
        break;
      case lisp::ResbufValue::Real:
        item.type = Item::Type::Number;
        item.number = rb->resval.rreal;
        break;
      case lisp::ResbufValue::Short:
      case lisp::ResbufValue::Bool:
        item.type = Item::Type::Number;
        item.number = rb->resval.rint;
        break;
      case lisp::ResbufValue::Long:
        item.type = Item::Type::Number;
        item.number = rb->resval.rlong;
        break;
      case lisp::ResbufValue::Point:
        item.type = Item::Type::Point;
        item.point.set(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        break;
      default:
        return false;
    }
    out.items_.push_back(std::move(item));
  }
  return wellFormed(out.items_);
}

bool SelectionFilter::matches(const AcDbEntity& entity) const {
  if (items_.empty()) return true;
  EntityItems cache(entity);
  size_t i = 0;
  return evalGroup(items_, i, "", entity, cache);
}

// --- selecting -----------------------------------------------------------------------------

std::vector<AcDbObjectId> selectAll(const SelectionFilter& filter) {
  return collect(false, filter, [](const AcDbEntity&) { return true; });
}

std::vector<AcDbObjectId> selectWindow(const AcGePoint3d& c1, const AcGePoint3d& c2, const SelectionFilter& filter) {
  const Ucs ucs = currentUcs();
  return collect(true, filter, [&](const AcDbEntity& e) { return insideWindow(e, c1, c2, ucs); });
}

std::vector<AcDbObjectId> selectCrossing(const AcGePoint3d& c1, const AcGePoint3d& c2,
                                         const SelectionFilter& filter) {
  const Ucs ucs = currentUcs();
  const std::vector<AcGePoint2d> box = rectangle(c1, c2);
  return collect(true, filter, [&](const AcDbEntity& e) { return crossesPolygon(e, box, ucs); });
}

std::vector<AcDbObjectId> selectWindowPolygon(const std::vector<AcGePoint3d>& polygon, const SelectionFilter& filter) {
  if (polygon.size() < 3) return {};
  const Ucs ucs = currentUcs();
  const std::vector<AcGePoint2d> poly = flat(polygon);
  return collect(true, filter, [&](const AcDbEntity& e) { return insidePolygon(e, poly, ucs); });
}

std::vector<AcDbObjectId> selectCrossingPolygon(const std::vector<AcGePoint3d>& polygon,
                                                const SelectionFilter& filter) {
  if (polygon.size() < 3) return {};
  const Ucs ucs = currentUcs();
  const std::vector<AcGePoint2d> poly = flat(polygon);
  return collect(true, filter, [&](const AcDbEntity& e) { return crossesPolygon(e, poly, ucs); });
}

std::vector<AcDbObjectId> selectFence(const std::vector<AcGePoint3d>& points, const SelectionFilter& filter) {
  if (points.size() < 2) return {};
  const Ucs ucs = currentUcs();
  const std::vector<AcGePoint2d> fence = flat(points);
  return collect(true, filter, [&](const AcDbEntity& e) {
    for (const Path2& path : shapeOf(e, ucs)) {
      if (pathMeetsChain(path, fence, false)) return true;
    }
    return false;
  });
}

std::vector<AcDbObjectId> selectLast(const SelectionFilter& filter) {
  std::vector<AcDbObjectId> all = collect(false, filter, [](const AcDbEntity&) { return true; });
  if (all.empty()) return {};
  return {all.back()};
}

namespace {

// What picks measure of the drawing, measured again only when the drawing
// changed: a pick in a loop measured every entity of the drawing each time,
// and laid out every text to find its extents.
struct PickMeasures {
  std::int64_t drawing = -1;
  std::uint64_t changes = 0;
  double aperture = 1e-6;
  // The extents of entities of the host's own kinds (line, circle, arc,
  // polylines, text, mtext): they hold all such an entity draws. Plug-in
  // entities need not keep to theirs.
  std::unordered_map<const AcDbEntity*, AcDbExtents> extents;
};

bool drawsWithinExtents(const AcDbEntity& e) {
  const AcRxClass* cls = e.isA();
  return cls == AcDbLine::desc() || cls == AcDbCircle::desc() || cls == AcDbArc::desc() ||
         cls == AcDbPolyline::desc() || cls == AcDb2dPolyline::desc() || cls == AcDbText::desc() ||
         cls == AcDbMText::desc();
}

const PickMeasures& pickMeasures() {
  static PickMeasures m;
  AcDbDatabase* db = workingDatabase();
  if (db != nullptr && db->store().serial == m.drawing && db->changeCount() == m.changes) return m;
  m.extents.clear();
  AcDbExtents total;
  forEachEntity(false, {}, [&](const AcDbObjectId&, const AcDbEntity& e) {
    AcDbExtents ext;
    if (e.getGeomExtents(ext) != Acad::eOk || ext.isEmpty()) return;
    total.addExt(ext);
    if (drawsWithinExtents(e)) m.extents.emplace(&e, ext);
  });
  m.aperture = 1e-6;
  if (!total.isEmpty()) {
    const AcGeVector3d size = total.maxPoint() - total.minPoint();
    m.aperture = std::max(0.01 * std::max(size.x, size.y), 1e-6);
  }
  m.drawing = db != nullptr ? db->store().serial : -1;
  m.changes = db != nullptr ? db->changeCount() : 0;
  return m;
}

// Whether an entity lies farther from a pick point (world coordinates) than
// `reach` by the extents measured: then its shape need not be worked out.
// Entities without measured extents are always looked at.
bool beyondReach(const PickMeasures& m, const AcDbEntity& e, const AcGePoint2d& p, double reach) {
  const auto it = m.extents.find(&e);
  if (it == m.extents.end()) return false;
  const AcGePoint3d& lo = it->second.minPoint();
  const AcGePoint3d& hi = it->second.maxPoint();
  return p.x < lo.x - reach || p.x > hi.x + reach || p.y < lo.y - reach || p.y > hi.y + reach;
}

}  // namespace

double pickAperture() { return pickMeasures().aperture; }

AcDbObjectId pickEntity(const AcGePoint3d& ucsPoint, const SelectionFilter& filter) {
  const Ucs ucs = currentUcs();
  const AcGePoint2d p = ucsPoint.convert2d();
  const PickMeasures& measures = pickMeasures();
  AcDbObjectId best;
  double bestDistance = measures.aperture;
  const bool world = ucs.isWorld();
  const auto near = [&](const AcDbEntity& e) { return !world || !beyondReach(measures, e, p, bestDistance); };
  forEachEntityWhere(true, filter, near, [&](const AcDbObjectId& id, const AcDbEntity& e) {
    for (const Path2& path : shapeOf(e, ucs)) {
      for (size_t i = 0; i < path.size(); ++i) {
        const AcGePoint2d& b = path[i + 1 < path.size() ? i + 1 : i];
        const double d = ge::distancePointSegment(p, path[i], b);
        if (d <= bestDistance) {
          bestDistance = d;
          best = id;
        }
      }
    }
  });
  return best;
}

void setHighlight(const AcDbObjectId& id, bool on) {
  AcDbEntity* e = nullptr;
  if (acdbOpenAcDbEntity(e, id, AcDb::kForRead, true) != Acad::eOk) return;
  if (on) {
    e->highlight();
  } else {
    e->unhighlight();
  }
  e->close();
}

void clearSelectionHighlight() {
  for (const AcDbObjectId& id : registry().highlighted) setHighlight(id, false);
  registry().highlighted.clear();
}

int selectInteractive(const char* prompt, const SelectionFilter& filter, std::vector<AcDbObjectId>& selected) {
  const int st = selectAndHighlight(prompt, filter, selected);
  // A selection made for a command stays highlighted until the command
  // ends; one made for a program outside commands is shown only while
  // it is being made.
  if (st != RTNORM || CommandRegistry::instance().running().empty()) clearSelectionHighlight();
  return st;
}

namespace {

// The points of a window, crossing, fence or polygon named at Select objects
// without them, each asked for on its own, as scripts answer them:
// (command "ERASE" "W" p1 p2 ""). RTNONE when Enter came before enough
// points.
int selectByPoints(const std::string& word, const SelectionFilter& filter, std::vector<AcDbObjectId>& found) {
  if (word == "W" || word == "WINDOW" || word == "C" || word == "CROSSING") {
    const InputResult first = getPoint(nullptr, "\nSpecify first corner: ");
    if (first.status == RTCAN) return RTCAN;
    if (first.status != RTNORM) return RTNONE;
    const InputResult second = getCorner(first.point, "\nSpecify opposite corner: ");
    if (second.status == RTCAN) return RTCAN;
    if (second.status != RTNORM) return RTNONE;
    found = word[0] == 'W' ? selectWindow(first.point, second.point, filter)
                           : selectCrossing(first.point, second.point, filter);
    return RTNORM;
  }
  const bool fence = word[0] == 'F';
  std::vector<AcGePoint3d> points;
  for (;;) {
    InputResult next;
    if (points.empty()) {
      next = getPoint(nullptr, fence ? "\nFirst fence point: " : "\nFirst polygon point: ");
    } else {
      initGet(0, "Undo");
      next = getPoint(&points.back(), "\nSpecify endpoint of line or [Undo]: ");
    }
    if (next.status == RTCAN) return RTCAN;
    if (next.status == RTKWORD) {
      points.pop_back();
      continue;
    }
    if (next.status != RTNORM) break;
    points.push_back(next.point);
  }
  if (points.size() < (fence ? 2u : 3u)) {
    HostApp::instance().print(fence ? "\n*Invalid selection*\nA fence needs two points"
                                    : "\n*Invalid selection*\nA polygon needs three points");
    return RTNONE;
  }
  if (fence) {
    found = selectFence(points, filter);
  } else {
    found = word[0] == 'W' ? selectWindowPolygon(points, filter) : selectCrossingPolygon(points, filter);
  }
  return RTNORM;
}

}  // namespace

int selectAndHighlight(const char* prompt, const SelectionFilter& filter, std::vector<AcDbObjectId>& selected) {
  HostApp& host = HostApp::instance();
  const std::string addPrompt = prompt != nullptr ? prompt : "\nSelect objects: ";
  const InputSource::PromptScope scope(InputSource::Wants::Selection);
  std::vector<AcDbObjectId> set;
  bool removing = false;
  for (;;) {
    std::vector<AcDbObjectId> found;
    bool done = false;
    bool switched = false;
    std::string follow;  // W, C, F, WP or CP given without its points
    const int st = ask(removing ? "\nRemove objects: " : addPrompt, [&](const Answer& a) -> Verdict {
      switch (a.kind) {
        case Answer::Kind::Selection: {
          std::vector<AcDbObjectId> ids;
          if (!selectionSetIds(a.name, ids)) return Verdict::refuse("\n*Invalid selection set*");
          for (const AcDbObjectId& id : ids) {
            if (stillWanted(id, filter)) found.push_back(id);
          }
          return Verdict::accept();
        }
        case Answer::Kind::Entity: {
          AcDbObjectId id;
          if (acdbGetObjectId(id, a.name) != Acad::eOk) return Verdict::refuse("\n*Invalid selection*");
          if (stillWanted(id, filter)) found.push_back(id);
          return Verdict::accept();
        }
        case Answer::Kind::Point: {
          const AcDbObjectId id = pickEntity(a.point, filter);
          if (!id.isNull()) found.push_back(id);
          return Verdict::accept();
        }
        case Answer::Kind::Text: break;
      }
      std::vector<std::string> words;
      {
        const std::string t = trimmed(a.text);
        size_t i = 0;
        while (i < t.size()) {
          while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
          size_t j = i;
          while (j < t.size() && !std::isspace(static_cast<unsigned char>(t[j]))) ++j;
          if (j > i) words.push_back(t.substr(i, j - i));
          i = j;
        }
      }
      if (words.empty()) {
        done = true;
        return Verdict::accept();
      }
      std::string word = upper(words[0]);
      if (!word.empty() && word[0] == '_') word.erase(0, 1);
      std::vector<AcGePoint3d> points;
      for (size_t k = 1; k < words.size(); ++k) {
        auto p = parsePoint(words[k]);
        if (!p) return Verdict::refuse("\n*Invalid selection*");
        points.push_back(*p);
      }
      const bool windowWord = word == "W" || word == "WINDOW" || word == "C" || word == "CROSSING";
      const bool chainWord = word == "F" || word == "FENCE" || word == "WP" || word == "WPOLYGON" || word == "CP" ||
                             word == "CPOLYGON";
      if ((windowWord || chainWord) && points.empty()) {
        follow = word;
        return Verdict::accept();
      }
      const char* const kExpects =
          "\n*Invalid selection*\nExpects a point or Window/Crossing/Fence/WPolygon/CPolygon/ALL/Last/Previous/"
          "Remove/Add";
      if ((word == "W" || word == "WINDOW") && points.size() == 2) {
        found = selectWindow(points[0], points[1], filter);
      } else if ((word == "C" || word == "CROSSING") && points.size() == 2) {
        found = selectCrossing(points[0], points[1], filter);
      } else if ((word == "F" || word == "FENCE") && points.size() >= 2) {
        found = selectFence(points, filter);
      } else if ((word == "WP" || word == "WPOLYGON") && points.size() >= 3) {
        found = selectWindowPolygon(points, filter);
      } else if ((word == "CP" || word == "CPOLYGON") && points.size() >= 3) {
        found = selectCrossingPolygon(points, filter);
      } else if (word == "ALL" && points.empty()) {
        found = selectAll(filter);
      } else if ((word == "L" || word == "LAST") && points.empty()) {
        found = selectLast(filter);
      } else if ((word == "P" || word == "PREVIOUS") && points.empty()) {
        for (const AcDbObjectId& id : registry().previous) {
          if (stillWanted(id, filter)) found.push_back(id);
        }
      } else if ((word == "R" || word == "REMOVE") && points.empty()) {
        removing = true;
        switched = true;
      } else if ((word == "A" || word == "ADD") && points.empty()) {
        removing = false;
        switched = true;
      } else if (word == "PICK" && points.size() == 1) {
        const AcDbObjectId id = pickEntity(points[0], filter);
        if (!id.isNull()) found.push_back(id);
      } else if (words.size() == 1 && parsePoint(words[0])) {
        const AcDbObjectId id = pickEntity(*parsePoint(words[0]), filter);
        if (!id.isNull()) found.push_back(id);
      } else {
        return Verdict::refuse(kExpects);
      }
      return Verdict::accept();
    });
    if (st == RTCAN) return RTCAN;
    if (done) break;
    if (switched) continue;
    if (!follow.empty()) {
      const int got = selectByPoints(follow, filter, found);
      if (got == RTCAN) return RTCAN;
      // Enter before the points were complete: back to selecting.
      if (got != RTNORM) continue;
    }
    if (removing) {
      const size_t before = set.size();
      const std::unordered_set<const void*> gone = slotsOf(found);
      std::erase_if(set, [&](const AcDbObjectId& id) { return gone.count(id.slot()) != 0; });
      for (const AcDbObjectId& id : found) setHighlight(id, false);
      host.print("\n" + std::to_string(found.size()) + " found, " + std::to_string(before - set.size()) +
                 " removed, " + std::to_string(set.size()) + " total");
      continue;
    }
    int duplicates = 0;
    const bool first = set.empty();
    addUnique(set, found, &duplicates);
    for (const AcDbObjectId& id : found) {
      setHighlight(id, true);
      registry().highlighted.push_back(id);
    }
    std::string report = "\n" + std::to_string(found.size()) + " found";
    if (duplicates > 0) report += " (" + std::to_string(duplicates) + " duplicate)";
    if (!first || duplicates > 0) report += ", " + std::to_string(set.size()) + " total";
    host.print(report);
  }
  registry().previous = set;
  selected = std::move(set);
  return selected.empty() ? RTERROR : RTNORM;
}

// --- the registry -------------------------------------------------------------------------

void newSelectionSet(const std::vector<AcDbObjectId>& ids, ads_name ss) {
  Registry& r = registry();
  const std::int64_t id = r.next++;
  std::vector<Name>& names = r.sets[id];
  names.reserve(ids.size());
  // Each entity once, found by hashing: searching the set for each one made
  // selecting all of a million-entity drawing take hours.
  struct NameHash {
    std::size_t operator()(const Name& n) const {
      return std::hash<std::int64_t>()(n[0]) * 31 + std::hash<std::int64_t>()(n[1]);
    }
  };
  std::unordered_set<Name, NameHash> seen;
  seen.reserve(ids.size());
  for (const AcDbObjectId& e : ids) {
    const auto n = nameOf(e);
    if (n && seen.insert(*n).second) names.push_back(*n);
  }
  ss[0] = id;
  ss[1] = 0;
}

bool isSelectionSet(const ads_name ss) { return liveSet(ss) != nullptr; }

bool selectionSetIds(const ads_name ss, std::vector<AcDbObjectId>& ids) {
  const std::vector<Name>* names = liveSet(ss);
  if (names == nullptr) return false;
  ids.clear();
  for (const Name& n : *names) {
    AcDbObjectId id;
    if (acdbGetObjectId(id, n.data()) == Acad::eOk) ids.push_back(id);
  }
  return true;
}

bool freeSelectionSet(const ads_name ss) { return ss != nullptr && registry().sets.erase(ss[0]) > 0; }

std::vector<AcDbObjectId> previousSelection() { return registry().previous; }

// --- LISP -------------------------------------------------------------------------------------

namespace {

std::vector<Name>& setArg(const Call& c, size_t i) {
  if (i >= c.args.size()) throw LispError("too few arguments");
  if (lisp::is(c.args[i], Kind::PickSet)) {
    const ads_name ss{lisp::as<lisp::PickSet>(c.args[i]).id, 0};
    if (std::vector<Name>* names = liveSet(ss)) return *names;
  }
  throw LispError("bad argument type: lselsetp " + lisp::toPrin1(c.args[i]));
}

Name enameArg(const Call& c, size_t i) {
  if (i >= c.args.size()) throw LispError("too few arguments");
  if (!lisp::is(c.args[i], Kind::Ename)) throw LispError("bad argument type: lentityp " + lisp::toPrin1(c.args[i]));
  const auto& e = lisp::as<lisp::Ename>(c.args[i]);
  return {e.words[0], e.words[1]};
}

Value pickSetValue(const std::vector<AcDbObjectId>& ids) {
  if (ids.empty()) return nullptr;
  ads_name ss{};
  newSelectionSet(ids, ss);
  return std::make_shared<lisp::PickSet>(ss[0]);
}

bool isPointValue(const Value& v) {
  if (!lisp::is(v, Kind::Cons)) return false;
  const std::vector<Value> items = lisp::vectorFromList(v);
  return (items.size() == 2 || items.size() == 3) &&
         std::all_of(items.begin(), items.end(), [](const Value& x) { return lisp::isNumber(x); });
}

AcGePoint3d pointValue(const Value& v) {
  if (!isPointValue(v)) throw LispError("bad argument type: point " + lisp::toPrin1(v));
  const std::vector<Value> items = lisp::vectorFromList(v);
  return {lisp::toDouble(items[0]), lisp::toDouble(items[1]), items.size() == 3 ? lisp::toDouble(items[2]) : 0.0};
}

std::vector<AcGePoint3d> pointList(const Value& v) {
  if (!lisp::is(v, Kind::Cons)) throw LispError("bad argument type: point list " + lisp::toPrin1(v));
  std::vector<AcGePoint3d> out;
  for (const Value& p : lisp::vectorFromList(v)) out.push_back(pointValue(p));
  return out;
}

Value ssget(Call& c) {
  const std::vector<Value>& args = c.args;
  // The filter list follows the arguments the mode takes.
  auto filterAt = [&](size_t i) {
    if (args.size() > i + 1) throw LispError("too many arguments");
    return args.size() == i + 1 ? SelectionFilter::fromLisp(args[i]) : SelectionFilter();
  };
  if (args.empty() || (!lisp::is(args[0], Kind::String) && !isPointValue(args[0]))) {
    const SelectionFilter filter = args.empty() ? SelectionFilter() : filterAt(0);
    std::vector<AcDbObjectId> ids;
    if (selectInteractive(nullptr, filter, ids) == RTCAN) throw LispError("Function cancelled");
    return pickSetValue(ids);
  }
  if (isPointValue(args[0])) {
    const AcDbObjectId id = pickEntity(pointValue(args[0]), filterAt(1));
    return id.isNull() ? nullptr : pickSetValue({id});
  }
  std::string mode = upper(lisp::as<lisp::String>(args[0]).value);
  if (!mode.empty() && mode[0] == '_') mode.erase(0, 1);
  auto pointArg = [&](size_t i) {
    if (i >= args.size()) throw LispError("too few arguments");
    return pointValue(args[i]);
  };
  auto pointsArg = [&](size_t i) {
    if (i >= args.size()) throw LispError("too few arguments");
    return pointList(args[i]);
  };
  if (mode == "X" || mode == "A") return pickSetValue(selectAll(filterAt(1)));
  if (mode == "W") return pickSetValue(selectWindow(pointArg(1), pointArg(2), filterAt(3)));
  if (mode == "C") return pickSetValue(selectCrossing(pointArg(1), pointArg(2), filterAt(3)));
  if (mode == "F") return pickSetValue(selectFence(pointsArg(1), filterAt(2)));
  if (mode == "WP") return pickSetValue(selectWindowPolygon(pointsArg(1), filterAt(2)));
  if (mode == "CP") return pickSetValue(selectCrossingPolygon(pointsArg(1), filterAt(2)));
  if (mode == "L") return pickSetValue(selectLast(filterAt(1)));
  if (mode == "P") {
    const SelectionFilter filter = filterAt(1);
    std::vector<AcDbObjectId> ids;
    for (const AcDbObjectId& id : registry().previous) {
      if (stillWanted(id, filter)) ids.push_back(id);
    }
    return pickSetValue(ids);
  }
  throw LispError("bad ssget mode string: " + lisp::toPrin1(args[0]));
}

}  // namespace

void installSelectionBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("ssget", [](Call& c) -> Value { return ssget(c); });
  rt.defineBuiltin("sslength", [](Call& c) -> Value {
    if (c.args.size() > 1) throw LispError("too many arguments");
    return lisp::makeInt(static_cast<std::int32_t>(setArg(c, 0).size()));
  });
  rt.defineBuiltin("ssname", [](Call& c) -> Value {
    if (c.args.size() != 2) throw LispError(c.args.size() < 2 ? "too few arguments" : "too many arguments");
    const std::vector<Name>& names = setArg(c, 0);
    if (!lisp::isNumber(c.args[1])) throw LispError("bad argument type: numberp: " + lisp::toPrin1(c.args[1]));
    const double index = lisp::toDouble(c.args[1]);
    if (index < 0 || index >= static_cast<double>(names.size())) return nullptr;
    const Name& n = names[static_cast<size_t>(index)];
    return lisp::makeEname(n[0], n[1]);
  });
  rt.defineBuiltin("ssadd", [](Call& c) -> Value {
    if (c.args.size() > 2) throw LispError("too many arguments");
    if (c.args.empty()) {
      ads_name ss{};
      newSelectionSet({}, ss);
      return std::make_shared<lisp::PickSet>(ss[0]);
    }
    const Name n = enameArg(c, 0);
    AcDbObjectId id;
    if (acdbGetObjectId(id, n.data()) != Acad::eOk) return nullptr;
    if (c.args.size() == 1) return pickSetValue({id});
    std::vector<Name>& names = setArg(c, 1);
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return c.args[1];
  });
  rt.defineBuiltin("ssdel", [](Call& c) -> Value {
    if (c.args.size() != 2) throw LispError(c.args.size() < 2 ? "too few arguments" : "too many arguments");
    const Name n = enameArg(c, 0);
    std::vector<Name>& names = setArg(c, 1);
    auto it = std::find(names.begin(), names.end(), n);
    if (it == names.end()) return nullptr;
    names.erase(it);
    return c.args[1];
  });
  rt.defineBuiltin("ssmemb", [](Call& c) -> Value {
    if (c.args.size() != 2) throw LispError(c.args.size() < 2 ? "too few arguments" : "too many arguments");
    const Name n = enameArg(c, 0);
    const std::vector<Name>& names = setArg(c, 1);
    return std::find(names.begin(), names.end(), n) != names.end() ? c.args[0] : nullptr;
  });
}

}  // namespace qs::ed

// --- the plug-in interface -------------------------------------------------------------------

namespace {

std::vector<AcGePoint3d> chainPoints(const void* pt1) {
  std::vector<AcGePoint3d> out;
  for (const auto* rb = static_cast<const resbuf*>(pt1); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) {
      out.emplace_back(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0);
    }
  }
  return out;
}

AcGePoint3d adsPoint(const void* p) {
  const auto* d = static_cast<const double*>(p);
  return {d[0], d[1], d[2]};
}

}  // namespace

extern "C" {

int acedSSGet(const char* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
  namespace ed = qs::ed;
  if (ss == nullptr) return RTERROR;
  ed::SelectionFilter f;
  if (filter != nullptr && !ed::SelectionFilter::fromResbuf(filter, f)) return RTERROR;
  std::vector<AcDbObjectId> ids;
  std::string m = mode != nullptr ? mode : "";
  for (char& ch : m) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (!m.empty() && m[0] == '_') m.erase(0, 1);
  if (m.empty()) {
    if (pt1 != nullptr) {
      const AcDbObjectId id = ed::pickEntity(adsPoint(pt1), f);
      if (!id.isNull()) ids.push_back(id);
    } else {
      const int st = ed::selectInteractive(nullptr, f, ids);
      if (st == RTCAN) return RTCAN;
    }
  } else if (m == "X" || m == "A") {
    ids = ed::selectAll(f);
  } else if (m == "W" || m == "C") {
    if (pt1 == nullptr || pt2 == nullptr) return RTERROR;
    ids = m == "W" ? ed::selectWindow(adsPoint(pt1), adsPoint(pt2), f)
                   : ed::selectCrossing(adsPoint(pt1), adsPoint(pt2), f);
  } else if (m == "F") {
    ids = ed::selectFence(chainPoints(pt1), f);
  } else if (m == "WP") {
    ids = ed::selectWindowPolygon(chainPoints(pt1), f);
  } else if (m == "CP") {
    ids = ed::selectCrossingPolygon(chainPoints(pt1), f);
  } else if (m == "L") {
    ids = ed::selectLast(f);
  } else if (m == "P") {
    for (const AcDbObjectId& id : ed::previousSelection()) {
      if (ed::stillWanted(id, f)) ids.push_back(id);
    }
  } else {
    return RTERROR;
  }
  if (ids.empty()) return RTERROR;
  ed::newSelectionSet(ids, ss);
  return RTNORM;
}

int acedSSFree(const ads_name ss) { return qs::ed::freeSelectionSet(ss) ? RTNORM : RTERROR; }

int acedSSLength(const ads_name ss, std::int32_t* length) {
  const auto* names = qs::ed::liveSet(ss);
  if (names == nullptr || length == nullptr) return RTERROR;
  *length = static_cast<std::int32_t>(names->size());
  return RTNORM;
}

int acedSSName(const ads_name ss, std::int32_t index, ads_name entity) {
  const auto* names = qs::ed::liveSet(ss);
  if (names == nullptr || entity == nullptr || index < 0 || static_cast<size_t>(index) >= names->size()) return RTERROR;
  entity[0] = (*names)[static_cast<size_t>(index)][0];
  entity[1] = (*names)[static_cast<size_t>(index)][1];
  return RTNORM;
}

// Null entity and set: a new empty set; an entity alone: a new set of it;
// both: the entity joins the set, which is the result.
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result) {
  if (result == nullptr) return RTERROR;
  AcDbObjectId id;
  if (entity != nullptr && acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  if (ss == nullptr) {
    qs::ed::newSelectionSet(entity != nullptr ? std::vector<AcDbObjectId>{id} : std::vector<AcDbObjectId>{}, result);
    return RTNORM;
  }
  auto* names = qs::ed::liveSet(ss);
  if (names == nullptr) return RTERROR;
  if (entity != nullptr) {
    const qs::ed::Name n{entity[0], entity[1]};
    if (std::find(names->begin(), names->end(), n) == names->end()) names->push_back(n);
  }
  result[0] = ss[0];
  result[1] = ss[1];
  return RTNORM;
}

int acedSSDel(const ads_name entity, const ads_name ss) {
  auto* names = qs::ed::liveSet(ss);
  if (names == nullptr || entity == nullptr) return RTERROR;
  auto it = std::find(names->begin(), names->end(), qs::ed::Name{entity[0], entity[1]});
  if (it == names->end()) return RTERROR;
  names->erase(it);
  return RTNORM;
}

}  // extern "C"
