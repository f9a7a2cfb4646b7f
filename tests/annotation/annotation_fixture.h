// A drawing open in the host with the module's arrowhead symbols on the
// support path.
#pragma once

#include <string>

#include "db/db_symbol_tables.h"
#include "input_fixture.h"

class AnnotationSession : public InputSession {
 protected:
  void SetUp() override {
    InputSession::SetUp();
    savedPath = acdbHostApplicationServices()->supportPath;
    acdbHostApplicationServices()->supportPath = {QS_SYMBOL_DIR};
  }
  void TearDown() override {
    acdbHostApplicationServices()->supportPath = savedPath;
    InputSession::TearDown();
  }

  AcDbDatabase* db() { return doc->database(); }

  AcDbObjectId blockNamed(const char* name) {
    AcDbBlockTable* table = nullptr;
    if (db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk) return AcDbObjectId::kNull;
    AcDbObjectId id;
    table->getAt(name, id);
    table->close();
    return id;
  }

  std::vector<std::string> savedPath;
};
