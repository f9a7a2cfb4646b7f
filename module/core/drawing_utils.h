// Small drawing helpers every part of the module uses: putting a new entity
// into the drawing, the module's extended data, the alignment point and the
// module's number formatting.
#pragma once

#include <string>
#include <vector>

#include "db/db_entity.h"

namespace qs::elec {

class qsPerDocData;

// The entities of db's model space (the working drawing's when null), in
// drawing order, erased ones left out; with a class, only those of it or derived from it.
std::vector<AcDbObjectId> modelSpaceIds(AcDbDatabase* db = nullptr, const AcRxClass* cls = nullptr);

// Appends a new entity to the model space of the working drawing and gives
// its id. The entity stays open for write; the caller closes it. When the
// block table cannot be had the host alert says so, the entity is not added
// and the caller still owns it.
bool appendToModelSpace(AcDbEntity* entity, AcDbObjectId& id);
// The same, closing the entity once it is in the drawing.
bool appendToModelSpaceAndClose(AcDbEntity* entity, AcDbObjectId& id);

// Makes KEY = VALUE the whole extended data of "QUILLON" on an object open
// for write. The module never registers the application: a drawing without
// it refuses, and the call answers false without a message.
bool setModuleXData(AcDbObject* object, const std::string& key, const std::string& value);
// The string after the first string element equal to KEY in the extended
// data of "QUILLON" on an object open for read (device blocks carry several
// key/value pairs there); false when absent.
bool readModuleXData(const AcDbObject& object, const std::string& key, std::string& value);

// The first model-space reference of the block BLOCKNAME (case ignored) in
// db: its insertion point and rotation.
bool findBlockReference(AcDbDatabase* db, const std::string& blockName, AcGePoint2d& position, double& rotation);
// Fills the document's alignment point from the first reference of
// BLOCKNAME; clears the "set" flag when there is none.
bool findAlignmentPoint(qsPerDocData& doc, const std::string& blockName);
// Whether the document's alignment point is set; when not and REPORT, the
// user is told that ducts need it.
bool isAlignmentPointSet(const qsPerDocData& doc, bool report);

// --- number formats ------------------------------------------------------------
// The value with a fixed number of decimals ("%.2f").
std::string formatFixed(double value, int decimals);
// The same with a comma between each group of three integer digits
// ("1,234,567.50").
std::string formatThousands(double value, int decimals);
// The value with a fixed number of decimals, then trailing zeros and a
// trailing decimal point removed ("12.50" -> "12.5", "3.00" -> "3").
std::string formatDecimalTrimmed(double value, int decimals);
// A length in inches as whole feet and inches: "12'" when the rounded inch
// remainder is 0, otherwise "12'-6.5\"" with the inches to DECIMALS places.
// Rounding that reaches 12 inches carries into the feet.
std::string formatFeetInches(double inches, int decimals);
// A length in millimetres as metres with DECIMALS places and " m"
// ("2500" -> "2.50 m" with 2 decimals): the metric drawings are drawn in
// millimetres while their schedules and labels speak in metres.
std::string formatMetricLength(double millimetres, int decimals);

}  // namespace qs::elec
