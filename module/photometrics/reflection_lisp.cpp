#include "photometrics/reflection_lisp.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "db/project_option.h"
#include "photometrics/pbp_lisp.h"
#include "photometrics/reflection_calc.h"

namespace qs::elec {

using photometry::CalcPoint;
using photometry::Patch;

namespace {

constexpr const char* kProgressMessage =
    "Calculating reflections (To improve calculation speed, set reflection to \"No Reflection\")";

// A list whose every element is a point; nil is the empty list.
bool readPoints(const resbuf*& c, std::vector<CalcPoint>& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  while (c != nullptr && c->restype != RTLE) {
    AcGePoint3d p;
    if (!readListPoint(c, p)) return false;
    out.push_back({p.x, p.y, p.z, 0.0});
  }
  return leaveList(c);
}

// A list of patches, each (position front back direction); nil is the
// empty list.
bool readPatches(const resbuf*& c, std::vector<Patch>& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  while (c != nullptr && c->restype != RTLE) {
    Patch patch;
    AcGePoint3d position;
    AcGePoint3d direction;
    if (!enterList(c) || !readListPoint(c, position) || !readReal(c, patch.front) || !readReal(c, patch.back) ||
        !readListPoint(c, direction) || !leaveList(c)) {
      return false;
    }
    patch.x = position.x;
    patch.y = position.y;
    patch.z = position.z;
    patch.nx = direction.x;
    patch.ny = direction.y;
    out.push_back(patch);
  }
  return leaveList(c);
}

void callCounter(const char* function, resbuf* arguments) { invokeCompanion(function, arguments); }

}  // namespace

int doReflectionCalcs() {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  bool photometric = true;
  std::vector<CalcPoint> points;
  std::vector<Patch> patches;
  // The first argument is T or nil, nothing else.
  if (c == nullptr || (c->restype != RTT && c->restype != RTNIL) || !readBool(c, photometric) ||
      !readPoints(c, points) || !readPatches(c, patches)) {
    return kStatusWrongType;
  }

  qsPerDocData* doc = application() != nullptr ? application()->currentDocData() : nullptr;
  GlobalRecord* global = doc != nullptr && doc->project() != nullptr ? doc->project()->sharedGlobal() : nullptr;
  const photometry::UnitFlags units =
      photometry::unitFlagsFor(projectOption(global, photometric ? "PHOTO_BASEUNIT" : "PHOTO_BASEUNIT-E"));
  std::vector<photometry::Obstruction> obstructions;
  if (doc != nullptr) obstructions = collectObstructions(doc->database());

  const auto total = static_cast<std::int64_t>(patches.size());
  callCounter("qs_dwm-count-init", acutBuildList(RTSTR, kProgressMessage, RTT, RTLONG, static_cast<std::int32_t>(total), 0));
  std::int64_t lastSent = -1;
  photometry::gatherReflections(patches, points, units, &obstructions, [&](std::size_t done) {
    const std::int64_t percent = static_cast<std::int64_t>(done) * 100 / total + 1;
    if (percent == lastSent) return;
    lastSent = percent;
    callCounter("qs_dwm-count", acutBuildList(RTLONG, static_cast<std::int32_t>(percent), 0));
  });
  callCounter("qs_dwm-count", acutBuildList(RTLONG, static_cast<std::int32_t>(total), 0));

  ResultList result;
  result.beginList();
  for (const CalcPoint& p : points) {
    if (p.value > photometry::kReportedReflection) result.addPair(AcGePoint3d(p.x, p.y, p.z), p.value);
  }
  result.finishList();
  return kStatusOk;
}

}  // namespace qs::elec
