// Shared pieces of the project database tests: a scratch folder, components
// made through the host's factory, project files with the real schema, and
// reading row images.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "com/project_database.h"
#include "com/project_database_tools.h"
#include "db/schema.h"

namespace dbtest {

using qs::com::ComPtr;
using qs::com::IProjectDatabase;
using qs::com::IProjectDatabaseTools;
using qs::com::Variant;

class ScratchDir {
 public:
  ScratchDir() {
    path = std::filesystem::temp_directory_path() /
           ("qs-dbserver-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

inline ComPtr<IProjectDatabase> newComponent() {
  std::string error;
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId, &error);
  EXPECT_NE(unknown, nullptr) << error;
  if (unknown == nullptr) return {};
  void* db = nullptr;
  EXPECT_EQ(unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &db), qs::com::S_OK);
  unknown->Release();
  return ComPtr<IProjectDatabase>(static_cast<IProjectDatabase*>(db));
}

inline ComPtr<IProjectDatabaseTools> toolsOf(const ComPtr<IProjectDatabase>& db) {
  void* tools = nullptr;
  EXPECT_EQ(db->QueryInterface(qs::com::kProjectDatabaseToolsInterfaceId, &tools), qs::com::S_OK);
  return ComPtr<IProjectDatabaseTools>(static_cast<IProjectDatabaseTools*>(tools));
}

// A new project database file with the whole schema and then the statements.
inline void createProjectFile(const std::string& path, const std::string& statements = "") {
  ComPtr<IProjectDatabase> db = newComponent();
  long done = 0;
  ASSERT_EQ(toolsOf(db)->Create(path, done), qs::com::S_OK);
  ASSERT_NE(done, 0);
  ASSERT_EQ(db->Execute("BEGIN;" + qs::elec::schemaDdl() + statements + ";COMMIT;", done), qs::com::S_OK);
  ASSERT_NE(done, 0);
  db->Close(done);
}

// The pending error's number, 0 when none is pending.
inline long pendingNumber(IProjectDatabase& db) {
  long pending = 0;
  db.ErrorPending(pending);
  if (pending == 0) return 0;
  long number = 0;
  std::string description;
  db.LastError(number, description);
  return number;
}

// A field of a row image; empty when the image has no such field.
inline Variant fieldOf(const Variant& image, const std::string& name) {
  if (!image.isArray()) return {};
  const auto& items = image.items();
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    if (items[i].text() == name) return items[i + 1];
  }
  return {};
}

inline Variant pairs(std::vector<std::pair<std::string, Variant>> fields) {
  qs::com::SafeArray items;
  for (auto& [name, value] : fields) {
    items.push_back(Variant::string(name));
    items.push_back(std::move(value));
  }
  return Variant::array(std::move(items));
}

}  // namespace dbtest

namespace qs::com {
// Readable failure messages for values and row images.
inline void PrintTo(const Variant& v, std::ostream* os) {
  if (v.isArray()) {
    *os << "[";
    for (const Variant& item : v.items()) {
      PrintTo(item, os);
      *os << " ";
    }
    *os << "]";
  } else if (v.type() == VT_BSTR) {
    *os << '"' << v.text() << '"';
  } else if (v.type() == VT_R8 || v.type() == VT_R4) {
    *os << v.real() << "(r)";
  } else if (v.isNull()) {
    *os << "NULL";
  } else {
    *os << v.integer() << "(t" << v.type() << ")";
  }
}
}  // namespace qs::com
