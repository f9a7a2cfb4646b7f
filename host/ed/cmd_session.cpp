// Commands of the session rather than of the drawing: QUIT (and EXIT), the
// view commands ZOOM and PAN, and the CLAYER system variable.
//
// A terminal session has no screen to show the drawing on; its view is what
// pictures drawn in the session show ((dwg-render ...)). ZOOM and PAN change
// that view, each drawing keeping its own, and say what it is now.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "dxf/dxf_writer.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/ucs.h"
#include "gi/render.h"

namespace qs::ed {

namespace {

using View = AcApDocument::View;

void say(const std::string& text) { HostApp::instance().print(text); }

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", std::abs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// --- QUIT ------------------------------------------------------------------------

bool modified(AcApDocument& doc) {
  return !doc.savedDigest() || drawingDigest(*doc.database()) != *doc.savedDigest();
}

CommandStatus quitCommand() {
  HostApp& host = HostApp::instance();
  for (AcApDocument* doc : host.documents().documents()) {
    if (!modified(*doc)) continue;
    char answer[32] = {0};
    acedInitGet(0, "Yes No Cancel");
    const int rc = acedGetKword(("\nSave changes to " + doc->docTitle() + "? [Yes/No/Cancel] <Yes>: ").c_str(),
                                answer, sizeof answer);
    if (rc == RTCAN || (rc == RTNORM && std::strcmp(answer, "Cancel") == 0)) return CommandStatus::Cancelled;
    if (rc == RTNORM && std::strcmp(answer, "No") == 0) continue;
    std::string error;
    if (!host.documents().saveDocumentAs(doc, doc->fileName(), error)) {
      say("\n" + error);
      return CommandStatus::Cancelled;
    }
    say(std::string("\nSaved ") + doc->fileName() + ".");
  }
  host.requestQuit();
  return CommandStatus::Done;
}

// --- ZOOM and PAN ----------------------------------------------------------------------

// The view shown now: the one set, else the drawing's extents.
std::optional<View> currentView(AcApDocument& doc) {
  if (doc.view()) return doc.view();
  if (const std::optional<gi::Box> ext = gi::modelSpaceExtents(*doc.database())) {
    return View{ext->xmin, ext->ymin, ext->xmax, ext->ymax};
  }
  return std::nullopt;
}

void report(AcApDocument& doc) {
  const std::optional<View> v = currentView(doc);
  if (!v) {
    say("\nThe view shows the whole drawing, which is empty.");
  } else {
    say("\nView center " + number(((*v)[0] + (*v)[2]) / 2) + "," + number(((*v)[1] + (*v)[3]) / 2) + ", height " +
        number((*v)[3] - (*v)[1]) + (doc.view() ? "" : " (the drawing's extents)") +
        ". A terminal shows no drawing: (dwg-render \"FILE.png\") draws this view.");
  }
}

View aroundCenter(double cx, double cy, double width, double height) {
  return {cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2};
}

AcGePoint3d world(const ads_point p) { return ucsToWorld(asPoint(p)); }

bool windowFrom(const ads_point first, View& out) {
  ads_point second;
  if (acedGetCorner(first, "\nSpecify opposite corner: ", second) != RTNORM) return false;
  const AcGePoint3d a = world(first);
  const AcGePoint3d b = world(second);
  if (a.x == b.x || a.y == b.y) {
    say("\nThe window needs a width and a height.");
    return false;
  }
  out = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return true;
}

CommandStatus zoomCommand() {
  AcApDocument& doc = *HostApp::instance().documents().curDocument();
  ads_point p;
  // 128: a scale factor ("2", "0.5x") comes back as text.
  acedInitGet(128, "All Center Extents Previous Window");
  const int rc = acedGetPoint(
      nullptr, "\nSpecify corner of window, enter a scale factor (nX), or [All/Center/Extents/Previous/Window] <Extents>: ",
      p);
  if (rc == RTCAN) return CommandStatus::Cancelled;
  View window{};
  if (rc == RTNORM) {
    if (!windowFrom(p, window)) return CommandStatus::Cancelled;
    doc.setView(window);
    report(doc);
    return CommandStatus::Done;
  }
  char kw[64] = {0};
  if (rc == RTKWORD) acedGetInput(kw, sizeof kw);
  const std::string option = rc == RTNONE ? "Extents" : kw;
  if (option == "All" || option == "Extents") {
    doc.setView(std::nullopt);
  } else if (option == "Previous") {
    if (doc.previousViews().empty()) {
      say("\nNo previous view.");
      return CommandStatus::Done;
    }
    doc.view() = doc.previousViews().back();
    doc.previousViews().pop_back();
  } else if (option == "Window") {
    if (acedGetPoint(nullptr, "\nSpecify first corner: ", p) != RTNORM || !windowFrom(p, window)) {
      return CommandStatus::Cancelled;
    }
    doc.setView(window);
  } else {
    const std::optional<View> now = currentView(doc);
    if (!now) {
      say("\nThe drawing is empty: there is nothing to zoom.");
      return CommandStatus::Done;
    }
    const double width = (*now)[2] - (*now)[0];
    const double height = (*now)[3] - (*now)[1];
    if (option == "Center") {
      if (acedGetPoint(nullptr, "\nSpecify center point: ", p) != RTNORM) return CommandStatus::Cancelled;
      const AcGePoint3d c = world(p);
      double h = height;
      acedInitGet(2 | 4, nullptr);
      const int got = acedGetDist(p, ("\nEnter magnification or height <" + number(height) + ">: ").c_str(), &h);
      if (got == RTCAN) return CommandStatus::Cancelled;
      if (got == RTNONE) h = height;
      doc.setView(aroundCenter(c.x, c.y, width * h / height, h));
    } else {
      // A scale factor, with or without the trailing X.
      std::string text = option;
      if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) text.pop_back();
      char* end = nullptr;
      const double factor = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size() || !(factor > 0.0) || !std::isfinite(factor)) {
        say("\nRequires a point, a scale factor above zero, or an option keyword.");
        return CommandStatus::Cancelled;
      }
      doc.setView(aroundCenter(((*now)[0] + (*now)[2]) / 2, ((*now)[1] + (*now)[3]) / 2, width / factor,
                                height / factor));
    }
  }
  report(doc);
  return CommandStatus::Done;
}

CommandStatus panCommand() {
  AcApDocument& doc = *HostApp::instance().documents().curDocument();
  const std::optional<View> now = currentView(doc);
  if (!now) {
    say("\nThe drawing is empty: there is nothing to pan.");
    return CommandStatus::Done;
  }
  ads_point base;
  ads_point second;
  if (acedGetPoint(nullptr, "\nSpecify base point or displacement: ", base) != RTNORM) return CommandStatus::Cancelled;
  AcGeVector3d move;
  const int rc = acedGetPoint(base, "\nSpecify second point: ", second);
  if (rc == RTCAN) return CommandStatus::Cancelled;
  // Enter: the first point was the displacement.
  move = rc == RTNONE ? world(base) - ucsToWorld(AcGePoint3d::kOrigin) : world(second) - world(base);
  // The drawing moves by the displacement, so the view moves the other way.
  doc.setView(View{(*now)[0] - move.x, (*now)[1] - move.y, (*now)[2] - move.x, (*now)[3] - move.y});
  report(doc);
  return CommandStatus::Done;
}

}  // namespace

std::size_t drawingDigest(AcDbDatabase& db) {
  try {
    return dxf::drawingDigest(db);
  } catch (const std::exception&) {
    return 0;  // cannot be written: never equal to a digest of a written drawing
  }
}

void installSessionCommands(CommandRegistry& registry) {
  registry.add("QUIT", quitCommand, kCmdNoUndo);
  registry.add("EXIT", quitCommand, kCmdNoUndo);
  registry.add("ZOOM", zoomCommand, kCmdNoUndo | kCmdTransparent);
  registry.add("PAN", panCommand, kCmdNoUndo | kCmdTransparent);
  HostApp& host = HostApp::instance();
  // VIEWCTR and VIEWSIZE: the centre and height of the current drawing's
  // view; nil while it follows the extents of an empty drawing.
  const auto viewValue = [&host](bool center) -> lisp::Value {
    AcApDocument* d = host.documents().curDocument();
    const std::optional<View> v = d != nullptr ? currentView(*d) : std::nullopt;
    if (!v) return nullptr;
    if (!center) return lisp::makeReal((*v)[3] - (*v)[1]);
    return lisp::listFromVector({lisp::makeReal(((*v)[0] + (*v)[2]) / 2), lisp::makeReal(((*v)[1] + (*v)[3]) / 2),
                                 lisp::makeReal(0.0)});
  };
  const auto readOnly = [](const lisp::Value&) { return std::string("read-only"); };
  host.sysvars().defineAccessor("VIEWCTR", [viewValue] { return viewValue(true); }, readOnly);
  host.sysvars().defineAccessor("VIEWSIZE", [viewValue] { return viewValue(false); }, readOnly);
  // CLAYER: the current drawing's current layer, by name.
  host.sysvars().defineAccessor(
      "CLAYER",
      [&host]() -> lisp::Value {
        AcApDocument* d = host.documents().curDocument();
        if (d == nullptr) return nullptr;
        const lisp::Value name = d->database()->headerVariable("$CLAYER");
        return lisp::is(name, lisp::Kind::String) ? name : lisp::makeString("0");
      },
      [&host](const lisp::Value& v) -> std::string {
        AcApDocument* d = host.documents().curDocument();
        if (d == nullptr) return "no drawing is open";
        if (!lisp::is(v, lisp::Kind::String)) return "bad value type";
        AcDbLayerTable* table = nullptr;
        if (d->database()->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return "no layer table";
        AcDbObjectId id;
        const bool found = table->getAt(lisp::as<lisp::String>(v).value.c_str(), id) == Acad::eOk;
        table->close();
        if (!found) return "no such layer";
        return d->database()->setClayer(id) == Acad::eOk ? std::string() : "cannot make it current";
      });
}

}  // namespace qs::ed
