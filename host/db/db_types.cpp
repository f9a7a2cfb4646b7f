#include "db/db_types.h"

#include <cstdio>

AcDbHandle::AcDbHandle(const char* hex) {
  // Anything that is not a whole hexadecimal number is the null handle, so a
  // damaged handle never aliases a real object.
  if (hex == nullptr) return;
  Adesk::UInt64 v = 0;
  int digits = 0;
  for (const char* p = hex; *p != '\0'; ++p, ++digits) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return;
    }
    if (digits >= 16) return;
    v = (v << 4) | static_cast<Adesk::UInt64>(d);
  }
  v_ = v;
}

std::string AcDbHandle::text() const {
  static const char digits[] = "0123456789ABCDEF";
  char buf[16];
  char* p = buf + sizeof buf;
  Adesk::UInt64 v = v_;
  do {
    *--p = digits[v & 15];
    v >>= 4;
  } while (v != 0);
  return std::string(p, buf + sizeof buf);
}
