// The jig with which the user draws a feeder's route: a start point at the
// upstream (or, reversed, the downstream) equipment, then each further
// point, optionally kept at a fixed distance beside another feeder.
#pragma once

#include <memory>
#include <vector>

#include "db/table_records.h"
#include "ed/jig.h"
#include "oneline/oneline_entities.h"

class OneLineConnectionJig : public AcEdJig {
 public:
  // fromEquipment: the start may take the default upstream point the
  // companion layer proposes. global: the project's options (may be null).
  OneLineConnectionJig(bool fromEquipment, qs::elec::GlobalRecord* global);
  ~OneLineConnectionJig() override;

  // The route from its upstream end; false when the user cancels or gives
  // fewer than two points.
  bool run(std::vector<AcGePoint3d>& route);
  // Asks where a feeder block goes; false for its default location (Enter
  // or the keyword), with CANCELLED set on Esc.
  bool askFeederBlockLocation(AcGePoint3d& at, bool& cancelled);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return preview_.get(); }

 private:
  bool defaultStart(AcGePoint3d& p) const;
  bool chooseOffsetFeeder();
  // The picked point moved beside the offset feeder when offsetting.
  AcGePoint3d placed(const AcGePoint3d& p) const;
  void showRoute();

  bool fromEquipment_;
  qs::elec::GlobalRecord* global_;
  std::unique_ptr<oneLineConnection> preview_;
  std::vector<AcGePoint3d> points_;
  AcGePoint3d sample_;
  bool reversed_ = false;
  bool offsetting_ = false;
  std::vector<AcGePoint3d> offsetFrom_;
  AcGePoint3d offsetSide_;
  double offsetDistance_ = 0.0;
};
