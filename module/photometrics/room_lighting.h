// The room lighting summary: the lumen-method estimate of one room from the
// lighting fixtures the project database places in it (lamp and delivered
// lumens, watts, coefficient of utilization, foot-candles, power density).
// Room labels and qs_elec-getRoomInfo show its figures.
#pragma once

#include <cstdint>
#include <string>

namespace qs::elec {

class elecPerProjectData;

// What a fixture type's coefficient of utilization is taken to be when the
// companion layer gives none.
constexpr double kDefaultCoefficientOfUtilization = 0.7;

struct RoomLightingSummary {
  std::int32_t roomIndex = 0;
  std::string number;
  std::string type;
  double footCandlesDesired = 0.0;
  double roomCavityRatio = 0.0;
  double watts = 0.0;
  double lampLumens = 0.0;
  double deliveredLumens = 0.0;
  double area = 0.0;  // square feet
  double lpdAllowed = 0.0;
  std::string illuminanceCategory;

  // Delivered lumens over area, delivered over lamp lumens, watts over area;
  // each 0 when its divisor is.
  double footCandlesActual() const { return area != 0.0 ? deliveredLumens / area : 0.0; }
  double coefficientOfUtilization() const { return lampLumens != 0.0 ? deliveredLumens / lampLumens : 0.0; }
  double lpdActual() const { return area != 0.0 ? watts / area : 0.0; }

  // Fills the summary of room r from the project's database; each fixture
  // type's coefficient of utilization comes from the companion layer
  // ("room-elec-calculateCU"). False when the room's row is missing or the
  // fixtures cannot be queried. Leaves the project's cached room record
  // loaded with room r when it returns true.
  bool load(elecPerProjectData& project, std::int32_t r);
};

// The room cavity ratio of the room loaded in the project's cached room
// record: 2.5 (ceiling height - work-plane height) perimeter / area, the
// ceiling height given or else the room's or its floor's. False when there
// is no ceiling height or no area.
bool loadedRoomCavityRatio(elecPerProjectData& project, const double* ceilingHeight, double& out);

}  // namespace qs::elec
