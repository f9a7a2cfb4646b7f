// Multi-line text. Contents may carry formatting codes; they are read into
// styled runs and laid out in lines (gi/mtext_format.h), and the text's
// metrics come from that same layout, so a frame
// computed from location, attachment, actualWidth() and actualHeight()
// fits the drawn lines exactly (descenders of the last line hang below it, as
// they hang below the baseline of single-line text).
#pragma once

#include <string>
#include <vector>

#include "db/db_entity.h"
#include "db/entity_util.h"
#include "gi/mtext_format.h"

class AcDbMText : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbMText)
 public:
  // The point of the text's box that sits on the location.
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter = 2, kTopRight = 3,
    kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
    kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9,
  };
  enum FlowDirection { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };

  AcDbMText();

  AcGePoint3d location() const;
  Acad::ErrorStatus setLocation(const AcGePoint3d& p);
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  // The reading direction (unit, in the plane of the normal).
  AcGeVector3d direction() const;
  Acad::ErrorStatus setDirection(const AcGeVector3d& d);
  // The reading direction as an angle in the plane of the normal.
  double rotation() const;
  Acad::ErrorStatus setRotation(double angle);
  // The wrapping width; 0 or 10000 and more means no wrapping.
  double width() const;
  Acad::ErrorStatus setWidth(double w);
  double textHeight() const;
  Acad::ErrorStatus setTextHeight(double h);
  AttachmentPoint attachment() const;
  Acad::ErrorStatus setAttachment(AttachmentPoint a);
  FlowDirection flowDirection() const;
  Acad::ErrorStatus setFlowDirection(FlowDirection f);
  std::string contents() const;
  const char* contentsConst() const;
  Acad::ErrorStatus setContents(const char* text);
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);
  double lineSpacingFactor() const;
  Acad::ErrorStatus setLineSpacingFactor(double f);
  int lineSpacingStyle() const;
  Acad::ErrorStatus setLineSpacingStyle(int style);

  // --- metrics from the stroke-font layout --------------------------------------------
  double actualWidth() const;
  // From the top of the first line's capitals to the last line's baseline.
  double actualHeight() const;
  double ascent() const;
  double descent() const;
  // The contents without formatting codes; paragraphs separated by "\n".
  std::string text() const;
  // The box corners: top-left, top-right, bottom-left, bottom-right.
  Acad::ErrorStatus getBoundingPoints(AcGePoint3dArray& points) const;

  // One laid-out line: its text and the start of its baseline.
  struct Line {
    std::string text;
    AcGePoint3d start;
    double width = 0.0;
  };
  std::vector<Line> lines() const;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  // One text call per laid-out line.
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  // Keeps the text readable under reflections by mirroring the attachment.
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  // One single-line text per laid-out line.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  struct Layout {
    qs::gi::MTextLayout styled;  // in the text's own frame
    std::vector<Line> lines;
    double width = 0.0;
    double height = 0.0;
    AcGePoint3d box[4];  // top-left, top-right, bottom-right, bottom-left
  };
  Layout layout() const;
  AcGePoint3d place(double x, double y) const;

  AcGePoint3d location_;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
  AcGeVector3d direction_ = AcGeVector3d::kXAxis;
  std::string contents_;
  AttachmentPoint attachment_ = kTopLeft;
  FlowDirection flow_ = kLtoR;
  double width_ = 0.0;
  double textHeight_ = 0.2;
  AcDbObjectId style_;
  double lineSpacingFactor_ = 1.0;
  int lineSpacingStyle_ = 1;
};
