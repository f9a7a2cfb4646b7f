// Allocation of result buffers. Strings and binary chunks held by a buffer are
// new[] allocations owned by the buffer, so releasing a chain frees them too.
#include <new>

#include "lisp/ads.h"
#include "lisp/resbuf_bridge.h"

extern "C" {

resbuf* acutNewRb(int type) {
  auto* rb = new (std::nothrow) resbuf{};
  if (rb) rb->restype = static_cast<short>(type);
  return rb;
}

int acutRelRb(resbuf* rb) {
  while (rb) {
    resbuf* next = rb->rbnext;
    switch (qs::lisp::resbufValueType(rb->restype)) {
      case qs::lisp::ResbufValue::String: delete[] rb->resval.rstring; break;
      case qs::lisp::ResbufValue::Binary: delete[] rb->resval.rbinary.buf; break;
      default: break;
    }
    delete rb;
    rb = next;
  }
  return RTNORM;
}

}  // extern "C"
