// Entity listings print through acutPrintf, which the editor provides; the
// tests collect what is printed instead.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "entity_test_support.h"

std::string& enttest::printed() {
  static std::string text;
  return text;
}

extern "C" int acutPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[1024];
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  enttest::printed() += buffer;
  return n;
}
