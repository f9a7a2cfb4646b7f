#include "core/layer_utils.h"

#include <cctype>
#include <cstdlib>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/db_symbol_tables.h"
#include "db/project_connection.h"

namespace qs::elec {

namespace {

// Keys outside any layer system have a null system, which the index seek
// must be given as a null value rather than as 0.
class LayerKeySeek : public LayerKeyRecord {
 public:
  using LayerKeyRecord::LayerKeyRecord;
  bool seek(std::int32_t layerSystem, const std::string& key) {
    const qs::com::Variant system =
        layerSystem == 0 ? qs::com::Variant::null() : qs::com::Variant::i4(layerSystem);
    return loadByTwoKeysIndex("isxLayerSystemKey", system, qs::com::Variant::string(key));
  }
};

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

AcDbDatabase* workingDatabase() { return acdbHostApplicationServices()->workingDatabase(); }

qsPerProjectData* currentProject() {
  qsApp* app = application();
  qsPerDocData* doc = app != nullptr ? app->currentDocData() : nullptr;
  return doc != nullptr ? doc->project() : nullptr;
}

// The layer name the key resolves to; "0" (after the message) when the key
// or its layer row is missing. The layer row is left in `layer`.
std::string resolveLayerName(qsPerProjectData& project, const std::string& key, std::int32_t layerSystem,
                             LayerRecord& layer, bool& haveRow) {
  haveRow = false;
  LayerKeySeek keyRow(project.database());
  const std::string where = key + ":" + std::to_string(layerSystem);
  if (!keyRow.seek(layerSystem, key) && !keyRow.seek(layerSystem, "DEFAULT")) {
    acutPrintf("%s", ("\nLayer key " + where + " does not exist in the database.").c_str());
    return "0";
  }
  if (!layer.loadByIndex(keyRow.getIxLayer())) {
    acutPrintf("%s", ("\nLayer corresponding to layer key " + where + " does not exist in the database.").c_str());
    return "0";
  }
  haveRow = true;
  return layer.getSName();
}

bool unlockLayer(AcDbObjectId id) {
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, id, AcDb::kForWrite) != Acad::eOk) return false;
  layer->setIsLocked(false);
  layer->close();
  return true;
}

void applyLinetype(AcDbDatabase& db, AcDbLayerTableRecord& layer, const std::string& linetype) {
  // Continuous is what a new layer has already; other linetypes are used
  // only when the drawing holds them (no linetype file is loaded).
  if (upper(linetype) == "CONTINUOUS") return;
  AcDbLinetypeTable* table = nullptr;
  if (db.getLinetypeTable(table, AcDb::kForRead) != Acad::eOk) return;
  AcDbObjectId id;
  if (table->getAt(linetype.c_str(), id) == Acad::eOk) layer.setLinetypeObjectId(id);
  table->close();
}

bool createLayer(AcDbDatabase& db, const std::string& name, const LayerRecord* row) {
  auto* layer = new AcDbLayerTableRecord;
  std::int32_t color = 0;
  if (row != nullptr && row->getIColor(color)) layer->setColor(AcCmColor::fromIndex(color));
  bool ok = layer->setName(name.c_str()) == Acad::eOk;
  if (ok && row != nullptr) {
    ok = layer->setIsPlottable(row->getBPlot()) == Acad::eOk;
    applyLinetype(db, *layer, row->getSLinetype());
    std::string lineweight;
    if (ok && row->getSLineweight(lineweight) && !lineweight.empty()) {
      ok = layer->setLineWeight(static_cast<AcDb::LineWeight>(std::atoi(lineweight.c_str()))) == Acad::eOk;
    }
  }
  AcDbLayerTable* table = nullptr;
  if (!ok || db.getLayerTable(table, AcDb::kForWrite) != Acad::eOk) {
    delete layer;
    return false;
  }
  if (table->add(layer) != Acad::eOk) {
    table->close();
    delete layer;
    return false;
  }
  table->close();
  std::string plotStyle;
  if (row != nullptr && row->getSPlotstyle(plotStyle)) ok = layer->setPlotStyleName(plotStyle.c_str()) == Acad::eOk;
  layer->close();
  return ok;
}

}  // namespace

bool layerIdByName(const std::string& name, AcDbObjectId& layerId, AcDbDatabase* db) {
  if (db == nullptr) db = workingDatabase();
  AcDbLayerTable* table = nullptr;
  if (db == nullptr || db->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbObjectId id;
  const Acad::ErrorStatus es = table->getAt(name.c_str(), id);
  table->close();
  if (es != Acad::eOk) return false;
  layerId = id;
  return true;
}

bool layerForKey(qsPerProjectData& project, AcDbDatabase* db, const std::string& key, bool useLayerSystem,
                 std::int32_t layerSystem, AcDbObjectId& layerId) {
  if (db == nullptr || project.sharedLayer() == nullptr) return false;
  if (!useLayerSystem) layerSystem = 0;
  LayerRecord& row = *project.sharedLayer();
  bool haveRow = false;
  const std::string name = resolveLayerName(project, key, layerSystem, row, haveRow);

  AcDbObjectId id;
  if (layerIdByName(name, id, db)) {
    if (!unlockLayer(id)) return false;
    layerId = id;
    return true;
  }
  if (!createLayer(*db, name, haveRow ? &row : nullptr) || !layerIdByName(name, id, db) || !unlockLayer(id)) {
    return false;
  }
  layerId = id;
  return true;
}

bool layerForKey(const std::string& key, bool useLayerSystem, std::int32_t layerSystem, AcDbObjectId& layerId) {
  qsPerProjectData* project = currentProject();
  return project != nullptr && layerForKey(*project, workingDatabase(), key, useLayerSystem, layerSystem, layerId);
}

bool textStyleForKey(qsPerProjectData& project, AcDbDatabase* db, const std::string& key, AcDbObjectId& styleId,
                     double& height) {
  TextStyleRecord* row = project.sharedTextStyle();
  if (db == nullptr || row == nullptr || !row->loadByText(key)) return false;
  std::string styleName;
  double textHeight = 0.0;
  const bool haveName = row->getSStyleName(styleName);
  const bool haveHeight = row->getDHeight(textHeight);
  if (!haveName || !haveHeight) {
    const bool haveDefault = row->loadByText("DEFAULT");
    if (!haveName && !(haveDefault && row->getSStyleName(styleName))) styleName = "SIMPLEX";
    if (!haveHeight && !(haveDefault && row->getDHeight(textHeight))) textHeight = 0.1;
  }
  if (styleName.empty()) styleName = "Standard";
  if (textHeight == 0.0) textHeight = 0.1;
  textHeight *= db->dimscale();

  AcDbTextStyleTable* table = nullptr;
  if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk) return false;
  AcDbObjectId id;
  if (table->getAt(styleName.c_str(), id) == Acad::eOk) {
    table->close();
    styleId = id;
    height = textHeight;
    return true;
  }
  auto* style = new AcDbTextStyleTableRecord;
  if (style->setName(styleName.c_str()) != Acad::eOk || style->setFileName((styleName + ".shx").c_str()) != Acad::eOk ||
      table->upgradeOpen() != Acad::eOk || table->add(id, style) != Acad::eOk) {
    table->close();
    delete style;
    return false;
  }
  table->close();
  style->close();
  styleId = id;
  height = textHeight;
  return true;
}

bool textStyleForKey(const std::string& key, AcDbObjectId& styleId, double& height) {
  qsPerProjectData* project = currentProject();
  return project != nullptr && textStyleForKey(*project, workingDatabase(), key, styleId, height);
}

int getLayer() {
  acedRetNil();
  Arguments args;
  const resbuf* cursor = args.head();
  std::string key;
  if (cursor == nullptr) return kStatusTooFew;
  if (!readString(cursor, key)) return kStatusWrongType;
  std::int32_t layerSystem = 0;
  bool useLayerSystem = false;
  if (cursor == nullptr) return kStatusOk;
  if (cursor->restype != RTNIL) {
    if (cursor->restype != RTSHORT && cursor->restype != RTLONG && cursor->restype != RTREAL) return kStatusOk;
    if (!readInt(cursor, layerSystem)) return kStatusOk;
    useLayerSystem = true;
  }
  AcDbObjectId id;
  if (!layerForKey(key, useLayerSystem, layerSystem, id)) return kStatusOk;
  AcDbLayerTableRecord* layer = nullptr;
  if (acdbOpenObject(layer, id, AcDb::kForRead) != Acad::eOk) return kStatusOk;
  const std::string name = layer->getName();
  layer->close();
  acedRetStr(name.c_str());
  return kStatusOk;
}

}  // namespace qs::elec
