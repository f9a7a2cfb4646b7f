// The project explorer: every device of the project database as a tree of
// category, schedule group, callout and drawing (the middle two in either
// order), down to single devices with their circuit and room. The dialog
// only reads; the user's choice (Find, Query, Exit) goes back to the
// companion layer, which does the finding and the querying.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "ui/dialog.h"
#include "ui/grid.h"

namespace qs::elec {

// The name of a panel type (iPanelType); "" for 100 and unknown codes.
const char* panelTypeName(int type);

// The tree control: a grid whose nodes load their children when they are
// first opened.
class ExplorerGrid : public qs::ui::Grid {
 public:
  // Runs before a double-click opens or closes a row.
  std::function<void(int row)> onOpen;
  bool doubleClickTreeRow(int row) override;
};

class CDialogProjectExplorerElec : public qs::ui::Dialog {
 public:
  enum { kGridId = 1001, kSortId, kFindId, kQueryId };
  // End codes besides Exit (IDOK).
  enum { kEndQuery = 100, kEndFind = 101, kEndQuerySchedule = 102 };

  // databasePath: the file the companion layer's queries are to read
  // (the dialog's own database).
  CDialogProjectExplorerElec(qs::com::IProjectDatabase* db, const std::string& caption, std::string databasePath);

  // The item to show on opening and, once the dialog closed, the chosen one.
  std::int32_t deviceType = 0;
  std::int32_t listIndex = 0;
  std::int32_t scheduleIndex = 0;
  std::int32_t groupIndex = 0;
  std::int32_t alignmentPoint = 0;
  std::string drawing;
  std::string rowType = "callout";
  // -1 when the last Find was made in callout-first order, else 0.
  std::int32_t findCalloutFirst = 0;
  bool photoMode = false;

  // 1: callout, then drawing; 0: drawing, then callout.
  int calloutFirst() const { return calloutFirst_; }
  ExplorerGrid& grid() { return grid_; }
  // Queries sent to the companion layer since the dialog object was made.
  int queriesSent() const { return queries_; }

  // Builds the tree and finds the item given by the state (what opening
  // does), without running the dialog.
  void build();

 protected:
  bool onInitDialog() override;
  void onOk() override;
  void onCancel() override { onOk(); }

 private:
  struct Row;
  Row read(int row) const;
  int insert(int at, const Row& row);
  std::vector<std::string> query(const std::string& sql, const char* field, const char* orderField);
  bool load(int row);
  std::vector<Row> children(const Row& parent);
  void addDevice(std::vector<Row>& out, const Row& parent, const char* table, std::int32_t index);
  std::string roomText(std::int32_t room);
  std::string circuitText(std::int32_t circuit);
  void findItem();
  void focusRow(int row);
  void storeFocused();
  void sortChanged();
  void find();
  void queryRow();
  void savePreference();

  qs::com::IProjectDatabase* db_;
  std::string databasePath_;
  ExplorerGrid grid_;
  int calloutFirst_ = 1;
  int queries_ = 0;
  std::map<std::int32_t, std::string> circuitTexts_;
  std::map<std::int32_t, std::string> roomTexts_;
};

// The LISP function: mode, list index, device type, caption, [alignment
// point number, drawing, database path]; the end state as an association
// list.
int doProjectExplorer();

}  // namespace qs::elec
