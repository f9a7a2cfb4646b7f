// A small entity class for the database tests, so they do not depend on the
// standard entities, and helpers shared by the test files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "db/db_database.h"
#include "db/dxf_items.h"

// A point with a reference to another object. Records written by a newer
// version (version > 1) are refused with eMakeMeProxy.
class TestDot : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(TestDot)
 public:
  AcGePoint3d pos;
  AcDbObjectId link;
  Adesk::Int16 version = 1;
  bool refuseErase = false;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus subErase(bool erasing) override;
};

// Text printed through acutPrintf since the last call.
std::string takePrinted();

struct DbFixture : ::testing::Test {
  AcDbDatabase db;

  // Registers an application for extended data.
  void regApp(const char* name);
  // Adds a layer (optionally locked) and returns its id.
  AcDbObjectId addLayer(const char* name, int color = 7, bool locked = false);
  // Appends a closed TestDot at p to model space.
  AcDbObjectId addDot(const AcGePoint3d& p, const char* layer = "0");
};
