#include "core/lisp_framework.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "core/doc_state.h"
#include "db/db_database.h"
#include "db/project_connection.h"

namespace qs::elec {

namespace {

bool isNumber(short t) { return t == RTREAL || t == RTSHORT || t == RTLONG; }

double numberOf(const resbuf* rb) {
  switch (rb->restype) {
    case RTREAL:
      return rb->resval.rreal;
    case RTSHORT:
      return rb->resval.rint;
    default:
      return rb->resval.rlong;
  }
}

bool isPointCode(short t) { return t >= 10 && t <= 17; }

char* copyText(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

resbuf* textBuffer(const std::string& s) {
  resbuf* rb = acutNewRb(RTSTR);
  rb->resval.rstring = copyText(s);
  return rb;
}

resbuf* realBuffer(double v) {
  resbuf* rb = acutNewRb(RTREAL);
  rb->resval.rreal = v;
  return rb;
}

resbuf* longBuffer(std::int32_t v) {
  resbuf* rb = acutNewRb(RTLONG);
  rb->resval.rlong = v;
  return rb;
}

resbuf* pointBuffer(const AcGePoint3d& p) {
  resbuf* rb = acutNewRb(RT3DPOINT);
  rb->resval.rpoint[0] = p.x;
  rb->resval.rpoint[1] = p.y;
  rb->resval.rpoint[2] = p.z;
  return rb;
}

// The entity value of a pair: its name, nil for a null id or an absent
// object, or nothing at all when the host has no name for a valid id.
resbuf* entityBuffer(AcDbObjectId id, bool& leaveOut) {
  leaveOut = false;
  if (id.isNull() || !id.isValid()) return acutNewRb(RTNIL);
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) {
    leaveOut = true;
    return nullptr;
  }
  resbuf* rb = acutNewRb(RTENAME);
  rb->resval.rlname[0] = name[0];
  rb->resval.rlname[1] = name[1];
  return rb;
}

std::string rightTrimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// Exceptions keep travelling to the host after the guard has said which kind
// it saw; "General Exception" marks the framework's own.
template <class F>
int guarded(F&& f) {
  beginDatabaseErrorReports();
  try {
    return f();
  } catch (const FrameworkException&) {
    acutPrintf("%s", "\nGeneral Exception");
    throw;
  } catch (...) {
    acutPrintf("%s", "\nError");
    throw;
  }
}

}  // namespace

int translateStatus(int status) {
  switch (status) {
    case kStatusTooFew:
      acutPrintf("%s", "\nToo few arguments passed.\n");
      return RSERR;
    case kStatusWrongType:
      acutPrintf("%s", "\nWrong type of arguments passed.\n");
      return RSERR;
    case kStatusBadData:
      acutPrintf("%s", "\nBad data passed .\n");
      return RSERR;
    case kStatusTextScreen:
      acedTextScr();
      acutPrintf("%s", "");
      return RSERR;
    default:
      return RSRSLT;
  }
}

int guardD(Implementation impl) {
  return guarded([&]() -> int {
    qsApp* app = application();
    qsPerDocData* doc = app ? app->currentDocData() : nullptr;
    if (doc == nullptr) return RSRSLT;
    if (!connectProject(*doc, true)) return RSRSLT;
    return translateStatus(impl());
  });
}

int guardN(Implementation impl) {
  return guarded([&]() -> int { return translateStatus(impl()); });
}

int guardX(Implementation impl) { return guardN(impl); }

// --- argument cursor ---------------------------------------------------------------

bool readString(const resbuf*& c, std::string& out) {
  if (c == nullptr || c->restype != RTSTR) return false;
  out = c->resval.rstring ? c->resval.rstring : "";
  c = c->rbnext;
  return true;
}

bool readInt(const resbuf*& c, std::int32_t& out) {
  if (c == nullptr) return false;
  switch (c->restype) {
    case RTSHORT:
      out = c->resval.rint;
      break;
    case RTLONG:
      out = c->resval.rlong;
      break;
    case RTREAL: {
      // A real beyond the integer range (or NaN) names no integer: refused,
      // never converted into an arbitrary one.
      const double whole = std::trunc(c->resval.rreal);
      if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return false;
      out = static_cast<std::int32_t>(whole);
      break;
    }
    default:
      // A group-code buffer answers its code and stays where it is.
      if (c->restype < 1000) {
        out = c->restype;
        return true;
      }
      return false;
  }
  c = c->rbnext;
  return true;
}

bool readReal(const resbuf*& c, double& out) {
  if (c != nullptr && c->restype == RTREAL) {
    out = c->resval.rreal;
    c = c->rbnext;
    return true;
  }
  std::int32_t i = 0;
  if (!readInt(c, i)) return false;
  out = i;
  return true;
}

bool readRealOnly(const resbuf*& c, double& out) {
  if (c == nullptr || c->restype != RTREAL) return false;
  out = c->resval.rreal;
  c = c->rbnext;
  return true;
}

bool readBool(const resbuf*& c, bool& out) {
  if (c == nullptr) return false;
  switch (c->restype) {
    case RTNIL:
      out = false;
      c = c->rbnext;
      return true;
    case RTLE:  // the argument was left out
      out = false;
      return true;
    case RTLB:
      return false;
    default:
      out = true;
      c = c->rbnext;
      return true;
  }
}

bool readPoint(const resbuf*& c, AcGePoint3d& out) {
  if (c == nullptr) return false;
  if (c->restype == RTPOINT) {
    out.set(c->resval.rpoint[0], c->resval.rpoint[1], 0.0);
    c = c->rbnext;
    return true;
  }
  if (c->restype == RT3DPOINT || isPointCode(c->restype)) {
    out.set(c->resval.rpoint[0], c->resval.rpoint[1], c->resval.rpoint[2]);
    c = c->rbnext;
    return true;
  }
  const resbuf* second = c->rbnext;
  if (!isNumber(c->restype) || second == nullptr || !isNumber(second->restype)) return false;
  const resbuf* third = second->rbnext;
  double z = 0.0;
  const resbuf* next = third;
  if (third != nullptr && isNumber(third->restype)) {
    z = numberOf(third);
    next = third->rbnext;
  }
  out.set(numberOf(c), numberOf(second), z);
  c = next;
  return true;
}

bool readListPoint(const resbuf*& c, AcGePoint3d& out) {
  if (c != nullptr && (c->restype == RTPOINT || c->restype == RT3DPOINT)) return readPoint(c, out);
  const resbuf* at = c;
  if (!enterList(at) || !readPoint(at, out) || !leaveList(at)) return false;
  c = at;
  return true;
}

bool readPoint2d(const resbuf*& c, AcGePoint2d& out) {
  if (c == nullptr) return false;
  if (c->restype == RTPOINT || c->restype == RT3DPOINT || isPointCode(c->restype)) {
    out.set(c->resval.rpoint[0], c->resval.rpoint[1]);
    c = c->rbnext;
    return true;
  }
  const resbuf* second = c->rbnext;
  if (c->restype != RTREAL || second == nullptr || second->restype != RTREAL) return false;
  out.set(c->resval.rreal, second->resval.rreal);
  c = second->rbnext;
  return true;
}

bool readEntityName(const resbuf*& c, ads_name out) {
  if (c == nullptr || c->restype != RTENAME) return false;
  out[0] = c->resval.rlname[0];
  out[1] = c->resval.rlname[1];
  c = c->rbnext;
  return true;
}

bool readObjectId(const resbuf*& c, AcDbObjectId& out) {
  if (c == nullptr || c->restype != RTENAME) return false;
  AcDbObjectId id;
  if (acdbGetObjectId(id, c->resval.rlname) != Acad::eOk) return false;
  out = id;
  c = c->rbnext;
  return true;
}

bool enterList(const resbuf*& c) {
  if (c == nullptr || c->restype != RTLB) return false;
  c = c->rbnext;
  return true;
}

bool leaveList(const resbuf*& c) {
  if (c == nullptr || c->restype != RTLE) return false;
  c = c->rbnext;
  return true;
}

bool skipArgument(const resbuf*& c) {
  if (c != nullptr) c = c->rbnext;
  return true;
}

// --- single results ---------------------------------------------------------------------

void returnInt(std::int32_t value) {
  if (value >= -32768 && value <= 32767) {
    acedRetInt(value);
  } else {
    acedRetReal(static_cast<double>(value));
  }
}

void returnEntity(AcDbObjectId id) {
  ads_name name;
  if (!id.isNull() && acdbGetAdsName(name, id) == Acad::eOk) {
    acedRetName(name, RTENAME);
  } else {
    acedRetNil();
  }
}

// --- result lists -------------------------------------------------------------------------

ResultList::ResultList() = default;
ResultList::~ResultList() { acutRelRb(head_); }

void ResultList::append(resbuf* rb) {
  if (rb == nullptr) return;
  if (tail_ == nullptr) {
    head_ = rb;
  } else {
    tail_->rbnext = rb;
  }
  tail_ = rb;
  while (tail_->rbnext != nullptr) tail_ = tail_->rbnext;
}

void ResultList::beginList() {
  acutRelRb(head_);
  head_ = tail_ = nullptr;
  append(acutNewRb(RTLB));
}

namespace {
// RTLB key RTDOTE value RTLE
resbuf* pair(resbuf* key, resbuf* value) {
  resbuf* lb = acutNewRb(RTLB);
  lb->rbnext = key;
  key->rbnext = acutNewRb(RTDOTE);
  key->rbnext->rbnext = value;
  value->rbnext = acutNewRb(RTLE);
  return lb;
}
}  // namespace

void ResultList::addPair(const char* key, double value) { append(pair(textBuffer(key), realBuffer(value))); }
void ResultList::addPair(const char* key, std::int32_t value) { append(pair(textBuffer(key), longBuffer(value))); }
void ResultList::addPair(const char* key, const std::string& value) {
  append(pair(textBuffer(key), textBuffer(value)));
}
void ResultList::addPair(const char* key, const AcGePoint3d& value) {
  append(pair(textBuffer(key), pointBuffer(value)));
}
void ResultList::addPair(const char* key, AcDbObjectId entity) {
  bool leaveOut = false;
  resbuf* v = entityBuffer(entity, leaveOut);
  if (leaveOut) return;
  append(pair(textBuffer(key), v));
}
void ResultList::addPairNil(const char* key) { append(pair(textBuffer(key), acutNewRb(RTNIL))); }
void ResultList::addPairT(const char* key) { append(pair(textBuffer(key), acutNewRb(RTT))); }
void ResultList::addPairBool(const char* key, bool value) {
  append(pair(textBuffer(key), acutNewRb(value ? RTT : RTNIL)));
}
void ResultList::addPair(std::int32_t key, double value) { append(pair(longBuffer(key), realBuffer(value))); }
void ResultList::addPair(std::int32_t key, std::int32_t value) { append(pair(longBuffer(key), longBuffer(value))); }
void ResultList::addPair(std::int32_t key, const std::string& value) {
  append(pair(longBuffer(key), textBuffer(value)));
}
void ResultList::addPair(std::int32_t key, const AcGePoint3d& value) {
  append(pair(longBuffer(key), pointBuffer(value)));
}
void ResultList::addPair(const AcGePoint3d& key, double value) { append(pair(pointBuffer(key), realBuffer(value))); }

void ResultList::addValue(const std::string& value) { append(textBuffer(value)); }
void ResultList::addValue(double value) { append(realBuffer(value)); }
void ResultList::addValue(std::int32_t value) { append(longBuffer(value)); }
void ResultList::addValue(const AcGePoint3d& value) { append(pointBuffer(value)); }
void ResultList::addValue(const AcGePoint2d& value) {
  resbuf* rb = acutNewRb(RTPOINT);
  rb->resval.rpoint[0] = value.x;
  rb->resval.rpoint[1] = value.y;
  rb->resval.rpoint[2] = 0.0;
  append(rb);
}
void ResultList::addValue(bool value) { append(acutNewRb(value ? RTT : RTNIL)); }
void ResultList::addValue(AcDbObjectId entity) {
  bool leaveOut = false;
  resbuf* v = entityBuffer(entity, leaveOut);
  append(leaveOut ? acutNewRb(RTNIL) : v);
}

void ResultList::addVariant(const qs::com::Variant& value, bool trimStrings) {
  using namespace qs::com;
  switch (value.type()) {
    case VT_I2:
    case VT_I4:
    case VT_BOOL:
    case VT_UI1:
      append(longBuffer(static_cast<std::int32_t>(value.integer())));
      break;
    case VT_R4:
    case VT_R8:
      append(realBuffer(std::isnan(value.real()) ? 0.0 : value.real()));
      break;
    case VT_DATE:
      append(textBuffer(rightTrimmed(formatDate(value.real()))));
      break;
    case VT_BSTR:
      if (trimStrings) {
        append(textBuffer(rightTrimmed(value.text())));
      } else {
        append(textBuffer(value.text() == " " ? std::string() : value.text()));
      }
      break;
    default:
      append(acutNewRb(RTNIL));
      break;
  }
}

void ResultList::finishList() {
  append(acutNewRb(RTLE));
  acedRetList(head_);
  acutRelRb(head_);
  head_ = tail_ = nullptr;
}

// --- companion calls --------------------------------------------------------------------------

resbuf* buildCompanionCall(const char* function, resbuf* arguments) {
  resbuf* call = textBuffer(function);
  call->rbnext = arguments;
  return call;
}

bool invokeCompanion(const char* function, resbuf* arguments) {
  return invokeCompanion(function, arguments, [](const resbuf*&) { return true; });
}

// --- model-space listings ------------------------------------------------------------------------

namespace {

int listModelSpace(const char* className) {
  acedRetNil();
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcRxClass* cls = acrxFindClass(className);
  if (db == nullptr || cls == nullptr) return kStatusOk;
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return kStatusOk;
  AcDbSymbolTableRecord* rec = nullptr;
  const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, rec, AcDb::kForRead);
  table->close();
  if (es != Acad::eOk) return kStatusOk;
  auto* space = AcDbBlockTableRecord::cast(rec);
  ResultList list;
  bool any = false;
  list.beginList();
  for (const AcDbObjectId& id : space->entityIds()) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    if (ent->isKindOf(cls)) {
      list.addValue(id);
      any = true;
    }
    ent->close();
  }
  rec->close();
  if (any) list.finishList();
  return kStatusOk;
}

}  // namespace

int ssgetxOneLineConnection() { return listModelSpace("oneLineConnection"); }
int ssgetxOneLineDevice() { return listModelSpace("oneLineDevice"); }
int ssgetxElecRoom() { return listModelSpace("elecRoom"); }

int notAvailableYet() {
  acedRetNil();
  acutPrintf("\n%s is not available yet in this version of the electrical module.\n", currentFunctionName());
  return kStatusOk;
}

}  // namespace qs::elec
