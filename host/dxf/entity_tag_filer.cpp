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
  if (groupValueKind(code) == GroupValue::Int16) value = static_cast<short>(value);
  char text[16];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  put(code, std::string_view(text, static_cast<size_t>(end - text)));
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeItem(int code, const AcGePoint3d& value) {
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
  const bool ours = !id.isNull() && (db_ == nullptr || id.database() == db_);
  if (ours) {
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
  if (size == 0) put(code, std::string_view());
  for (Adesk::UInt32 at = 0; at < size; at += kLine) {
    put(code, hexOf(std::string_view(static_cast<const char*>(bytes) + at, std::min(kLine, size - at))));
  }
  return Acad::eOk;
}

Acad::ErrorStatus EntityTagFiler::writeResBuf(const resbuf& rb) {
  const int code = rb.restype == RTDXF0 ? 0 : rb.restype;
  const ads_u_val& v = rb.resval;
  switch (groupValueKind(code)) {
    case GroupValue::String: return writeItem(code, v.rstring ? v.rstring : "");
    case GroupValue::Real: return writeItem(code, v.rreal);
    case GroupValue::Point: return writeItem(code, AcGePoint3d(v.rpoint[0], v.rpoint[1], v.rpoint[2]));
    case GroupValue::Int16: return writeItem(code, static_cast<int>(v.rint));
    case GroupValue::Int32: return writeItem(code, static_cast<int>(v.rlong));
    case GroupValue::Int64: put(code, std::to_string(v.rlname[0])); return Acad::eOk;
    case GroupValue::Ename: {
      AcDbObjectId id;
      acdbGetObjectId(id, v.rlname);
      return writeItem(code, id);
    }
    case GroupValue::Binary:
      return writeBinaryChunk(code, v.rbinary.buf, static_cast<Adesk::UInt32>(v.rbinary.clen > 0 ? v.rbinary.clen : 0));
    case GroupValue::Unknown: break;
  }
  return Acad::eInvalidResBuf;
}

}  // namespace qs::dxf
