/*
 * Streams an entity's items into the TagWriter as the entity writes them through the filer
 * interface, without building a list of items first. The first item that is not 5, 105 or 330 ends
 * the head, and the given handle and owner are written in its place. Items after the head are held
 * until "100 AcDbEntity" arrives. The held items, the marker and the 67/390 extras then go out,
 * and every later item passes straight through. finish() must come last, so that an entity without
 * the marker still gets its extras and held items written.
 */
#include "dxf/entity_tag_filer.h"

#include <algorithm>
#include <charconv>

#include "db/db_database.h"
#include "lisp/group_codes.h"

namespace qs::dxf {

using lisp::GroupValue;
using lisp::groupValueKind;

EntityTagFiler::EntityTagFiler(AcDbDatabase* db, TagWriter& out, std::string_view handle, std::string_view owner,
                               bool paper, std::string_view plotStyle)
    : db_(db), out_(out), handle_(handle), owner_(owner), paper_(paper), plotStyle_(plotStyle) {}

void EntityTagFiler::putHead() {
  inHead_ = false;
  out_.put(5, handle_);
  out_.put(330, owner_.empty() ? std::string_view("0") : owner_);
}

void EntityTagFiler::putExtras() {
  if (paper_) out_.put(67, std::string_view("1"));
  if (!plotStyle_.empty()) out_.put(390, plotStyle_);
}

void EntityTagFiler::put(int code, std::string_view value) {
  if (inHead_) {
    // Only the leading 5/105/330 items are dropped; once any other code has been written the head
    // is over, and a later 330 is kept.
    if (code == 5 || code == 105 || code == 330) return;  // replaced by the file's own
    putHead();
  }
  if (markerSeen_) {
    out_.put(code, value);
    return;
  }
  if (code == 100 && value == "AcDbEntity") {
    for (const db::DxfItem& item : held_) out_.put(item.code, item.value);
    held_.clear();
    out_.put(code, value);
    putExtras();
    markerSeen_ = true;
    return;
  }
  held_.push_back({code, std::string(value)});
}

void EntityTagFiler::finish() {
  if (inHead_) putHead();
  if (!markerSeen_) {
    putExtras();
    // Without a marker the extras have already gone out above, so they sit right after the handle
    // and owner, ahead of the held items.
    for (const db::DxfItem& item : held_) out_.put(item.code, item.value);
    held_.clear();
    markerSeen_ = true;
  }
}

// The text of each value is what the item filer makes of it.

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const char* value) {
  put(code, value ? std::string_view(value) : std::string_view());
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, double value) {
  char text[db::kDxfRealChars];
  put(code, std::string_view(text, static_cast<size_t>(db::formatDxfReal(value, text) - text)));
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, int value) {
  // For 16-bit codes the value is first narrowed to short, so 70000 becomes 4464 (70000 − 65536).
  if (groupValueKind(code) == GroupValue::Int16) value = static_cast<short>(value);
  char text[16];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  put(code, std::string_view(text, static_cast<size_t>(end - text)));
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const AcGePoint3d& value) {
  // The Y and Z items take the code plus 10 and plus 20, so code 10 writes items 10, 20 and 30.
  writeItem(code, value.x);
  writeItem(code + 10, value.y);
  writeItem(code + 20, value.z);
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const AcGePoint2d& value) {
  writeItem(code, value.x);
  writeItem(code + 10, value.y);
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const AcGeVector3d& value) {
  return writeItem(code, AcGePoint3d(value.x, value.y, value.z));
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const AcDbObjectId& id) {
  if (db::fileHolds(id, db_)) {
    put(code, id.handle().text());
  } else {
    put(code, std::string_view("0"));
  }
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeBool(int code, bool value) {
  put(code, value ? std::string_view("1") : std::string_view("0"));
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeBinaryChunk(int code, const void* bytes, Adesk::UInt32 size) {
  // Drawing files keep binary lines to 127 bytes; longer data is several items.
  constexpr Adesk::UInt32 kLine = 127;
  // Empty data still writes one empty item; 300 bytes become three items of 127, 127 and 46 bytes.
  if (size == 0) put(code, std::string_view());
  for (Adesk::UInt32 at = 0; at < size; at += kLine) {
    put(code, hexOf(std::string_view(static_cast<const char*>(bytes) + at, std::min(kLine, size - at))));
  }
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeResBuf(const resbuf& rb) { return db::writeResBufItem(*this, rb); }

}  // namespace qs::dxf
