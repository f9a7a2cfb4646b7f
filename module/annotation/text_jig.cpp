#include "annotation/text_jig.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "ge/angle.h"

namespace {

constexpr const char* kDefaultPrompt = "\nSpecify text insertion point: ";
constexpr const char* kSnapKeyword = "Snap,S";
// The angle limits below are compared with this value of pi and a small
// margin, so a segment pointing straight up or down gets one fixed answer.
constexpr double kPi = 3.14159265;
constexpr double kMargin = 0.0001;

double planAngle(const AcGePoint3d& from, const AcGePoint3d& to) {
  return qs::ge::normalizeAngle(std::atan2(to.y - from.y, to.x - from.x));
}

AcGePoint3d closestOnSegment(const AcGePoint3d& a, const AcGePoint3d& b, const AcGePoint3d& p) {
  const AcGeVector3d ab = b - a;
  const double len2 = ab.dotProduct(ab);
  if (len2 == 0.0) return a;
  const double t = std::clamp((p - a).dotProduct(ab) / len2, 0.0, 1.0);
  return a + ab * t;
}

// The position (from 1) of the snap keyword among the blank-separated
// keywords, as a keyword drag status; 0 when it is not among the first nine.
int snapKeywordStatus(const std::string& keywords) {
  std::istringstream in(keywords);
  std::string token;
  int position = 0;
  while (in >> token) {
    ++position;
    if (token == kSnapKeyword) return position <= 9 ? position : 0;
  }
  return 0;
}

}  // namespace

TextJig::~TextJig() {
  if (text_ != nullptr && text_->objectId().isNull()) delete text_;
}

AcDbMText* TextJig::releaseText() {
  AcDbMText* t = text_;
  text_ = nullptr;
  return t;
}

void TextJig::setSnapPath(const std::vector<AcGePoint3d>* path, bool centreOnLine, const std::string& promptSnapOn,
                          const std::string& promptSnapOff) {
  snapPath_ = path;
  centreOnLine_ = centreOnLine;
  promptSnapOn_ = promptSnapOn;
  promptSnapOff_ = promptSnapOff;
  snapOption_ = true;
  snapped_ = false;
}

void TextJig::setUp(const std::string& contents, AcDbObjectId style, double height, AcDbObjectId layer,
                    int attachment) {
  if (text_ != nullptr && text_->objectId().isNull()) delete text_;
  text_ = new AcDbMText();
  text_->setContents(contents.c_str());
  if (!style.isNull()) text_->setTextStyle(style);
  text_->setTextHeight(height);
  if (!layer.isNull()) text_->setLayer(layer, true);
  text_->setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
}

bool TextJig::placeText(const std::string& prompt, const std::string& keywords, const std::string& contents,
                        AcDbObjectId style, double height, AcDbObjectId layer, int attachment, DragStatus& status) {
  return placeTextWithWidth(prompt, keywords, contents, style, height, layer, attachment, -1.0, status);
}

bool TextJig::placeTextWithWidth(const std::string& prompt, const std::string& keywords, const std::string& contents,
                                 AcDbObjectId style, double height, AcDbObjectId layer, int attachment, double width,
                                 DragStatus& status) {
  mode_ = kPickPoint;
  attachment_ = attachment;
  setUp(contents, style, height, layer, attachment);
  if (width != -1.0) text_->setWidth(width);
  return run(prompt, keywords, status);
}

bool TextJig::placeTextFromBase(const std::string& prompt, const std::string& keywords, const std::string& contents,
                                AcDbObjectId style, double height, AcDbObjectId layer, int attachment,
                                const AcGePoint3d& basePoint, double rotation, double width, DragStatus& status) {
  mode_ = kPickPointFromBase;
  attachment_ = attachment;
  basePoint_ = basePoint;
  rotation_ = rotation;
  setUp(contents, style, height, layer, attachment);
  text_->setRotation(rotation);
  if (width != -1.0) text_->setWidth(width);
  return run(prompt, keywords, status);
}

bool TextJig::rotateTextAboutBase(const std::string& prompt, const std::string& keywords, const std::string& contents,
                                  AcDbObjectId style, double height, AcDbObjectId layer, int attachment,
                                  const AcGePoint3d& basePoint, double width, DragStatus& status) {
  mode_ = kPickAngle;
  basePoint_ = basePoint;
  setUp(contents, style, height, layer, attachment);
  text_->setLocation(basePoint);
  if (width != -1.0) text_->setWidth(width);
  return run(prompt, keywords, status);
}

bool TextJig::run(const std::string& prompt, const std::string& keywords, DragStatus& status) {
  raise_ = text_->ascent() - text_->textHeight();
  setDispPrompt(snapOption_ ? promptSnapOn_.c_str() : prompt.empty() ? kDefaultPrompt : prompt.c_str());
  keywords_ = keywords;
  if (snapOption_) keywords_ += std::string(" ") + kSnapKeyword + " ";
  setKeywordList(keywords_.c_str());
  const int snapStatus = snapOption_ ? snapKeywordStatus(keywords_) : 0;

  status = drag();
  while (snapStatus != 0 && status == static_cast<DragStatus>(snapStatus)) {
    snappingOn_ = !snappingOn_;
    setDispPrompt(snappingOn_ ? promptSnapOn_.c_str() : promptSnapOff_.c_str());
    status = drag();
  }
  actualWidth_ = text_->actualWidth();
  if (status == kCancel) {
    delete text_;
    text_ = nullptr;
    return false;
  }
  return true;
}

size_t TextJig::nearestSegment(const AcGePoint3d& p, double reach, AcGePoint3d& closest) const {
  size_t best = 0;
  double bestDistance = reach;
  for (size_t i = 1; i < snapPath_->size(); ++i) {
    const AcGePoint3d c = closestOnSegment((*snapPath_)[i - 1], (*snapPath_)[i], p);
    const double d = c.distanceTo(p);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      closest = c;
    }
  }
  return best;
}

AcEdJig::DragStatus TextJig::sampler() {
  if (!keywords_.empty() || snapOption_) {
    setUserInputControls(kNullResponseAccepted);
    setKeywordList(keywords_.c_str());
  }
  if (mode_ == kPickAngle) {
    double angle = rotation_;
    const DragStatus st = acquireAngle(angle, basePoint_);
    if (st != kNormal) return st;
    if (angle == rotation_) return kNoChange;
    rotation_ = angle;
    text_->setRotation(angle);
    text_->setLocation(basePoint_);
    return kNormal;
  }
  const DragStatus st = mode_ == kPickPointFromBase ? acquirePoint(currentPoint_, basePoint_)
                                                    : acquirePoint(currentPoint_);
  // The host's acquire answers kNoChange itself for the point of last time.
  if (st != kNormal) return st;
  // The text's top follows the cursor, whatever the style's ascent.
  AcGePoint3d p = currentPoint_ + AcGeVector3d(0.0, raise_, 0.0);
  snapped_ = false;
  int attachment = attachment_;
  if (snapPath_ != nullptr && snappingOn_) {
    text_->setRotation(rotation_);
    const double height = text_->textHeight();
    AcGePoint3d c;
    if (const size_t i = nearestSegment(p, 2.0 * height, c); i != 0) {
      const bool top = attachment >= 1 && attachment <= 3;
      const bool bottom = attachment >= 7 && attachment <= 9;
      AcGePoint3d placed = c;
      if (!centreOnLine_) {
        const AcGeVector3d away = p - c;
        if (!away.isZeroLength()) placed = c + away.normal() * (0.5 * height);
        // Cursor above the line: the text's bottom edge faces the line.
        const double a = planAngle(c, placed);
        if (a > kPi / 2 - kMargin && a < 3 * kPi / 2 - kMargin) {
          if (top) attachment += 6;
        } else if (bottom) {
          attachment -= 6;
        }
      } else if (top) {
        attachment += 3;
      }
      p = placed;
      double rotation = planAngle((*snapPath_)[i - 1], (*snapPath_)[i]);
      if (rotation > kPi / 2 + kMargin && rotation < 3 * kPi / 2 + kMargin) rotation += std::numbers::pi;
      text_->setRotation(rotation);
      snapped_ = true;
    }
  }
  text_->setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
  text_->setLocation(p);
  lastPoint_ = currentPoint_;
  return st;
}

bool TextJig::update() { return true; }

AcDbEntity* TextJig::entity() const {
  if (mode_ == kPickAngle && text_ != nullptr) text_->setRotation(rotation_);
  return text_;
}
