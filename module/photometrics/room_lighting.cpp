#include "photometrics/room_lighting.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"

namespace qs::elec {

namespace {

// The fixture types of a room and how many of each, from the select's one
// array: for each row "*NewRecord*", then its column names and values.
struct TypeCount {
  std::int32_t type;
  double quantity;
};

bool fixtureCounts(qs::com::IProjectDatabase* db, std::int32_t room, std::vector<TypeCount>& out) {
  const std::string sql = std::string("select ixLtgS, count(*) as QTY ") + "from tblLtgL " +
                          "where bDeleted = 0 and ixRoomL = " + std::to_string(room) + " " + "group by ixLtgS";
  qs::com::Variant rows;
  short any = 0;
  if (qs::com::failed(db->Select(sql, rows, any))) {
    recordDatabaseError(db);
    return false;
  }
  if (!rows.isArray()) return true;
  const qs::com::SafeArray& items = rows.items();
  const qs::com::Variant* type = nullptr;
  const qs::com::Variant* quantity = nullptr;
  bool inRow = false;
  const auto endRow = [&] {
    // A fixture without a type, or whose type reads as the row marker, is
    // no type.
    std::int64_t t = 0;
    double q = 0.0;
    if (inRow && type != nullptr && type->text() != "*NewRecord*" && type->toInt(t) && quantity != nullptr &&
        quantity->toDouble(q)) {
      out.push_back({static_cast<std::int32_t>(t), q});
    }
    type = quantity = nullptr;
  };
  for (std::size_t i = 0; i < items.size();) {
    if (items[i].text() == "*NewRecord*") {
      endRow();
      inRow = true;
      ++i;
      continue;
    }
    if (i + 1 >= items.size()) break;
    if (items[i].text() == "ixLtgS") type = &items[i + 1];
    if (items[i].text() == "QTY") quantity = &items[i + 1];
    i += 2;
  }
  endRow();
  return true;
}

// The coefficient of utilization the companion layer gives a fixture type
// in this room, or the default when it gives none.
double companionCoefficient(const std::string& photometricFile, double rcr, double wall, double ceiling,
                                double floor, double lampLumens) {
  double cu = kDefaultCoefficientOfUtilization;
  invokeCompanion("room-elec-calculateCU",
                  acutBuildList(RTSTR, photometricFile.c_str(), RTREAL, rcr, RTREAL, wall, RTREAL, ceiling, RTREAL,
                                floor, RTREAL, lampLumens, 0),
                  [&](const resbuf*& result) {
                    if (result == nullptr) return false;
                    switch (result->restype) {
                      case RTREAL:
                        cu = result->resval.rreal;
                        return true;
                      case RTSHORT:
                        cu = result->resval.rint;
                        return true;
                      case RTLONG:
                        cu = result->resval.rlong;
                        return true;
                      default:
                        return false;
                    }
                  });
  return cu;
}

// A room field that may be null, else the room type's.
template <class RoomGet, class TypeGet>
double roomOrType(const RoomLRecord& room, RoomSRecord* type, bool typeLoaded, RoomGet roomGet, TypeGet typeGet,
                  double otherwise) {
  double v = 0.0;
  if ((room.*roomGet)(v)) return v;
  return typeLoaded ? (type->*typeGet)() : otherwise;
}

}  // namespace

bool loadedRoomCavityRatio(elecPerProjectData& project, const double* ceilingHeight, double& out) {
  RoomLRecord* rooms = project.cachedRoomL();
  double height = 0.0;
  if (ceilingHeight != nullptr) {
    height = *ceilingHeight;
  } else if (!rooms->getDCeilingHeight(height)) {
    FloorRecord* floors = project.cachedFloor();
    if (floors == nullptr || !floors->loadByIndex(rooms->getIxFloor())) return false;
    height = floors->getDCeilingHeight();
  }
  double workspace = 0.0;
  rooms->getDWorkspaceHeight(workspace);
  const double area = rooms->getDArea();
  // A room without area has no cavity ratio; dividing would give an
  // infinity.
  if (!(area > 0.0)) return false;
  out = 2.5 * (height - workspace) * rooms->getDPerimeter() / (area * 144.0);
  return true;
}

bool RoomLightingSummary::load(elecPerProjectData& project, std::int32_t r) {
  RoomLRecord* rooms = project.cachedRoomL();
  RoomSRecord* types = project.cachedRoomS();
  LtgSRecord* fixtures = project.cachedLtgS();
  if (rooms == nullptr || types == nullptr || fixtures == nullptr || !rooms->loadByIndex(r)) return false;
  const RoomLRecord& room = *rooms;
  const bool typed = types->loadByIndex(room.getIxRoomS());

  *this = RoomLightingSummary{};
  roomIndex = r;
  number = room.getSNumber();
  if (!room.getSDescription(type) && typed) type = types->getSDescription();
  footCandlesDesired = roomOrType(room, types, typed, &RoomLRecord::getDFootCandles,
                                  &RoomSRecord::getDFootCandles, 0.0);
  if (!loadedRoomCavityRatio(project, nullptr, roomCavityRatio)) roomCavityRatio = 0.0;
  area = room.getDArea();
  lpdAllowed = typed ? types->getDLightingPowerDensity() : 0.0;
  illuminanceCategory = typed ? types->getSIlluminanceCategory() : std::string();
  const double wall = roomOrType(room, types, typed, &RoomLRecord::getDWallReflection,
                                 &RoomSRecord::getDWallReflection, 0.0);
  const double ceiling = roomOrType(room, types, typed, &RoomLRecord::getDCeilingReflection,
                                    &RoomSRecord::getDCeilingReflection, 0.0);
  const double floor = roomOrType(room, types, typed, &RoomLRecord::getDFloorReflection,
                                  &RoomSRecord::getDFloorReflection, 0.0);
  const double dirt = roomOrType(room, types, typed, &RoomLRecord::getDDirtDepreciation,
                                 &RoomSRecord::getDDirtDepreciation, 1.0);

  std::vector<TypeCount> counts;
  if (!fixtureCounts(project.database(), r, counts)) return false;
  for (const TypeCount& each : counts) {
    if (!fixtures->loadByIndex(each.type)) continue;
    const LtgSRecord& t = *fixtures;
    const double q = each.quantity;
    const double cu = companionCoefficient(t.getIES_FILE(), roomCavityRatio, wall, ceiling, floor, t.getLUM_LAMP1());
    // The companion may have used the record; the type is read again.
    if (!fixtures->loadByIndex(each.type)) continue;
    const auto add = [&](double lamps, double lumensPerLamp, double depreciation, double kva) {
      const double lumens = std::max(0.0, lamps * lumensPerLamp * q);
      lampLumens += lumens;
      deliveredLumens += lumens * cu * depreciation * t.getDScaleFactor() * dirt;
      watts += q * kva * 1000.0;
    };
    add(t.getNO_LAMP1(), t.getLUM_LAMP1(), t.getLMP_DEPR1(), t.getKVA1());
    double lamps = 0.0, lumens = 0.0, depreciation = 0.0, kva = 0.0;
    if (t.getNO_LAMP2(lamps) && t.getLUM_LAMP2(lumens) && t.getLMP_DEPR2(depreciation) && t.getKVA2(kva) &&
        lamps > 0.0) {
      add(lamps, lumens, depreciation, kva);
    }
    if (t.getNO_LAMP3(lamps) && t.getLUM_LAMP3(lumens) && t.getLMP_DEPR3(depreciation) && t.getKVA3(kva) &&
        lamps > 0.0) {
      add(lamps, lumens, depreciation, kva);
    }
  }
  // Leave the room's row loaded for the caller, as it was on entry.
  return rooms->loadByIndex(r);
}

}  // namespace qs::elec
