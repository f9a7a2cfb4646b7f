#include "oneline/oneline_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "db/db_symbol_tables.h"
#include "oneline/oneline_entities.h"

namespace qs::elec {

namespace {

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool startsWith(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

std::string fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  std::string s = buffer;
  if (s == "-0" || s == "-0.0" || s == "-0.00" || s == "-0.000") s.erase(0, 1);
  return s;
}

// Whole amperes with thousands separators: 22,000.
std::string amps(double v) {
  std::string digits = fixed(std::fabs(v), 0);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return (v < -0.5 ? "-" : "") + digits;
}

// Up to two decimals, trailing zeros dropped.
std::string plain(double v) {
  std::string s = fixed(v, 2);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A number as the key asks: its rounding and, when the user gave no suffix,
// its unit.
std::string formatNumber(const std::string& key, double v, bool withUnit) {
  auto unit = [&](const std::string& text, const char* u) { return withUnit ? text + u : text; };
  if (startsWith(key, "voltageDrop")) return unit(fixed(v, 2), "%");
  if (endsWith(key, "_KA")) return unit(fixed(v, 1), " kA");
  if (startsWith(key, "FAULT_") || startsWith(key, "UTILITY_FAULT_") || key == "CON_AMPS" || key == "TOTAL_AMPS" ||
      key == "connectedLoad" || key == "calculatedLoad" || key == "dBoltedFault" || startsWith(key, "dArcCurrent")) {
    return unit(amps(v), " A");
  }
  if (key == "KVA_CON" || key == "KVA_CAL" || key == "connectedLoadKVA" || key == "calculatedLoadKVA") {
    return unit(fixed(v, 1), " kVA");
  }
  if (startsWith(key, "dArcIncidentEnergy")) return unit(fixed(v, 2), endsWith(key, "_cal") ? " cal/cm²" : " J/cm²");
  if (startsWith(key, "dArcTime")) return unit(fixed(v, 3), " s");
  if (key == "ixBreaker" || key == "ixBreakerMain" || key == "ixBreakerMain.mlo" || key == "iBreakerMainFrame" ||
      key == "tblCircuit.iBreakerMainFrame" || key == "iBusAmps" || key == "iOtherBusAmps") {
    return unit(plain(v), "A");
  }
  return plain(v);
}

std::string valueText(const std::string& key, const FieldValue& value, bool withUnit) {
  switch (value.kind) {
    case FieldValue::None:
      return {};
    case FieldValue::Text:
      return value.text;
    case FieldValue::Number:
      return formatNumber(key, value.number, withUnit);
    case FieldValue::List:
      break;
  }
  // Trip size and poles: 225A/3P.
  if (key == "breakerAndPoles" || key == "ixBreakerMain_iBreakerPoles") {
    std::string out;
    for (size_t i = 0; i < value.items.size(); ++i) {
      const std::string part = valueText("", value.items[i], false);
      if (part.empty()) continue;
      if (!out.empty()) out += "/";
      out += part + (i == 0 ? "A" : i == 1 ? "P" : "");
    }
    return out;
  }
  std::string out;
  for (const FieldValue& item : value.items) {
    const std::string part = valueText(key, item, withUnit);
    if (part.empty()) continue;
    if (!out.empty()) out += " ";
    out += part;
  }
  return out;
}

// The frame of the text as drawn: the plan box around its lines.
void textBox(const AcDbMText& text, AcGePoint3d& low, AcGePoint3d& high) {
  AcDbExtents e;
  if (text.getGeomExtents(e) != Acad::eOk || e.isEmpty()) {
    low = high = text.location();
    return;
  }
  low = e.minPoint();
  high = e.maxPoint();
}

}  // namespace

std::string formatLabelField(const std::string& key, const std::string& prefix, const std::string& suffix,
                             const FieldValue* value) {
  if (key.empty()) return prefix + suffix;
  if (value == nullptr) return {};
  const std::string v = valueText(key, *value, suffix.empty());
  if (v.empty()) return {};
  return prefix + v + suffix;
}

// --- one label ----------------------------------------------------------------------------

OneLineLabel::OneLineLabel() {
  text_.setAttachment(AcDbMText::kTopLeft);
  text_.setNormal(AcGeVector3d::kZAxis);
}

void OneLineLabel::rebuildText() {
  std::string contents;
  for (const LabelField& f : fields) {
    const auto it = values.find(f.key);
    const std::string piece = formatLabelField(f.key, f.prefix, f.suffix, it == values.end() ? nullptr : &it->second);
    if (piece.empty()) continue;
    if (!contents.empty()) contents += "\\P";
    contents += piece;
  }
  text_.setContents(contents.c_str());
  if (hasLeader) alignLeader();
}

void OneLineLabel::setRotation(double angle) {
  if (rotationLocked) return;
  text_.setRotation(angle);
  rotated = std::fabs(angle) > 1e-12;
  if (hasLeader) alignLeader();
}

void OneLineLabel::insertLeader(const AcGePoint3d& end, AcDbObjectId layer, const std::string& arrow, double size) {
  hasLeader = true;
  if (layer.isValid()) leader_.setLayer(layer);
  if (!arrow.empty()) leader_.setArrowBlock(arrow);
  if (size > 0.0) leader_.setArrowSize(size);
  AcGePoint3d low, high;
  textBox(text_, low, high);
  const bool right = end.x > (low.x + high.x) / 2.0;
  const AcGePoint3d start(right ? high.x : low.x, (low.y + high.y) / 2.0, 0.0);
  const double shoulder = std::max(text_.textHeight(), 1e-6);
  const AcGePoint3d middle(start.x + (right ? shoulder : -shoulder), start.y, 0.0);
  leader_.setPoints(start, middle, AcGePoint3d(end.x, end.y, 0.0));
}

void OneLineLabel::alignLeader() {
  AcGePoint3d low, high;
  textBox(text_, low, high);
  const AcGePoint3d middle = leader_.middlePoint();
  const bool right = middle.x > (low.x + high.x) / 2.0;
  leader_.setStartPoint(AcGePoint3d(right ? high.x : low.x, (low.y + high.y) / 2.0, 0.0));
}

void OneLineLabel::moveBy(const AcGeVector3d& offset) {
  text_.setLocation(text_.location() + offset);
  if (hasLeader) alignLeader();
}

void OneLineLabel::transformBy(const AcGeMatrix3d& xform) {
  text_.transformBy(xform);
  if (hasLeader) leader_.transformBy(xform);
  const double angle = text_.rotation();
  text_.setNormal(AcGeVector3d::kZAxis);
  // Labels stay horizontal unless the user or the owner turned them.
  text_.setRotation(rotated || rotationLocked ? angle : 0.0);
  if (hasLeader) alignLeader();
}

void OneLineLabel::applySettings(const LabelTextSettings& s) {
  if (s.style.isValid()) text_.setTextStyle(s.style);
  if (s.layer.isValid()) text_.setLayer(s.layer);
  if (s.height > 0.0) text_.setTextHeight(labelScale > 0.0 ? s.height * labelScale : s.height);
  if (s.leaderLayer.isValid()) leader_.setLayer(s.leaderLayer);
  if (!s.leaderName.empty()) leader_.setArrowBlock(s.leaderName);
  if (s.leaderSize > 0.0) leader_.setArrowSize(s.leaderSize);
  if (hasLeader) alignLeader();
}

void OneLineLabel::addExtents(AcDbExtents& extents) const {
  AcDbExtents e;
  if (text_.getGeomExtents(e) == Acad::eOk && !e.isEmpty()) extents.addExt(e);
  if (hasLeader) {
    AcDbExtents l;
    if (leader_.getGeomExtents(l) == Acad::eOk && !l.isEmpty()) extents.addExt(l);
  }
}

Acad::ErrorStatus OneLineLabel::dwgOutFields(AcDbDwgFiler* filer) const {
  filer->writeInt32(kVersion);
  Acad::ErrorStatus es = text_.dwgOutFields(filer);
  if (es != Acad::eOk) return es;
  filer->writeInt32(static_cast<Adesk::Int32>(fields.size()));
  for (const LabelField& f : fields) {
    filer->writeString(f.key);
    filer->writeString(f.prefix);
    filer->writeString(f.suffix);
  }
  filer->writeDouble(labelScale);
  filer->writeBool(rotated);
  filer->writeBool(rotationLocked);
  filer->writeBool(hasLeader);
  if ((es = leader_.dwgOutFields(filer)) != Acad::eOk) return es;
  if (filer->filerType() == AcDb::kIdXlateFiler) {
    // The text is no object of the drawing: its references are handed to
    // the id translation here, beside it.
    filer->writeString(text_.contents());
    filer->writeDouble(text_.rotation());
    filer->writeDouble(text_.textHeight());
    if ((es = writeOptionalId(filer, text_.textStyle(), true)) != Acad::eOk) return es;
    if ((es = writeOptionalId(filer, text_.layerId(), true)) != Acad::eOk) return es;
    filer->writeInt32(static_cast<Adesk::Int32>(text_.attachment()));
    filer->writePoint3d(text_.location());
  }
  return filer->filerStatus();
}

Acad::ErrorStatus OneLineLabel::dwgInFields(AcDbDwgFiler* filer) {
  Adesk::Int32 version = 0;
  Acad::ErrorStatus es = filer->readInt32(&version);
  if (es != Acad::eOk) return es;
  // Only this layout is known; an owner holding any other is kept whole as a
  // proxy rather than misread.
  if (version != kVersion) return Acad::eMakeMeProxy;
  if ((es = text_.dwgInFields(filer)) != Acad::eOk) return es;
  Adesk::Int32 count = 0;
  if ((es = filer->readInt32(&count)) != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  fields.clear();
  for (Adesk::Int32 i = 0; i < count; ++i) {
    LabelField f;
    if ((es = filer->readString(f.key)) != Acad::eOk) return es;
    if ((es = filer->readString(f.prefix)) != Acad::eOk) return es;
    if ((es = filer->readString(f.suffix)) != Acad::eOk) return es;
    fields.push_back(std::move(f));
  }
  if ((es = filer->readDouble(&labelScale)) != Acad::eOk) return es;
  if ((es = filer->readBool(&rotated)) != Acad::eOk) return es;
  if ((es = filer->readBool(&rotationLocked)) != Acad::eOk) return es;
  if ((es = filer->readBool(&hasLeader)) != Acad::eOk) return es;
  if ((es = leader_.dwgInFields(filer)) != Acad::eOk) return es;
  if (filer->filerType() == AcDb::kIdXlateFiler) {
    std::string contents;
    double rotation = 0.0, height = 0.0;
    AcDbObjectId style, layer;
    Adesk::Int32 attachment = 1;
    AcGePoint3d location;
    if ((es = filer->readString(contents)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&rotation)) != Acad::eOk) return es;
    if ((es = filer->readDouble(&height)) != Acad::eOk) return es;
    if ((es = readOptionalId(filer, style, true)) != Acad::eOk) return es;
    if ((es = readOptionalId(filer, layer, true)) != Acad::eOk) return es;
    if ((es = filer->readInt32(&attachment)) != Acad::eOk) return es;
    if ((es = filer->readPoint3d(&location)) != Acad::eOk) return es;
    text_.setContents(contents.c_str());
    text_.setRotation(rotation);
    if (height > 0.0) text_.setTextHeight(height);
    text_.setTextStyle(style);
    if (layer.isValid()) text_.setLayer(layer);
    if (attachment >= 1 && attachment <= 9) text_.setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
    text_.setLocation(location);
  }
  disabled = false;
  return filer->filerStatus();
}

// --- the list -------------------------------------------------------------------------------

OneLineLabel* LabelList::at(int index) {
  return index >= 0 && index < count() ? labels_[static_cast<size_t>(index)].get() : nullptr;
}

const OneLineLabel* LabelList::at(int index) const {
  return index >= 0 && index < count() ? labels_[static_cast<size_t>(index)].get() : nullptr;
}

int LabelList::addLabel(std::vector<LabelField> fields, const AcGePoint3d& location, double rotation,
                        bool rotationLocked, int attachment, bool leader, AcDbObjectId style, double height,
                        const LabelTextSettings& settings) {
  auto label = std::make_unique<OneLineLabel>();
  label->fields = std::move(fields);
  label->applySettings(settings);
  if (style.isValid()) label->text().setTextStyle(style);
  if (height > 0.0) {
    label->text().setTextHeight(height);
    // A label made larger or smaller than its owner's text keeps that ratio.
    if (settings.height > 0.0 && std::fabs(height - settings.height) > 1e-9) label->labelScale = height / settings.height;
  }
  label->text().setAttachment(
      static_cast<AcDbMText::AttachmentPoint>(attachment >= 1 && attachment <= 9 ? attachment : 1));
  label->text().setLocation(AcGePoint3d(location.x, location.y, 0.0));
  label->text().setRotation(rotation);
  label->rotated = std::fabs(rotation) > 1e-12;
  label->rotationLocked = rotationLocked;
  label->rebuildText();
  if (leader) {
    const double h = std::max(label->text().textHeight(), 1e-6);
    label->insertLeader(location + AcGeVector3d(-3.0 * h, -2.0 * h, 0.0), settings.leaderLayer, settings.leaderName,
                        settings.leaderSize);
  }
  labels_.push_back(std::move(label));
  return count() - 1;
}

bool LabelList::removeLabel(int index) {
  if (at(index) == nullptr) return false;
  labels_.erase(labels_.begin() + index);
  return true;
}

void LabelList::removeAllLabels() { labels_.clear(); }

bool LabelList::groupLabels(int from, int to) {
  OneLineLabel* source = at(from);
  OneLineLabel* target = at(to);
  if (source == nullptr || target == nullptr || from == to) return false;
  for (const LabelField& f : source->fields) target->fields.push_back(f);
  for (const auto& [key, value] : source->values) target->values.emplace(key, value);
  target->rebuildText();
  return removeLabel(from);
}

bool LabelList::updateLabelLine(int index, const std::string& text) {
  OneLineLabel* label = at(index);
  if (label == nullptr) return false;
  label->fields = parseLabelLines(text);
  label->rebuildText();
  return true;
}

bool LabelList::setLabelPoint(int index, const AcGePoint3d& point) {
  OneLineLabel* label = at(index);
  if (label == nullptr) return false;
  label->moveBy(AcGePoint3d(point.x, point.y, 0.0) - label->text().location());
  return true;
}

bool LabelList::disableLabel(int index, bool disabled) {
  OneLineLabel* label = at(index);
  if (label == nullptr) return false;
  label->disabled = disabled;
  return true;
}

void LabelList::restoreAllLabels() {
  for (auto& l : labels_) l->disabled = false;
}

void LabelList::removeMarkedFields() {
  for (auto& l : labels_) {
    auto& f = l->fields;
    const size_t before = f.size();
    f.erase(std::remove_if(f.begin(), f.end(), [](const LabelField& x) { return x.marked; }), f.end());
    if (f.size() != before) l->rebuildText();
  }
  labels_.erase(std::remove_if(labels_.begin(), labels_.end(), [](const auto& l) { return l->fields.empty(); }),
                labels_.end());
}

void LabelList::renameKeys(const std::string& pairs) {
  std::map<std::string, std::string> rename;
  std::stringstream in(pairs);
  std::string item;
  while (std::getline(in, item, ';')) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    rename[item.substr(0, eq)] = item.substr(eq + 1);
  }
  for (auto& l : labels_) {
    for (LabelField& f : l->fields) {
      const auto it = rename.find(f.key);
      if (it != rename.end()) f.key = it->second;
    }
  }
}

void LabelList::updateValues(const FieldValues& values, double height) {
  for (auto& l : labels_) {
    l->values = values;
    if (height > 0.0) l->text().setTextHeight(l->labelScale > 0.0 ? height * l->labelScale : height);
    l->rebuildText();
  }
}

void LabelList::applySettings(const LabelTextSettings& s) {
  for (auto& l : labels_) l->applySettings(s);
}

void LabelList::applyTextSize(double size) {
  if (size <= 0.0) return;
  for (auto& l : labels_) {
    l->text().setTextHeight(l->labelScale > 0.0 ? size * l->labelScale : size);
    if (l->hasLeader) l->alignLeader();
  }
}

AcGePoint3d LabelList::belowLast(const AcGePoint3d& fallback) const {
  if (labels_.empty()) return fallback;
  const OneLineLabel& last = *labels_.back();
  AcGePoint3d low, high;
  textBox(last.text(), low, high);
  const double gap = last.text().textHeight() * 0.5;
  // The new label's attachment point sits where the last one's would, one
  // text box lower.
  return last.text().location() - AcGeVector3d(0.0, (high.y - low.y) + gap, 0.0);
}

void LabelList::draw(AcGiWorldDraw* wd, AcDbObjectId textLayer) const {
  for (const auto& l : labels_) {
    if (l->disabled) continue;
    if (l->hasLeader) {
      if (l->leader().layerId().isValid()) wd->subEntityTraits().setLayer(l->leader().layerId());
      wd->geometry().draw(&l->leader());
    }
    if (textLayer.isValid()) wd->subEntityTraits().setLayer(textLayer);
    wd->geometry().draw(&l->text());
  }
}

int LabelList::gripCount() const {
  int n = 0;
  for (const auto& l : labels_) n += l->hasLeader ? 3 : 1;
  return n;
}

void LabelList::getGripPoints(AcGePoint3dArray& points) const {
  for (const auto& l : labels_) {
    points.append(l->text().location());
    if (l->hasLeader) {
      points.append(l->leader().middlePoint());
      points.append(l->leader().endPoint());
    }
  }
}

void LabelList::moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset) {
  for (int index : indices) {
    int first = 0;
    for (auto& l : labels_) {
      const int n = l->hasLeader ? 3 : 1;
      if (index >= first && index < first + n) {
        switch (index - first) {
          case 0:
            l->moveBy(offset);
            break;
          case 1:
            l->leader().setMiddlePoint(l->leader().middlePoint() + offset);
            l->alignLeader();
            break;
          default:
            l->leader().setEndPoint(l->leader().endPoint() + offset);
            break;
        }
        break;
      }
      first += n;
    }
  }
}

void LabelList::transformBy(const AcGeMatrix3d& xform) {
  for (auto& l : labels_) l->transformBy(xform);
}

void LabelList::addExtents(AcDbExtents& extents) const {
  for (const auto& l : labels_) l->addExtents(extents);
}

Acad::ErrorStatus LabelList::explode(AcDbVoidPtrArray& entitySet, AcDbObjectId textLayer) const {
  for (const auto& l : labels_) {
    if (l->disabled) continue;
    const AcDbMText& t = l->text();
    auto* text = new AcDbMText;
    text->setPropertiesFrom(&t);
    if (textLayer.isValid()) text->setLayer(textLayer);
    text->setAttachment(t.attachment());
    text->setContents(t.contentsConst());
    text->setLocation(t.location());
    text->setNormal(t.normal());
    text->setRotation(t.rotation());
    text->setTextHeight(t.textHeight());
    text->setTextStyle(t.textStyle());
    text->setWidth(t.width());
    entitySet.append(text);
    if (l->hasLeader) {
      const Acad::ErrorStatus es = l->leader().explode(entitySet);
      if (es != Acad::eOk) return es;
    }
  }
  return Acad::eOk;
}

Acad::ErrorStatus LabelList::dwgOutFields(AcDbDwgFiler* filer) const {
  filer->writeInt32(static_cast<Adesk::Int32>(labels_.size()));
  for (const auto& l : labels_) {
    if (const Acad::ErrorStatus es = l->dwgOutFields(filer); es != Acad::eOk) return es;
  }
  return filer->filerStatus();
}

Acad::ErrorStatus LabelList::dwgInFields(AcDbDwgFiler* filer) {
  Adesk::Int32 count = 0;
  Acad::ErrorStatus es = filer->readInt32(&count);
  if (es != Acad::eOk) return es;
  if (count < 0) return Acad::eInvalidInput;
  std::vector<std::unique_ptr<OneLineLabel>> read;
  for (Adesk::Int32 i = 0; i < count; ++i) {
    auto label = std::make_unique<OneLineLabel>();
    if ((es = label->dwgInFields(filer)) != Acad::eOk) return es;
    read.push_back(std::move(label));
  }
  labels_ = std::move(read);
  return Acad::eOk;
}

// --- the text form of a label's fields --------------------------------------------------------

std::string writeLabelLines(const std::vector<LabelField>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += "\n";
    const LabelField& f = fields[i];
    out += f.key.empty() ? f.prefix + f.suffix : f.prefix + "{" + f.key + "}" + f.suffix;
  }
  return out;
}

std::vector<LabelField> parseLabelLines(const std::string& text) {
  std::vector<LabelField> out;
  std::string normalized;
  // "\P" (a paragraph of the multiline text) separates lines as well.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'P') {
      normalized += '\n';
      ++i;
    } else if (text[i] != '\r') {
      normalized += text[i];
    }
  }
  std::stringstream in(normalized);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    LabelField f;
    const size_t open = line.find('{');
    const size_t close = open == std::string::npos ? std::string::npos : line.find('}', open + 1);
    if (close == std::string::npos) {
      f.prefix = line;
    } else {
      f.prefix = line.substr(0, open);
      f.key = line.substr(open + 1, close - open - 1);
      f.suffix = line.substr(close + 1);
    }
    out.push_back(std::move(f));
  }
  return out;
}

// --- owners -------------------------------------------------------------------------------------

LabelList* labelsOf(AcDbEntity* entity) {
  if (auto* device = oneLineDevice::cast(entity)) return &device->labels();
  return nullptr;
}

const LabelList* labelsOf(const AcDbEntity* entity) {
  if (const auto* device = oneLineDevice::cast(entity)) return &device->labels();
  return nullptr;
}

LabelTextSettings labelSettingsOf(const AcDbEntity* entity) {
  LabelTextSettings s;
  if (const auto* device = oneLineDevice::cast(entity)) {
    s.style = device->textStyle();
    s.layer = device->textLayer();
    s.height = device->textScale();
    s.leaderLayer = device->leaderLayer();
    s.leaderName = device->leaderStyleName();
    s.leaderSize = device->leaderSize();
  }
  return s;
}

int labelKindOf(const AcDbEntity* entity) {
  const auto* device = oneLineDevice::cast(entity);
  if (device == nullptr) return kLabelKindFeeder;
  const std::string& table = device->tableName();
  if (table == "EquL") return kLabelKindEquipment;
  if (table == "Circuit") return kLabelKindFeeder;
  if (table == "PanelInstance") return 11;
  // A panel whose row cannot be read is offered the plain panel's fields.
  return device->deviceType() >= 0 ? device->deviceType() : 0;
}

std::vector<AcGePoint3d> labelSnapPath(const AcDbEntity*) { return {}; }

}  // namespace qs::elec
