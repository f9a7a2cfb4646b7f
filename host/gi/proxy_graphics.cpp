#include "gi/proxy_graphics.h"

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "db/db_database.h"
#include "gi/draw_context.h"
#include "gi/stroke_font.h"

namespace qs::gi {

namespace {

enum Command : std::uint32_t {
  kCircle = 2,
  kCircle3p = 3,
  kArc = 4,
  kArc3p = 5,
  kPolyline = 6,
  kPolygon = 7,
  kText = 10,
  kText2 = 11,
  kColor = 14,
  kLayer = 16,
  kLinetype = 18,
  kMarker = 19,
  kFill = 20,
  kTrueColor = 22,
  kLineWeight = 23,
  kLinetypeScale = 24,
  kPushMatrix = 29,
  kPushMatrix2 = 30,
  kPopMatrix = 31,
  kPolylineWithNormal = 32,
  kUnicodeText = 36,
  kUnicodeText2 = 38,
};

// Raw colour values: the top byte says what the low bytes are.
constexpr std::uint32_t kRawByLayer = 0xC0u;
constexpr std::uint32_t kRawByBlock = 0xC1u;
constexpr std::uint32_t kRawRgb = 0xC2u;
constexpr std::uint32_t kRawIndex = 0xC3u;

std::u16string toUtf16(std::string_view utf8) {
  std::u16string out;
  for (char32_t cp : decodeUtf8(utf8)) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string fromUtf16(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    out += encodeUtf8(cp);
  }
  return out;
}

// --- writing -------------------------------------------------------------------------

class Encoder {
 public:
  void begin(Command type) {
    start_ = body_.size();
    u32(0);
    u32(type);
  }
  void end() {
    while (body_.size() % 4 != 0) body_.push_back('\0');
    const auto size = static_cast<std::uint32_t>(body_.size() - start_);
    putAt(start_, size);
    ++count_;
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void f64(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) body_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  void point(const AcGePoint3d& p) {
    f64(p.x);
    f64(p.y);
    f64(p.z);
  }
  void vector(const AcGeVector3d& v) {
    f64(v.x);
    f64(v.y);
    f64(v.z);
  }
  void unicode(std::string_view utf8) {
    for (char16_t c : toUtf16(utf8)) {
      body_.push_back(static_cast<char>(c & 0xFF));
      body_.push_back(static_cast<char>(c >> 8));
    }
    body_.push_back('\0');
    body_.push_back('\0');
  }
  bool empty() const { return count_ == 0; }
  std::string finish() const {
    std::string out;
    out.reserve(body_.size() + 8);
    Encoder head;
    head.u32(static_cast<std::uint32_t>(body_.size() + 8));
    head.u32(count_);
    return head.body_ + body_;
  }

 private:
  void putAt(size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) body_[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  std::string body_;
  size_t start_ = 0;
  std::uint32_t count_ = 0;
};

// Records what the entity draws, with the attributes of each primitive
// written just before it whenever they change. Transforms are applied by the
// listener, so the stream needs no matrices.
class ProxyWriter : public DrawContext {
 public:
  explicit ProxyWriter(AcDbDatabase* db) : DrawContext(db, kAcGiSaveWorldDrawForProxy) {
    // Curves that a distorting transform turns into polylines: a few dozen
    // chords per circle keep the record small and still look round.
    setRelativeDeviation(1e-3);
  }
  Encoder& out() { return out_; }

 protected:
  bool emitPolyline(std::span<const AcGePoint3d> points, bool closed) override {
    if (points.empty()) return false;
    sync();
    const bool wrap = closed && points.size() > 2;
    out_.begin(kPolyline);
    out_.u32(static_cast<std::uint32_t>(points.size() + (wrap ? 1 : 0)));
    for (const AcGePoint3d& p : points) out_.point(p);
    if (wrap) out_.point(points.front());
    out_.end();
    return false;
  }

  bool emitPolygon(std::span<const AcGePoint3d> points, bool filled) override {
    if (points.empty()) return false;
    sync();
    if (filled) fill(true);
    out_.begin(kPolygon);
    out_.u32(static_cast<std::uint32_t>(points.size()));
    for (const AcGePoint3d& p : points) out_.point(p);
    out_.end();
    if (filled) fill(false);
    return false;
  }

  bool emitArc(const ArcPrim& arc) override {
    sync();
    if (arc.full) {
      const bool filled = traits().fillType == kAcGiFillAlways;
      if (filled) fill(true);
      out_.begin(kCircle);
      out_.point(arc.center);
      out_.f64(arc.radius);
      out_.vector(arc.normal);
      out_.end();
      if (filled) fill(false);
      return false;
    }
    out_.begin(kArc);
    out_.point(arc.center);
    out_.f64(arc.radius);
    out_.vector(arc.normal);
    out_.vector(arc.startVector);
    out_.f64(arc.sweep);
    out_.i32(kAcGiArcSimple);
    out_.end();
    return false;
  }

  bool emitText(const TextPrim& text) override {
    if (!text.similar) return DrawContext::emitText(text);
    sync();
    out_.begin(kUnicodeText);
    out_.point(text.position);
    out_.vector(text.normal);
    out_.vector(text.direction);
    out_.f64(text.height);
    out_.f64(text.widthFactor);
    out_.f64(text.oblique);
    out_.unicode(text.text);
    out_.end();
    return false;
  }

 private:
  void fill(bool on) {
    out_.begin(kFill);
    out_.u32(on ? 1 : 0);
    out_.end();
  }

  int cachedIndex(std::map<AcDbObjectId, int>& cache, AcDbObjectId id, bool layer) {
    auto it = cache.find(id);
    if (it != cache.end()) return it->second;
    const int index = layer ? layerIndex(id) : linetypeIndex(id);
    cache.emplace(id, index);
    return index;
  }

  void sync() {
    const DrawTraits& t = traits();
    if (first_ || t.color != color_) {
      if (t.color.isByColor()) {
        out_.begin(kTrueColor);
        out_.u32((kRawRgb << 24) | (static_cast<std::uint32_t>(t.color.rgb()) & 0xFFFFFFu));
      } else {
        out_.begin(kColor);
        out_.u32(t.color.colorIndex());
      }
      out_.end();
      color_ = t.color;
    }
    const int layer = cachedIndex(layerIndices_, t.layerId, true);
    if (layer >= 0 && (first_ || layer != layer_)) {
      out_.begin(kLayer);
      out_.u32(static_cast<std::uint32_t>(layer));
      out_.end();
      layer_ = layer;
    }
    AcDbObjectId linetypeId = t.linetypeId;
    if (linetypeId.isNull() && database() != nullptr) linetypeId = database()->byLayerLinetype();
    const int linetype = cachedIndex(linetypeIndices_, linetypeId, false);
    if (linetype >= 0 && (first_ || linetype != linetype_)) {
      out_.begin(kLinetype);
      out_.u32(static_cast<std::uint32_t>(linetype));
      out_.end();
      linetype_ = linetype;
    }
    if (first_ || t.lineWeight != lineWeight_) {
      out_.begin(kLineWeight);
      out_.i32(t.lineWeight);
      out_.end();
      lineWeight_ = t.lineWeight;
    }
    if (t.linetypeScale != linetypeScale_) {
      out_.begin(kLinetypeScale);
      out_.f64(t.linetypeScale);
      out_.end();
      linetypeScale_ = t.linetypeScale;
    }
    if (t.marker >= 0 && t.marker != marker_) {
      out_.begin(kMarker);
      out_.i32(static_cast<std::int32_t>(t.marker));
      out_.end();
      marker_ = t.marker;
    }
    first_ = false;
  }

  Encoder out_;
  bool first_ = true;
  AcCmColor color_;
  int layer_ = -1;
  int linetype_ = -1;
  AcDb::LineWeight lineWeight_ = AcDb::kLnWtByLayer;
  double linetypeScale_ = 1.0;
  Adesk::LongPtr marker_ = -1;
  std::map<AcDbObjectId, int> layerIndices_;
  std::map<AcDbObjectId, int> linetypeIndices_;
};

// --- reading -----------------------------------------------------------------------------

class Decoder {
 public:
  Decoder(std::string_view bytes, size_t begin, size_t end) : bytes_(bytes), pos_(begin), end_(end) {}
  bool ok() const { return ok_; }

  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + static_cast<size_t>(i)])) << (8 * i);
    pos_ += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  double f64() {
    if (!need(8)) return 0.0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_ + static_cast<size_t>(i)])) << (8 * i);
    pos_ += 8;
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  AcGePoint3d point() {
    const double x = f64();
    const double y = f64();
    const double z = f64();
    return {x, y, z};
  }
  AcGeVector3d vector() { return point().asVector(); }
  // A zero-terminated string padded to four bytes.
  std::string padded() {
    std::string s;
    while (need(1) && bytes_[pos_] != '\0') s.push_back(bytes_[pos_++]);
    if (need(1)) ++pos_;
    align();
    return s;
  }
  std::string paddedUnicode() {
    std::u16string s;
    while (need(2)) {
      const auto lo = static_cast<unsigned char>(bytes_[pos_]);
      const auto hi = static_cast<unsigned char>(bytes_[pos_ + 1]);
      pos_ += 2;
      if (lo == 0 && hi == 0) break;
      s.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    align();
    return fromUtf16(s);
  }

 private:
  bool need(size_t n) {
    if (pos_ + n > end_) ok_ = false;
    return ok_;
  }
  void align() {
    // Commands start on four-byte boundaries, so alignment is the same
    // counted from the command or from the stream.
    while (pos_ % 4 != 0 && pos_ < end_) ++pos_;
  }
  std::string_view bytes_;
  size_t pos_;
  size_t end_;
  bool ok_ = true;
};

// Circle through three points: center and the normal of their plane.
bool circleThrough(const AcGePoint3d& p1, const AcGePoint3d& p2, const AcGePoint3d& p3, AcGePoint3d& center,
                   AcGeVector3d& normal) {
  const AcGeVector3d a = p1 - p3;
  const AcGeVector3d b = p2 - p3;
  const AcGeVector3d axb = a.crossProduct(b);
  const double d = 2.0 * axb.lengthSqrd();
  if (d <= 1e-300) return false;
  center = p3 + (b * a.lengthSqrd() - a * b.lengthSqrd()).crossProduct(axb) / d;
  normal = axb / axb.length();
  return true;
}

}  // namespace

std::string proxyGraphics(const AcDbEntity& entity) {
  ProxyWriter writer(entity.database());
  writer.draw(&entity);
  if (writer.out().empty()) return {};
  return writer.out().finish();
}

std::vector<ProxyPrimitive> decodeProxyGraphics(std::string_view bytes, std::string* error) {
  std::vector<ProxyPrimitive> out;
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    return out;
  };
  if (error != nullptr) error->clear();
  if (bytes.size() < 8) return fail("proxy graphics shorter than their 8-byte head");

  ProxyPrimitive state;  // the attributes in force
  std::vector<AcGeMatrix3d> matrices{AcGeMatrix3d::kIdentity};
  size_t pos = 8;
  while (pos < bytes.size()) {
    Decoder head(bytes, pos, bytes.size());
    const std::uint32_t size = head.u32();
    const std::uint32_t type = head.u32();
    if (!head.ok() || size < 8 || size % 4 != 0 || size > bytes.size() - pos) {
      return fail("proxy graphics command at byte " + std::to_string(pos) + " has a bad size");
    }
    Decoder in(bytes, pos + 8, pos + size);
    ProxyPrimitive prim = state;
    prim.transform = matrices.back();
    bool isPrimitive = true;
    switch (type) {
      case kCircle:
      case kCircle3p: {
        prim.kind = ProxyPrimitive::Kind::Circle;
        if (type == kCircle) {
          prim.center = in.point();
          prim.radius = in.f64();
          prim.normal = in.vector();
        } else {
          const AcGePoint3d p1 = in.point();
          const AcGePoint3d p2 = in.point();
          const AcGePoint3d p3 = in.point();
          if (!circleThrough(p1, p2, p3, prim.center, prim.normal)) isPrimitive = false;
          prim.radius = p1.distanceTo(prim.center);
        }
        prim.sweep = 2.0 * std::numbers::pi;
        break;
      }
      case kArc:
        prim.kind = ProxyPrimitive::Kind::Arc;
        prim.center = in.point();
        prim.radius = in.f64();
        prim.normal = in.vector();
        prim.startVector = in.vector();
        prim.sweep = in.f64();
        break;
      case kArc3p: {
        prim.kind = ProxyPrimitive::Kind::Arc;
        const AcGePoint3d p1 = in.point();
        const AcGePoint3d p2 = in.point();
        const AcGePoint3d p3 = in.point();
        // Passing through p2 on the way from p1 to p3 fixes the turning
        // sense: the normal of p1, p2, p3 makes it counterclockwise.
        AcGeVector3d n = (p2 - p1).crossProduct(p3 - p2);
        if (!circleThrough(p1, p2, p3, prim.center, prim.normal) || n.length() <= 0.0) {
          isPrimitive = false;
          break;
        }
        n = n / n.length();
        prim.normal = n;
        prim.radius = p1.distanceTo(prim.center);
        const AcGeVector3d s = (p1 - prim.center) / prim.radius;
        const AcGeVector3d e = (p3 - prim.center) / prim.radius;
        double sweep = std::atan2(s.crossProduct(e).dotProduct(n), s.dotProduct(e));
        if (sweep <= 0.0) sweep += 2.0 * std::numbers::pi;
        prim.startVector = s;
        prim.sweep = sweep;
        break;
      }
      case kPolyline:
      case kPolygon:
      case kPolylineWithNormal: {
        prim.kind = type == kPolygon ? ProxyPrimitive::Kind::Polygon : ProxyPrimitive::Kind::Polyline;
        const std::uint32_t count = in.u32();
        if (count > (size - 12) / 24) return fail("proxy graphics polyline at byte " + std::to_string(pos) + " overruns its command");
        for (std::uint32_t i = 0; i < count && in.ok(); ++i) prim.points.push_back(in.point());
        if (type == kPolylineWithNormal) prim.normal = in.vector();
        break;
      }
      case kText:
      case kUnicodeText:
        prim.kind = ProxyPrimitive::Kind::Text;
        prim.center = in.point();
        prim.normal = in.vector();
        prim.direction = in.vector();
        prim.height = in.f64();
        prim.widthFactor = in.f64();
        prim.oblique = in.f64();
        prim.text = type == kText ? in.padded() : in.paddedUnicode();
        break;
      case kText2:
      case kUnicodeText2:
        prim.kind = ProxyPrimitive::Kind::Text;
        prim.center = in.point();
        prim.normal = in.vector();
        prim.direction = in.vector();
        prim.text = type == kText2 ? in.padded() : in.paddedUnicode();
        in.i32();  // length of the string
        in.i32();  // raw flag
        prim.height = in.f64();
        prim.widthFactor = in.f64();
        prim.oblique = in.f64();
        break;
      default: {
        isPrimitive = false;
        switch (type) {
          case kColor: {
            const std::uint32_t index = in.u32();
            state.color = AcCmColor::fromIndex(index <= 256 ? static_cast<int>(index) : 256);
            break;
          }
          case kTrueColor: {
            const std::uint32_t raw = in.u32();
            switch (raw >> 24) {
              case kRawRgb:
                state.color = AcCmColor();
                state.color->setRGB(static_cast<Adesk::UInt8>((raw >> 16) & 0xFF),
                                   static_cast<Adesk::UInt8>((raw >> 8) & 0xFF), static_cast<Adesk::UInt8>(raw & 0xFF));
                break;
              case kRawIndex:
                state.color = AcCmColor::fromIndex(static_cast<int>(raw & 0xFF));
                break;
              case kRawByBlock:
                state.color = AcCmColor::byBlock();
                break;
              case kRawByLayer:
              default:
                state.color = AcCmColor::byLayer();
                break;
            }
            break;
          }
          case kLayer:
            state.layerIndex = static_cast<int>(in.u32());
            break;
          case kLinetype:
            state.linetypeIndex = static_cast<int>(in.u32());
            break;
          case kMarker:
            state.marker = in.i32();
            break;
          case kFill:
            state.filled = in.u32() != 0;
            break;
          case kLineWeight:
            state.lineWeight = static_cast<AcDb::LineWeight>(in.i32());
            break;
          case kLinetypeScale:
            state.linetypeScale = in.f64();
            break;
          case kPushMatrix:
          case kPushMatrix2: {
            AcGeMatrix3d m;
            for (unsigned r = 0; r < 4; ++r) {
              for (unsigned c = 0; c < 4; ++c) m(r, c) = in.f64();
            }
            if (in.ok()) matrices.push_back(matrices.back() * m);
            break;
          }
          case kPopMatrix:
            if (matrices.size() > 1) matrices.pop_back();
            break;
          default:
            break;
        }
        break;
      }
    }
    if (!in.ok()) return fail("proxy graphics command at byte " + std::to_string(pos) + " is cut short");
    if (isPrimitive) out.push_back(std::move(prim));
    pos += size;
  }
  return out;
}

namespace {

AcDbObjectId recordAt(AcDbDatabase* db, int index, bool layer) {
  if (db == nullptr || index < 0) return {};
  AcDbObjectId id;
  AcDbSymbolTable* table = nullptr;
  Acad::ErrorStatus es = Acad::eOk;
  if (layer) {
    AcDbLayerTable* t = nullptr;
    es = db->getLayerTable(t, AcDb::kForRead);
    table = t;
  } else {
    AcDbLinetypeTable* t = nullptr;
    es = db->getLinetypeTable(t, AcDb::kForRead);
    table = t;
  }
  if (es != Acad::eOk) return {};
  const auto& ids = table->recordIds();
  if (static_cast<size_t>(index) < ids.size()) id = ids[static_cast<size_t>(index)];
  table->close();
  return id;
}

}  // namespace

bool drawProxyGraphics(std::string_view bytes, AcGiWorldDraw* wd) {
  if (wd == nullptr) return false;
  AcGiWorldGeometry& geo = wd->geometry();
  AcGiSubEntityTraits& traits = wd->subEntityTraits();
  const std::vector<ProxyPrimitive> prims = decodeProxyGraphics(bytes);
  for (const ProxyPrimitive& p : prims) {
    if (p.color) traits.setTrueColor(*p.color);
    if (const AcDbObjectId layer = recordAt(wd->database(), p.layerIndex, true); !layer.isNull()) traits.setLayer(layer);
    if (const AcDbObjectId lt = recordAt(wd->database(), p.linetypeIndex, false); !lt.isNull()) traits.setLineType(lt);
    if (p.lineWeight) traits.setLineWeight(*p.lineWeight);
    if (p.linetypeScale) traits.setLineTypeScale(*p.linetypeScale);
    traits.setFillType(p.filled ? kAcGiFillAlways : kAcGiFillNever);
    if (p.marker >= 0) traits.setSelectionMarker(p.marker);
    const bool transformed = !p.transform.isEqualTo(AcGeMatrix3d::kIdentity);
    if (transformed) geo.pushModelTransform(p.transform);
    bool stop = false;
    switch (p.kind) {
      case ProxyPrimitive::Kind::Polyline:
        stop = geo.polyline(static_cast<Adesk::UInt32>(p.points.size()), p.points.data());
        break;
      case ProxyPrimitive::Kind::Polygon:
        stop = geo.polygon(static_cast<Adesk::UInt32>(p.points.size()), p.points.data());
        break;
      case ProxyPrimitive::Kind::Circle:
        stop = geo.circle(p.center, p.radius, p.normal);
        break;
      case ProxyPrimitive::Kind::Arc:
        stop = geo.circularArc(p.center, p.radius, p.normal, p.startVector, p.sweep);
        break;
      case ProxyPrimitive::Kind::Text:
        stop = geo.text(p.center, p.normal, p.direction, p.height, p.widthFactor, p.oblique, p.text.c_str());
        break;
    }
    if (transformed) geo.popModelTransform();
    if (stop) break;
  }
  return !prims.empty();
}

}  // namespace qs::gi
