#include "rooms/outline_jig.h"

#include "core/drawing_utils.h"

namespace qs::elec {

OutlineJig::OutlineJig(std::int32_t index, const Prompts& prompts) : index_(index), prompts_(prompts) {}

OutlineJig::~OutlineJig() = default;

AcEdJig::DragStatus OutlineJig::sampler() {
  if (placingVertices_ && !firstVertex_) {
    setUserInputControls(kGovernedByOrthoMode | kNullResponseAccepted);
  } else {
    setUserInputControls(kNullResponseAccepted);
  }
  AcGePoint3d p;
  const DragStatus status = acquirePoint(p);
  if (status == kNormal && p.x == lastPoint_.x && p.y == lastPoint_.y) return kNoChange;
  if (status == kNormal) lastPoint_.set(p.x, p.y);
  return status;
}

bool OutlineJig::update() {
  if (placingVertices_) {
    outline_->setVertex(0, lastPoint_);
  } else {
    outline_->setLabelLocation(lastPoint_);
  }
  return true;
}

bool OutlineJig::run(const resbuf* labelLayout) {
  setDispPrompt(prompts_.firstPoint);
  for (;;) {
    outline_->insertVertex(0, AcGePoint2d(0.0, 0.0));
    const DragStatus status = drag();
    if (status == kCancel) return false;
    if (status == kNull) break;
    // Every answer here is final, so a pick equal to the previous one (no
    // change for the sampler) is still a corner where the user put it.
    if (status == kNoChange) update();
    firstVertex_ = false;
    setDispPrompt(prompts_.nextPoint);
  }
  if (firstVertex_) return false;
  outline_->removeVertex(0);

  outline_->setIndex(index_);
  placingVertices_ = false;
  verticesPlaced(labelLayout);

  setDispPrompt(prompts_.labelLocation);
  const DragStatus status = drag();
  if (status == kCancel) return false;
  if (status == kNoChange) update();
  labelPlaced();
  AcDbObjectId id;
  if (!appendToModelSpaceAndClose(outline_.get(), id)) return false;
  // The drawing owns the appended entity now.
  outline_.release();
  outline_ = freshEntity();
  return true;
}

}  // namespace qs::elec

namespace {

constexpr qs::elec::OutlineJig::Prompts kRoomPrompts{
    "\nSpecify first room point:", "\nSpecify next room point / <Finish>:", "\nSpecify room info location:"};
constexpr qs::elec::OutlineJig::Prompts kGroupPrompts{"\nSpecify first lighting group point:",
                                                      "\nSpecify next lighting group point / <Finish>:",
                                                      "\nSpecify lighting group info location:"};

}  // namespace

elecRoomJig::elecRoomJig(std::int32_t roomIndex) : OutlineJig(roomIndex, kRoomPrompts) {
  setOutline(freshEntity());
}

std::unique_ptr<qs::elec::LabelledOutline> elecRoomJig::freshEntity() const { return std::make_unique<elecRoom>(); }

void elecRoomJig::verticesPlaced(const resbuf* labelLayout) { room().updateLabel(labelLayout); }

void elecRoomJig::labelPlaced() {
  room().linkDevices();
  room().showLeader(true);
}

ltgGroupJig::ltgGroupJig(std::int32_t groupIndex, bool closed) : OutlineJig(groupIndex, kGroupPrompts), closed_(closed) {
  setOutline(freshEntity());
}

std::unique_ptr<qs::elec::LabelledOutline> ltgGroupJig::freshEntity() const {
  auto group = std::make_unique<ltgGroup>();
  group->setClosed(closed_);
  return group;
}

void ltgGroupJig::verticesPlaced(const resbuf* labelLayout) {
  group().writeGeometryToDatabase();
  group().updateLabel(labelLayout);
}

void ltgGroupJig::labelPlaced() {
  group().writeGeometryToDatabase();
  group().assignRoom();
  group().buildDefaultLeader();
  // The row mirrors the leader too: without this its columns stay empty and
  // the next reload from the rows (every time the drawing opens) hides it.
  group().writeGeometryToDatabase();
}
