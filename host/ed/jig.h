// Jigs: a command drags an entity while the user gives points, angles or
// distances. The command derives from AcEdJig, creates its entity, and calls
// drag() once per user action; drag() calls the command's sampler(), which
// calls one acquire... function; when the sampler reports kNormal drag()
// calls update() so the entity follows the new value.
//
// This host has no pointer to drag with: every acquire... takes one answer
// from the input source (see ed/input.h) and that answer is final, so
// drag() returns the sampler's status after one answer:
//   kNormal    a value was given (update() has been called)
//   kNoChange  the same value as the previous acquire... of this jig
//   kKW1..kKW9 the n-th keyword of setKeywordList (acedGetInput has it)
//   kNull      Enter, when kNullResponseAccepted is set (else asked again)
//   kCancel    Esc, or no answer left
//   kOther     arbitrary text, when kAcceptOtherInputString is set
//              (acedGetInput has it)
// Values are world coordinates (answers are typed in the UCS).
//
// A front end with a pointer drags for real: it installs a drag hook, and
// drag() then keeps calling the sampler with the point under the pointer
// (provisional samples: kNoChange when it has not moved, else update()
// follows and the hook shows the entity) until an answer makes the value
// final. A final answer equal to the last sample is kNormal then, the
// entity already being where the user put it. Without a hook nothing of
// this runs and every answer is final, as above. With a base
// point, kGovernedByOrthoMode and ORTHOMODE on, a point is pulled onto the
// horizontal or vertical through the base (in the UCS), unless kNoOrthoMode.
#pragma once

#include <functional>
#include <string>

#include "db/db_entity.h"

class AcEdJig {
 public:
  enum DragStatus {
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1 = 1,
    kKW2 = 2,
    kKW3 = 3,
    kKW4 = 4,
    kKW5 = 5,
    kKW6 = 6,
    kKW7 = 7,
    kKW8 = 8,
    kKW9 = 9,
  };

  enum UserInputControls {
    kGovernedByOrthoMode = 0x0001,
    kNullResponseAccepted = 0x0002,
    kDontEchoCancelForCtrlC = 0x0004,
    kDontUpdateLastPoint = 0x0008,
    kNoDwgLimitsChecking = 0x0010,
    kNoZeroResponseAccepted = 0x0020,
    kNoNegativeResponseAccepted = 0x0040,
    kAccept3dCoordinates = 0x0080,
    kAcceptMouseUpMessages = 0x0100,
    kAnyBlankTerminatesInput = 0x0200,
    kInitialBlankTerminatesInput = 0x0400,
    kAcceptOtherInputString = 0x0800,
    kGovernedByUCSDetect = 0x1000,
    kNoZDirectionOrtho = 0x2000,
    kImpliedFaceForUCSChange = 0x4000,
    kUseBasePointElevation = 0x8000,
    kNoOrthoMode = 0x10000,
  };

  AcEdJig() = default;
  virtual ~AcEdJig() = default;

  // One user action: the prompt, one answer, sampler(), and update() for kNormal.
  DragStatus drag();
  virtual DragStatus sampler() = 0;
  virtual bool update() = 0;
  virtual AcDbEntity* entity() const = 0;
  // Appends entity() to model space of the drawing being worked on and
  // closes it (the database owns it from then on); null on failure.
  AcDbObjectId append();

  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);
  // Angles in radians, counterclockwise in the UCS.
  DragStatus acquireAngle(double& angle);
  DragStatus acquireAngle(double& angle, const AcGePoint3d& basePoint);
  DragStatus acquireDist(double& distance);
  DragStatus acquireDist(double& distance, const AcGePoint3d& basePoint);

  // Waits for the pointer to move (true, with the point under it in world
  // coordinates) or for an answer to be queued (false). base is the
  // acquire's base point (world), or null; first is set for the first
  // sample of a drag, which the pointer's present place may answer at once.
  using DragHook = std::function<bool(AcEdJig& jig, const AcGePoint3d* base, bool first, AcGePoint3d& world)>;
  static void setDragHook(DragHook hook);
  static bool hasDragHook();

  const char* keywordList() const { return keywords_.c_str(); }
  void setKeywordList(const char* keywords) { keywords_ = keywords ? keywords : ""; }
  const char* dispPrompt() const { return prompt_.c_str(); }
  void setDispPrompt(const char* prompt) { prompt_ = prompt ? prompt : ""; }
  UserInputControls userInputControls() const { return controls_; }
  void setUserInputControls(UserInputControls controls) { controls_ = controls; }

 private:
  enum class Want { Point, Angle, Distance };
  DragStatus acquire(Want want, const AcGePoint3d* base, AcGePoint3d& point, double& value);
  // Records the value got and hands it out; kNoChange when it equals the last.
  DragStatus settle(Want want, const AcGePoint3d& gotPoint, double gotValue, AcGePoint3d& point, double& value,
                    bool final);
  bool has(UserInputControls flag) const { return (controls_ & flag) != 0; }

  std::string keywords_;
  std::string prompt_;
  UserInputControls controls_ = static_cast<UserInputControls>(0);
  bool haveLast_ = false;  // a previous acquire... gave a value
  bool dragging_ = false;     // drag() runs with a drag hook
  bool prompted_ = false;     // ... and has shown the prompt of this drag
  bool provisional_ = false;  // the last acquire... gave a pointer sample
  AcGePoint3d lastPoint_;
  double lastValue_ = 0.0;
};

inline AcEdJig::UserInputControls operator|(AcEdJig::UserInputControls a, AcEdJig::UserInputControls b) {
  return static_cast<AcEdJig::UserInputControls>(static_cast<int>(a) | static_cast<int>(b));
}
