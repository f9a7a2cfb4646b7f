// The LISP functions that read and edit the labels of one-line devices and
// feeders. Each takes the owning entity first; a missing or mistyped
// argument answers status 2, an entity that cannot be opened (or owns no
// labels) or a label index that the entity does not have answers status 3.
#include "oneline/oneline_label_lisp.h"

#include <cmath>
#include <string>
#include <vector>

#include "annotation/text_jig.h"
#include "core/lisp_framework.h"
#include "db/db_database.h"
#include "db/db_symbol_tables.h"
#include "oneline/oneline_entities.h"
#include "oneline/oneline_label.h"

namespace qs::elec {

namespace {

// The owner named by the first argument, opened for the call and closed
// after it.
struct Owner {
  AcDbEntity* entity = nullptr;
  LabelList* labels = nullptr;
  AcDbObjectId id;
  ~Owner() {
    if (entity != nullptr) entity->close();
  }
};

// Runs body with the owner and the cursor past it. The owner is opened
// before the other arguments are read, but its absence is reported only
// after them, so a call with mistyped arguments always answers 2.
template <class Body>
int withOwner(AcDb::OpenMode mode, Body&& body) {
  acedRetNil();
  Arguments args;
  const resbuf* c = args.head();
  Owner owner;
  if (!readObjectId(c, owner.id)) return kStatusWrongType;
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, owner.id, mode) == Acad::eOk) {
    owner.entity = e;
    owner.labels = mode == AcDb::kForRead ? const_cast<LabelList*>(labelsOf(static_cast<const AcDbEntity*>(e)))
                                          : labelsOf(e);
  }
  return body(owner, c);
}

// Reads a label index; the label must exist.
int readLabel(const resbuf*& c, Owner& owner, OneLineLabel*& label, int& index) {
  std::int32_t i = 0;
  if (!readInt(c, i)) return kStatusWrongType;
  index = i;
  if (owner.labels == nullptr) return kStatusBadData;
  label = owner.labels->at(i);
  return label == nullptr ? kStatusBadData : kStatusOk;
}

AcDbObjectId recordNamed(bool layer, const std::string& name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbObjectId id;
  if (name.empty() || db == nullptr) return id;
  if (layer) {
    AcDbLayerTable* t = nullptr;
    if (db->getLayerTable(t, AcDb::kForRead) != Acad::eOk) return id;
    t->getAt(name.c_str(), id);
    t->close();
  } else {
    AcDbTextStyleTable* t = nullptr;
    if (db->getTextStyleTable(t, AcDb::kForRead) != Acad::eOk) return id;
    t->getAt(name.c_str(), id);
    t->close();
  }
  return id.isErased() ? AcDbObjectId() : id;
}

// The one-line text size from the companion layer; 0 when it has none.
double oneLineTextSize() {
  double size = 0.0;
  invokeCompanion("getTextSize", acutBuildList(RTSTR, "ONE LINE", 0),
                  [&](const resbuf*& c) { return readReal(c, size); });
  return size > 0.0 ? size : 0.0;
}

bool entityName(AcDbObjectId id, ads_name name) { return acdbGetAdsName(name, id) == Acad::eOk; }

bool isRbEnd(const resbuf* c) { return c == nullptr || c->restype == RTLE; }

// One value: a string, a number, nil or a list of those.
bool readFieldValue(const resbuf*& c, FieldValue& out) {
  if (c == nullptr) return false;
  switch (c->restype) {
    case RTSTR:
      out.kind = FieldValue::Text;
      out.text = c->resval.rstring != nullptr ? c->resval.rstring : "";
      c = c->rbnext;
      return true;
    case RTREAL:
    case RTSHORT:
    case RTLONG:
      out.kind = FieldValue::Number;
      return readReal(c, out.number);
    case RTNIL:
      out.kind = FieldValue::None;
      c = c->rbnext;
      return true;
    case RTLB: {
      c = c->rbnext;
      out.kind = FieldValue::List;
      while (!isRbEnd(c)) {
        FieldValue item;
        if (!readFieldValue(c, item)) return false;
        out.items.push_back(std::move(item));
      }
      return leaveList(c);
    }
    default:
      return false;
  }
}

// ((key . value) ...) or ((key value ...) ...); nil is no values.
bool readFieldValues(const resbuf*& c, FieldValues& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  while (!isRbEnd(c)) {
    std::string key;
    if (!enterList(c) || !readString(c, key)) return false;
    if (c != nullptr && c->restype == RTDOTE) c = c->rbnext;
    std::vector<FieldValue> items;
    while (!isRbEnd(c)) {
      FieldValue v;
      if (!readFieldValue(c, v)) return false;
      items.push_back(std::move(v));
    }
    if (!leaveList(c)) return false;
    FieldValue value;
    if (items.size() == 1) {
      value = std::move(items[0]);
    } else if (!items.empty()) {
      value.kind = FieldValue::List;
      value.items = std::move(items);
    }
    out[key] = std::move(value);
  }
  return leaveList(c);
}

// A list of fields: each a key string or a list (key [prefix [suffix]]).
bool readFields(const resbuf*& c, std::vector<LabelField>& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    return true;
  }
  if (!enterList(c)) return false;
  while (!isRbEnd(c)) {
    LabelField f;
    if (c->restype == RTSTR) {
      readString(c, f.key);
    } else {
      if (!enterList(c) || !readString(c, f.key)) return false;
      if (!isRbEnd(c) && !readString(c, f.prefix)) return false;
      if (!isRbEnd(c) && !readString(c, f.suffix)) return false;
      if (!leaveList(c)) return false;
    }
    out.push_back(std::move(f));
  }
  return leaveList(c);
}

// A string argument that may also be nil.
bool readOptionalString(const resbuf*& c, std::string& out) {
  if (c != nullptr && c->restype == RTNIL) {
    c = c->rbnext;
    out.clear();
    return true;
  }
  return readString(c, out);
}

// A result list with nested lists, built piece by piece.
class Chain {
 public:
  ~Chain() { acutRelRb(head_); }
  void open() { append(acutBuildList(RTLB, 0)); }
  void close() { append(acutBuildList(RTLE, 0)); }
  void add(const std::string& s) { append(acutBuildList(RTSTR, s.c_str(), 0)); }
  void add(double v) { append(acutBuildList(RTREAL, v, 0)); }
  void add(const AcGePoint3d& p) {
    const ads_point q = {p.x, p.y, p.z};
    append(acutBuildList(RT3DPOINT, q, 0));
  }
  void give() {
    acedRetList(head_);
  }

 private:
  void append(resbuf* rb) {
    if (rb == nullptr) return;
    if (tail_ == nullptr) {
      head_ = rb;
    } else {
      tail_->rbnext = rb;
    }
    tail_ = rb;
    while (tail_->rbnext != nullptr) tail_ = tail_->rbnext;
  }
  resbuf* head_ = nullptr;
  resbuf* tail_ = nullptr;
};

void returnPoint(const AcGePoint3d& p) {
  const ads_point out = {p.x, p.y, p.z};
  acedRetPoint(out);
}

// Highlights the label in the companion layer while it is dragged, and
// has the labels redrawn afterwards.
class HighlightScope {
 public:
  explicit HighlightScope(AcDbObjectId id) {
    ads_name name;
    if (entityName(id, name)) invokeCompanion("oneLine-highlightLabel", acutBuildList(RTENAME, name, 0));
  }
  ~HighlightScope() { invokeCompanion("oneLineDiagram-restoreLabels", nullptr); }
  HighlightScope(const HighlightScope&) = delete;
  HighlightScope& operator=(const HighlightScope&) = delete;
};

std::string snapPrompt(const char* head, const char* tail, bool on) {
  return std::string(head) + "toggle Snap to feeder (currently " + (on ? "on" : "off") + ")" + tail;
}

// Asks the companion layer for the label to group with; false when the user
// cancelled.
bool pickOtherLabel(AcDbObjectId owner, AcDbObjectId& other, int& index) {
  ads_name name;
  if (!entityName(owner, name)) return false;
  std::int32_t picked = -1;
  const bool ok = invokeCompanion(
      "oneLineDiagram-selectLabel", acutBuildList(RTSTR, "\nSelect label to group with:", RTENAME, name, 0),
      [&](const resbuf*& c) {
        if (c != nullptr && c->restype == RTLB) c = c->rbnext;
        return readObjectId(c, other) && readInt(c, picked);
      });
  index = picked;
  return ok && !other.isNull() && picked >= 0;
}

// Moves label `index` of the open owner into the label picked by the user:
// its fields are appended there and it is removed here. The other label
// may belong to another entity.
bool groupWithPicked(Owner& owner, int index) {
  AcDbObjectId otherId;
  int otherIndex = -1;
  if (!pickOtherLabel(owner.id, otherId, otherIndex)) return false;
  if (otherId == owner.id) return owner.labels->groupLabels(index, otherIndex);
  AcDbEntity* other = nullptr;
  if (acdbOpenObject(other, otherId, AcDb::kForWrite) != Acad::eOk) return false;
  LabelList* labels = labelsOf(other);
  OneLineLabel* target = labels != nullptr ? labels->at(otherIndex) : nullptr;
  const OneLineLabel* source = owner.labels->at(index);
  const bool ok = target != nullptr && source != nullptr;
  if (ok) {
    for (const LabelField& f : source->fields) target->fields.push_back(f);
    for (const auto& [key, value] : source->values) target->values.emplace(key, value);
    target->rebuildText();
  }
  other->close();
  return ok && owner.labels->removeLabel(index);
}

}  // namespace

// --- reading -----------------------------------------------------------------------------

int oneLineGetLabelList() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    const double size = oneLineTextSize();
    const LabelTextSettings settings = labelSettingsOf(owner.entity);
    if (owner.labels->empty()) return kStatusOk;
    Chain out;
    out.open();
    for (int i = 0; i < owner.labels->count(); ++i) {
      const OneLineLabel& l = *owner.labels->at(i);
      out.open();
      out.open();
      for (const LabelField& f : l.fields) {
        out.open();
        out.add(f.key);
        out.add(f.prefix);
        out.add(f.suffix);
        out.close();
      }
      out.close();
      out.add(l.text().location());
      out.add(l.text().rotation());
      out.add(attachmentName(l.text().attachment()));
      const double base = size > 0.0 ? size : settings.height;
      out.add(base > 0.0 ? l.text().textHeight() / base : (l.labelScale > 0.0 ? l.labelScale : 1.0));
      out.close();
    }
    out.close();
    out.give();
    return kStatusOk;
  });
}

int oneLineGetLabelStrings() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    if (owner.labels->empty()) return kStatusOk;
    ResultList out;
    out.beginList();
    for (int i = 0; i < owner.labels->count(); ++i) out.addValue(owner.labels->at(i)->text().contents());
    out.finishList();
    return kStatusOk;
  });
}

int oneLineGetLabelPoints() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    if (owner.labels->empty()) return kStatusOk;
    ResultList out;
    out.beginList();
    for (int i = 0; i < owner.labels->count(); ++i) out.addValue(owner.labels->at(i)->text().location());
    out.finishList();
    return kStatusOk;
  });
}

int oneLineGetAttachment() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*& c) -> int {
    std::int32_t index = 0;
    if (!isRbEnd(c) && !readInt(c, index)) return kStatusWrongType;
    if (owner.labels == nullptr || owner.labels->at(index) == nullptr) return kStatusBadData;
    acedRetStr(attachmentName(owner.labels->at(index)->text().attachment()).c_str());
    return kStatusOk;
  });
}

int oneLineGetLeaderEndPoint() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    if (const int st = readLabel(c, owner, label, index); st != kStatusOk) return st;
    if (label->hasLeader) returnPoint(label->leader().endPoint());
    return kStatusOk;
  });
}

int oneLineDoesLeaderExist() {
  return withOwner(AcDb::kForRead, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    if (const int st = readLabel(c, owner, label, index); st != kStatusOk) return st;
    if (label->hasLeader) acedRetT();
    return kStatusOk;
  });
}

// --- editing -----------------------------------------------------------------------------

int oneLineSetLabelPoint() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    std::string which;
    AcGePoint3d p;
    if (!readString(c, which) || !readPoint(c, p)) return kStatusWrongType;
    if (owner.labels == nullptr) return kStatusBadData;
    // The label by its index, or the first label that shows the field key.
    int index = -1;
    if (!which.empty() && which.find_first_not_of("0123456789") == std::string::npos) {
      index = std::stoi(which);
    } else {
      for (int i = 0; i < owner.labels->count() && index < 0; ++i) {
        for (const LabelField& f : owner.labels->at(i)->fields) {
          if (f.key == which) index = i;
        }
      }
    }
    if (!owner.labels->setLabelPoint(index, p)) return kStatusBadData;
    acedRetT();
    return kStatusOk;
  });
}

int oneLineSetLabelIxes() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    std::string pairs;
    if (!readString(c, pairs)) return kStatusWrongType;
    if (owner.labels == nullptr) return kStatusBadData;
    owner.labels->renameKeys(pairs);
    for (int i = 0; i < owner.labels->count(); ++i) owner.labels->at(i)->rebuildText();
    acedRetT();
    return kStatusOk;
  });
}

int oneLineRemoveLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    if (const int st = readLabel(c, owner, label, index); st != kStatusOk) return st;
    owner.labels->removeLabel(index);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineRemoveAllLabels() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    owner.labels->removeAllLabels();
    acedRetT();
    return kStatusOk;
  });
}

int oneLineUpgradeLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    std::string text;
    if (!readString(c, text)) return kStatusWrongType;
    if (owner.labels == nullptr) return kStatusBadData;
    // One group per label, separated by ";": labels that carry only text
    // (without fields) take theirs; the others keep what they have.
    std::vector<std::string> groups;
    size_t from = 0;
    while (true) {
      const size_t at = text.find(';', from);
      groups.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    for (int i = 0; i < owner.labels->count() && i < static_cast<int>(groups.size()); ++i) {
      OneLineLabel& label = *owner.labels->at(i);
      if (!label.fields.empty()) continue;
      label.fields = parseLabelLines(groups[static_cast<size_t>(i)]);
      if (!label.fields.empty()) label.rebuildText();
    }
    acedRetT();
    return kStatusOk;
  });
}

int oneLineUpdateLabelLine() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    std::string text;
    if (const int st = readLabel(c, owner, label, index); st == kStatusWrongType) return st;
    if (!readString(c, text)) return kStatusWrongType;
    if (label == nullptr) return kStatusBadData;
    owner.labels->updateLabelLine(index, text);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineDisableLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    bool flag = false;
    if (const int st = readLabel(c, owner, label, index); st == kStatusWrongType) return st;
    if (!readBool(c, flag)) return kStatusWrongType;
    if (label == nullptr) return kStatusBadData;
    owner.labels->disableLabel(index, flag);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineRestoreAllLabels() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    owner.labels->restoreAllLabels();
    acedRetT();
    return kStatusOk;
  });
}

int oneLineInsertLeader() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    AcGePoint3d end;
    std::string layer;
    double size = 0.0;
    if (const int st = readLabel(c, owner, label, index); st == kStatusWrongType) return st;
    if (!readPoint(c, end) || !readOptionalString(c, layer) || !readReal(c, size)) return kStatusWrongType;
    if (label == nullptr) return kStatusBadData;
    const LabelTextSettings s = labelSettingsOf(owner.entity);
    const AcDbObjectId layerId = recordNamed(true, layer);
    label->insertLeader(end, layerId.isValid() ? layerId : s.leaderLayer, s.leaderName,
                        size > 0.0 ? size : s.leaderSize);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineRemoveLeader() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    if (const int st = readLabel(c, owner, label, index); st != kStatusOk) return st;
    label->hasLeader = false;
    acedRetT();
    return kStatusOk;
  });
}

int oneLineUpdateTextFieldValues() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    double height = 0.0;
    FieldValues values;
    if (!readReal(c, height) || !readFieldValues(c, values)) return kStatusWrongType;
    if (owner.labels == nullptr) return kStatusBadData;
    owner.labels->updateValues(values, height);
    acedRetT();
    return kStatusOk;
  });
}

int oneLineUpdateTextScale() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*&) -> int {
    if (owner.labels == nullptr) return kStatusBadData;
    const double size = oneLineTextSize();
    owner.labels->applyTextSize(size > 0.0 ? size : labelSettingsOf(owner.entity).height);
    acedRetT();
    return kStatusOk;
  });
}

namespace {

// (entity [index] name): one label, or every label without an index.
template <class Apply>
int attachmentCall(Apply&& apply) {
  return withOwner(AcDb::kForWrite, [&](Owner& owner, const resbuf*& c) -> int {
    std::int32_t index = -1;
    std::string name;
    if (c != nullptr && (c->restype == RTSHORT || c->restype == RTLONG) && !readInt(c, index)) {
      return kStatusWrongType;
    }
    if (!readString(c, name)) return kStatusWrongType;
    const int code = attachmentCode(name);
    if (owner.labels == nullptr || code == 0) return kStatusBadData;
    if (index >= 0 && owner.labels->at(index) == nullptr) return kStatusBadData;
    for (int i = 0; i < owner.labels->count(); ++i) {
      if (index < 0 || i == index) apply(*owner.labels->at(i), static_cast<AcDbMText::AttachmentPoint>(code));
    }
    acedRetT();
    return kStatusOk;
  });
}

}  // namespace

int oneLineSetAttachment() {
  // The attachment point changes, the location stays: the text moves.
  return attachmentCall([](OneLineLabel& l, AcDbMText::AttachmentPoint a) {
    l.text().setAttachment(a);
    if (l.hasLeader) l.alignLeader();
  });
}

int oneLineSetAlignment() {
  // The lines are aligned anew inside the box, which stays where it is: the
  // location moves to the new attachment point of the box.
  return attachmentCall([](OneLineLabel& l, AcDbMText::AttachmentPoint a) {
    AcGePoint3dArray box;
    l.text().getBoundingPoints(box);
    l.text().setAttachment(a);
    if (box.length() == 4) {
      // Top left, top right, bottom left, bottom right.
      const int column = (static_cast<int>(a) - 1) % 3;
      const int row = (static_cast<int>(a) - 1) / 3;
      const AcGePoint3d top = box[0] + (box[1] - box[0]) * (column / 2.0);
      const AcGePoint3d bottom = box[2] + (box[3] - box[2]) * (column / 2.0);
      l.text().setLocation(top + (bottom - top) * (row / 2.0));
    }
    if (l.hasLeader) l.alignLeader();
  });
}

// --- placing ------------------------------------------------------------------------------

int oneLineAddLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    std::vector<LabelField> fields;
    AcGePoint3d at;
    bool havePoint = false;
    double rotation = 0.0, height = 0.0;
    bool locked = false, leader = false;
    std::int32_t attachment = 1;
    std::string style;
    if (!readFields(c, fields)) return kStatusWrongType;
    if (c != nullptr && c->restype == RTNIL) {
      c = c->rbnext;
    } else if (readPoint(c, at)) {
      havePoint = true;
    } else {
      return kStatusWrongType;
    }
    if (!readReal(c, rotation) || !readBool(c, locked) || !readInt(c, attachment) || !readBool(c, leader) ||
        !readOptionalString(c, style) || !readReal(c, height)) {
      return kStatusWrongType;
    }
    // The last argument: nil places the label at the point, T lets the user
    // place it, a label index lets the user place that label again.
    bool interactive = false;
    std::int32_t replace = -1;
    if (c != nullptr && (c->restype == RTSHORT || c->restype == RTLONG)) {
      if (!readInt(c, replace)) return kStatusWrongType;
      interactive = true;
    } else if (!readBool(c, interactive)) {
      return kStatusWrongType;
    }
    if (owner.labels == nullptr) return kStatusBadData;
    if (replace >= 0 && owner.labels->at(replace) == nullptr) return kStatusBadData;
    if (!havePoint && !interactive) return kStatusWrongType;
    LabelList& labels = *owner.labels;
    const LabelTextSettings settings = labelSettingsOf(owner.entity);
    AcDbObjectId styleId = recordNamed(false, style);
    if (height <= 0.0) height = settings.height > 0.0 ? settings.height : oneLineTextSize();
    const FieldValues values = labels.empty() ? FieldValues() : labels.at(0)->values;

    auto add = [&](const AcGePoint3d& p, double turn, int attach) {
      const int index = labels.addLabel(fields, p, turn, locked, attach, leader, styleId, height, settings);
      labels.at(index)->values = values;
      labels.at(index)->rebuildText();
      return index;
    };
    if (!interactive) {
      returnInt(add(at, rotation, attachment));
      return kStatusOk;
    }

    // The text the user drags: the label's own when it is placed again.
    std::string contents;
    if (replace >= 0) {
      const OneLineLabel& old = *labels.at(replace);
      contents = old.text().contents();
      styleId = old.text().textStyle();
      height = old.text().textHeight();
      attachment = old.text().attachment();
    } else {
      OneLineLabel preview;
      preview.fields = fields;
      preview.values = values;
      preview.rebuildText();
      contents = preview.text().contents();
    }
    if (styleId.isNull()) styleId = settings.style;
    const std::vector<AcGePoint3d> path = labelSnapPath(owner.entity);
    const bool feeder = !path.empty();
    const char* head = "\nSpecify insertion point or [";
    std::string prompt, onPrompt, offPrompt;
    if (replace >= 0) {
      prompt = std::string(head) + "Group with other label/<Remove label>]: ";
      onPrompt = snapPrompt("\nSpecify insertion point or [Group with other label/", "/<Remove label>]: ", true);
      offPrompt = snapPrompt("\nSpecify insertion point or [Group with other label/", "/<Remove label>]: ", false);
    } else if (labels.empty()) {
      prompt = std::string(head) + "Next label/<Group with other label>]: ";
      onPrompt = snapPrompt("\nSpecify insertion point or [Next label/", "/<Group with other label>]: ", true);
      offPrompt = snapPrompt("\nSpecify insertion point or [Next label/", "/<Group with other label>]: ", false);
    } else {
      prompt = std::string(head) + "Next label/Group with other label/<Insert below last label>]: ";
      onPrompt = snapPrompt("\nSpecify insertion point or [Next label/",
                            "/Group with other label/<Insert below last label>]: ", true);
      offPrompt = snapPrompt("\nSpecify insertion point or [Next label/",
                             "/Group with other label/<Insert below last label>]: ", false);
    }
    TextJig jig;
    if (feeder) jig.setSnapPath(&path, false, onPrompt, offPrompt);
    AcEdJig::DragStatus status = AcEdJig::kNormal;
    const bool placed = jig.placeText(prompt, "Next Group Insert Remove", contents, styleId, height,
                                      settings.layer, attachment, status);
    if (!placed || status == AcEdJig::kCancel) {
      acedRetStr("CANCEL");
      return kStatusOk;
    }
    // Enter takes the default of the prompt.
    if (status == AcEdJig::kNull) {
      status = replace >= 0 ? AcEdJig::kKW4 : labels.empty() ? AcEdJig::kKW2 : AcEdJig::kKW3;
    }
    switch (status) {
      case AcEdJig::kNormal: {
        const AcDbMText* t = jig.text();
        const double turn = jig.snapped() ? t->rotation() : rotation;
        if (replace >= 0) {
          OneLineLabel& l = *labels.at(replace);
          l.text().setAttachment(t->attachment());
          l.moveBy(t->location() - l.text().location());
          l.setRotation(turn);
          returnInt(replace);
        } else {
          returnInt(add(t->location(), turn, t->attachment()));
        }
        return kStatusOk;
      }
      case AcEdJig::kKW1:
        acedRetStr("NEXT");
        return kStatusOk;
      case AcEdJig::kKW2: {
        // The new label joins one the user picks.
        const int index = replace >= 0 ? replace : add(havePoint ? at : labels.belowLast(at), rotation, attachment);
        if (!groupWithPicked(owner, index)) {
          if (replace < 0) labels.removeLabel(index);
          acedRetStr("CANCEL");
          return kStatusOk;
        }
        acedRetStr("GROUP");
        return kStatusOk;
      }
      case AcEdJig::kKW3: {
        if (replace >= 0) {
          returnInt(replace);
          return kStatusOk;
        }
        const int lastAttachment = labels.empty() ? attachment : labels.at(labels.count() - 1)->text().attachment();
        returnInt(add(labels.belowLast(at), rotation, lastAttachment));
        return kStatusOk;
      }
      case AcEdJig::kKW4:
        if (replace >= 0) labels.removeLabel(replace);
        acedRetStr("REMOVE");
        return kStatusOk;
      default:
        acedRetStr("CANCEL");
        return kStatusOk;
    }
  });
}

int oneLineGroupLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    if (const int st = readLabel(c, owner, label, index); st != kStatusOk) return st;
    if (groupWithPicked(owner, index)) acedRetT();
    return kStatusOk;
  });
}

int oneLineMoveLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    double height = 0.0;
    if (const int st = readLabel(c, owner, label, index); st == kStatusWrongType) return st;
    if (!readReal(c, height)) return kStatusWrongType;
    if (label == nullptr) return kStatusBadData;
    const std::vector<AcGePoint3d> path = labelSnapPath(owner.entity);
    TextJig jig;
    if (!path.empty()) {
      jig.setSnapPath(&path, false, "\nSelect point for label [toggle Snap to feeder (currently on)]:",
                      "\nSelect point for label [toggle Snap to feeder (currently off)]:");
    }
    AcEdJig::DragStatus status = AcEdJig::kNormal;
    bool placed = false;
    {
      HighlightScope highlight(owner.id);
      label->disabled = true;
      placed = jig.placeText("\nSelect point for label:", "", label->text().contents(), label->text().textStyle(),
                             height > 0.0 ? height : label->text().textHeight(), label->text().layerId(),
                             label->text().attachment(), status);
      label->disabled = false;
    }
    if (!placed || status != AcEdJig::kNormal) return kStatusOk;
    const AcDbMText* t = jig.text();
    label->text().setAttachment(t->attachment());
    label->moveBy(t->location() - label->text().location());
    if (jig.snapped()) label->setRotation(t->rotation());
    acedRetT();
    return kStatusOk;
  });
}

int oneLineRotateLabel() {
  return withOwner(AcDb::kForWrite, [](Owner& owner, const resbuf*& c) -> int {
    OneLineLabel* label = nullptr;
    int index = 0;
    // The real of the call is read for its place in the argument list; the
    // angle comes from the user.
    double unused = 0.0;
    if (const int st = readLabel(c, owner, label, index); st == kStatusWrongType) return st;
    if (!readReal(c, unused)) return kStatusWrongType;
    if (label == nullptr) return kStatusBadData;
    // Its owner fixed its direction.
    if (label->rotationLocked) return kStatusOk;
    TextJig jig;
    AcEdJig::DragStatus status = AcEdJig::kNormal;
    bool placed = false;
    {
      HighlightScope highlight(owner.id);
      label->disabled = true;
      placed = jig.rotateTextAboutBase("\nSelect rotation for label:", "", label->text().contents(),
                                       label->text().textStyle(), label->text().textHeight(), label->text().layerId(),
                                       label->text().attachment(), label->text().location(), label->text().width(),
                                       status);
      label->disabled = false;
    }
    if (!placed || status != AcEdJig::kNormal) return kStatusOk;
    label->setRotation(jig.text()->rotation());
    acedRetT();
    return kStatusOk;
  });
}

}  // namespace qs::elec
