#pragma once

namespace qs::elec {

resbuf* buildCompanionCall(const char* function, resbuf* arguments);

template <class Reader>
bool invokeCompanion(const char* function, resbuf* arguments, Reader&& reader) {
  resbuf* call = buildCompanionCall(function, arguments);
  resbuf* result = nullptr;
  const int status = acedInvoke(call, &result);
  bool ok = false;
  if (status == RTNORM) {
    const resbuf* cursor = result;
    ok = reader(cursor);
  }
  acutRelRb(call);
  acutRelRb(result);
  return ok;
}

}  // namespace qs::elec
