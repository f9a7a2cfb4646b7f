// acutBuildList: a result-buffer chain from (type, value) pairs.
#include <cstdarg>
#include <cstring>

#include "lisp/ads.h"
#include "lisp/group_codes.h"

namespace {

char* copyText(const char* s) {
  if (s == nullptr) s = "";
  size_t n = std::strlen(s);
  char* out = new char[n + 1];
  std::memcpy(out, s, n + 1);
  return out;
}

}  // namespace

extern "C" resbuf* acutBuildList(int type, ...) {
  using qs::lisp::GroupValue;
  std::va_list ap;
  va_start(ap, type);
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  bool ok = true;
  while (type != 0) {
    resbuf* rb = acutNewRb(type);
    if (rb == nullptr) {
      ok = false;
      break;
    }
    switch (type) {
      case RTSTR:
      case RTDXF0:
        rb->resval.rstring = copyText(va_arg(ap, const char*));
        break;
      case RTREAL:
      case RTANG:
      case RTORINT:
        rb->resval.rreal = va_arg(ap, double);
        break;
      case RTSHORT:
        rb->resval.rint = static_cast<short>(va_arg(ap, int));
        break;
      case RTLONG:
        rb->resval.rlong = va_arg(ap, std::int32_t);
        break;
      case RTPOINT:
      case RT3DPOINT: {
        const double* p = va_arg(ap, const double*);
        rb->resval.rpoint[0] = p[0];
        rb->resval.rpoint[1] = p[1];
        rb->resval.rpoint[2] = type == RT3DPOINT ? p[2] : 0.0;
        break;
      }
      case RTENAME:
      case RTPICKS: {
        const std::int64_t* n = va_arg(ap, const std::int64_t*);
        rb->resval.rlname[0] = n[0];
        rb->resval.rlname[1] = n[1];
        break;
      }
      case RTLB:
      case RTLE:
      case RTDOTE:
      case RTNIL:
      case RTT:
      case RTNONE:
      case RTVOID:
        break;
      default:
        switch (qs::lisp::groupValueKind(type)) {
          case GroupValue::String:
            rb->resval.rstring = copyText(va_arg(ap, const char*));
            break;
          case GroupValue::Real:
            rb->resval.rreal = va_arg(ap, double);
            break;
          case GroupValue::Point: {
            const double* p = va_arg(ap, const double*);
            rb->resval.rpoint[0] = p[0];
            rb->resval.rpoint[1] = p[1];
            rb->resval.rpoint[2] = p[2];
            break;
          }
          case GroupValue::Int16:
            rb->resval.rint = static_cast<short>(va_arg(ap, int));
            break;
          case GroupValue::Int32:
          case GroupValue::Int64:
            rb->resval.rlong = va_arg(ap, std::int32_t);
            break;
          case GroupValue::Ename: {
            const std::int64_t* n = va_arg(ap, const std::int64_t*);
            rb->resval.rlname[0] = n[0];
            rb->resval.rlname[1] = n[1];
            break;
          }
          case GroupValue::Binary:
          case GroupValue::Unknown:
            ok = false;
            break;
        }
    }
    if (!ok) {
      acutRelRb(rb);
      break;
    }
    if (tail == nullptr) {
      head = rb;
    } else {
      tail->rbnext = rb;
    }
    tail = rb;
    type = va_arg(ap, int);
  }
  va_end(ap);
  if (!ok) {
    acutRelRb(head);
    return nullptr;
  }
  return head;
}
