// The library's entry: the component factory asks it for an instance of a
// class by id.
#include <cstring>

#include "project_database_server.h"

extern "C" __attribute__((visibility("default"))) qs::com::IUnknown* qsCreateComponent(const char* classId) {
  if (classId == nullptr || std::strcmp(classId, qs::com::kProjectDatabaseClassId) != 0) return nullptr;
  return static_cast<qs::com::IProjectDatabase*>(new qs::dbserver::ProjectDatabaseServer());
}
