// Basic types of the drawing database: integer aliases, statuses, enums,
// growable arrays, colours and handles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Adesk {
using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Boolean = bool;
using GsMarker = std::intptr_t;
using LongPtr = std::intptr_t;
constexpr bool kTrue = true;
constexpr bool kFalse = false;
}  // namespace Adesk

namespace Acad {
// Statuses of database calls. The numbers of the ones plug-ins test for are
// fixed: 13 for an id whose object is not in the database, 87 for a write
// open on a locked layer, 301 for a record of a newer version than the class
// knows (the object is kept as a proxy).
enum ErrorStatus : int {
  eOk = 0,
  eNotImplementedYet = 1,
  eNotApplicable = 2,
  eInvalidInput = 3,
  eAmbiguousInput = 4,
  eAmbiguousOutput = 5,
  eOutOfMemory = 6,
  eBufferTooSmall = 7,
  eInvalidOpenState = 8,
  eEntityInInactiveLayout = 9,
  eHandleExists = 10,
  eNullHandle = 11,
  eBrokenHandle = 12,
  eUnknownHandle = 13,
  eHandleInUse = 14,
  eNullObjectPointer = 15,
  eNullObjectId = 16,
  eNullBlockName = 17,
  eContainerNotEmpty = 18,
  eNullEntityPointer = 20,
  eIllegalEntityType = 21,
  eKeyNotFound = 22,
  eDuplicateKey = 23,
  eInvalidIndex = 24,
  eDuplicateIndex = 25,
  eAlreadyInDb = 26,
  eOutOfDisk = 27,
  eDeletedEntry = 28,
  eNegativeValueNotAllowed = 29,
  eInvalidExtents = 30,
  eInvalidAdsName = 31,
  eInvalidSymbolTableName = 32,
  eInvalidKey = 33,
  eWrongObjectType = 34,
  eWrongDatabase = 35,
  eObjectToBeDeleted = 36,
  eInvalidDwgVersion = 37,
  eAnonymousEntry = 38,
  eIllegalReplacement = 39,
  eEndOfObject = 40,
  eEndOfFile = 41,
  eIsReading = 42,
  eIsWriting = 43,
  eNotOpenForRead = 44,
  eNotOpenForWrite = 45,
  eNotThatKindOfClass = 46,
  eInvalidBlockName = 47,
  eMissingDxfField = 48,
  eDuplicateDxfField = 49,
  eInvalidDxfCode = 50,
  eInvalidResBuf = 51,
  eBadDxfSequence = 52,
  eFilerError = 53,
  eVertexAfterFace = 54,
  eInvalidFaceVertexIndex = 55,
  eInvalidMeshVertexIndex = 56,
  eOtherObjectsBusy = 57,
  eMustFirstAddBlockToDb = 58,
  eCannotNestBlockDefs = 59,
  eDwgRecoveredOK = 60,
  eDwgNotRecoverable = 61,
  eDxfPartiallyRead = 62,
  eDxfReadAborted = 63,
  eCannotBeErasedByCaller = 70,
  eWasErased = 80,
  eWasOpenForRead = 81,
  eWasOpenForWrite = 82,
  eWasOpenForUndo = 83,
  eWasNotifying = 84,
  eWasOpenForNotify = 85,
  eAtMaxReaders = 86,
  eOnLockedLayer = 87,
  eFileNotFound = 90,
  eCantOpenFile = 91,
  eFileAccessErr = 92,
  eFileSharingViolation = 93,
  eUndoOperationNotValid = 100,
  eNoUndoInProgress = 101,
  eMakeMeProxy = 301,
  eNotInDatabase = 302,
};
}  // namespace Acad

namespace AcDb {
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };

// Filer kinds; the numbers are stable because plug-ins compare them.
enum FilerType {
  kFileFiler = 0,
  kCopyFiler = 1,
  kUndoFiler = 2,
  kBagFiler = 3,
  kIdXlateFiler = 4,
  kPageFiler = 5,
  kDeepCloneFiler = 6,
  kIdFiler = 7,
  kPurgeFiler = 8,
  kWblockCloneFiler = 9,
};

enum LineWeight : int {
  kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18, kLnWt020 = 20,
  kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50, kLnWt053 = 53, kLnWt060 = 60,
  kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100, kLnWt106 = 106, kLnWt120 = 120,
  kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211,
  kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3,
};

enum OsnapMode {
  kOsModeEnd = 1,
  kOsModeMid = 2,
  kOsModeCen = 3,
  kOsModeNode = 4,
  kOsModeQuad = 5,
  kOsModeIntersec = 6,
  kOsModeIns = 7,
  kOsModePerp = 8,
  kOsModeTan = 9,
  kOsModeNear = 10,
  kOsModeApint = 11,
  kOsModePar = 12,
  kOsModeStart = 13,
};

enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };

enum Visibility { kVisible = 0, kInvisible = 1 };

// Multi-line text attachment: the point of the text box at its location.
enum AttachmentPoint {
  kTopLeft = 1, kTopCenter = 2, kTopRight = 3,
  kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
  kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9,
};

enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };

enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };

enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore = 1, kDrcReplace = 2, kDrcXrefMangleName = 3,
                              kDrcMangleName = 4, kDrcUnmangleName = 5 };

enum SaveType { kR12Save = 0, kR13Save = 1 };
}  // namespace AcDb

// A growable array with the interface plug-in code is written against. The
// grow length is kept for callers that set it; storage is a std::vector.
template <class T>
class AcArray {
 public:
  AcArray() = default;
  explicit AcArray(int physicalLength, int growLength = 8) : grow_(growLength) { v_.reserve(std::max(0, physicalLength)); }
  AcArray(std::initializer_list<T> items) : v_(items) {}

  int length() const { return static_cast<int>(v_.size()); }
  int logicalLength() const { return length(); }
  bool isEmpty() const { return v_.empty(); }
  int growLength() const { return grow_; }
  AcArray& setGrowLength(int n) {
    grow_ = n;
    return *this;
  }
  AcArray& setLogicalLength(int n) {
    v_.resize(static_cast<size_t>(std::max(0, n)));
    return *this;
  }
  AcArray& setPhysicalLength(int n) {
    if (n < length()) v_.resize(static_cast<size_t>(std::max(0, n)));
    v_.reserve(static_cast<size_t>(std::max(0, n)));
    return *this;
  }
  int append(const T& x) {
    v_.push_back(x);
    return length() - 1;
  }
  AcArray& append(const AcArray& other) {
    v_.insert(v_.end(), other.v_.begin(), other.v_.end());
    return *this;
  }
  AcArray& insertAt(int i, const T& x) {
    v_.insert(v_.begin() + i, x);
    return *this;
  }
  AcArray& removeAt(int i) {
    v_.erase(v_.begin() + i);
    return *this;
  }
  AcArray& removeFirst() { return removeAt(0); }
  AcArray& removeLast() {
    v_.pop_back();
    return *this;
  }
  AcArray& removeAll() {
    v_.clear();
    return *this;
  }
  bool remove(const T& x) {
    auto it = std::find(v_.begin(), v_.end(), x);
    if (it == v_.end()) return false;
    v_.erase(it);
    return true;
  }
  bool contains(const T& x) const { return std::find(v_.begin(), v_.end(), x) != v_.end(); }
  bool find(const T& x, int& index) const {
    auto it = std::find(v_.begin(), v_.end(), x);
    if (it == v_.end()) return false;
    index = static_cast<int>(it - v_.begin());
    return true;
  }
  AcArray& reverse() {
    std::reverse(v_.begin(), v_.end());
    return *this;
  }
  T& at(int i) { return v_.at(static_cast<size_t>(i)); }
  const T& at(int i) const { return v_.at(static_cast<size_t>(i)); }
  T& operator[](int i) { return v_[static_cast<size_t>(i)]; }
  const T& operator[](int i) const { return v_[static_cast<size_t>(i)]; }
  T& first() { return v_.front(); }
  T& last() { return v_.back(); }
  const T& first() const { return v_.front(); }
  const T& last() const { return v_.back(); }
  bool operator==(const AcArray& o) const { return v_ == o.v_; }

  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  const std::vector<T>& vector() const { return v_; }

 private:
  std::vector<T> v_;
  int grow_ = 8;
};

using AcDbIntArray = AcArray<int>;
using AcGeDoubleArray = AcArray<double>;
using AcDbVoidPtrArray = AcArray<void*>;

// Colour of an entity or layer: an index colour (0 by block, 256 by layer,
// 1-255 the palette) or a true colour.
class AcCmColor {
 public:
  AcCmColor() = default;
  static AcCmColor byLayer() { return fromIndex(256); }
  static AcCmColor byBlock() { return fromIndex(0); }
  static AcCmColor fromIndex(int index) {
    AcCmColor c;
    c.setColorIndex(static_cast<Adesk::UInt16>(index));
    return c;
  }
  Adesk::UInt16 colorIndex() const { return index_; }
  void setColorIndex(Adesk::UInt16 index) {
    index_ = index;
    rgb_ = -1;
  }
  bool isByLayer() const { return rgb_ < 0 && index_ == 256; }
  bool isByBlock() const { return rgb_ < 0 && index_ == 0; }
  bool isByColor() const { return rgb_ >= 0; }
  void setRGB(Adesk::UInt8 r, Adesk::UInt8 g, Adesk::UInt8 b) { rgb_ = (r << 16) | (g << 8) | b; }
  // 0xRRGGBB, or -1 for an index colour.
  int rgb() const { return rgb_; }
  bool operator==(const AcCmColor& o) const { return index_ == o.index_ && rgb_ == o.rgb_; }
  bool operator!=(const AcCmColor& o) const { return !(*this == o); }

 private:
  Adesk::UInt16 index_ = 256;
  int rgb_ = -1;
};

// An object's handle: unique in its database, stable across saves, written as
// upper-case hexadecimal.
class AcDbHandle {
 public:
  AcDbHandle() = default;
  explicit AcDbHandle(Adesk::UInt64 v) : v_(v) {}
  explicit AcDbHandle(const char* hex);
  bool isNull() const { return v_ == 0; }
  Adesk::UInt64 value() const { return v_; }
  std::string text() const;  // upper-case hexadecimal, "0" for null
  AcDbHandle& operator++() {
    ++v_;
    return *this;
  }
  bool operator==(const AcDbHandle& o) const { return v_ == o.v_; }
  bool operator!=(const AcDbHandle& o) const { return v_ != o.v_; }
  bool operator<(const AcDbHandle& o) const { return v_ < o.v_; }

 private:
  Adesk::UInt64 v_ = 0;
};

namespace qs::db {

// The handle a file gave to something the drawing holds by value, not as an
// object of its own: a vertex, an attribute, the end of a sequence, the
// start and end of a block definition. It is no part of its owner's data;
// it is kept so that saving again writes the handles the file had (other
// programs may refer to them, and a drawing saved unchanged stays the same
// file). So it changes without undo or notice, on a const owner too.
class FileHandle {
 public:
  AcDbHandle get() const { return h_; }
  void set(AcDbHandle h) const { h_ = h; }

 private:
  mutable AcDbHandle h_;
};

}  // namespace qs::db
