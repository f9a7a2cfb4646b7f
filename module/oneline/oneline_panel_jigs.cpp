#include "oneline/oneline_panel_jigs.h"

#include <algorithm>
#include <cmath>

#include "db/entity_blockref.h"
#include "db/entity_line.h"

// --- entityList -----------------------------------------------------------------------------------

void entityList::assign(AcDbVoidPtrArray& entities) {
  clear();
  for (int i = 0; i < entities.length(); ++i) {
    entities_.emplace_back(static_cast<AcDbEntity*>(entities[i]));
  }
  entities.setLogicalLength(0);
}

void entityList::add(std::unique_ptr<AcDbEntity> entity) { entities_.push_back(std::move(entity)); }

void entityList::clear() { entities_.clear(); }

bool entityList::subWorldDraw(AcGiWorldDraw* wd) const {
  for (const auto& e : entities_) {
    wd->subEntityTraits().setLayer(e->layerId());
    wd->geometry().draw(e.get());
  }
  return true;
}

namespace {

// Replaces the preview's pieces with what the panel explodes into.
void showPanel(const oneLinePanel& panel, entityList& preview) {
  AcDbVoidPtrArray pieces;
  panel.explode(pieces);
  preview.assign(pieces);
}

// The panel's bus was laid out from the top down unless its start lies
// below its end.
bool busStartsAtTop(const oneLinePanel& panel) {
  const AcGePoint3d s = panel.busStart();
  const AcGePoint3d e = panel.busEnd();
  return std::abs(s.y - e.y) < 1e-9 || s.y > e.y;
}

}  // namespace

// --- the bus jig ------------------------------------------------------------------------------------

oneLinePanelJig::oneLinePanelJig(const oneLinePanel& panel, const Blocks& blocks)
    : preview_(std::make_unique<entityList>()), blocks_(blocks) {
  panel_ = std::make_unique<oneLinePanel>(panel.cornerTopLeft(), panel.cornerBottomRight(), blocks.top,
                                          blocks.bottom, blocks.mainBreaker, blocks.verticalMainBreaker,
                                          blocks.busInset, panel.textScale(), true, busStartsAtTop(panel));
  panel_->setBusLayer(blocks.busLayer);
  panel_->setMainBreakerLayer(blocks.mainBreakerLayer);
  if (const AcDbBlockReference* meter = panel.block(oneLinePanel::kMeter)) {
    panel_->setMeterBlock(meter->blockTableRecord());
    panel_->setMeterPoint(meter->position(), false);
    panel_->setBlockFlipped(oneLinePanel::kMeter, qs::elec::isFlipped(*meter));
    panel_->setMeterLayer(panel.blockLayer(oneLinePanel::kMeter));
  }
  refresh();
}

oneLinePanelJig::~oneLinePanelJig() = default;

void oneLinePanelJig::refresh() { showPanel(*panel_, *preview_); }

AcEdJig::DragStatus oneLinePanelJig::sampler() {
  AcGePoint3d p;
  const DragStatus status = acquirePoint(p);
  if (status == kNormal) point_ = p;
  return status;
}

bool oneLinePanelJig::update() {
  switch (step_) {
    case Step::Start:
      panel_->setBusStart(point_);
      break;
    case Step::End:
      panel_->setBusEnd(point_);
      break;
    case Step::Vertical:
      panel_->setVerticalBusTop(point_);
      break;
    case Step::MainBreaker:
      panel_->setMainBreakerPoint(point_, false);
      break;
  }
  refresh();
  return true;
}

AcEdJig::DragStatus oneLinePanelJig::ask(Step step, const char* prompt, bool hasDefault) {
  step_ = step;
  setDispPrompt(prompt);
  setUserInputControls(hasDefault ? kNullResponseAccepted : static_cast<UserInputControls>(0));
  DragStatus status = drag();
  // Every answer is final here: the same point twice is still a pick.
  if (status == kNoChange) {
    update();
    status = kNormal;
  }
  return status;
}

std::optional<oneLinePanel::BusPoints> oneLinePanelJig::run() {
  if (ask(Step::Start, "\nSpecify start point of bus or [<Insert in default location>]: ", true) == kCancel) {
    return std::nullopt;
  }
  if (ask(Step::End, "\nSpecify end point of bus: ", false) != kNormal) return std::nullopt;
  if (panel_->verticalMainBreaker() &&
      ask(Step::Vertical, "\nSpecify vertical point of bus: ", false) != kNormal) {
    return std::nullopt;
  }
  if (!blocks_.mainBreaker.isNull()) {
    // The default place follows the bus as it now lies.
    panel_->setMainBreakerBlock(AcDbObjectId(), blocks_.busInset);
    panel_->setMainBreakerBlock(blocks_.mainBreaker, blocks_.busInset);
    panel_->setMainBreakerLayer(blocks_.mainBreakerLayer);
    refresh();
    if (ask(Step::MainBreaker, "\nSpecify insertion location of main breaker or [<Insert in default location>]:",
            true) == kCancel) {
      return std::nullopt;
    }
  }
  oneLinePanel::BusPoints points;
  panel_->getBusPoints(points);
  return points;
}

// --- the bump jig -----------------------------------------------------------------------------------

void oneLinePanelBumpJig::defaultSize(const oneLinePanel& panel, double& width, double& height) {
  width = std::abs(panel.cornerTopRight().x - panel.cornerTopLeft().x) * 0.25;
  height = width * 0.5;
}

oneLinePanelBumpJig::oneLinePanelBumpJig(const oneLinePanel& panel, std::int32_t side, const AcGePoint3d& start)
    : preview_(std::make_unique<entityList>()), side_(side), centre_(start), point_(start) {
  panel_ = std::make_unique<oneLinePanel>(panel.cornerTopLeft(), panel.cornerBottomRight(), AcDbObjectId(),
                                          AcDbObjectId(), AcDbObjectId(), false, 0.0, panel.textScale(), false,
                                          true);
  double width = 0.0;
  defaultSize(panel, width, height_);
  halfWidth_ = width * 0.5;
  placeBump();
}

oneLinePanelBumpJig::~oneLinePanelBumpJig() = default;

void oneLinePanelBumpJig::placeBump() {
  const double edgeY = side_ == oneLinePanel::kBumpTop ? panel_->cornerTopLeft().y : panel_->cornerBottomLeft().y;
  const double outY = side_ == oneLinePanel::kBumpTop ? edgeY + height_ : edgeY - height_;
  panel_->setBump(AcGePoint3d(centre_.x - halfWidth_, edgeY, 0.0), AcGePoint3d(centre_.x + halfWidth_, outY, 0.0),
                  side_);
  showPanel(*panel_, *preview_);
}

AcEdJig::DragStatus oneLinePanelBumpJig::sampler() {
  AcGePoint3d p;
  const DragStatus status = sizing_ ? acquirePoint(p, centre_) : acquirePoint(p);
  if (status == kNormal) point_ = p;
  return status;
}

bool oneLinePanelBumpJig::update() {
  if (sizing_) {
    const double edgeY =
        side_ == oneLinePanel::kBumpTop ? panel_->cornerTopLeft().y : panel_->cornerBottomLeft().y;
    halfWidth_ = std::abs(point_.x - centre_.x);
    height_ = std::abs(point_.y - edgeY);
  } else {
    centre_ = point_;
  }
  placeBump();
  return true;
}

bool oneLinePanelBumpJig::run(AcGePoint3d& p1, AcGePoint3d& p2) {
  for (const char* prompt : {"\nSpecify bump position: ", "\nSpecify bump sizer: "}) {
    setDispPrompt(prompt);
    DragStatus status = drag();
    if (status == kNoChange) {
      update();
      status = kNormal;
    }
    if (status != kNormal) return false;
    sizing_ = true;
  }
  return panel_->hasBump() && panel_->getBump(p1, p2);
}

// --- the vertical-bus jig -----------------------------------------------------------------------------

oneLinePanelVerticalBusJig::oneLinePanelVerticalBusJig(const AcGePoint3d& base, AcDbObjectId block)
    : preview_(std::make_unique<entityList>()), base_(base), block_(block), point_(base) {}

oneLinePanelVerticalBusJig::~oneLinePanelVerticalBusJig() = default;

AcEdJig::DragStatus oneLinePanelVerticalBusJig::sampler() {
  AcGePoint3d p;
  const DragStatus status = acquirePoint(p, base_);
  if (status == kNormal) point_ = p;
  return status;
}

bool oneLinePanelVerticalBusJig::update() {
  preview_->clear();
  preview_->add(std::make_unique<AcDbLine>(AcGePoint3d(point_.x, base_.y, base_.z), point_));
  if (!block_.isNull()) {
    auto symbol = std::make_unique<AcDbBlockReference>(point_, block_);
    symbol->setRotation(point_.y < base_.y ? -oneLineDevice::kQuarterTurn : oneLineDevice::kQuarterTurn);
    preview_->add(std::move(symbol));
  }
  return true;
}

bool oneLinePanelVerticalBusJig::run(AcGePoint3d& position) {
  setDispPrompt("\nSpecify vertical bus position: ");
  DragStatus status = drag();
  if (status == kNoChange) {
    update();
    status = kNormal;
  }
  if (status != kNormal) return false;
  position = point_;
  return true;
}
