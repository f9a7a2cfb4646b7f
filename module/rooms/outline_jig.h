// The jig with which the user draws a new room or lighting group: the
// outline's corners one pick at a time (Enter ends), then the place of its
// label. What happens once the corners and the label are placed is each
// entity's own.
#pragma once

#include <cstdint>
#include <memory>

#include "ed/jig.h"
#include "rooms/labelled_outline.h"
#include "rooms/ltg_group_entity.h"
#include "rooms/room_entity.h"

namespace qs::elec {

class OutlineJig : public AcEdJig {
 public:
  struct Prompts {
    const char* firstPoint;
    const char* nextPoint;
    const char* labelLocation;
  };

  ~OutlineJig() override;

  // Picks the corners and the label place. True when the entity was
  // appended to model space (the jig then holds a fresh one); false on Enter
  // at the first corner or on a cancel, and nothing is added.
  bool run(const resbuf* labelLayout);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return outline_.get(); }

 protected:
  OutlineJig(std::int32_t index, const Prompts& prompts);
  // The entity being drawn; set once by the derived jig's constructor.
  void setOutline(std::unique_ptr<LabelledOutline> outline) { outline_ = std::move(outline); }
  LabelledOutline& outline() const { return *outline_; }
  std::int32_t index() const { return index_; }

  // A new entity of the jig's kind (the drawing keeps the appended one).
  virtual std::unique_ptr<LabelledOutline> freshEntity() const = 0;
  // The corners are in place and the index stored: build the label.
  virtual void verticesPlaced(const resbuf* labelLayout) = 0;
  // The label is placed; the entity is appended right after.
  virtual void labelPlaced() = 0;

 private:
  std::unique_ptr<LabelledOutline> outline_;
  std::int32_t index_;
  Prompts prompts_;
  AcGePoint2d lastPoint_;
  bool placingVertices_ = true;
  bool firstVertex_ = true;
};

}  // namespace qs::elec

// Draws a new room: its devices are linked once the label is placed.
class elecRoomJig : public qs::elec::OutlineJig {
 public:
  explicit elecRoomJig(std::int32_t roomIndex);
  elecRoom& room() const { return static_cast<elecRoom&>(outline()); }

 protected:
  std::unique_ptr<qs::elec::LabelledOutline> freshEntity() const override;
  void verticesPlaced(const resbuf* labelLayout) override;
  void labelPlaced() override;
};

// Draws a new lighting group: its geometry goes to the database as soon as
// the corners are placed, and again with the label.
class ltgGroupJig : public qs::elec::OutlineJig {
 public:
  ltgGroupJig(std::int32_t groupIndex, bool closed);
  ltgGroup& group() const { return static_cast<ltgGroup&>(outline()); }

 protected:
  std::unique_ptr<qs::elec::LabelledOutline> freshEntity() const override;
  void verticesPlaced(const resbuf* labelLayout) override;
  void labelPlaced() override;

 private:
  bool closed_;
};
