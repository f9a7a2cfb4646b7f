// LISP builtins over what the user sees of a drawing: highlighting an
// entity, and the window the drawing's active viewport shows (kept in the
// drawing file, where every viewer opens it).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_entity.h"
#include "db/db_object.h"
#include "db/db_symbol_tables.h"
#include "ed/document.h"
#include "ed/host_app.h"
#include "lisp/builtin_args.h"

namespace qs {

namespace {

using lisp::Call;
using lisp::Kind;
using lisp::LispError;
using lisp::Value;

AcDbObjectId entityArg(const Call& c, std::size_t i) {
  if (!lisp::is(c.args[i], Kind::Ename)) throw LispError("bad argument type: lentityp " + lisp::toPrin1(c.args[i]));
  AcDbObjectId id;
  acdbGetObjectId(id, lisp::as<lisp::Ename>(c.args[i]).words);
  return id;
}

// A list of two or three numbers.
AcGePoint2d pointArg(const Call& c, std::size_t i) {
  std::vector<double> xy;
  for (const Value& v : lisp::vectorFromList(lisp::argList(c, i))) {
    if (lisp::is(v, Kind::Int)) {
      xy.push_back(lisp::as<lisp::Int>(v).value);
    } else if (lisp::is(v, Kind::Real)) {
      xy.push_back(lisp::as<lisp::Real>(v).value);
    } else {
      xy.clear();
      break;
    }
  }
  if (xy.size() < 2 || xy.size() > 3) throw LispError("bad argument type: point " + lisp::toPrin1(c.args[i]));
  return {xy[0], xy[1]};
}

AcDbDatabase* currentDatabase() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  if (doc == nullptr || doc->database() == nullptr) throw LispError("no drawing is open");
  return doc->database();
}

}  // namespace

void installViewBuiltins(lisp::Runtime& rt) {
  // (redraw ename mode): mode 3 highlights the entity, 4 ends its
  // highlighting; 1 and 2 ask for a redraw, which a drawing shown from its
  // database never needs. The entity name, or nil when it cannot be opened.
  rt.defineBuiltin("redraw", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 2);
    if (c.args.empty()) return nullptr;
    const AcDbObjectId id = entityArg(c, 0);
    const int mode = c.args.size() > 1 ? lisp::argInt(c, 1) : 1;
    if (mode < 1 || mode > 4) throw LispError("bad argument value: redraw mode " + std::to_string(mode));
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return nullptr;
    if (mode == 3) ent->highlight();
    if (mode == 4) ent->unhighlight();
    ent->close();
    return c.args[0];
  });

  // (zoom-window p1 p2): the active viewport shows the window between the
  // two corners (its centre and height); the view is saved with the
  // drawing. (zoom-window) answers the current view as (center height).
  rt.defineBuiltin("zoom-window", [](Call& c) -> Value {
    lisp::checkArity(c, 0, 2);
    if (c.args.size() == 1) throw LispError("too few arguments: (zoom-window p1 p2)");
    AcDbDatabase* db = currentDatabase();
    AcDbViewportTable* table = nullptr;
    if (db->getViewportTable(table, AcDb::kForRead) != Acad::eOk) throw LispError("the drawing has no viewports");
    AcDbSymbolTableRecord* record = nullptr;
    const Acad::ErrorStatus es =
        table->getAt("*ACTIVE", record, c.args.empty() ? AcDb::kForRead : AcDb::kForWrite);
    table->close();
    if (es != Acad::eOk) throw LispError("the drawing has no active viewport");
    auto* vport = AcDbViewportTableRecord::cast(record);
    Value answer = nullptr;
    if (vport != nullptr && c.args.empty()) {
      const AcGePoint2d at = vport->centerPoint();
      answer = lisp::list({lisp::list({lisp::makeReal(at.x), lisp::makeReal(at.y)}), lisp::makeReal(vport->height())});
    } else if (vport != nullptr) {
      const AcGePoint2d a = pointArg(c, 0), b = pointArg(c, 1);
      vport->setCenterPoint({(a.x + b.x) / 2, (a.y + b.y) / 2});
      vport->setHeight(std::max(std::fabs(b.y - a.y), 1e-6));
      answer = lisp::makeReal(vport->height());
      // The session's view too, as ZOOM Window sets it, so pictures drawn
      // now show the same window and ZOOM Previous goes back from it.
      HostApp::instance().documents().curDocument()->setView(
          AcApDocument::View{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    }
    record->close();
    return answer;
  });
}

}  // namespace qs
