// Shared pieces of the drawing-file tests: a plug-in entity and a plug-in
// object with records of their own, a drawing that holds one of everything,
// object-by-object comparison of two databases, and the independent checker.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/db_dictionary.h"
#include "db/db_proxy.h"
#include "db/db_slot.h"
#include "db/entities.h"

namespace dxftest {

// A plug-in entity: a marked point drawn as a circle in a square, naming a
// text style by id. Its record starts with a version; a record newer than
// readableVersion asks to stay a proxy.
class Marker : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(Marker)
 public:
  static constexpr Adesk::Int16 kVersion = 2;
  static int readableVersion;

  AcGePoint3d center;
  double size = 1.0;
  std::string label;
  AcDbObjectId style;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
};

// A plug-in object kept in a dictionary.
class Note : public AcDbObject {
  QS_RX_DECLARE_MEMBERS(Note)
 public:
  std::string text;
  Adesk::Int32 number = 0;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
};

// Registers (or removes) the two classes, as loading (or unloading) their
// plug-in would.
void registerPluginClasses();
void removePluginClasses();

// A drawing with every standard entity kind, layers with their properties,
// text styles, linetypes, extended data, a block with attribute definitions
// and a reference with attributes, a marker and a note.
std::unique_ptr<AcDbDatabase> makeDrawing();

// Every object of a has a counterpart in b under the same handle, of the same
// class, with the same owner, DXF items, record and extended data; b has no
// other objects; the header variables agree.
::testing::AssertionResult sameDatabase(AcDbDatabase& a, AcDbDatabase& b);

// The independent checker's verdict on a file.
::testing::AssertionResult passesChecker(const std::filesystem::path& file);

// The first object of a class in a database (null when none).
AcDbObjectId firstOf(AcDbDatabase& db, const AcRxClass* cls);

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// A fresh folder per test.
class DxfTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
};

}  // namespace dxftest
