// Moving circuits: each circuit the companion layer hands in is shown as it
// is beside a target the user picks (a panel, then one of its free circuits).
// The dialog writes nothing: OK answers the pairs (circuit . target circuit)
// and the companion layer moves them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

class CIncrementCircuits : public qs::ui::Dialog {
 public:
  enum { kGridId = 1001 };
  CIncrementCircuits(qs::com::IProjectDatabase* db, std::vector<std::int32_t> circuits);

  qs::ui::Grid& grid() { return grid_; }
  // (circuit . target circuit) per row in row order; rows without a target
  // are left out.
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs() const;

 protected:
  bool onInitDialog() override;

 private:
  struct Panel {
    std::int32_t index;
    std::string description;
    std::string text;  // as offered: description (type name)
  };
  struct Target {
    std::string number;
    std::int32_t circuit;
  };
  // Builds the row's target-circuit list for its target panel and makes the
  // first offered circuit its target.
  void fillTargets(int row);
  void showTarget(int row, std::int32_t circuit);

  qs::com::IProjectDatabase* db_;
  std::vector<std::int32_t> circuits_;
  qs::ui::Grid grid_;
  std::vector<Panel> panels_;
  // Per grid row.
  std::vector<std::int32_t> rowCircuits_;
  std::vector<std::int32_t> targetPanels_;
  std::vector<std::int32_t> targetCircuits_;
  std::vector<std::vector<Target>> targets_;
};

// The LISP function: circuit indexes; the pairs after OK, else nil.
int incrementCircuits();

}  // namespace qs::elec
