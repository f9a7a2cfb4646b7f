// The wire sizing tables: sizing options, conduit sizes, wire sizes and
// breakers with the standards each option marks, edited in four grids and
// written on OK. Nothing reaches the database before OK: new options,
// deletions and standards are kept by the dialog until then.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

// Names a new wire sizing option; the name must be new and not empty.
class CNewWireSizingOption : public qs::ui::Dialog {
 public:
  enum { kNameId = 1001 };
  explicit CNewWireSizingOption(std::vector<std::string> taken);
  const std::string& name() const { return name_; }

 protected:
  void onOk() override;

 private:
  std::vector<std::string> taken_;
  std::string name_;
};

class CWireSizingCustomization : public qs::ui::Dialog {
 public:
  enum {
    kOptionsId = 1001,
    kConduitsId,
    kWiresId,
    kBreakersId,
    kNewOptionId,
    kDeleteOptionId,
    kNewConduitId,
    kDeleteConduitId,
    kNewWireId,
    kDeleteWireId,
    kNewBreakerId,
    kDeleteBreakerId,
  };
  // Hidden columns of every grid: the row index ("-1" for a row not yet
  // stored) and the row's values as loaded.
  static constexpr const char* kIndex = "ix";
  static constexpr const char* kInit = "sInitValue";

  explicit CWireSizingCustomization(qs::com::IProjectDatabase* db);

  qs::ui::Grid& options() { return options_; }
  qs::ui::Grid& conduits() { return conduits_; }
  qs::ui::Grid& wires() { return wires_; }
  qs::ui::Grid& breakers() { return breakers_; }
  // The option whose standards the conduit and breaker grids show.
  int shownOption() const { return shown_; }
  // OK wrote something.
  bool dataChanged() const { return dataChanged_; }

 protected:
  bool onInitDialog() override;
  void onOk() override;
  void onCancel() override;

 private:
  struct BreakerFlags {
    bool branch = false, equipment = false, feeder = false, conduit = false;
    bool operator==(const BreakerFlags&) const = default;
  };
  struct ConduitFlags {
    bool branch = false, feeder = false;
    bool operator==(const ConduitFlags&) const = default;
  };
  using Id = std::int64_t;  // a row's id: its index when stored, negative when new

  void load();
  void setupGrids();
  void addButtons();
  std::string signature(const qs::ui::Grid& g, int row) const;
  bool anyChange();
  void refreshWireChoices();
  void showOption(int row);
  void storeShownStandards();
  bool checkStandards();
  bool save();
  void newOption();
  void deleteOption();
  void deleteConduit();
  void deleteWire();
  void deleteBreaker();
  Id nextNewId() { return --lastNewId_; }
  bool lastCheckedRefused(qs::ui::Grid& g, const qs::ui::CellEdit& e);

  qs::com::IProjectDatabase* db_;
  qs::ui::Grid options_, conduits_, wires_, breakers_;
  int shown_ = -1;
  Id lastNewId_ = 0;
  // Standards per option id, per breaker / conduit id.
  std::map<Id, std::map<Id, BreakerFlags>> breakerStd_, loadedBreakerStd_;
  std::map<Id, std::map<Id, ConduitFlags>> conduitStd_, loadedConduitStd_;
  std::vector<Id> deletedOptions_, deletedConduits_, deletedWires_, deletedBreakers_;
  Id loadedCurrent_ = 0;
  bool dataChanged_ = false;
};

// qs_elec-customizeWireSizing
int customizeWireSizing();

}  // namespace qs::elec
