// Selecting entities, and the selection sets that hold them.
//
// Entities are chosen from model space of the drawing being worked on, by
// their own drawn geometry (qs::gi::drawnPaths), so a plug-in entity is
// selected by the shape it really draws. All points are UCS points; geometry
// is compared in the UCS's xy plane (the display system of this host).
//   window:   the entity's extents lie inside the window (polygon: every
//             drawn point inside the polygon)
//   crossing: any drawn point lies inside, or a drawn path crosses the edge
//   fence:    a drawn path crosses one of the fence's segments
//   pick:     the entity drawn nearest the point, within the pick aperture
// Entities on layers that are off or frozen cannot be selected by geometry;
// "all" takes them too.
//
// Selection sets live in a host registry under a number (the LISP selection
// set, word 0 of the ads_name). They hold entity names, so a set outliving
// its drawing is harmless; a freed set is gone and its name is invalid.
#pragma once

#include <string>
#include <vector>

#include "db/db_entity.h"
#include "lisp/ads.h"
#include "lisp/runtime.h"

namespace qs::ed {

// A group-code filter as ssget takes it: ((0 . "LINE,ARC") (8 . "WALL*")).
// Strings are wcmatch patterns compared without regard to case (0: the
// entity's type name — its class's DXF name, e.g. "LWPOLYLINE" or a plug-in's
// "QS_RING"; 8: its layer); numbers and points compare equal. Items are
// joined by AND; (-4 . "<OR") ... (-4 . "OR>") and likewise <AND, <NOT and
// <XOR group them. Other codes compare with the entity's own group items.
class SelectionFilter {
 public:
  SelectionFilter() = default;
  // Throws lisp::LispError for a malformed list.
  static SelectionFilter fromLisp(const lisp::Value& list);
  // False for a malformed chain.
  static bool fromResbuf(const resbuf* rb, SelectionFilter& out);
  bool empty() const { return items_.empty(); }
  bool matches(const AcDbEntity& entity) const;

  struct Item {
    int code = 0;
    enum class Type { Text, Number, Point } type = Type::Text;
    std::string text;
    double number = 0.0;
    AcGePoint3d point;
  };

 private:
  std::vector<Item> items_;
};

// The entity's type name as filters and entity lists see it.
std::string entityTypeName(const AcDbEntity& entity);

std::vector<AcDbObjectId> selectAll(const SelectionFilter& filter = {});
std::vector<AcDbObjectId> selectWindow(const AcGePoint3d& corner1, const AcGePoint3d& corner2,
                                       const SelectionFilter& filter = {});
std::vector<AcDbObjectId> selectCrossing(const AcGePoint3d& corner1, const AcGePoint3d& corner2,
                                         const SelectionFilter& filter = {});
std::vector<AcDbObjectId> selectWindowPolygon(const std::vector<AcGePoint3d>& polygon,
                                              const SelectionFilter& filter = {});
std::vector<AcDbObjectId> selectCrossingPolygon(const std::vector<AcGePoint3d>& polygon,
                                                const SelectionFilter& filter = {});
std::vector<AcDbObjectId> selectFence(const std::vector<AcGePoint3d>& points, const SelectionFilter& filter = {});
// The last entity of model space that is not erased (and passes the filter).
std::vector<AcDbObjectId> selectLast(const SelectionFilter& filter = {});

// The pick aperture: 1% of the larger side of model space's drawn extents
// (at least 1e-6), so picking scales with the drawing.
double pickAperture();
// The entity whose drawn geometry comes nearest the point, within the pick
// aperture; the later one in drawing order on a tie. Null for none.
AcDbObjectId pickEntity(const AcGePoint3d& ucsPoint, const SelectionFilter& filter = {});

// The "Select objects:" prompt: takes answers (picks, WINDOW/CROSSING/FENCE,
// ALL, LAST, PREVIOUS, REMOVE/ADD to switch mode, a selection set or entity
// handed over by a command) until Enter. RTNORM with the entities, RTERROR
// when nothing was selected, RTCAN on Esc. A null prompt shows
// "\nSelect objects: ".
int selectInteractive(const char* prompt, const SelectionFilter& filter, std::vector<AcDbObjectId>& selected);
// The same without the clean-up: what was selected stays highlighted.
int selectAndHighlight(const char* prompt, const SelectionFilter& filter, std::vector<AcDbObjectId>& selected);
// Shows an entity as picked, or plainly again (erased entities too).
void setHighlight(const AcDbObjectId& id, bool on);
// Ends the highlighting of every object interactive selection highlighted;
// each command's end does it.
void clearSelectionHighlight();

// --- the registry ---------------------------------------------------------------
// A new set holding the entities, in order without repeats.
void newSelectionSet(const std::vector<AcDbObjectId>& ids, ads_name ss);
bool isSelectionSet(const ads_name ss);
// The entities of a set that still exist; false for a set that is not live.
bool selectionSetIds(const ads_name ss, std::vector<AcDbObjectId>& ids);
bool freeSelectionSet(const ads_name ss);
// The set the last interactive selection made (the "previous" set).
std::vector<AcDbObjectId> previousSelection();

void installSelectionBuiltins(lisp::Runtime& rt);

}  // namespace qs::ed
