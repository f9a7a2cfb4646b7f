// The drawing and file commands a CAD user types: LINE, PLINE, CIRCLE, ARC,
// TEXT, INSERT, LAYER, OPEN, SAVE, SAVEAS and HELP. They take their answers
// through the same prompts as every command (typed, scripted or given by
// (command ...)), and what they draw is one undo step.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/entities.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"

namespace qs::ed {

namespace {

void say(const std::string& text) { HostApp::instance().print(text); }

AcDbDatabase* drawing() {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  return doc != nullptr ? doc->database() : nullptr;
}

// Puts a new entity into model space with the drawing's current layer,
// linetype and colour; the id, or null when the drawing refuses it.
AcDbObjectId add(AcDbEntity* raw) {
  std::unique_ptr<AcDbEntity> entity(raw);
  AcDbDatabase* db = drawing();
  if (db == nullptr) return AcDbObjectId();
  entity->setDatabaseDefaults(db);
  AcDbBlockTableRecord* space = nullptr;
  if (acdbOpenObject(space, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  const Acad::ErrorStatus es = space->appendAcDbEntity(id, entity.get());
  space->close();
  if (es != Acad::eOk) return AcDbObjectId();
  entity.release()->close();
  return id;
}

void erase(const AcDbObjectId& id) {
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) return;
  e->erase();
  e->close();
}

AcGePoint3d asPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }
AcGePoint3d world(const ads_point p) { return ucsToWorld(asPoint(p)); }

// A point prompt that also offers keywords: the prompt's status (RTNORM,
// RTNONE for Enter, RTCAN for Esc, RTKWORD with the keyword in kw).
int pointOrKeyword(const ads_point base, const char* prompt, const char* keywords, ads_point out, std::string& kw) {
  acedInitGet(0, keywords);
  const int rc = acedGetPoint(base, prompt, out);
  if (rc == RTKWORD) {
    char buf[64] = {0};
    acedGetInput(buf, sizeof buf);
    kw = buf;
  }
  return rc;
}

CommandStatus lineCommand() {
  ads_point first;
  if (acedGetPoint(nullptr, "\nSpecify first point: ", first) != RTNORM) return CommandStatus::Cancelled;
  std::vector<AcGePoint3d> points{asPoint(first)};
  std::vector<AcDbObjectId> segments;
  for (;;) {
    ads_point last = {points.back().x, points.back().y, points.back().z};
    ads_point next;
    std::string kw;
    const char* prompt = segments.size() >= 2 ? "\nSpecify next point or [Close/Undo]: " : "\nSpecify next point or [Undo]: ";
    const int rc = pointOrKeyword(last, prompt, segments.size() >= 2 ? "Close Undo" : "Undo", next, kw);
    if (rc == RTNONE) return CommandStatus::Done;
    if (rc == RTCAN) return CommandStatus::Cancelled;
    if (rc == RTKWORD && kw == "Undo") {
      if (segments.empty()) {
        say("\nAll segments already undone.");
      } else {
        erase(segments.back());
        segments.pop_back();
        points.pop_back();
      }
      continue;
    }
    if (rc == RTKWORD && kw == "Close") {
      add(new AcDbLine(world(last), ucsToWorld(points.front())));
      return CommandStatus::Done;
    }
    if (rc != RTNORM) return CommandStatus::Cancelled;
    segments.push_back(add(new AcDbLine(world(last), world(next))));
    points.push_back(asPoint(next));
  }
}

CommandStatus plineCommand() {
  ads_point first;
  if (acedGetPoint(nullptr, "\nSpecify start point: ", first) != RTNORM) return CommandStatus::Cancelled;
  // As typed (current UCS), for the next prompt's base point.
  std::vector<AcGePoint3d> typed{asPoint(first)};
  bool closed = false;
  for (;;) {
    ads_point last = {typed.back().x, typed.back().y, typed.back().z};
    ads_point next;
    std::string kw;
    const bool canClose = typed.size() >= 3;
    const int rc = pointOrKeyword(last, canClose ? "\nSpecify next point or [Close/Undo]: " : "\nSpecify next point or [Undo]: ",
                                  canClose ? "Close Undo" : "Undo", next, kw);
    if (rc == RTCAN) return CommandStatus::Cancelled;
    if (rc == RTNONE) break;
    if (rc == RTKWORD && kw == "Undo") {
      if (typed.size() > 1) typed.pop_back();
      continue;
    }
    if (rc == RTKWORD && kw == "Close") {
      closed = true;
      break;
    }
    if (rc != RTNORM) return CommandStatus::Cancelled;
    typed.push_back(asPoint(next));
  }
  if (typed.size() < 2) return CommandStatus::Cancelled;
  std::vector<AcGePoint3d> points;
  for (const AcGePoint3d& p : typed) points.push_back(ucsToWorld(p));
  auto* pline = new AcDbPolyline(static_cast<unsigned int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    pline->addVertexAt(static_cast<unsigned int>(i), AcGePoint2d(points[i].x, points[i].y));
  }
  pline->setElevation(points.front().z);
  pline->setClosed(closed);
  add(pline);
  return CommandStatus::Done;
}

CommandStatus circleCommand() {
  ads_point centre;
  if (acedGetPoint(nullptr, "\nSpecify center point for circle: ", centre) != RTNORM) return CommandStatus::Cancelled;
  ads_real radius = 0.0;
  acedInitGet(1 | 2 | 4, nullptr);
  if (acedGetDist(centre, "\nSpecify radius of circle: ", &radius) != RTNORM) return CommandStatus::Cancelled;
  add(new AcDbCircle(world(centre), AcGeVector3d(0, 0, 1), radius));
  return CommandStatus::Done;
}

// An arc through three points: start, a point on it, end.
CommandStatus arcCommand() {
  ads_point a, b, c;
  if (acedGetPoint(nullptr, "\nSpecify start point of arc: ", a) != RTNORM ||
      acedGetPoint(a, "\nSpecify second point of arc: ", b) != RTNORM ||
      acedGetPoint(b, "\nSpecify end point of arc: ", c) != RTNORM) {
    return CommandStatus::Cancelled;
  }
  const AcGePoint3d p = world(a), q = world(b), r = world(c);
  // The centre is where the perpendicular bisectors of pq and qr meet.
  const double d = 2.0 * (p.x * (q.y - r.y) + q.x * (r.y - p.y) + r.x * (p.y - q.y));
  if (std::fabs(d) < 1e-12) {
    say("\nThe three points lie on a line: no arc.");
    return CommandStatus::Cancelled;
  }
  const double p2 = p.x * p.x + p.y * p.y, q2 = q.x * q.x + q.y * q.y, r2 = r.x * r.x + r.y * r.y;
  const AcGePoint3d centre((p2 * (q.y - r.y) + q2 * (r.y - p.y) + r2 * (p.y - q.y)) / d,
                           (p2 * (r.x - q.x) + q2 * (p.x - r.x) + r2 * (q.x - p.x)) / d, p.z);
  const double radius = std::hypot(p.x - centre.x, p.y - centre.y);
  double start = std::atan2(p.y - centre.y, p.x - centre.x);
  double end = std::atan2(r.y - centre.y, r.x - centre.x);
  // Arcs run counter-clockwise: a clockwise pick runs from the end instead.
  if (d < 0) std::swap(start, end);
  add(new AcDbArc(centre, radius, start, end));
  return CommandStatus::Done;
}

CommandStatus textCommand() {
  ads_point at;
  if (acedGetPoint(nullptr, "\nSpecify start point of text: ", at) != RTNORM) return CommandStatus::Cancelled;
  AcDbDatabase* db = drawing();
  ads_real height = db != nullptr ? db->textsize() : 0.2;
  acedInitGet(2 | 4, nullptr);
  ads_real given = 0.0;
  const int rc = acedGetDist(at, ("\nSpecify height <" + std::to_string(height) + ">: ").c_str(), &given);
  if (rc == RTCAN) return CommandStatus::Cancelled;
  if (rc == RTNORM) height = given;
  ads_real angle = 0.0;
  const int ra = acedGetAngle(at, "\nSpecify rotation angle of text <0>: ", &angle);
  if (ra == RTCAN) return CommandStatus::Cancelled;
  char text[1024] = {0};
  if (acedGetString(1, "\nEnter text: ", text, sizeof text) != RTNORM) return CommandStatus::Cancelled;
  if (text[0] == '\0') return CommandStatus::Done;
  auto* t = new AcDbText(world(at), text, db != nullptr ? db->textstyle() : AcDbObjectId(), height, angle);
  add(t);
  return CommandStatus::Done;
}

// INSERT: a block of the drawing, or NAME.dxf from the support path.
CommandStatus insertCommand() {
  char name[256] = {0};
  if (acedGetString(0, "\nEnter block name: ", name, sizeof name) != RTNORM || name[0] == '\0') {
    return CommandStatus::Cancelled;
  }
  ads_point at;
  if (acedGetPoint(nullptr, "\nSpecify insertion point: ", at) != RTNORM) return CommandStatus::Cancelled;
  ads_real scale = 1.0;
  acedInitGet(2, nullptr);
  const int rs = acedGetReal("\nEnter scale factor <1>: ", &scale);
  if (rs == RTCAN) return CommandStatus::Cancelled;
  if (rs != RTNORM) scale = 1.0;
  ads_real angle = 0.0;
  if (acedGetAngle(at, "\nSpecify rotation angle <0>: ", &angle) == RTCAN) return CommandStatus::Cancelled;
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  const AcGePoint3d p = world(at);
  // The same placement as (block-insert ...), attributes included.
  doc->lispNamespace().callByName(
      "block-insert", {lisp::makeString(name), lisp::list({lisp::makeReal(p.x), lisp::makeReal(p.y), lisp::makeReal(p.z)}),
                       lisp::makeReal(scale), lisp::makeReal(angle)});
  return CommandStatus::Done;
}

// LAYER: Set makes an existing layer current, New adds layers; Enter ends.
CommandStatus layerCommand() {
  AcDbDatabase* db = drawing();
  if (db == nullptr) return CommandStatus::Cancelled;
  for (;;) {
    acedInitGet(0, "Set New");
    char kw[64] = {0};
    const int rc = acedGetKword("\nEnter an option [Set/New]: ", kw, sizeof kw);
    if (rc == RTNONE) return CommandStatus::Done;
    if (rc != RTNORM) return CommandStatus::Cancelled;
    char name[256] = {0};
    if (acedGetString(1, std::strcmp(kw, "Set") == 0 ? "\nEnter layer name to make current: " : "\nEnter name for new layer: ",
                      name, sizeof name) != RTNORM) {
      return CommandStatus::Cancelled;
    }
    if (name[0] == '\0') continue;
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, std::strcmp(kw, "New") == 0 ? AcDb::kForWrite : AcDb::kForRead) != Acad::eOk) {
      return CommandStatus::Cancelled;
    }
    AcDbObjectId id;
    const bool exists = table->getAt(name, id) == Acad::eOk;
    if (std::strcmp(kw, "Set") == 0) {
      table->close();
      if (!exists) {
        say(std::string("\nCannot find layer \"") + name + "\".");
      } else {
        db->setClayer(id);
      }
    } else {
      if (exists) {
        say(std::string("\nLayer \"") + name + "\" already exists.");
      } else {
        auto* layer = new AcDbLayerTableRecord;
        if (layer->setName(name) != Acad::eOk || table->add(layer) != Acad::eOk) {
          say(std::string("\nInvalid layer name \"") + name + "\".");
          delete layer;
        } else {
          layer->close();
        }
      }
      table->close();
    }
  }
}

CommandStatus saveAs(bool askName) {
  AcApDocument* doc = HostApp::instance().documents().curDocument();
  std::string path = doc->fileName();
  if (askName) {
    char name[1024] = {0};
    if (acedGetString(1, "\nSave drawing as: ", name, sizeof name) != RTNORM || name[0] == '\0') {
      return CommandStatus::Cancelled;
    }
    path = name;
  }
  std::string error;
  if (!HostApp::instance().documents().saveDocumentAs(doc, path, error)) {
    say("\n" + error);
    return CommandStatus::Cancelled;
  }
  say(std::string("\nSaved ") + doc->fileName() + ".");
  return CommandStatus::Done;
}

CommandStatus openCommand() {
  char name[1024] = {0};
  if (acedGetString(1, "\nDrawing to open: ", name, sizeof name) != RTNORM || name[0] == '\0') {
    return CommandStatus::Cancelled;
  }
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) {
    say(std::string("\nCannot find the drawing \"") + name + "\".");
    return CommandStatus::Cancelled;
  }
  std::string error;
  if (HostApp::instance().documents().openDocument(name, error) == nullptr) {
    say("\n" + error);
    return CommandStatus::Cancelled;
  }
  return CommandStatus::Done;
}

CommandStatus helpCommand() {
  std::string text = "\nCommands:";
  for (const std::string& n : CommandRegistry::instance().names()) text += " " + n;
  if (AcApDocument* doc = HostApp::instance().documents().curDocument()) {
    const std::vector<std::string> lisp = CommandRegistry::lispCommands(*doc);
    if (!lisp.empty()) {
      text += "\nCommands of the loaded applications:";
      for (const std::string& n : lisp) text += " " + n;
    }
  }
  text += "\nType a command's name, or a LISP expression in parentheses; QUIT leaves qscad.";
  say(text);
  return CommandStatus::Done;
}

}  // namespace

void installDrawingCommands(CommandRegistry& registry) {
  registry.add("LINE", lineCommand);
  registry.add("PLINE", plineCommand);
  registry.add("CIRCLE", circleCommand);
  registry.add("ARC", arcCommand);
  registry.add("TEXT", textCommand);
  registry.add("INSERT", insertCommand);
  registry.add("LAYER", layerCommand);
  registry.add("SAVE", [] { return saveAs(false); }, kCmdNoUndo);
  registry.add("SAVEAS", [] { return saveAs(true); }, kCmdNoUndo);
  registry.add("OPEN", openCommand, kCmdNoUndo);
  registry.add("HELP", helpCommand, kCmdNoUndo);
}

}  // namespace qs::ed
