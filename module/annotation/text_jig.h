// Places a multi-line text interactively: the text follows the cursor until
// the user picks its insertion point (or, about a base point, its angle).
// Given a path of segments (a feeder, say), the text snaps to the nearest
// one: it turns to run along it, sits half a text height off the line on the
// cursor's side and changes its attachment so the edge facing the line stays
// next to it. The keyword "Snap" switches snapping on and off while dragging.
#pragma once

#include <string>
#include <vector>

#include "db/entities.h"
#include "ed/jig.h"

class TextJig : public AcEdJig {
 public:
  enum Mode { kPickPoint = 0, kPickPointFromBase = 1, kPickAngle = 2 };

  TextJig() = default;
  // Deletes the text unless it went into a drawing or was released.
  ~TextJig() override;
  TextJig(const TextJig&) = delete;
  TextJig& operator=(const TextJig&) = delete;

  // Each creates the text, sets it up and runs the drag; false when the user
  // cancelled (the text is then gone). status is the drag's last status.
  bool placeText(const std::string& prompt, const std::string& keywords, const std::string& contents,
                 AcDbObjectId style, double height, AcDbObjectId layer, int attachment, DragStatus& status);
  // A width of -1.0 leaves the text's width alone.
  bool placeTextWithWidth(const std::string& prompt, const std::string& keywords, const std::string& contents,
                          AcDbObjectId style, double height, AcDbObjectId layer, int attachment, double width,
                          DragStatus& status);
  // Rubber band from the base point; the text keeps the rotation given.
  bool placeTextFromBase(const std::string& prompt, const std::string& keywords, const std::string& contents,
                         AcDbObjectId style, double height, AcDbObjectId layer, int attachment,
                         const AcGePoint3d& basePoint, double rotation, double width, DragStatus& status);
  // The text sits at the base point; the user gives its angle.
  bool rotateTextAboutBase(const std::string& prompt, const std::string& keywords, const std::string& contents,
                           AcDbObjectId style, double height, AcDbObjectId layer, int attachment,
                           const AcGePoint3d& basePoint, double width, DragStatus& status);

  // Segments to snap to (vertex i-1 to vertex i), kept by the caller for the
  // drag. centreOnLine puts the text on the line instead of beside it. The
  // prompts are shown while snapping is on and off. Call before placing.
  void setSnapPath(const std::vector<AcGePoint3d>* path, bool centreOnLine, const std::string& promptSnapOn,
                   const std::string& promptSnapOff);

  DragStatus sampler() override;
  bool update() override;
  AcDbEntity* entity() const override;

  // The text being placed (null after a cancel); the jig still owns it.
  AcDbMText* text() const { return text_; }
  // Hands the text over to the caller.
  AcDbMText* releaseText();
  bool snapped() const { return snapped_; }
  bool snappingOn() const { return snappingOn_; }
  double actualWidth() const { return actualWidth_; }
  double raise() const { return raise_; }

 private:
  void setUp(const std::string& contents, AcDbObjectId style, double height, AcDbObjectId layer, int attachment);
  bool run(const std::string& prompt, const std::string& keywords, DragStatus& status);
  // Index of the nearest segment within reach of p, or 0 for none.
  size_t nearestSegment(const AcGePoint3d& p, double reach, AcGePoint3d& closest) const;

  AcDbMText* text_ = nullptr;
  AcGePoint3d currentPoint_;
  AcGePoint3d lastPoint_;
  AcGePoint3d basePoint_;
  double raise_ = 0.0;
  double rotation_ = 0.0;
  int attachment_ = AcDbMText::kTopLeft;
  int mode_ = kPickPoint;
  const std::vector<AcGePoint3d>* snapPath_ = nullptr;
  bool centreOnLine_ = false;
  bool snapped_ = false;
  bool snapOption_ = false;
  bool snappingOn_ = true;
  std::string promptSnapOn_;
  std::string promptSnapOff_;
  std::string keywords_;
  double actualWidth_ = 0.0;
};
