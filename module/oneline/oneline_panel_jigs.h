// The jigs with which the user lays out a panel's bus, a bump on its outline
// and a vertical bus, and the transient entity they drag. None of them
// changes the panel: each answers what the user chose, and the LISP layer
// applies it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ed/jig.h"
#include "oneline/oneline_entities.h"

// A transient entity that owns a list of entities (lines, block references,
// texts) and draws each of them; never added to a drawing.
class entityList : public AcDbEntity {
 public:
  entityList() = default;
  // Takes ownership of every entity of the set.
  void assign(AcDbVoidPtrArray& entities);
  void add(std::unique_ptr<AcDbEntity> entity);
  void clear();
  size_t size() const { return entities_.size(); }
  const AcDbEntity* at(size_t i) const { return entities_[i].get(); }

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;

 private:
  std::vector<std::unique_ptr<AcDbEntity>> entities_;
};

// Lays out a panel's bus on a preview of the panel with the given blocks:
// bus start, bus end, with a vertical main breaker its vertical point, then
// the main breaker's place. Enter at a prompt with a default keeps the
// panel's construction default.
class oneLinePanelJig : public AcEdJig {
 public:
  struct Blocks {
    AcDbObjectId top, bottom, mainBreaker;
    AcDbObjectId busLayer, mainBreakerLayer;
    double busInset = 0.0;
    bool verticalMainBreaker = false;
  };
  // The preview starts as the panel would be built afresh in its outline.
  oneLinePanelJig(const oneLinePanel& panel, const Blocks& blocks);
  ~oneLinePanelJig() override;

  // The bus points of the preview once the user has answered every prompt;
  // nothing after a cancel.
  std::optional<oneLinePanel::BusPoints> run();

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return preview_.get(); }
  const oneLinePanel& previewPanel() const { return *panel_; }

 private:
  enum class Step { Start, End, Vertical, MainBreaker };
  DragStatus ask(Step step, const char* prompt, bool hasDefault);
  void refresh();

  std::unique_ptr<oneLinePanel> panel_;
  std::unique_ptr<entityList> preview_;
  Blocks blocks_;
  Step step_ = Step::Start;
  AcGePoint3d point_;
};

// Drags a bump on the top or bottom edge of a panel: its position along the
// edge, then its size (half its width across, its height out of the edge).
class oneLinePanelBumpJig : public AcEdJig {
 public:
  // side: oneLinePanel::kBumpTop or kBumpBottom.
  oneLinePanelBumpJig(const oneLinePanel& panel, std::int32_t side, const AcGePoint3d& start);
  ~oneLinePanelBumpJig() override;

  // The bump's two corners (bumpPoint1, bumpPoint2) as the panel would keep
  // them; false after a cancel or for a bump too small to keep.
  bool run(AcGePoint3d& p1, AcGePoint3d& p2);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return preview_.get(); }

  // The size a new bump gets: a quarter of the panel's width across and
  // half that out of the edge.
  static void defaultSize(const oneLinePanel& panel, double& width, double& height);

 private:
  void placeBump();
  std::unique_ptr<oneLinePanel> panel_;
  std::unique_ptr<entityList> preview_;
  std::int32_t side_;
  bool sizing_ = false;
  AcGePoint3d centre_;
  AcGePoint3d point_;
  double halfWidth_ = 0.0;
  double height_ = 0.0;
};

// Drags a vertical bus from the level of a base point to the cursor, with a
// block (a main breaker, say) at the cursor when one is given.
class oneLinePanelVerticalBusJig : public AcEdJig {
 public:
  oneLinePanelVerticalBusJig(const AcGePoint3d& base, AcDbObjectId block);
  ~oneLinePanelVerticalBusJig() override;

  bool run(AcGePoint3d& position);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override { return preview_.get(); }

 private:
  std::unique_ptr<entityList> preview_;
  AcGePoint3d base_;
  AcDbObjectId block_;
  AcGePoint3d point_;
};
