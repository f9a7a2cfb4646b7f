// The lighting group: the room's twin for an area or a run of luminaires.
// Unlike a room it keeps its geometry mirrored in the project database
// (tblLtgGroup and tblLtgGroupBoundary, in project coordinates), can be
// rebuilt from those rows, and records the room that contains it. It may
// be an open run as well as a closed area, and it links no devices.
#pragma once

#include <cstdint>

#include "db/db_entity.h"
#include "rooms/labelled_outline.h"

class ltgGroup : public qs::elec::LabelledOutline {
  QS_RX_DECLARE_MEMBERS(ltgGroup)
 public:
  static constexpr Adesk::Int32 kVersion = 3;

  ltgGroup();
  ~ltgGroup() override;

  std::int32_t groupIndex() const { return index(); }
  void setGroupIndex(std::int32_t index) { setIndex(index); }

  bool closed() const { return closed_; }
  void setClosed(bool closed);

  // The summed edge lengths of an open group; false for a closed one.
  bool length(double& out) const;

  // The index is set, the project's lighting-group table is at hand and
  // holds it.
  bool isInProject() const;

  // Writes the boundary rows (one per vertex, surplus rows deleted) and the
  // group row's area, length, label and leader points, in project
  // coordinates. Nothing when the group is not in the project.
  void writeGeometryToDatabase() const;
  // Takes the boundary, label location and leader back from the rows;
  // assigns the room again when a vertex changed.
  void reloadFromDatabase();
  // Writes the index of the first room holding any vertex (or null) into
  // the group row.
  void assignRoom() const;

  // Rebuilds the label from the group row and the label layout
  // (skipped first element, optional width, key/caption pairs); a pair whose
  // value is null adds nothing.
  void updateLabel(const resbuf* layout);

  // Opens every lighting group in the model space of db for write and
  // reloads it from the database (a drawing just opened catches up with
  // the rows edited while it was closed).
  static void reloadModelSpace(AcDbDatabase* db);

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool isClosed() const override { return closed_; }
  bool shouldDraw() const override;
  // Grips, stretch and transforms write the geometry back and assign the
  // room again.
  void geometryEdited() override;
  // The leader's points are part of the group row.
  void leaderToggled() override;

 private:
  bool closed_ = true;
};
