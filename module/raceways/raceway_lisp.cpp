#include "raceways/raceway_lisp.h"

#include <cstdint>
#include <string>

#include "core/drawing_utils.h"
#include "core/lisp_framework.h"
#include "raceways/raceway_entities.h"

namespace qs::elec {

namespace {

template <class Run>
int insertRun() {
  Arguments args;
  const resbuf* c = args.head();
  std::int32_t index = 0;
  AcGePoint3d p1;
  AcGePoint3d p2;
  if (!readInt(c, index) || !readPoint(c, p1) || !readPoint(c, p2)) return kStatusWrongType;
  Run* run = new Run;
  run->setRowIndex(index);
  run->setStartPoint(p1);
  run->setEndPoint(p2);
  AcDbObjectId id;
  if (!appendToModelSpace(run, id)) {
    delete run;
    acedRetNil();
    return kStatusOk;
  }
  run->close();
  returnEntity(id);
  return kStatusOk;
}

// Past the end of the list the cursor is in, whatever it holds.
void leaveCurrentList(const resbuf*& c) {
  int depth = 0;
  while (c != nullptr) {
    const short type = c->restype;
    c = c->rbnext;
    if (type == RTLB) {
      ++depth;
    } else if (type == RTLE) {
      if (depth == 0) return;
      --depth;
    }
  }
}

// Applies one (key value...) list; the cursor stands after the key.
void applyKey(RacewayCenterline& run, const std::string& key, const char* indexKey, const resbuf*& c) {
  if (key == "P1" || key == "P2") {
    AcGePoint3d p;
    if (!readPoint(c, p)) return;
    if (key == "P1") {
      run.setStartPoint(p);
    } else {
      run.setEndPoint(p);
    }
  } else if (key == indexKey) {
    std::int32_t index = 0;
    if (readInt(c, index)) run.setRowIndex(index);
  } else if (key == "dZ1" || key == "dZ2") {
    double z = 0.0;
    if (!readReal(c, z)) return;
    if (key == "dZ1") {
      run.setStartElevation(z);
    } else {
      run.setEndElevation(z);
    }
  } else if (key == "HANGERDIST") {
    run.clearHangerDistances();
    while (c != nullptr && c->restype != RTLE) {
      double d = 0.0;
      if (c->restype == RTLB) {
        c = c->rbnext;
        leaveCurrentList(c);
      } else if (readReal(c, d)) {
        run.appendHangerDistance(d);
      } else {
        skipArgument(c);
      }
    }
  }
}

template <class Run>
int setRunInfo(const char* indexKey) {
  Arguments args;
  const resbuf* c = args.head();
  AcDbObjectId id;
  ads_name name;
  if (!readEntityName(c, name)) return kStatusWrongType;
  Run* run = nullptr;
  if (acdbGetObjectId(id, name) != Acad::eOk || acdbOpenObject(run, id, AcDb::kForWrite) != Acad::eOk) {
    acedRetNil();
    return kStatusOk;
  }
  while (c != nullptr) {
    if (!enterList(c)) {
      skipArgument(c);
      continue;
    }
    std::string key;
    if (readString(c, key)) applyKey(*run, key, indexKey, c);
    leaveCurrentList(c);
  }
  run->close();
  acedRetT();
  return kStatusOk;
}

template <class Run>
int getHangerList() {
  Arguments args;
  const resbuf* c = args.head();
  AcDbObjectId id;
  Run* run = nullptr;
  if (!readObjectId(c, id) || acdbOpenObject(run, id, AcDb::kForRead) != Acad::eOk) {
    acedRetNil();
    return kStatusOk;
  }
  ResultList result;
  result.beginList();
  for (double d : run->hangerDistances()) result.addValue(d);
  run->close();
  result.finishList();
  return kStatusOk;
}

}  // namespace

int insertConduit() { return insertRun<ElecConduit>(); }
int insertCableTray() { return insertRun<ElecCableTray>(); }
int setConduitInfo() { return setRunInfo<ElecConduit>("ixConduit3d"); }
int setCableTrayInfo() { return setRunInfo<ElecCableTray>("ixCableTray"); }
int conduitGetHangerList() { return getHangerList<ElecConduit>(); }
int cableTrayGetHangerList() { return getHangerList<ElecCableTray>(); }

}  // namespace qs::elec
