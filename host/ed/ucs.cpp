#include "ed/ucs.h"

#include <cstdlib>

#include "db/db_entity.h"
#include "db/dxf_items.h"
#include "ed/host_app.h"

namespace qs::ed {

namespace {

using lisp::Call;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;

AcDbDatabase* workingDatabase(const AcDbDatabase* db) {
  if (db != nullptr) return const_cast<AcDbDatabase*>(db);
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  return doc != nullptr ? doc->database() : nullptr;
}

bool readTriple(const Value& v, double out[3]) {
  if (!lisp::is(v, Kind::Cons)) return false;
  const std::vector<Value> items = lisp::vectorFromList(v);
  if (items.size() < 2 || items.size() > 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (i >= items.size()) {
      out[i] = 0.0;
    } else if (lisp::isNumber(items[i])) {
      out[i] = lisp::toDouble(items[i]);
    } else {
      return false;
    }
  }
  return true;
}

Value tripleValue(double x, double y, double z) {
  return lisp::list({lisp::makeReal(x), lisp::makeReal(y), lisp::makeReal(z)});
}

// The extrusion direction an entity writes as group 210, if it writes one.
bool entityNormal(const std::int64_t name[2], AcGeVector3d& normal, std::string& error) {
  AcDbObjectId id;
  if (acdbGetObjectId(id, name) != Acad::eOk) {
    error = "bad entity name";
    return false;
  }
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead, true) != Acad::eOk) {
    error = "bad entity name";
    return false;
  }
  db::DxfItemFiler filer(ent->database());
  ent->dxfOutFields(&filer);
  ent->close();
  const db::DxfItems& items = filer.items();
  normal = AcGeVector3d::kZAxis;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].code != 210) continue;
    double v[3] = {0.0, 0.0, 1.0};
    v[0] = std::strtod(items[i].value.c_str(), nullptr);
    for (size_t k = 1; k <= 2 && i + k < items.size(); ++k) {
      if (items[i + k].code == 210 + static_cast<int>(10 * k)) v[k] = std::strtod(items[i + k].value.c_str(), nullptr);
    }
    normal = AcGeVector3d(v[0], v[1], v[2]);
    break;
  }
  return true;
}

CoordSys coordSysArg(const Value& v) {
  CoordSys cs;
  if (lisp::is(v, Kind::Int)) {
    switch (lisp::as<lisp::Int>(v).value) {
      case 0: cs.kind = CoordSys::Kind::World; return cs;
      case 1: cs.kind = CoordSys::Kind::Ucs; return cs;
      case 2: cs.kind = CoordSys::Kind::Display; return cs;
      default: throw LispError("bad argument value: " + lisp::toPrin1(v));
    }
  }
  if (lisp::is(v, Kind::Ename)) {
    cs.kind = CoordSys::Kind::Entity;
    cs.entity[0] = lisp::as<lisp::Ename>(v).words[0];
    cs.entity[1] = lisp::as<lisp::Ename>(v).words[1];
    return cs;
  }
  double n[3];
  if (readTriple(v, n)) {
    cs.kind = CoordSys::Kind::Extrusion;
    cs.normal = AcGeVector3d(n[0], n[1], n[2]);
    return cs;
  }
  throw LispError("bad argument type: coordinate system " + lisp::toPrin1(v));
}

AcGePoint3d pointArg(const Call& c, size_t i) {
  double p[3];
  if (!readTriple(c.args[i], p)) throw LispError("bad argument type: point " + lisp::toPrin1(c.args[i]));
  return {p[0], p[1], p[2]};
}

AcGeVector3d vectorArg(const Call& c, size_t i) {
  const AcGePoint3d p = pointArg(c, i);
  return p.asVector();
}

}  // namespace

AcGeMatrix3d Ucs::toWorld() const {
  AcGeMatrix3d m;
  m.setCoordSystem(origin, xAxis, yAxis, zAxis());
  return m;
}

AcGeMatrix3d Ucs::fromWorld() const { return toWorld().inverse(); }

bool Ucs::isWorld() const {
  return origin.isEqualTo(AcGePoint3d::kOrigin) && xAxis.isEqualTo(AcGeVector3d::kXAxis) &&
         yAxis.isEqualTo(AcGeVector3d(0.0, 1.0, 0.0));
}

Ucs currentUcs(const AcDbDatabase* db) {
  Ucs ucs;
  const AcDbDatabase* d = workingDatabase(db);
  if (d == nullptr) return ucs;
  double v[3];
  if (readTriple(d->headerVariable("$UCSORG"), v)) ucs.origin.set(v[0], v[1], v[2]);
  double x[3];
  double y[3];
  if (readTriple(d->headerVariable("$UCSXDIR"), x) && readTriple(d->headerVariable("$UCSYDIR"), y)) {
    ucs.xAxis.set(x[0], x[1], x[2]);
    ucs.yAxis.set(y[0], y[1], y[2]);
  }
  return ucs;
}

bool setCurrentUcs(const Ucs& ucs, AcDbDatabase* db) {
  AcDbDatabase* d = workingDatabase(db);
  if (d == nullptr || ucs.xAxis.isZeroLength() || ucs.yAxis.isZeroLength() || ucs.xAxis.isParallelTo(ucs.yAxis)) {
    return false;
  }
  const AcGeVector3d x = ucs.xAxis.normal();
  const AcGeVector3d z = x.crossProduct(ucs.yAxis).normal();
  const AcGeVector3d y = z.crossProduct(x);
  d->setHeaderVariable("$UCSORG", tripleValue(ucs.origin.x, ucs.origin.y, ucs.origin.z));
  d->setHeaderVariable("$UCSXDIR", tripleValue(x.x, x.y, x.z));
  d->setHeaderVariable("$UCSYDIR", tripleValue(y.x, y.y, y.z));
  return true;
}

AcGePoint3d ucsToWorld(const AcGePoint3d& p) {
  const Ucs ucs = currentUcs();
  return ucs.isWorld() ? p : ucs.toWorld() * p;
}

AcGePoint3d worldToUcs(const AcGePoint3d& p) {
  const Ucs ucs = currentUcs();
  return ucs.isWorld() ? p : ucs.fromWorld() * p;
}

std::string systemToWorld(const CoordSys& cs, AcGeMatrix3d& m) {
  switch (cs.kind) {
    case CoordSys::Kind::World:
      m = AcGeMatrix3d::kIdentity;
      return {};
    case CoordSys::Kind::Ucs:
    case CoordSys::Kind::Display:
      m = currentUcs().toWorld();
      return {};
    case CoordSys::Kind::Extrusion:
      if (cs.normal.isZeroLength()) return "zero extrusion direction";
      m = AcGeMatrix3d::planeToWorld(cs.normal);
      return {};
    case CoordSys::Kind::Entity: {
      AcGeVector3d normal;
      std::string error;
      if (!entityNormal(cs.entity, normal, error)) return error;
      if (normal.isZeroLength()) normal = AcGeVector3d::kZAxis;
      m = AcGeMatrix3d::planeToWorld(normal);
      return {};
    }
  }
  return "unknown coordinate system";
}

std::string transform(const AcGePoint3d& p, const CoordSys& from, const CoordSys& to, bool displacement,
                      AcGePoint3d& result) {
  AcGeMatrix3d fromM;
  AcGeMatrix3d toM;
  std::string error = systemToWorld(from, fromM);
  if (error.empty()) error = systemToWorld(to, toM);
  if (!error.empty()) return error;
  const AcGeMatrix3d m = toM.inverse() * fromM;
  if (displacement) {
    AcGeVector3d v = p.asVector();
    v.transformBy(m);
    result.set(v.x, v.y, v.z);
  } else {
    result = m * p;
  }
  return {};
}

void installUcsBuiltins(lisp::Runtime& rt) {
  rt.defineBuiltin("trans", [](Call& c) -> Value {
    if (c.args.size() < 3) throw LispError("too few arguments");
    if (c.args.size() > 4) throw LispError("too many arguments");
    const AcGePoint3d p = pointArg(c, 0);
    const bool disp = c.args.size() == 4 && !lisp::isNil(c.args[3]);
    AcGePoint3d out;
    const std::string error = transform(p, coordSysArg(c.args[1]), coordSysArg(c.args[2]), disp, out);
    if (!error.empty()) throw LispError(error);
    return tripleValue(out.x, out.y, out.z);
  });
  // (ucs-set origin xdir ydir): origin in world coordinates, axis
  // directions as world vectors; ydir only picks the plane.
  rt.defineBuiltin("ucs-set", [](Call& c) -> Value {
    if (c.args.size() != 3) throw LispError(c.args.size() < 3 ? "too few arguments" : "too many arguments");
    Ucs ucs;
    ucs.origin = pointArg(c, 0);
    ucs.xAxis = vectorArg(c, 1);
    ucs.yAxis = vectorArg(c, 2);
    if (!setCurrentUcs(ucs)) throw LispError("invalid UCS: the axes are zero or parallel");
    return c.runtime.t();
  });
  rt.defineBuiltin("ucs-world", [](Call& c) -> Value {
    if (!c.args.empty()) throw LispError("too many arguments");
    if (!setCurrentUcs(Ucs{})) throw LispError("no drawing is open");
    return c.runtime.t();
  });
  // (ucs-get) -> (origin xdir ydir) of the current UCS, in world terms.
  rt.defineBuiltin("ucs-get", [](Call& c) -> Value {
    if (!c.args.empty()) throw LispError("too many arguments");
    const Ucs u = currentUcs();
    return lisp::list({tripleValue(u.origin.x, u.origin.y, u.origin.z), tripleValue(u.xAxis.x, u.xAxis.y, u.xAxis.z),
                       tripleValue(u.yAxis.x, u.yAxis.y, u.yAxis.z)});
  });
}

}  // namespace qs::ed

extern "C" int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp, ads_point result) {
  using qs::ed::CoordSys;
  if (point == nullptr || from == nullptr || to == nullptr || result == nullptr) return RTERROR;
  auto system = [](const resbuf* rb, CoordSys& cs) {
    switch (rb->restype) {
      case RTSHORT:
      case RTLONG: {
        const int n = rb->restype == RTSHORT ? rb->resval.rint : rb->resval.rlong;
        if (n < 0 || n > 2) return false;
        cs.kind = n == 0 ? CoordSys::Kind::World : n == 1 ? CoordSys::Kind::Ucs : CoordSys::Kind::Display;
        return true;
      }
      case RT3DPOINT:
        cs.kind = CoordSys::Kind::Extrusion;
        cs.normal = AcGeVector3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
        return true;
      case RTENAME:
        cs.kind = CoordSys::Kind::Entity;
        cs.entity[0] = rb->resval.rlname[0];
        cs.entity[1] = rb->resval.rlname[1];
        return true;
      default:
        return false;
    }
  };
  CoordSys f;
  CoordSys t;
  if (!system(from, f) || !system(to, t)) return RTERROR;
  AcGePoint3d out;
  if (!qs::ed::transform({point[0], point[1], point[2]}, f, t, disp != 0, out).empty()) return RTERROR;
  result[0] = out.x;
  result[1] = out.y;
  result[2] = out.z;
  return RTNORM;
}
