// Single-line text and the attribute classes derived from it. Text is laid
// out and drawn with the host's stroke font, so its extents and the drawn
// glyphs agree exactly. Points are world points; the rotation is measured in
// the plane of the normal.
#pragma once

#include <string>

#include "db/db_entity.h"
#include "db/entity_util.h"

class AcDbText : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbText)
 public:
  AcDbText();
  AcDbText(const AcGePoint3d& position, const char* text, AcDbObjectId style = AcDbObjectId(), double height = 0.2,
           double rotation = 0.0);

  // The start of the baseline. For every alignment but left/baseline it
  // follows from the alignment point (see adjustAlignment).
  AcGePoint3d position() const;
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  // The reference point of justified text (both ends for aligned and fit).
  AcGePoint3d alignmentPoint() const;
  Acad::ErrorStatus setAlignmentPoint(const AcGePoint3d& p);
  // True for left/baseline text, which has no alignment point of its own.
  bool isDefaultAlignment() const;
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  double thickness() const;
  Acad::ErrorStatus setThickness(double t);
  double oblique() const;
  Acad::ErrorStatus setOblique(double angle);
  double rotation() const;
  Acad::ErrorStatus setRotation(double angle);
  double height() const;
  Acad::ErrorStatus setHeight(double h);
  double widthFactor() const;
  Acad::ErrorStatus setWidthFactor(double f);
  bool isMirroredInX() const;
  Acad::ErrorStatus mirrorInX(bool on);
  bool isMirroredInY() const;
  Acad::ErrorStatus mirrorInY(bool on);
  std::string textString() const;
  const char* textStringConst() const;
  Acad::ErrorStatus setTextString(const char* text);
  AcDbObjectId textStyle() const;
  Acad::ErrorStatus setTextStyle(AcDbObjectId style);
  AcDb::TextHorzMode horizontalMode() const;
  Acad::ErrorStatus setHorizontalMode(AcDb::TextHorzMode mode);
  AcDb::TextVertMode verticalMode() const;
  Acad::ErrorStatus setVerticalMode(AcDb::TextVertMode mode);
  // Recomputes the position (and for aligned or fit text the rotation) from
  // the alignment point after the text or its alignment changed.
  Acad::ErrorStatus adjustAlignment(const AcDbDatabase* db = nullptr);

  // Where the text is drawn: the baseline start and direction, the height
  // and width factor after alignment, and the box from the baseline to the
  // cap height (top-left, top-right, bottom-right, bottom-left).
  struct Placement {
    AcGePoint3d start;
    AcGeVector3d direction;
    double height = 0.0;
    double widthFactor = 1.0;
    double width = 0.0;
    AcGePoint3d box[4];
  };
  Placement placement() const;
  // The string as drawn (special-character codes resolved).
  std::string displayString() const;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  // Keeps the text readable under reflections: a mirrored text reads left
  // to right again, with its justification mirrored instead.
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

  // Group-code filing shared with the attribute classes: the first AcDbText
  // section, and the reading of text items wherever they appear.
  struct DxfState {
    AcGePoint3d position;
    AcGePoint3d alignment;
    bool alignmentGiven = false;
    // Styles are looked up by name in the database being read into.
    AcDbDatabase* db = nullptr;
  };
  void dxfOutTextSection(AcDbDxfFiler* filer) const;
  void resetTextDefaults();
  bool readTextItem(const qs::db::ent::DxfValue& v, DxfState& state);
  void finishTextRead(const DxfState& state);
  // Copies the text fields (not the entity properties) of another text.
  void copyTextFields(const AcDbText& other);
  // The point grips and snaps use: the position or the alignment point.
  AcGePoint3d referencePoint() const;
  void drawString(AcGiWorldDraw* wd, const std::string& text) const;

 private:
  AcGePoint3d position_;
  AcGePoint3d alignment_;
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
  double thickness_ = 0.0;
  double oblique_ = 0.0;
  double rotation_ = 0.0;
  double height_ = 0.2;
  double widthFactor_ = 1.0;
  int generation_ = 0;  // 2 backward (mirrored in x), 4 upside down
  std::string text_;
  AcDbObjectId style_;
  AcDb::TextHorzMode hmode_ = AcDb::kTextLeft;
  AcDb::TextVertMode vmode_ = AcDb::kTextBase;
};

// An attribute definition in a block: its tag, prompt and default value
// (the text string). Drawn (outside block references) as its tag.
class AcDbAttributeDefinition : public AcDbText {
  QS_RX_DECLARE_MEMBERS(AcDbAttributeDefinition)
 public:
  AcDbAttributeDefinition();
  AcDbAttributeDefinition(const AcGePoint3d& position, const char* defaultText, const char* tag,
                          const char* prompt, AcDbObjectId style = AcDbObjectId());

  std::string tag() const;
  const char* tagConst() const;
  Acad::ErrorStatus setTag(const char* tag);
  std::string prompt() const;
  const char* promptConst() const;
  Acad::ErrorStatus setPrompt(const char* prompt);
  bool isInvisible() const;
  Acad::ErrorStatus setInvisible(bool on);
  bool isConstant() const;
  Acad::ErrorStatus setConstant(bool on);
  bool isVerifiable() const;
  Acad::ErrorStatus setVerifiable(bool on);
  bool isPreset() const;
  Acad::ErrorStatus setPreset(bool on);
  bool lockPositionInBlock() const;
  Acad::ErrorStatus setLockPositionInBlock(bool on);
  Adesk::UInt16 fieldLength() const;
  Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);
  // The group-70 flags: 1 invisible, 2 constant, 4 verify, 8 preset.
  int flags() const { return flags_; }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  void subList() const override;

 private:
  std::string tag_;
  std::string prompt_;
  int flags_ = 0;
  bool lockPosition_ = false;
  Adesk::UInt16 fieldLength_ = 0;
};

// An attribute of a block reference: a tag and a value (the text string).
// Block references own their attributes by value (see AcDbBlockReference).
class AcDbAttribute : public AcDbText {
  QS_RX_DECLARE_MEMBERS(AcDbAttribute)
 public:
  AcDbAttribute();
  AcDbAttribute(const AcGePoint3d& position, const char* text, const char* tag, AcDbObjectId style = AcDbObjectId());

  std::string tag() const;
  const char* tagConst() const;
  Acad::ErrorStatus setTag(const char* tag);
  bool isInvisible() const;
  Acad::ErrorStatus setInvisible(bool on);
  bool isConstant() const;
  bool isVerifiable() const;
  bool isPreset() const;
  bool lockPositionInBlock() const;
  Adesk::UInt16 fieldLength() const;
  Acad::ErrorStatus setFieldLength(Adesk::UInt16 length);
  // Takes the definition's text, tag, flags and properties and places the
  // attribute by the reference's block transform.
  Acad::ErrorStatus setAttributeFromBlock(const AcDbAttributeDefinition* def, const AcGeMatrix3d& blockTransform);
  const qs::db::FileHandle& fileHandle() const { return fileHandle_; }

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  void subList() const override;

 private:
  std::string tag_;
  int flags_ = 0;
  bool lockPosition_ = false;
  Adesk::UInt16 fieldLength_ = 0;
  qs::db::FileHandle fileHandle_;
};
