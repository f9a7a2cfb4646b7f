// The labels of one-line devices and feeders: multi-line texts that show
// values of the owner's project-database row, one field per line, each value
// with its own prefix and suffix. The LISP layer supplies the values and
// decides the layout; the owner keeps its labels, draws, files, transforms
// and explodes them through its LabelList.
//
// Record of one label inside its owner's record:
//   label    := version:Int32(=4) text:<AcDbMText fields> fieldCount:Int32
//               { key:String prefix:String suffix:String }
//               labelScale:Double rotated:Bool rotationLocked:Bool hasLeader:Bool
//               leader:<QSLeader fields>
//               [id-translation filer only: contents:String rotation:Double height:Double
//                styleFlag:Bool [style:HardPointerId] layerFlag:Bool [layer:HardPointerId]
//                attachment:Int32 location:Point3d]
//   labels   := count:Int32 { label }
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "annotation/leader.h"
#include "db/entities.h"

namespace qs::elec {

// --- the field catalogue --------------------------------------------------------------

struct LabelFieldDef {
  const char* name;  // what the dialogs show
  const char* key;   // "" for the first free note
};

// Kinds of label owners, as tblOneLineLabel.iPanelType stores them: the
// panel types 0 to 12, equipment rows and feeders (circuits).
inline constexpr int kLabelKindFeeder = -2;
inline constexpr int kLabelKindEquipment = -1;
inline constexpr int kLabelKindLowVoltagePanel = 10;

// The ordered fields a label of the kind may show; empty for an unknown
// kind and for low-voltage panels. Panel kinds carry the arc-flash fields
// after "Feeder Voltage Drop".
const std::vector<LabelFieldDef>& labelCatalogue(int kind);
// The five free notes used alone.
const std::vector<LabelFieldDef>& extraNoteFields();
// The display name of a key in the kind's list; the key itself when the
// list does not have it.
std::string labelFieldName(int kind, const std::string& key);
// The kinds the label-settings dialog offers, with their names.
struct LabelKind {
  int kind;
  const char* name;
};
const std::vector<LabelKind>& labelKinds();

// --- attachments ------------------------------------------------------------------------

// "Top Left" ... "Bottom Right" for the codes 1 to 9; "Top Left" otherwise.
std::string attachmentName(int code);
// The code of a name (case-insensitive); 0 for an unknown name.
int attachmentCode(const std::string& name);
const std::vector<std::string>& attachmentNames();

// --- values and text --------------------------------------------------------------------

// One value the LISP layer supplied for a field key: a text, a number, or
// a short list (trip size and poles).
struct FieldValue {
  enum Kind { None, Text, Number, List } kind = None;
  std::string text;
  double number = 0.0;
  std::vector<FieldValue> items;
};
using FieldValues = std::map<std::string, FieldValue>;

// What one field adds to a label: prefix, the formatted value and suffix.
// A field with an empty key is a free note (its prefix and suffix); a field
// whose value is missing or empty adds nothing.
std::string formatLabelField(const std::string& key, const std::string& prefix, const std::string& suffix,
                             const FieldValue* value);

// --- the label record --------------------------------------------------------------------

struct LabelField {
  std::string key;
  std::string prefix;
  std::string suffix;
  bool marked = false;  // for removeMarkedFields; not filed
};

// The settings an owner hands to its labels.
struct LabelTextSettings {
  AcDbObjectId style;
  AcDbObjectId layer;
  double height = 0.0;
  AcDbObjectId leaderLayer;
  std::string leaderName;
  double leaderSize = 0.0;
};

class OneLineLabel {
 public:
  static constexpr Adesk::Int32 kVersion = 4;

  OneLineLabel();
  OneLineLabel(const OneLineLabel&) = delete;
  OneLineLabel& operator=(const OneLineLabel&) = delete;

  AcDbMText& text() { return text_; }
  const AcDbMText& text() const { return text_; }
  QSLeader& leader() { return leader_; }
  const QSLeader& leader() const { return leader_; }

  std::vector<LabelField> fields;
  double labelScale = -1.0;
  bool rotated = false;
  bool rotationLocked = false;
  bool hasLeader = false;
  bool disabled = false;
  // The values of the last update, so an edited label can be rebuilt.
  FieldValues values;

  // Rebuilds the contents from the fields and values, one field per line.
  void rebuildText();
  void setRotation(double angle);
  // Builds the leader from the text's nearer side to the end point.
  void insertLeader(const AcGePoint3d& end, AcDbObjectId layer, const std::string& arrow, double size);
  // Keeps the leader's first leg on the text after the text moved.
  void alignLeader();
  void moveBy(const AcGeVector3d& offset);
  void transformBy(const AcGeMatrix3d& xform);
  void applySettings(const LabelTextSettings& s);
  void addExtents(AcDbExtents& extents) const;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);

 private:
  AcDbMText text_;
  QSLeader leader_;
};

class LabelList {
 public:
  int count() const { return static_cast<int>(labels_.size()); }
  bool empty() const { return labels_.empty(); }
  OneLineLabel* at(int index);
  const OneLineLabel* at(int index) const;

  // Appends a label with its text built from the fields; its index.
  int addLabel(std::vector<LabelField> fields, const AcGePoint3d& location, double rotation, bool rotationLocked,
               int attachment, bool leader, AcDbObjectId style, double height, const LabelTextSettings& settings);
  bool removeLabel(int index);
  void removeAllLabels();
  // Appends the fields of label `from` to label `to` and removes `from`.
  bool groupLabels(int from, int to);
  // Replaces a label's fields by those written in the text (see
  // parseLabelLines) and rebuilds it.
  bool updateLabelLine(int index, const std::string& text);
  bool setLabelPoint(int index, const AcGePoint3d& point);
  bool disableLabel(int index, bool disabled);
  void restoreAllLabels();
  // Drops the marked fields and then the labels left without fields.
  void removeMarkedFields();
  // Renames field keys: "old=new;old2=new2".
  void renameKeys(const std::string& pairs);
  // New values for every label; a height above 0 becomes the text size.
  void updateValues(const FieldValues& values, double height);
  void applySettings(const LabelTextSettings& s);
  // The text height of every label from the size and its own scale.
  void applyTextSize(double size);

  // Where a label placed below the last one sits, or the point when there
  // is no label.
  AcGePoint3d belowLast(const AcGePoint3d& fallback) const;

  // --- what the owner forwards ----------------------------------------------------------
  void draw(AcGiWorldDraw* wd, AcDbObjectId textLayer) const;
  int gripCount() const;
  void getGripPoints(AcGePoint3dArray& points) const;
  // Moves the labels owning the grip indexes (0 .. gripCount()-1).
  void moveGripPointsAt(const AcDbIntArray& indices, const AcGeVector3d& offset);
  void transformBy(const AcGeMatrix3d& xform);
  void addExtents(AcDbExtents& extents) const;
  // Per shown label: a new multiline text (and the leader's pieces).
  Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet, AcDbObjectId textLayer) const;

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer);

 private:
  std::vector<std::unique_ptr<OneLineLabel>> labels_;
};

// A label's fields as one text, one line per field: "prefix{key}suffix";
// a free note is written as its prefix and suffix without braces.
std::string writeLabelLines(const std::vector<LabelField>& fields);
std::vector<LabelField> parseLabelLines(const std::string& text);

// The label list of a one-line device or feeder; null for any other entity.
LabelList* labelsOf(AcDbEntity* entity);
const LabelList* labelsOf(const AcDbEntity* entity);
// The settings the owner hands to its labels.
LabelTextSettings labelSettingsOf(const AcDbEntity* entity);
// The catalogue kind of the owner's labels.
int labelKindOf(const AcDbEntity* entity);
// The segments a feeder's labels snap to; empty for devices.
std::vector<AcGePoint3d> labelSnapPath(const AcDbEntity* entity);

}  // namespace qs::elec
