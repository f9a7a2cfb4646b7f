// The typed binary record.
//
// A record is a sequence of items. Every item starts with a one-byte type
// tag followed by its payload; numbers are little-endian, reals IEEE-754
// binary64, text UTF-8:
//
//   record   := item*
//   item     := tag payload
//   tag 0x01 Bool             payload: 1 byte, 0 or 1
//   tag 0x02 Int8             1 byte
//   tag 0x03 Int16            2 bytes
//   tag 0x04 Int32            4 bytes
//   tag 0x05 Int64            8 bytes
//   tag 0x06 UInt8            1 byte
//   tag 0x07 UInt16           2 bytes
//   tag 0x08 UInt32           4 bytes
//   tag 0x09 Double           8 bytes
//   tag 0x0A String           UInt32 byte count, then the bytes (no terminator)
//   tag 0x0B Point2d          2 doubles (x y)
//   tag 0x0C Point3d          3 doubles (x y z)
//   tag 0x0D Vector2d         2 doubles
//   tag 0x0E Vector3d         3 doubles
//   tag 0x0F Scale3d          3 doubles (sx sy sz)
//   tag 0x10 Bytes            UInt32 byte count, then the bytes
//   tag 0x11 BinaryChunk      UInt32 byte count, then the bytes
//   tag 0x12 HardPointerId    8-byte handle, 0 for none
//   tag 0x13 SoftPointerId    8-byte handle
//   tag 0x14 HardOwnershipId  8-byte handle
//   tag 0x15 SoftOwnershipId  8-byte handle
//
// The tags make a record self-describing: a reader that asks for another
// type than the one written fails instead of misreading the bytes, and tools
// can list a record they have no class for.
#include "db/record_filer.h"

#include <cstring>

#include "db/db_slot.h"

namespace qs::db {

namespace {

enum Tag : std::uint8_t {
  kBool = 1, kInt8, kInt16, kInt32, kInt64, kUInt8, kUInt16, kUInt32, kDouble, kString,
  kPoint2d, kPoint3d, kVector2d, kVector3d, kScale3d, kBytes, kBinaryChunk,
  kHardPointerId, kSoftPointerId, kHardOwnershipId, kSoftOwnershipId,
};

const char* tagName(std::uint8_t t) {
  static const char* const names[] = {"?", "Bool", "Int8", "Int16", "Int32", "Int64", "UInt8", "UInt16",
                                      "UInt32", "Double", "String", "Point2d", "Point3d", "Vector2d",
                                      "Vector3d", "Scale3d", "Bytes", "BinaryChunk", "HardPointerId",
                                      "SoftPointerId", "HardOwnershipId", "SoftOwnershipId"};
  return t >= 1 && t <= kSoftOwnershipId ? names[t] : "?";
}

void putRaw(std::string& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t getRaw(const std::string& in, size_t pos, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
  return v;
}

std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double doubleOf(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

}  // namespace

RecordFiler::RecordFiler(AcDbDatabase* db, AcDb::FilerType type) : db_(db), type_(type) {}

RecordFiler::RecordFiler(AcDbDatabase* db, std::string bytes, AcDb::FilerType type)
    : db_(db), type_(type), bytes_(std::move(bytes)) {}

// --- the item primitives --------------------------------------------------------

namespace {

// Reading one item: checks the tag and that the payload is complete. On
// failure the filer status is set and stays set.
struct ItemReader {
  RecordFiler& f;
  const std::string& bytes;
  size_t& pos;
  Acad::ErrorStatus& status;
  std::string& error;

  bool begin(Tag want, size_t payload) {
    if (status != Acad::eOk) return false;
    if (pos >= bytes.size()) {
      fail(Acad::eEndOfFile, std::string("expected ") + tagName(want) + " at byte " + std::to_string(pos) +
                                 ", found the end of the record");
      return false;
    }
    const auto found = static_cast<std::uint8_t>(bytes[pos]);
    if (found != want) {
      std::string what = found >= 1 && found <= kSoftOwnershipId ? tagName(found)
                                                                  : "unknown type " + std::to_string(found);
      fail(Acad::eInvalidInput,
           std::string("expected ") + tagName(want) + " at byte " + std::to_string(pos) + ", found " + what);
      return false;
    }
    if (bytes.size() - pos - 1 < payload) {
      cut(want);
      return false;
    }
    return true;
  }
  void cut(Tag t) {
    fail(Acad::eEndOfFile, std::string(tagName(t)) + " at byte " + std::to_string(pos) + " is cut short");
  }
  void fail(Acad::ErrorStatus es, std::string text) {
    status = es;
    if (error.empty()) error = std::move(text);
  }
};

}  // namespace

#define QS_READER ItemReader r{*this, bytes_, pos_, status_, error_}

Acad::ErrorStatus RecordFiler::readBool(bool* value) {
  QS_READER;
  if (!r.begin(kBool, 1)) return status_;
  *value = bytes_[pos_ + 1] != 0;
  pos_ += 2;
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writeBool(bool value) {
  bytes_.push_back(static_cast<char>(kBool));
  bytes_.push_back(value ? 1 : 0);
  return Acad::eOk;
}

// Fixed-size integers share one reader and one writer.
#define QS_INT_ITEM(NAME, TYPE, TAG, SIZE)                                   \
  Acad::ErrorStatus RecordFiler::read##NAME(TYPE* value) {                  \
    QS_READER;                                                              \
    if (!r.begin(TAG, SIZE)) return status_;                                \
    *value = static_cast<TYPE>(getRaw(bytes_, pos_ + 1, SIZE));             \
    pos_ += 1 + SIZE;                                                       \
    return Acad::eOk;                                                       \
  }                                                                         \
  Acad::ErrorStatus RecordFiler::write##NAME(TYPE value) {                  \
    bytes_.push_back(static_cast<char>(TAG));                               \
    putRaw(bytes_, static_cast<std::uint64_t>(value), SIZE);                \
    return Acad::eOk;                                                       \
  }

QS_INT_ITEM(Int8, Adesk::Int8, kInt8, 1)
QS_INT_ITEM(Int16, Adesk::Int16, kInt16, 2)
QS_INT_ITEM(Int32, Adesk::Int32, kInt32, 4)
QS_INT_ITEM(Int64, Adesk::Int64, kInt64, 8)
QS_INT_ITEM(UInt8, Adesk::UInt8, kUInt8, 1)
QS_INT_ITEM(UInt16, Adesk::UInt16, kUInt16, 2)
QS_INT_ITEM(UInt32, Adesk::UInt32, kUInt32, 4)
#undef QS_INT_ITEM

// Items of n doubles.
namespace {
bool readDoubles(ItemReader& r, Tag tag, double* out, int n) {
  if (!r.begin(tag, static_cast<size_t>(8 * n))) return false;
  for (int i = 0; i < n; ++i) out[i] = doubleOf(getRaw(r.bytes, r.pos + 1 + 8 * static_cast<size_t>(i), 8));
  r.pos += 1 + 8 * static_cast<size_t>(n);
  return true;
}
void writeDoubles(std::string& out, Tag tag, std::initializer_list<double> values) {
  out.push_back(static_cast<char>(tag));
  for (double d : values) putRaw(out, bitsOf(d), 8);
}
}  // namespace

Acad::ErrorStatus RecordFiler::readDouble(double* value) {
  QS_READER;
  return readDoubles(r, kDouble, value, 1) ? Acad::eOk : status_;
}
Acad::ErrorStatus RecordFiler::writeDouble(double value) {
  writeDoubles(bytes_, kDouble, {value});
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readPoint2d(AcGePoint2d* value) {
  QS_READER;
  double d[2];
  if (!readDoubles(r, kPoint2d, d, 2)) return status_;
  value->set(d[0], d[1]);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writePoint2d(const AcGePoint2d& value) {
  writeDoubles(bytes_, kPoint2d, {value.x, value.y});
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readPoint3d(AcGePoint3d* value) {
  QS_READER;
  double d[3];
  if (!readDoubles(r, kPoint3d, d, 3)) return status_;
  value->set(d[0], d[1], d[2]);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writePoint3d(const AcGePoint3d& value) {
  writeDoubles(bytes_, kPoint3d, {value.x, value.y, value.z});
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readVector2d(AcGeVector2d* value) {
  QS_READER;
  double d[2];
  if (!readDoubles(r, kVector2d, d, 2)) return status_;
  value->set(d[0], d[1]);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writeVector2d(const AcGeVector2d& value) {
  writeDoubles(bytes_, kVector2d, {value.x, value.y});
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readVector3d(AcGeVector3d* value) {
  QS_READER;
  double d[3];
  if (!readDoubles(r, kVector3d, d, 3)) return status_;
  value->set(d[0], d[1], d[2]);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writeVector3d(const AcGeVector3d& value) {
  writeDoubles(bytes_, kVector3d, {value.x, value.y, value.z});
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readScale3d(AcGeScale3d* value) {
  QS_READER;
  double d[3];
  if (!readDoubles(r, kScale3d, d, 3)) return status_;
  *value = AcGeScale3d(d[0], d[1], d[2]);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writeScale3d(const AcGeScale3d& value) {
  writeDoubles(bytes_, kScale3d, {value.sx, value.sy, value.sz});
  return Acad::eOk;
}

// Counted byte items: String, Bytes and BinaryChunk.
namespace {
bool readCounted(ItemReader& r, Tag tag, std::string& out) {
  if (!r.begin(tag, 4)) return false;
  const std::uint64_t n = getRaw(r.bytes, r.pos + 1, 4);
  if (r.bytes.size() - r.pos - 5 < n) {
    r.cut(tag);
    return false;
  }
  out.assign(r.bytes, r.pos + 5, static_cast<size_t>(n));
  r.pos += 5 + static_cast<size_t>(n);
  return true;
}
void writeCounted(std::string& out, Tag tag, const void* data, Adesk::UInt32 n) {
  out.push_back(static_cast<char>(tag));
  putRaw(out, n, 4);
  if (n > 0) out.append(static_cast<const char*>(data), n);
}
}  // namespace

Acad::ErrorStatus RecordFiler::readString(std::string& value) {
  QS_READER;
  return readCounted(r, kString, value) ? Acad::eOk : status_;
}
Acad::ErrorStatus RecordFiler::writeString(const std::string& value) {
  writeCounted(bytes_, kString, value.data(), static_cast<Adesk::UInt32>(value.size()));
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readBytes(void* buffer, Adesk::UInt32 size) {
  QS_READER;
  const size_t start = pos_;
  std::string data;
  if (!readCounted(r, kBytes, data)) return status_;
  if (data.size() != size) {
    pos_ = start;
    r.fail(Acad::eInvalidInput, "expected " + std::to_string(size) + " Bytes at byte " + std::to_string(start) +
                                    ", found " + std::to_string(data.size()));
    return status_;
  }
  if (size > 0) std::memcpy(buffer, data.data(), size);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::writeBytes(const void* buffer, Adesk::UInt32 size) {
  writeCounted(bytes_, kBytes, buffer, size);
  return Acad::eOk;
}
Acad::ErrorStatus RecordFiler::readBinaryChunk(std::string& bytes) {
  QS_READER;
  return readCounted(r, kBinaryChunk, bytes) ? Acad::eOk : status_;
}
Acad::ErrorStatus RecordFiler::writeBinaryChunk(const void* buffer, Adesk::UInt32 size) {
  writeCounted(bytes_, kBinaryChunk, buffer, size);
  return Acad::eOk;
}

// --- ids ----------------------------------------------------------------------------
//
// An id is written as its handle. A record is only meaningful in the database
// it was written from, so an id of another database is written as none —
// except when the filer has no database (a copy of an object that is not in
// one), where the handle is kept and the id remembered in idMap.

namespace {

AcDbHandle handleToWrite(AcDbDatabase* db, const AcDbObjectId& id, std::map<AcDbHandle, AcDbObjectId>& seen) {
  if (id.isNull()) return AcDbHandle();
  if (db != nullptr && id.database() != db) return AcDbHandle();
  seen[id.handle()] = id;
  return id.handle();
}

// Handle to id: the map first; a clone into another database resolves only
// through the map, everything else in the filer's database. An unknown
// handle reads as none with eUnknownHandle, which does not stop the reading.
Acad::ErrorStatus resolveHandle(AcDbDatabase* db, AcDb::FilerType type, const std::map<AcDbHandle, AcDbObjectId>& map,
                                const AcDbHandle& h, AcDbObjectId& id) {
  if (h.isNull()) return Acad::eOk;
  if (auto it = map.find(h); it != map.end()) {
    id = it->second;
    return Acad::eOk;
  }
  if (type != AcDb::kWblockCloneFiler && db != nullptr &&
      db->getAcDbObjectId(id, false, h) == Acad::eOk) {
    return Acad::eOk;
  }
  id.setNull();
  return Acad::eUnknownHandle;
}
}  // namespace

#define QS_ID_ITEM(KIND, TAG)                                                              \
  Acad::ErrorStatus RecordFiler::write##KIND(const AcDb##KIND& id) {                       \
    bytes_.push_back(static_cast<char>(TAG));                                              \
    putRaw(bytes_, handleToWrite(db_, id, idMap).value(), 8);                              \
    return Acad::eOk;                                                                      \
  }                                                                                        \
  Acad::ErrorStatus RecordFiler::read##KIND(AcDb##KIND* id) {                              \
    QS_READER;                                                                             \
    id->setNull();                                                                         \
    if (!r.begin(TAG, 8)) return status_;                                                  \
    const AcDbHandle h(getRaw(bytes_, pos_ + 1, 8));                                       \
    pos_ += 9;                                                                             \
    return resolveHandle(db_, type_, idMap, h, *id);                                       \
  }

QS_ID_ITEM(HardPointerId, kHardPointerId)
QS_ID_ITEM(SoftPointerId, kSoftPointerId)
QS_ID_ITEM(HardOwnershipId, kHardOwnershipId)
QS_ID_ITEM(SoftOwnershipId, kSoftOwnershipId)
#undef QS_ID_ITEM
#undef QS_READER

}  // namespace qs::db
