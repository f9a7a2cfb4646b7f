// Block references: a block definition placed with a position, rotation,
// scale factors and normal, plus the attributes of this placement.
//
// Ownership: attributes are owned by their reference by value, like the
// vertices of AcDb2dPolyline. They are AcDbAttribute entities that never
// become database objects: the reference keeps them in memory, files them
// inside its own record, copies them when it is cloned, transforms and draws
// them with itself and deletes them with itself. Reach them with
// numAttributes()/attributeAt() or attributeIterator(). A drawing-file writer
// writes each attribute (dxfOutFields) as an ATTRIB entity after the INSERT
// (whose group 66 is then 1) and ends with a SEQEND; a reader hands every
// ATTRIB it reads to appendAttribute of the INSERT before it.
#pragma once

#include <memory>
#include <vector>

#include "db/db_entity.h"
#include "db/entity_iterator.h"
#include "db/entity_text.h"

class AcDbBlockReference : public AcDbEntity {
  QS_RX_DECLARE_MEMBERS(AcDbBlockReference)
 public:
  AcDbBlockReference();
  AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord);
  ~AcDbBlockReference() override;

  AcDbObjectId blockTableRecord() const;
  Acad::ErrorStatus setBlockTableRecord(AcDbObjectId id);
  // The insertion point, a world point.
  AcGePoint3d position() const;
  Acad::ErrorStatus setPosition(const AcGePoint3d& p);
  // Turn about the normal, radians.
  double rotation() const;
  Acad::ErrorStatus setRotation(double angle);
  AcGeScale3d scaleFactors() const;
  Acad::ErrorStatus setScaleFactors(const AcGeScale3d& scale);
  AcGeVector3d normal() const;
  Acad::ErrorStatus setNormal(const AcGeVector3d& n);
  // Maps block coordinates to world coordinates: the block's base point goes
  // to the position, then scale, rotation and the normal's plane apply.
  AcGeMatrix3d blockTransform() const;
  // Takes position, normal, rotation and scales from a transform of that
  // form; eNotApplicable for a transform that shears.
  Acad::ErrorStatus setBlockTransform(const AcGeMatrix3d& xform);
  // The block's base point (the origin of its record; 0 when it cannot be
  // opened).
  AcGePoint3d blockOrigin() const;

  // --- attributes ---------------------------------------------------------------------
  // Takes ownership of an attribute that belongs to nothing yet.
  Acad::ErrorStatus appendAttribute(AcDbAttribute* attribute);
  Acad::ErrorStatus appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute);
  Acad::ErrorStatus removeAttributeAt(int index);
  int numAttributes() const;
  const AcDbAttribute* attributeAt(int index) const;
  AcDbAttribute* attributeAt(int index);
  // The handle of the end of the attributes in a file.
  const qs::db::FileHandle& sequenceEndHandle() const { return sequenceEnd_; }
  // The first attribute with this tag (exact comparison); null when none.
  const AcDbAttribute* attribute(const char* tag) const;
  // Walks the attributes in order; entity() gives each attribute, objectId()
  // is null because attributes are owned by value. The caller deletes it.
  AcDbObjectIterator* attributeIterator() const;

  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

 protected:
  // The block's entities under the block transform, then the attributes.
  // Attribute definitions are not drawn, except constant ones (as their
  // text).
  bool subWorldDraw(AcGiWorldDraw* wd) const override;
  Acad::ErrorStatus subTransformBy(const AcGeMatrix3d& xform) override;
  // One grip, at the position; moving it moves the attributes too.
  Acad::ErrorStatus subGetGripPoints(AcGePoint3dArray& gripPoints, AcDbIntArray& osnapModes,
                                     AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subMoveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) override;
  // The insertion point for kOsModeIns; other modes snap to the block's
  // entities as placed.
  Acad::ErrorStatus subGetOsnapPoints(AcDb::OsnapMode mode, Adesk::GsMarker gsSelectionMark,
                                      const AcGePoint3d& pickPoint, const AcGePoint3d& lastPoint,
                                      const AcGeMatrix3d& viewXform, AcGePoint3dArray& snapPoints,
                                      AcDbIntArray& geomIds) const override;
  Acad::ErrorStatus subGetGeomExtents(AcDbExtents& extents) const override;
  // Copies of the block's entities placed by the block transform (attribute
  // definitions skipped) and a single-line text for every visible attribute.
  Acad::ErrorStatus subExplode(AcDbVoidPtrArray& entitySet) const override;
  void subList() const override;

 private:
  // Copies of the block's entities placed by the block transform.
  Acad::ErrorStatus placedEntities(std::vector<std::unique_ptr<AcDbEntity>>& out, bool constantDefsAsText) const;

  qs::db::FileHandle sequenceEnd_;

  AcDbObjectId block_;
  AcGePoint3d position_;
  double rotation_ = 0.0;
  AcGeScale3d scale_{1.0, 1.0, 1.0};
  AcGeVector3d normal_ = AcGeVector3d::kZAxis;
  std::vector<std::unique_ptr<AcDbAttribute>> attributes_;
};
