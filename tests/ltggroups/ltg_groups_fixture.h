// What the lighting-group tests add to the room fixture: groups built in
// code, a project holding group rows, and the stored rows read back with
// plain selects.
#pragma once

#include <optional>

#include "rooms/ltg_group_entity.h"
#include "rooms/project_coordinates.h"
#include "rooms_fixture.h"

namespace ltgtest {

using roomtest::near;
using roomtest::Opened;
using roomtest::Recorder;
using roomtest::square;

inline std::unique_ptr<ltgGroup> makeGroup(std::vector<AcGePoint2d> outline, bool closed = true,
                                           std::int32_t index = 5) {
  auto group = std::make_unique<ltgGroup>();
  group->setBoundary(std::move(outline));
  group->setClosed(closed);
  group->setGroupIndex(index);
  return group;
}

// Two rooms and two lighting groups; group 6 has boundary rows of its own.
inline const char* const kGroupRows =
    "INSERT INTO tblRoomS (ixRoomS, sDescription) VALUES (4, 'Office');"
    "INSERT INTO tblRoomL (ixRoomL, ixRoomS, sNumber) VALUES (1, 4, '101'), (2, 4, '102');"
    "INSERT INTO tblLtgGroup (ixLtgGroup, sName, iNumber, bSubtractAreaFromRoom) VALUES"
    " (5, 'Open office', 3, 0), (6, 'Corridor', 4, 0);"
    "INSERT INTO tblLtgGroupBoundary (ixLtgGroup, iNumber, dX, dY) VALUES"
    " (6, 0, 1, 1), (6, 1, 2, 2), (6, 2, 3, 3), (6, 3, 4, 4), (6, 4, 5, 5);";

using Row = std::vector<std::optional<double>>;

class GroupProject : public roomtest::RoomProject {
 protected:
  std::string projectRows() const override { return kGroupRows; }

  // Each row of a select, its columns as numbers (nullopt for null).
  std::vector<Row> rows(const std::string& sql) {
    qs::com::Variant result;
    short any = 0;
    EXPECT_EQ(project().Select(sql, result, any), qs::com::S_OK) << sql;
    std::vector<Row> out;
    if (!result.isArray()) return out;
    const auto& items = result.items();
    for (size_t i = 0; i < items.size();) {
      if (items[i].type() == qs::com::VT_BSTR && items[i].text() == "*NewRecord*") {
        out.emplace_back();
        ++i;
        continue;
      }
      if (i + 1 >= items.size() || out.empty()) break;
      double v = 0.0;
      const qs::com::Variant& value = items[i + 1];
      out.back().push_back(value.isNull() || !value.toDouble(v) ? std::nullopt : std::optional<double>(v));
      i += 2;
    }
    return out;
  }
  // The boundary rows of a group in vertex order: number, x, y.
  std::vector<Row> boundaryRows(int group = 5) {
    return rows("select iNumber, dX, dY from tblLtgGroupBoundary where ixLtgGroup = " + std::to_string(group) +
                " order by iNumber");
  }
  // One field of the group row.
  std::optional<double> groupField(const std::string& field, int group = 5) {
    const std::vector<Row> r =
        rows("select " + field + " from tblLtgGroup where ixLtgGroup = " + std::to_string(group));
    EXPECT_EQ(r.size(), 1u) << field;
    return r.empty() || r[0].empty() ? std::nullopt : r[0][0];
  }

  // The drawing's alignment point as the block reference leaves it.
  void setAlignment(const AcGePoint2d& at, double angle) {
    docData->alignmentPoint = at;
    docData->alignmentX = at.x;
    docData->alignmentY = at.y;
    docData->alignmentAngle = angle;
    docData->alignmentPointSet = true;
  }
};

}  // namespace ltgtest
