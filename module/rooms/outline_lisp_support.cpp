#include "rooms/outline_lisp_support.h"

#include <algorithm>

#include "core/layer_utils.h"

namespace qs::elec {

bool lookUpOutlineStyle(const OutlineStyleKeys& keys, OutlineStyle& style) {
  if (!textStyleForKey(keys.textStyle, style.textStyle, style.textHeight)) {
    acutPrintf("%s", keys.missingTextStyle);
    return false;
  }
  if (!layerForKey(keys.outlineLayer, false, 0, style.outlineLayer)) {
    acutPrintf("%s", keys.missingOutlineLayer);
    return false;
  }
  if (!layerForKey(keys.labelLayer, false, 0, style.labelLayer)) {
    acutPrintf("%s", keys.missingLabelLayer);
    return false;
  }
  if (!layerForKey(keys.leaderLayer, false, 0, style.leaderLayer)) {
    acutPrintf("%s", keys.missingLeaderLayer);
    return false;
  }
  return true;
}

void applyOutlineStyle(LabelledOutline& entity, const OutlineStyle& style, const std::string& arrowBlock,
                       double arrowScale) {
  entity.setLayer(style.outlineLayer, true);
  entity.setLabelTextStyle(style.textStyle);
  entity.setLabelLayer(style.labelLayer);
  entity.setTextHeight(style.textHeight);
  entity.setLeaderLayer(style.leaderLayer);
  entity.setLeaderArrow(arrowBlock, arrowScale);
}

AcGePoint3d ucsToWorld(const ads_point p) {
  resbuf from;
  resbuf to;
  from.restype = RTSHORT;
  from.resval.rint = 1;
  to.restype = RTSHORT;
  to.resval.rint = 0;
  ads_point out;
  if (acedTrans(p, &from, &to, 0, out) != RTNORM) return {p[0], p[1], p[2]};
  return {out[0], out[1], out[2]};
}

int restyleOutline(LabelledOutline& entity, const OutlineStyleKeys& keys, const resbuf*& c) {
  std::string arrowBlock;
  double arrowScale = 0.0;
  if (!readString(c, arrowBlock) || !readReal(c, arrowScale)) return kStatusWrongType;
  OutlineStyle style;
  if (!lookUpOutlineStyle(keys, style)) return kStatusOk;
  applyOutlineStyle(entity, style, arrowBlock, arrowScale);
  acedRetT();
  return kStatusOk;
}

OutlineSelection::~OutlineSelection() {
  if (valid_) acedSSFree(ss_);
}

bool OutlineSelection::select(const char* mode, const void* pt1, const void* pt2, const char* dxfName) {
  resbuf* filter = acutBuildList(0, dxfName, 0);
  valid_ = acedSSGet(mode, pt1, pt2, filter, ss_) == RTNORM;
  acutRelRb(filter);
  if (!valid_) return false;
  std::int32_t length = 0;
  acedSSLength(ss_, &length);
  for (std::int32_t i = 0; i < length; ++i) {
    ads_name name;
    AcDbObjectId id;
    if (acedSSName(ss_, i, name) == RTNORM && acdbGetObjectId(id, name) == Acad::eOk) ids_.push_back(id);
  }
  return !ids_.empty();
}

int firstCrossedEdge(const std::vector<AcGePoint2d>& outline, const AcGeLineSeg2d& s, AcGePoint2d& crossing) {
  for (std::size_t i = 0; i + 1 < outline.size(); ++i) {
    if (s.intersectWith(AcGeLineSeg2d(outline[i], outline[i + 1]), crossing)) return static_cast<int>(i);
  }
  return -1;
}

int firstVertexInBox(const std::vector<AcGePoint2d>& outline, const AcGePoint3d& corner1,
                     const AcGePoint3d& corner2) {
  const double minX = std::min(corner1.x, corner2.x);
  const double maxX = std::max(corner1.x, corner2.x);
  const double minY = std::min(corner1.y, corner2.y);
  const double maxY = std::max(corner1.y, corner2.y);
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const AcGePoint2d& v = outline[i];
    if (v.x >= minX && v.x <= maxX && v.y >= minY && v.y <= maxY) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qs::elec
