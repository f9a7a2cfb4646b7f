// The input calls of the plug-in interface on top of the input source.
#include <algorithm>
#include <cstring>
#include <string>

#include "ed/input.h"
#include "lisp/ads.h"

namespace {

namespace ed = qs::ed;

std::string_view promptOf(const char* prompt) { return prompt != nullptr ? std::string_view(prompt) : std::string_view(); }

void copyPoint(const AcGePoint3d& p, ads_point out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// Copies text into a caller's buffer; RTINPUTTRUNCATED when it did not fit.
int copyText(const std::string& text, char* out, size_t size) {
  if (out == nullptr || size == 0) return RTERROR;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n < text.size() ? RTINPUTTRUNCATED : RTNORM;
}

}  // namespace

extern "C" {

int acedInitGet(int flags, const char* keywords) {
  ed::initGet(flags, keywords);
  return RTNORM;
}

int acedGetPoint(const ads_point base, const char* prompt, ads_point result) {
  if (result == nullptr) return RTERROR;
  const AcGePoint3d b = base != nullptr ? AcGePoint3d(base[0], base[1], base[2]) : AcGePoint3d();
  const ed::InputResult r = ed::getPoint(base != nullptr ? &b : nullptr, promptOf(prompt));
  if (r.status == RTNORM) copyPoint(r.point, result);
  return r.status;
}

int acedGetCorner(const ads_point base, const char* prompt, ads_point result) {
  if (base == nullptr || result == nullptr) return RTERROR;
  const ed::InputResult r = ed::getCorner(AcGePoint3d(base[0], base[1], base[2]), promptOf(prompt));
  if (r.status == RTNORM) copyPoint(r.point, result);
  return r.status;
}

int acedGetDist(const ads_point base, const char* prompt, ads_real* result) {
  if (result == nullptr) return RTERROR;
  const AcGePoint3d b = base != nullptr ? AcGePoint3d(base[0], base[1], base[2]) : AcGePoint3d();
  const ed::InputResult r = ed::getDist(base != nullptr ? &b : nullptr, promptOf(prompt));
  if (r.status == RTNORM) *result = r.real;
  return r.status;
}

int acedGetAngle(const ads_point base, const char* prompt, ads_real* result) {
  if (result == nullptr) return RTERROR;
  const AcGePoint3d b = base != nullptr ? AcGePoint3d(base[0], base[1], base[2]) : AcGePoint3d();
  const ed::InputResult r = ed::getAngle(base != nullptr ? &b : nullptr, promptOf(prompt));
  if (r.status == RTNORM) *result = r.real;
  return r.status;
}

int acedGetKword(const char* prompt, char* result, size_t bufLen) {
  if (result == nullptr || bufLen == 0) return RTERROR;
  const ed::InputResult r = ed::getKword(promptOf(prompt));
  if (r.status != RTNORM) {
    result[0] = '\0';
    return r.status;
  }
  return copyText(r.text, result, bufLen);
}

int acedGetString(int allowSpaces, const char* prompt, char* result, size_t bufLen) {
  if (result == nullptr || bufLen == 0) return RTERROR;
  const ed::InputResult r = ed::getString(allowSpaces != 0, promptOf(prompt));
  if (r.status != RTNORM) {
    result[0] = '\0';
    return r.status;
  }
  return copyText(r.text, result, bufLen);
}

int acedGetReal(const char* prompt, ads_real* result) {
  if (result == nullptr) return RTERROR;
  const ed::InputResult r = ed::getReal(promptOf(prompt));
  if (r.status == RTNORM) *result = r.real;
  return r.status;
}

int acedGetInt(const char* prompt, int* result) {
  if (result == nullptr) return RTERROR;
  const ed::InputResult r = ed::getInt(promptOf(prompt));
  if (r.status == RTNORM) *result = r.integer;
  return r.status;
}

int acedGetInput(char* result, size_t bufLen) { return copyText(ed::lastInput(), result, bufLen); }

int acedEntSel(const char* prompt, ads_name entity, ads_point pickPoint) {
  if (entity == nullptr) return RTERROR;
  const ed::InputResult r = ed::entSel(promptOf(prompt));
  if (r.status != RTNORM) return r.status;
  entity[0] = r.entity[0];
  entity[1] = r.entity[1];
  if (pickPoint != nullptr) copyPoint(r.point, pickPoint);
  return RTNORM;
}

int acedAlert(const char* text) {
  ed::alert(text != nullptr ? text : "");
  return RTNORM;
}

}  // extern "C"
