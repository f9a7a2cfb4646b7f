// The two label dialogs: the default labels per kind of one-line entity
// (rows of tblOneLineLabel) and the labels of one entity.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "db/db_objectid.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

// Default labels: one row per field a new entity of the chosen kind shows.
// Edits of every kind are kept until OK, which rewrites the kinds touched.
class SetOneLineLabels : public qs::ui::Dialog {
 public:
  enum { kKindId = 1101, kGridId, kAddId, kDeleteId, kUpId, kDownId, kCopyId };
  explicit SetOneLineLabels(qs::com::IProjectDatabase* db);

  qs::ui::Grid& grid() { return grid_; }
  int currentKind() const { return kind_; }

 protected:
  bool onInitDialog() override;
  void onOk() override;

 private:
  struct Row {
    std::string label, field, prefix, suffix, alignment, scale;
  };
  void showKind(int kind);
  void keepGrid();
  void fillGrid(const std::vector<Row>& rows);
  std::vector<Row> loadKind(int kind);
  void addRow();
  void copyFromEntity();
  bool save();

  qs::com::IProjectDatabase* db_;
  qs::ui::Grid grid_;
  int kind_ = 0;
  std::map<int, std::vector<Row>> edited_;
};

// The labels of one device or feeder: a label row (its alignment and
// scale) followed by one row per field (field, prefix, suffix). OK writes
// the labels back to the entity; Cancel leaves it.
class editOneLineLabels : public qs::ui::Dialog {
 public:
  enum { kGridId = 1201, kAddLabelId, kAddFieldId, kDeleteId, kUpId, kDownId };
  explicit editOneLineLabels(AcDbObjectId entity);

  qs::ui::Grid& grid() { return grid_; }
  // The field names offered for the entity.
  const std::vector<std::string>& fieldNames() const { return names_; }

 protected:
  bool onInitDialog() override;
  void onOk() override;

 private:
  int labelRowOf(int row) const;
  void addLabel();
  void addField();
  void deleteRow();
  void moveField(int by);
  void renumber();
  bool apply();

  AcDbObjectId entity_;
  qs::ui::Grid grid_;
  std::vector<std::string> names_;
  std::vector<std::string> keys_;
  double textSize_ = 0.0;
};

// (qs_elec-customizeOneLineLabels "" [databasePath]) -> T after OK, nil otherwise
int customizeOneLineLabels();
// (qs_elec-editOneLineLabels [entity]) -> T after OK; without an entity the user picks one
int editOneLineLabelsFunction();

}  // namespace qs::elec
