// Drawing layers and text styles named by the project database: a layer key
// or a text-style key becomes a layer or style of the working drawing,
// created from the project's rows when the drawing lacks it.
#pragma once

#include <cstdint>
#include <string>

#include "db/db_database.h"

namespace qs::elec {

class qsPerProjectData;

// The layer for KEY: the key's row under the layer system (none when
// useLayerSystem is false or the system is 0), else the key's "DEFAULT" row;
// a missing key or layer row is reported and falls back to layer "0". An
// existing layer is unlocked and reused as it is; a missing one is created
// from the layer row. False when the drawing refuses.
bool layerForKey(qsPerProjectData& project, AcDbDatabase* db, const std::string& key, bool useLayerSystem,
                 std::int32_t layerSystem, AcDbObjectId& layerId);
// The same for the current drawing and its project; false without either.
bool layerForKey(const std::string& key, bool useLayerSystem, std::int32_t layerSystem, AcDbObjectId& layerId);

// The existing layer NAME of db (the working drawing when null).
bool layerIdByName(const std::string& name, AcDbObjectId& layerId, AcDbDatabase* db = nullptr);

// The text style and text height for KEY: the key's row completed from the
// "DEFAULT" row, the height scaled by the drawing's DIMSCALE; the style is
// created (font file NAME.shx) when the drawing lacks it. False when the key
// has no row or the drawing refuses.
bool textStyleForKey(qsPerProjectData& project, AcDbDatabase* db, const std::string& key, AcDbObjectId& styleId,
                     double& height);
bool textStyleForKey(const std::string& key, AcDbObjectId& styleId, double& height);

// qs_elec-getLayer: (key system-or-nil) → the layer's name, or nil.
int getLayer();

}  // namespace qs::elec
