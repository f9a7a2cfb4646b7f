// The room: a closed outline in the floor plan with a framed label and a
// leader, tied to a row of the project's room table (tblRoomL) by its index.
// The entity keeps only geometry and the index; the label's values are read
// from the database whenever the label is rebuilt. Rooms also own the link
// between devices and rooms: the devices inside a room carry its index in
// their rows.
#pragma once

#include "db/db_entity.h"
#include "rooms/labelled_outline.h"

class elecRoom : public qs::elec::LabelledOutline {
  QS_RX_DECLARE_MEMBERS(elecRoom)
 public:
  static constexpr Adesk::Int32 kVersion = 3;

  elecRoom();
  ~elecRoom() override;

  std::int32_t roomIndex() const { return index(); }
  void setRoomIndex(std::int32_t index) { setIndex(index); }

  // The index is set, the project's room table is at hand and holds it.
  bool isInProject() const;

  // Rebuilds the label text from the room's row and the label layout
  // (skipped first element, optional width, key/caption pairs), then aligns
  // the leader.
  void updateLabel(const resbuf* layout);
  // Writes the room's index into the row of every device inside it (after
  // unlinking the devices it had).
  void linkDevices() const;
  // Clears the room's index from the rows of its devices in this drawing.
  void unlinkDevices() const;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool shouldDraw() const override;
  Acad::ErrorStatus subErase(bool erasing) override;
};
