#include "dxf/dxf_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "db/db_dictionary.h"
#include "db/db_proxy.h"
#include "db/db_repairs.h"
#include "db/db_slot.h"
#include "db/dxf_items.h"
#include "db/entities.h"
#include "dxf/dxf_common.h"
#include "dxf/dxf_tags.h"
#include "dxf/mapped_file.h"
#include "lisp/group_codes.h"

namespace qs::dxf {

using namespace std::string_view_literals;

namespace {

using db::DxfItem;
using db::DxfItems;

struct ReadError {
  std::string text;
};

[[noreturn]] void fail(size_t line, const std::string& what) {
  throw ReadError{"line " + std::to_string(line) + ": " + what};
}

// One object of a section: its type (the "0" item) and its items.
struct Raw {
  std::string type;
  size_t line = 0;
  DxfItems items;
  std::vector<size_t> lines;

  const DxfItem* find(int code) const {
    for (const DxfItem& item : items) {
      if (item.code == code) return &item;
    }
    return nullptr;
  }
  std::string text(int code) const {
    const DxfItem* item = find(code);
    return item ? item->value : std::string();
  }
};

struct Section {
  std::string name;
  size_t line = 0;
  std::vector<Tag> tags;  // the header's variables
  std::vector<Raw> objects;
};

// An ENTITIES section that is read where it stands in the text, object by
// object, instead of being held whole: where its first object starts, and
// the handles of its objects (all are known before any is read).
struct StreamedSection {
  TagCursor::Mark start;
  std::vector<Adesk::UInt64> objectHandles;  // of objects that are in the database
  Adesk::UInt64 maxHandle = 0;
};

// Gives back the memory of text already read (a mapped file's pages), so a
// large file is never resident all at once.
using ReleaseText = void (*)(void* context, size_t from, size_t to);

// The leading items every object starts with: its handle, its owner and
// application groups ("102 {NAME" ... "102 }").
struct Head {
  AcDbHandle handle;
  AcDbHandle owner;
  DxfItems appGroups;
  size_t end = 0;
};

Head headOf(const DxfItems& items) {
  Head h;
  size_t i = 0;
  bool owner = false;
  while (i < items.size()) {
    const DxfItem& item = items[i];
    if (item.code == 5 || item.code == 105) {
      if (h.handle.isNull()) h.handle = AcDbHandle(item.value.c_str());
    } else if (item.code == 330 && !owner) {
      h.owner = AcDbHandle(item.value.c_str());
      owner = true;
    } else if (item.code == 102 && !item.value.empty() && item.value[0] == '{') {
      h.appGroups.push_back(item);
      while (++i < items.size()) {
        h.appGroups.push_back(items[i]);
        if (items[i].code == 102) break;
      }
    } else {
      break;
    }
    ++i;
  }
  h.end = i;
  return h;
}

// Splits off the extended data (from the first 1001 item).
DxfItems takeXData(DxfItems& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].code == 1001) {
      DxfItems x(items.begin() + static_cast<long>(i), items.end());
      items.erase(items.begin() + static_cast<long>(i), items.end());
      return x;
    }
  }
  return {};
}

// Types that are not objects of their own: block markers, the parts of a
// sequence (kept by value in their entity) and the end of a table.
bool isStructure(std::string_view type) {
  return type == "BLOCK"sv || type == "ENDBLK"sv || type == "VERTEX"sv || type == "ATTRIB"sv || type == "SEQEND"sv ||
         type == "ENDTAB"sv;
}

// Codes of the entity subclass that AcDbEntity reads and writes itself.
bool isEntityBaseCode(int code) {
  switch (code) {
    case 8: case 6: case 62: case 420: case 370: case 48: case 60: case 67: case 410: case 390: return true;
    default: return false;
  }
}

// A name a symbol table accepts, made from one it refuses: characters that
// names cannot hold become "_", an empty name "UNNAMED".
bool acceptableName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::string_view("<>/\\\":;?,=|`").find(c) != std::string_view::npos) return false;
    if ((c == '*' && i > 0) || static_cast<unsigned char>(c) < 32) return false;
  }
  return true;
}

std::string acceptedName(const std::string& name) {
  if (acceptableName(name)) return name;
  if (name.empty()) return "UNNAMED";
  // At most 255 bytes, cut before a character rather than inside one: half
  // a character would make the file that is written no longer UTF-8.
  size_t keep = std::min<size_t>(name.size(), 255);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  if (keep == 0) keep = std::min<size_t>(name.size(), 255);  // not text at all: bytes it is
  std::string fixed = name.substr(0, keep);
  for (size_t i = 0; i < fixed.size(); ++i) {
    char& c = fixed[i];
    if (std::string_view("<>/\\\":;?,=|`").find(c) != std::string_view::npos || (c == '*' && i > 0) ||
        static_cast<unsigned char>(c) < 32) {
      c = '_';
    }
  }
  return fixed;
}

std::string quotedName(const std::string& name) { return "\"" + name + "\""; }

struct ClassRecord {
  std::string dxfName;
  std::string className;
  std::string appName;
  int flags = 0;
  bool isEntity = false;
};

template <class T>
std::unique_ptr<T> make(AcRxClass* cls) {
  AcRxObject* made = cls != nullptr ? cls->create() : nullptr;
  T* obj = T::cast(made);
  if (obj == nullptr) delete made;
  return std::unique_ptr<T>(obj);
}

class Reader {
 public:
  explicit Reader(AcDbDatabase& db) : db_(db), store_(db.store()) {
    store_.slots.forEach([&](db::Slot* slot) { earlierSlots_.insert(slot->handle); });
  }
  void run(std::string_view text, ReleaseText release = nullptr, void* releaseContext = nullptr);

 private:
  bool splitStreaming(std::string_view text, std::vector<Tag>& tags);
  void skipEntities(TagCursor& cursor, std::vector<Tag>& tags, bool& ok);
  void streamedEntities(const StreamedSection& s);
  bool readRaw(TagCursor& cursor, Tag& pending, Raw& raw);
  void released(size_t at);
  AcDbObjectId ownerOf(const Raw& raw);
  void sections(const std::vector<Tag>& tags);
  void header(const Section& s);
  void classes(const Section& s);
  void reserveHandles();
  void plotStyles();
  void tables(const Section& s);
  void record(const Raw& raw, const TableKind& kind, AcDbObjectId tableId);
  void ensureTables();
  void blockRecords();
  void blocks(const Section& s);
  void entitiesSection(const Section& s);
  void objectsSection(const Section& s);
  void finish();

  // With `consume`, the items of raws[i] are taken rather than copied (the
  // caller has no further use for them).
  size_t entity(const std::vector<Raw>& raws, size_t i, AcDbObjectId owner, bool consume = false);
  std::unique_ptr<AcDbObject> fromRecord(const Raw& raw, bool entity);
  std::unique_ptr<AcDbEntity> verbatimEntity(const Raw& raw, DxfItems body);
  std::unique_ptr<AcDbEntity> nativeEntity(const Raw& raw, DxfItems& body);
  std::unique_ptr<AcDbObject> object(const Raw& raw, DxfItems body);
  void subEntity(AcDbEntity& sub, const qs::db::FileHandle& kept, const Raw& raw);

  AcDbObjectId add(std::unique_ptr<AcDbObject> obj, AcDbObjectId owner, const AcDbHandle& handle);
  void setXData(AcDbObject& obj, const DxfItems& xdata);
  void registerApp(const std::string& name);
  AcDbObjectId recordNamed(AcDbObjectId tableId, const std::string& name) const;
  AcDbObjectId ensureRecord(AcDbObjectId tableId, AcRxClass* cls, const std::string& name);
  void resolveNames(AcDbEntity& e);
  std::string plotStyleIn(const DxfItems& items, bool entitySection) const;
  AcDbObjectId idOf(const AcDbHandle& h);
  const AcDbObject* peek(const AcDbObjectId& id) const { return id.slot() ? id.slot()->object.get() : nullptr; }
  void setClassData(db::ProxyData& d, const std::string& dxfName) const;

  void repair(const char* kind, size_t line, std::string what) { repairs_.push_back({kind, line, std::move(what)}); }
  // The record of that name, made (and reported) when the drawing lacks it;
  // `what` names the kind of record for the report.
  AcDbObjectId require(AcDbObjectId tableId, AcRxClass* cls, const std::string& name, size_t line, const char* what);
  // Names an object refers to that the drawing lacks are added as records;
  // names no record may have are changed the same way their records were.
  void settleNames(const Raw& raw, DxfItems& body);
  void noteMissingHandle(const Raw& raw);
  std::string uniqueName(AcDbObjectId tableId, const std::string& name) const;

 public:
  std::vector<db::Repair> repairs_;
  std::vector<db::KeptSection> kept_;

 private:
  AcDbDatabase& db_;
  AcDbDatabase::Store& store_;
  std::vector<Section> sections_;
  // Text files: the ENTITIES sections read in place, in order (the sections
  // of that name in sections_ are then empty).
  std::string_view text_;
  std::vector<StreamedSection> streamed_;
  size_t nextStreamed_ = 0;
  std::unique_ptr<TextDecoder> decoder_;
  std::unordered_map<std::string, AcRxClass*> entityClasses_;  // by type; null: not a native entity
  ReleaseText release_ = nullptr;
  void* releaseContext_ = nullptr;
  size_t releasedFrom_ = 0;
  bool fileHasHandles_ = false;
  // The object being added, for the report of a renumbered handle.
  size_t addingLine_ = 0;
  std::string addingType_ = "object";
  std::vector<ClassRecord> classes_;
  std::map<std::string, size_t> classByDxf_;
  Adesk::UInt64 maxHandle_ = 0;
  // The plot style dictionary's entries: names by handle. Its plain
  // placeholders stand for the names that layers and entities carry, so they
  // are not read as objects (the writer makes them again).
  std::map<AcDbHandle, std::string> plotStyleNames_;
  std::set<AcDbHandle> placeholders_;
  AcDbHandle rootHandle_;
  // Where each object of the OBJECTS section starts in the file and its
  // type there, for the owners set once every object is read.
  struct Origin {
    size_t line;
    std::string type;
  };
  std::unordered_map<const db::Slot*, Origin> objectOrigins_;
  // Handles the database had before this file (kept as placeholders when a
  // drawing is read into a database that held one).
  std::set<AcDbHandle> earlierSlots_;
};

// --- sections ------------------------------------------------------------------------------------

void Reader::run(std::string_view text, ReleaseText release, void* releaseContext) {
  registerFileClasses();
  release_ = release;
  releaseContext_ = releaseContext;
  std::vector<Tag> tags;
  std::string error;
  if (isBinaryDrawing(text)) {
    if (!splitBinaryTags(text, tags, error, &repairs_)) throw ReadError{error};
  } else if (!splitStreaming(text, tags)) {
    // Something unusual in an ENTITIES section: the whole file is split up
    // front, so that every repair and message is what it always was.
    streamed_.clear();
    if (!splitTags(text, tags, error, &repairs_)) throw ReadError{error};
  }
  text_ = text;
  decoder_ = std::make_unique<TextDecoder>(tags);
  for (Tag& tag : tags) decoder_->decode(tag, &repairs_);
  sections(tags);
  std::vector<Tag>().swap(tags);

  for (const Section& s : sections_) {
    if (s.name == "HEADER"sv) header(s);
  }
  for (const Section& s : sections_) {
    if (s.name == "CLASSES"sv) classes(s);
  }
  reserveHandles();
  plotStyles();
  for (const Section& s : sections_) {
    if (s.name == "TABLES"sv) tables(s);
  }
  ensureTables();
  blockRecords();
  for (const Section& s : sections_) {
    if (s.name == "BLOCKS"sv) blocks(s);
  }
  for (const Section& s : sections_) {
    if (s.name == "ENTITIES"sv) entitiesSection(s);
  }
  for (const Section& s : sections_) {
    if (s.name == "OBJECTS"sv) objectsSection(s);
  }
  finish();
}

// Splits a text file, except for the objects of its ENTITIES sections:
// those are only looked through for their handles (and checked), and read
// later where they stand. False when such a section is not plainly formed
// (groups before its first object, not closed): the caller then splits the
// file whole.
bool Reader::splitStreaming(std::string_view text, std::vector<Tag>& tags) {
  text_ = text;
  const size_t repairsBefore = repairs_.size();
  TagCursor cursor(text, &repairs_);
  Tag tag;
  bool ok = true;
  while (ok && cursor.next(tag)) {
    tags.push_back(tag);
    const size_t n = tags.size();
    if (n >= 2 && tags[n - 2].code == 0 && tags[n - 2].value == "SECTION"sv && tags[n - 1].code == 2) {
      std::string_view name = tags[n - 1].value;
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      if (name == "ENTITIES"sv) skipEntities(cursor, tags, ok);
    }
    released(cursor.position());
  }
  if (ok && cursor.error().empty()) return true;
  repairs_.erase(repairs_.begin() + static_cast<long>(repairsBefore), repairs_.end());
  tags.clear();
  releasedFrom_ = 0;
  return false;
}

void Reader::skipEntities(TagCursor& cursor, std::vector<Tag>& tags, bool& ok) {
  StreamedSection s;
  s.start = cursor.mark();
  cursor.setSkim(true);
  struct Unskim {
    TagCursor& c;
    ~Unskim() { c.setSkim(false); }
  } unskim{cursor};
  Tag tag;
  bool started = false;
  // The leading items of the object at hand, as headOf reads them.
  bool inHead = false;
  bool inAppGroup = false;
  bool sawOwner = false;
  bool isObject = false;
  Adesk::UInt64 handle = 0;
  auto endHead = [&]() {
    if (!inHead) return;
    inHead = false;
    if (handle == 0) return;
    s.maxHandle = std::max(s.maxHandle, handle);
    if (isObject) s.objectHandles.push_back(handle);
  };
  for (;;) {
    // Most pairs are plain (numbers, hexadecimal handles, text without
    // control characters) and are looked at where they stand; next() reads
    // the rest.
    int code = 0;
    std::string_view value;
    if (!cursor.passPlain(code, value)) {
      if (!cursor.next(tag)) break;
      code = tag.code;
      value = tag.value;
    }
    if (code == 0) {
      endHead();
      if (value == "ENDSEC"sv) {
        tags.push_back(tag);
        streamed_.push_back(std::move(s));
        return;
      }
      if (value == "SECTION"sv || value == "EOF"sv) break;
      started = true;
      inHead = true;
      inAppGroup = false;
      sawOwner = false;
      handle = 0;
      isObject = !isStructure(value);
      continue;
    }
    if (!started) break;
    if (inAppGroup) {
      if (code == 102) inAppGroup = false;
    } else if (inHead) {
      if (code == 5 || code == 105) {
        if (handle == 0) handle = AcDbHandle(std::string(value).c_str()).value();
      } else if (code == 330 && !sawOwner) {
        sawOwner = true;
      } else if (code == 102 && !value.empty() && value[0] == '{') {
        inAppGroup = true;
      } else {
        endHead();
      }
    }
    released(cursor.position());
  }
  ok = false;
}

void Reader::released(size_t at) {
  constexpr size_t kStep = size_t{1} << 20;
  if (release_ == nullptr || at < releasedFrom_ + kStep) return;
  release_(releaseContext_, releasedFrom_, at);
  releasedFrom_ = at;
}

// Reads the next object of a streamed section into raw; `pending` holds its
// "0" pair, read ahead. False at the end of the section.
bool Reader::readRaw(TagCursor& cursor, Tag& pending, Raw& raw) {
  if (pending.code != 0 || pending.value == "ENDSEC"sv) return false;
  raw.type = pending.value;
  raw.line = pending.line;
  raw.items.clear();
  raw.lines.clear();
  Tag tag;
  while (cursor.next(tag)) {
    decoder_->decode(tag, &repairs_);
    if (tag.code == 0) {
      pending = std::move(tag);
      return true;
    }
    raw.lines.push_back(tag.line);
    raw.items.push_back({tag.code, std::move(tag.value)});
  }
  pending = Tag{0, "ENDSEC", 0};  // the first pass saw the section closed
  return true;
}

void Reader::streamedEntities(const StreamedSection& s) {
  std::vector<db::Repair> again;  // the first pass listed what splitting mends
  TagCursor cursor(text_, &again);
  cursor.seek(s.start);
  cursor.setNumbersChecked(true);  // and checked every number
  releasedFrom_ = s.start.pos;
  Tag pending;
  if (!cursor.next(pending)) return;
  decoder_->decode(pending, &repairs_);
  // A window of objects: an entity is read once the vertices or attributes
  // that follow it are in the window too.
  std::vector<Raw> window;
  // Objects already read keep their lists for the objects to come, so a
  // drawing of a million entities does not allocate lists a million times.
  std::vector<Raw> spare;
  size_t i = 0;
  bool done = false;
  auto more = [&]() {
    if (done) return false;
    Raw raw;
    if (!spare.empty()) {
      raw = std::move(spare.back());
      spare.pop_back();
    }
    if (!readRaw(cursor, pending, raw)) {
      done = true;
      return false;
    }
    window.push_back(std::move(raw));
    return true;
  };
  for (;;) {
    if (i >= window.size() && !more()) break;
    for (size_t j = i + 1;; ++j) {
      if (j >= window.size() && !more()) break;
      if (window[j].type != "VERTEX"sv && window[j].type != "ATTRIB"sv) break;
    }
    i = entity(window, i, ownerOf(window[i]), true);
    if (i >= 256) {
      for (size_t k = 0; k < i; ++k) spare.push_back(std::move(window[k]));
      window.erase(window.begin(), window.begin() + static_cast<long>(i));
      i = 0;
      released(cursor.position());
    }
  }
}

void Reader::sections(const std::vector<Tag>& tags) {
  static const std::set<std::string> known = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
  size_t i = 0;
  const size_t lastLine = tags.empty() ? 0 : tags.back().line + 1;
  for (;;) {
    if (i >= tags.size()) {
      if (sections_.empty()) {
        throw ReadError{"line " + std::to_string(lastLine) + ": the file ends without \"0 EOF\" (it is cut short)"};
      }
      repair(db::kRepairStructure, lastLine, "the file ends without \"0 EOF\" after its last section");
      return;
    }
    const Tag& t = tags[i];
    if (t.code == 0 && t.value == "EOF"sv) return;
    if (t.code != 0 || t.value != "SECTION"sv) {
      // Between sections: header variables written after the header was
      // closed belong to it; anything else is skipped up to the next section.
      const size_t from = i;
      Section* header = !sections_.empty() && sections_.back().name == "HEADER"sv ? &sections_.back() : nullptr;
      if (header != nullptr && t.code == 9) {
        while (i < tags.size() && tags[i].code != 0) header->tags.push_back(tags[i++]);
        if (i < tags.size() && tags[i].value == "ENDSEC"sv) ++i;
        repair(db::kRepairStructure, t.line, "header variables after the end of the HEADER section read into it");
        continue;
      }
      // A file that does not even start with a section is not a drawing.
      if (sections_.empty()) {
        fail(t.line, "expected \"0 SECTION\" or \"0 EOF\", found \"" + std::to_string(t.code) + " " + t.value + "\"");
      }
      while (i < tags.size() && !(tags[i].code == 0 && (tags[i].value == "SECTION"sv || tags[i].value == "EOF"sv))) ++i;
      repair(db::kRepairStructure, t.line,
             std::to_string(i - from) + (i - from == 1 ? " group" : " groups") + " outside any section ignored");
      continue;
    }
    if (i + 1 >= tags.size() || tags[i + 1].code != 2) fail(t.line, "a section starts without its name (group 2)");
    Section s;
    s.name = tags[i + 1].value;
    while (!s.name.empty() && (s.name.back() == ' ' || s.name.back() == '\t')) s.name.pop_back();
    s.line = t.line;
    const bool interpreted = known.count(s.name) != 0;
    i += 2;
    size_t strays = 0;
    size_t strayLine = 0;
    db::KeptSection kept{s.name, {}};
    for (; i < tags.size(); ++i) {
      const Tag& u = tags[i];
      if (u.code == 0 && u.value == "ENDSEC"sv) break;
      if (u.code == 0 && (u.value == "SECTION"sv || u.value == "EOF"sv)) {
        fail(u.line, "section " + s.name + " (line " + std::to_string(s.line) +
                         ") is not closed: expected \"0 ENDSEC\" before \"0 " + u.value + "\"");
      }
      if (!interpreted) {
        kept.items.push_back({u.code, u.value});
      } else if (s.name == "HEADER"sv) {
        s.tags.push_back(u);
      } else if (u.code == 0) {
        s.objects.push_back(Raw{u.value, u.line, {}, {}});
      } else if (s.objects.empty()) {
        if (strays++ == 0) strayLine = u.line;
      } else {
        s.objects.back().items.push_back({u.code, u.value});
        s.objects.back().lines.push_back(u.line);
      }
    }
    if (i >= tags.size()) {
      throw ReadError{"line " + std::to_string(lastLine) + ": section " + s.name + " (opened at line " +
                      std::to_string(s.line) + ") is never closed: the file ends before \"0 ENDSEC\""};
    }
    ++i;
    if (strays > 0) {
      repair(db::kRepairStructure, strayLine,
             std::to_string(strays) + (strays == 1 ? " group" : " groups") + " before the first object of section " +
                 s.name + " ignored");
    }
    if (interpreted) {
      sections_.push_back(std::move(s));
    } else {
      kept_.push_back(std::move(kept));
    }
  }
}

void Reader::header(const Section& s) {
  const std::vector<Tag>& tags = s.tags;
  for (size_t i = 0; i < tags.size();) {
    if (tags[i].code != 9) {
      ++i;
      continue;
    }
    const std::string name = tags[i].value;
    const size_t first = ++i;
    while (i < tags.size() && tags[i].code != 9) ++i;
    if (first == i) continue;
    // Other programs refuse a file whose header has such a name.
    if (name.empty() || name[0] != '$') {
      repair(db::kRepairNotKept, tags[first - 1].line,
             "header variable " + quotedName(name) + " does not start with \"$\": not kept");
      continue;
    }
    const Tag& v = tags[first];
    lisp::Value value;
    switch (lisp::groupValueKind(v.code)) {
      case lisp::GroupValue::Point: {
        std::vector<lisp::Value> coords{lisp::makeReal(std::strtod(v.value.c_str(), nullptr))};
        for (size_t k = first + 1; k < i && coords.size() < 3; ++k) {
          if (tags[k].code != v.code + 10 * static_cast<int>(coords.size())) break;
          coords.push_back(lisp::makeReal(std::strtod(tags[k].value.c_str(), nullptr)));
        }
        value = lisp::listFromVector(coords);
        break;
      }
      case lisp::GroupValue::Int16:
      case lisp::GroupValue::Int32:
      case lisp::GroupValue::Int64:
        value = lisp::makeInt(static_cast<std::int32_t>(std::strtoll(v.value.c_str(), nullptr, 10)));
        break;
      case lisp::GroupValue::Real: value = lisp::makeReal(std::strtod(v.value.c_str(), nullptr)); break;
      default: value = lisp::makeString(v.value); break;
    }
    rememberHeaderVariableCode(name, v.code);
    db_.setHeaderVariable(name, value);
  }
}

void Reader::classes(const Section& s) {
  for (const Raw& raw : s.objects) {
    if (raw.type != "CLASS"sv) fail(raw.line, "expected \"0 CLASS\" in the CLASSES section, found \"0 " + raw.type + "\"");
    ClassRecord c;
    c.dxfName = raw.text(1);
    c.className = raw.text(2);
    c.appName = raw.text(3);
    c.flags = std::atoi(raw.text(90).c_str());
    c.isEntity = std::atoi(raw.text(281).c_str()) != 0;
    classByDxf_.emplace(c.dxfName, classes_.size());
    classes_.push_back(std::move(c));
  }
}

// Every object that will be in the database gets its slot before anything
// is read, so references to objects later in the file resolve.
void Reader::reserveHandles() {
  for (const Section& s : sections_) {
    if (s.name != "TABLES"sv && s.name != "BLOCKS"sv && s.name != "ENTITIES"sv && s.name != "OBJECTS"sv) continue;
    for (const Raw& raw : s.objects) {
      const AcDbHandle h = raw.type == "TABLE"sv ? AcDbHandle(raw.text(5).c_str()) : headOf(raw.items).handle;
      if (h.isNull()) continue;
      fileHasHandles_ = true;
      maxHandle_ = std::max(maxHandle_, h.value());
      if (!isStructure(raw.type)) idOf(h);
    }
  }
  for (const StreamedSection& s : streamed_) {
    if (s.maxHandle != 0) fileHasHandles_ = true;
    maxHandle_ = std::max(maxHandle_, s.maxHandle);
    for (Adesk::UInt64 h : s.objectHandles) idOf(AcDbHandle(h));
  }
  // Objects the reader itself adds take handles the file does not use.
  db_.reserveHandle(AcDbHandle(maxHandle_ + 1));
}

AcDbObjectId Reader::idOf(const AcDbHandle& h) {
  AcDbObjectId id;
  if (!h.isNull()) db_.getAcDbObjectId(id, true, h);
  return id;
}

// Finds the plot style dictionary and its placeholders before anything that
// names a plot style is read.
void Reader::plotStyles() {
  std::map<AcDbHandle, const Raw*> byHandle;
  const Raw* root = nullptr;
  for (const Section& s : sections_) {
    if (s.name != "OBJECTS"sv) continue;
    for (const Raw& raw : s.objects) {
      if (root == nullptr && raw.type == "DICTIONARY"sv) root = &raw;
      byHandle.emplace(headOf(raw.items).handle, &raw);
    }
  }
  if (root == nullptr) return;
  rootHandle_ = headOf(root->items).handle;
  auto entries = [](const Raw& dict) {
    std::vector<std::pair<std::string, AcDbHandle>> out;
    for (size_t i = 0; i + 1 < dict.items.size(); ++i) {
      if (dict.items[i].code == 3 && (dict.items[i + 1].code == 350 || dict.items[i + 1].code == 360)) {
        out.emplace_back(dict.items[i].value, AcDbHandle(dict.items[i + 1].value.c_str()));
      }
    }
    return out;
  };
  AcDbHandle plotDict;
  for (const auto& [key, h] : entries(*root)) {
    if (db::sameName(key, kPlotStyleDictionary)) plotDict = h;
  }
  auto it = byHandle.find(plotDict);
  if (plotDict.isNull() || it == byHandle.end()) return;
  for (const auto& [name, h] : entries(*it->second)) {
    plotStyleNames_.emplace(h, name);
    auto p = byHandle.find(h);
    if (p == byHandle.end() || p->second->type != "ACDBPLACEHOLDER"sv || p->second->find(1001) != nullptr) continue;
    if (headOf(p->second->items).owner != plotDict) continue;
    placeholders_.insert(h);
    store_.plotStylePlaceholders[db::upperCase(name)].set(h);
  }
}

std::string Reader::plotStyleIn(const DxfItems& items, bool entitySection) const {
  bool inEntity = !entitySection;
  for (const DxfItem& item : items) {
    if (item.code == 100) {
      if (inEntity && entitySection) break;
      inEntity = item.value == "AcDbEntity"sv || !entitySection;
    } else if (item.code == 390 && inEntity) {
      auto it = plotStyleNames_.find(AcDbHandle(item.value.c_str()));
      return it != plotStyleNames_.end() ? it->second : std::string();
    }
  }
  return {};
}

// --- database helpers ------------------------------------------------------------------------------

AcDbObjectId Reader::add(std::unique_ptr<AcDbObject> obj, AcDbObjectId owner, const AcDbHandle& handle) {
  AcDbObjectId id;
  Acad::ErrorStatus es = store_.add(obj.get(), owner, id, handle);
  // A handle used twice in the file: the second object takes a new one.
  if (es == Acad::eHandleInUse) {
    es = store_.add(obj.get(), owner, id);
    if (es == Acad::eOk) {
      repair(db::kRepairDuplicateHandle, addingLine_,
             "handle " + handle.text() + " is used twice: this " + addingType_ + " now has handle " +
                 id.handle().text());
    }
  }
  if (es != Acad::eOk) throw ReadError{"cannot add an object to the database (status " + std::to_string(es) + ")"};
  AcDbObject* resident = obj.release();
  db::Internals::attachToOwner(id);
  resident->close();
  return id;
}

AcDbObjectId Reader::recordNamed(AcDbObjectId tableId, const std::string& name) const {
  const auto* table = AcDbSymbolTable::cast(peek(tableId));
  AcDbObjectId id;
  if (table == nullptr || table->getAt(name.c_str(), id) != Acad::eOk) return AcDbObjectId();
  return id;
}

AcDbObjectId Reader::ensureRecord(AcDbObjectId tableId, AcRxClass* cls, const std::string& name) {
  if (AcDbObjectId id = recordNamed(tableId, name); !id.isNull()) return id;
  auto rec = make<AcDbSymbolTableRecord>(cls);
  AcDbSymbolTable* table = nullptr;
  AcDbObjectId id;
  if (rec == nullptr || rec->setName(name.c_str()) != Acad::eOk ||
      acdbOpenObject(table, tableId, AcDb::kForWrite) != Acad::eOk) {
    throw ReadError{"cannot make the " + std::string(cls->name()) + " \"" + name + "\" the drawing lacks"};
  }
  const Acad::ErrorStatus es = table->add(id, rec.get());
  table->close();
  if (es != Acad::eOk) {
    throw ReadError{"cannot make the " + std::string(cls->name()) + " \"" + name + "\" the drawing lacks"};
  }
  rec.release()->close();
  return id;
}

AcDbObjectId Reader::require(AcDbObjectId tableId, AcRxClass* cls, const std::string& name, size_t line,
                             const char* what) {
  if (AcDbObjectId id = recordNamed(tableId, name); !id.isNull()) return id;
  const AcDbObjectId id = ensureRecord(tableId, cls, name);
  // Records every drawing has are made anyway, used or not.
  static const std::set<std::string> standard = {"0", "BYBLOCK", "BYLAYER", "CONTINUOUS", "STANDARD", "ACAD"};
  if (standard.count(db::upperCase(name)) != 0) return id;
  repair(db::kRepairCreatedRecord, line, std::string(what) + " " + quotedName(name) + " is used but not defined: created");
  return id;
}

void Reader::registerApp(const std::string& name) {
  require(store_.regAppTable, AcDbRegAppTableRecord::desc(), acceptedName(name), 0, "application");
}

void Reader::noteMissingHandle(const Raw& raw) {
  if (fileHasHandles_ && raw.find(5) == nullptr && raw.find(105) == nullptr) {
    repair(db::kRepairNewHandle, raw.line, "a " + raw.type + " without a handle: it gets a new one");
  }
}

void Reader::settleNames(const Raw& raw, DxfItems& body) {
  // Which items name what: the common entity properties, and the text style
  // or block of the entities that have one.
  const bool text = raw.type == "TEXT"sv || raw.type == "MTEXT"sv || raw.type == "ATTDEF"sv || raw.type == "ATTRIB"sv;
  const bool insert = raw.type == "INSERT"sv;
  std::string_view subclass;  // markers are not changed below, nor is the list resized
  for (size_t k = 0; k < body.size(); ++k) {
    DxfItem& item = body[k];
    const size_t line = k < raw.lines.size() ? raw.lines[k] : raw.line;
    if (item.code == 100) subclass = item.value;
    if (item.code == 1001) break;  // extended data: names of applications, handled with it
    const bool common = subclass.empty() || subclass == "AcDbEntity"sv;
    if (item.code == 8 && common) {
      if (item.value.empty()) {
        repair(db::kRepairRenamedRecord, line, "a " + raw.type + " names no layer: put on layer \"0\"");
        item.value = "0";
      }
      if (!acceptableName(item.value)) item.value = acceptedName(item.value);
      require(store_.layerTable, AcDbLayerTableRecord::desc(), item.value, line, "layer");
    } else if (item.code == 6 && common && !item.value.empty()) {
      if (!acceptableName(item.value)) item.value = acceptedName(item.value);
      require(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), item.value, line, "linetype");
    } else if (item.code == 7 && text && !item.value.empty()) {
      if (!acceptableName(item.value)) item.value = acceptedName(item.value);
      require(store_.textStyleTable, AcDbTextStyleTableRecord::desc(), item.value, line, "text style");
    } else if (item.code == 2 && insert) {
      if (!acceptableName(item.value)) item.value = acceptedName(item.value);
      require(store_.blockTable, AcDbBlockTableRecord::desc(), item.value, line, "block");
    }
  }
}

void Reader::setXData(AcDbObject& obj, const DxfItems& given) {
  if (given.empty()) return;
  // The data of an application go under the name its record gets: a name no
  // record can hold is fixed the same way in both places.
  DxfItems xdata = given;
  for (DxfItem& item : xdata) {
    if (item.code != 1001) continue;
    item.value = acceptedName(item.value);
    registerApp(item.value);
  }
  db::DxfItemFiler filer(&db_, std::move(xdata));
  resbuf* head = nullptr;
  resbuf** tail = &head;
  while (!filer.atEOF()) {
    resbuf* rb = acutNewRb(0);
    if (filer.readResBuf(rb) != Acad::eOk) {
      acutRelRb(rb);
      continue;
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  obj.setXData(head);
  acutRelRb(head);
}

// Layers and linetypes an entity names but the drawing lacks are added, so
// that the entity's properties stay what the file says.
void Reader::resolveNames(AcDbEntity& e) {
  // Usually the records are there: the names resolve at once.
  if (!e.isDatabaseResident() && db::Internals::resolveEntityNames(&e, &db_) == Acad::eOk) return;
  // A record read from an object's own data may name a layer the file does
  // not have, by a handle with no name behind it.
  const bool layerKnown = AcDbLayerTableRecord::cast(peek(e.layerId())) != nullptr;
  const bool linetypeKnown = AcDbLinetypeTableRecord::cast(peek(e.linetypeId())) != nullptr;
  if (!layerKnown && e.layer().empty() && !e.isDatabaseResident()) {
    repair(db::kRepairRenamedRecord, 0, std::string("a ") + e.isA()->dxfName() + " names no layer: put on layer \"0\"");
    e.setLayer("0");
  }
  if (!linetypeKnown && e.linetype().empty() && !e.isDatabaseResident()) e.setLinetype("ByLayer");
  if (!layerKnown) ensureRecord(store_.layerTable, AcDbLayerTableRecord::desc(), e.layer());
  if (!linetypeKnown) ensureRecord(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), e.linetype());
  if (e.isDatabaseResident() || db::Internals::resolveEntityNames(&e, &db_) == Acad::eOk) return;
  throw ReadError{"cannot resolve the layer \"" + e.layer() + "\" of an entity"};
}

void Reader::setClassData(db::ProxyData& d, const std::string& dxfName) const {
  auto it = classByDxf_.find(dxfName);
  if (it == classByDxf_.end()) return;
  const ClassRecord& c = classes_[it->second];
  d.className = c.className;
  d.appName = c.appName;
  d.proxyFlags = c.flags;
}

// --- tables --------------------------------------------------------------------------------------

void Reader::tables(const Section& s) {
  size_t count = 0;
  const TableKind* kinds = tableKinds(count);
  // The records of each table, read table by table in the order tables are
  // listed in files, so that linetypes and styles exist before the layers and
  // styles that name them whatever order the file has.
  std::vector<std::vector<const Raw*>> records(count);
  const TableKind* kind = nullptr;
  bool skipping = false;
  for (const Raw& raw : s.objects) {
    if (raw.type == "TABLE"sv) {
      const std::string name = raw.text(2);
      kind = nullptr;
      for (size_t k = 0; k < count; ++k) {
        if (name == kinds[k].name) kind = &kinds[k];
      }
      skipping = kind == nullptr;
      if (skipping) {
        repair(db::kRepairNotKept, raw.line, "table " + quotedName(name) + " is not one this host knows: left out");
        continue;
      }
      if (!(store_.*kind->field).isValid()) {
        store_.*kind->field =
            add(std::unique_ptr<AcDbObject>(kind->makeTable()), AcDbObjectId(), AcDbHandle(raw.text(5).c_str()));
      }
    } else if (raw.type == "ENDTAB"sv) {
      kind = nullptr;
      skipping = false;
    } else if (skipping) {
      continue;
    } else if (kind == nullptr) {
      fail(raw.line, "expected \"0 TABLE\" in the TABLES section, found \"0 " + raw.type + "\"");
    } else if (raw.type != kind->name) {
      fail(raw.line, "a " + raw.type + " record inside the " + kind->name + " table");
    } else {
      records[static_cast<size_t>(kind - kinds)].push_back(&raw);
    }
  }
  for (size_t k = 0; k < count; ++k) {
    if (!(store_.*kinds[k].field).isValid()) {
      store_.*kinds[k].field = add(std::unique_ptr<AcDbObject>(kinds[k].makeTable()), AcDbObjectId(), AcDbHandle());
    }
  }
  // Applications, linetypes and text styles are named by the other records.
  std::vector<size_t> order;
  for (const char* first : {"APPID", "LTYPE", "STYLE"}) {
    for (size_t k = 0; k < count; ++k) {
      if (std::string_view(kinds[k].name) == first) order.push_back(k);
    }
  }
  for (size_t k = 0; k < count; ++k) {
    if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
  }
  for (size_t k : order) {
    for (const Raw* raw : records[k]) record(*raw, kinds[k], store_.*kinds[k].field);
  }
}

void Reader::record(const Raw& raw, const TableKind& kind, AcDbObjectId tableId) {
  auto rec = make<AcDbSymbolTableRecord>(kind.recordClass());
  DxfItems items = raw.items;
  const DxfItems xdata = takeXData(items);
  bool named = false;
  for (size_t k = 0; k < items.size(); ++k) {
    DxfItem& item = items[k];
    const size_t line = k < raw.lines.size() ? raw.lines[k] : raw.line;
    if (item.code == 105) item.code = 5;
    if (item.code == 2 && !named) {
      named = true;
      if (!acceptableName(item.value)) {
        const std::string fixed = uniqueName(tableId, acceptedName(item.value));
        repair(db::kRepairRenamedRecord, line,
               std::string(kind.name) + " " + quotedName(item.value) + " is not a valid name: renamed " +
                   quotedName(fixed));
        item.value = fixed;
      }
    } else if (item.code == 6 && AcDbLayerTableRecord::desc() == kind.recordClass() && !item.value.empty()) {
      if (!acceptableName(item.value)) item.value = acceptedName(item.value);
      require(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), item.value, line, "linetype");
    }
  }
  if (!named) {
    const std::string fixed = uniqueName(tableId, "UNNAMED");
    repair(db::kRepairRenamedRecord, raw.line,
           std::string("a ") + kind.name + " record without a name (group 2): named " + quotedName(fixed));
    items.push_back({2, fixed});
  }
  db::DxfItemFiler filer(&db_, items);
  if (Acad::ErrorStatus es = rec->dxfInFields(&filer); es != Acad::eOk) {
    fail(raw.line, std::string("cannot read the ") + kind.name + " record (status " + std::to_string(es) + ")");
  }
  if (rec->getName().empty()) fail(raw.line, std::string("a ") + kind.name + " record without a name (group 2)");
  // A name used twice: the first record keeps it, the later ones are
  // renamed. Asked of the name as read, which is the last group 2 when a
  // damaged record has more than one.
  if (const std::string name = rec->getName(); !recordNamed(tableId, name).isNull()) {
    const std::string fixed = uniqueName(tableId, name);
    if (rec->setName(fixed.c_str()) != Acad::eOk) fail(raw.line, "cannot rename the " + std::string(kind.name) + " " + quotedName(name));
    repair(db::kRepairRenamedRecord, raw.line,
           std::string(kind.name) + " " + quotedName(name) + " is defined twice: the second is renamed " + quotedName(fixed));
  }
  if (auto* layer = AcDbLayerTableRecord::cast(rec.get())) {
    if (const std::string style = plotStyleIn(items, false); !style.empty()) layer->setPlotStyleName(style.c_str());
  }
  setXData(*rec, xdata);
  noteMissingHandle(raw);
  addingLine_ = raw.line;
  addingType_ = kind.name;
  add(std::move(rec), tableId, headOf(raw.items).handle);
}

std::string Reader::uniqueName(AcDbObjectId tableId, const std::string& name) const {
  if (recordNamed(tableId, name).isNull()) return name;
  for (int n = 2;; ++n) {
    const std::string candidate = name + "_" + std::to_string(n);
    if (recordNamed(tableId, candidate).isNull()) return candidate;
  }
}

// Drawings from other programs may lack tables or the records every drawing
// has; they are added so that the database is complete.
void Reader::ensureTables() {
  size_t count = 0;
  const TableKind* kinds = tableKinds(count);
  for (size_t k = 0; k < count; ++k) {
    if ((store_.*kinds[k].field).isValid()) continue;
    store_.*kinds[k].field = add(std::unique_ptr<AcDbObject>(kinds[k].makeTable()), AcDbObjectId(), AcDbHandle());
  }
  store_.byBlock = ensureRecord(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), "ByBlock");
  store_.byLayer = ensureRecord(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), "ByLayer");
  store_.continuous = ensureRecord(store_.linetypeTable, AcDbLinetypeTableRecord::desc(), "Continuous");
  store_.layerZero = ensureRecord(store_.layerTable, AcDbLayerTableRecord::desc(), "0");
  ensureRecord(store_.textStyleTable, AcDbTextStyleTableRecord::desc(), "Standard");
  registerApp("ACAD");
  ensureRecord(store_.dimStyleTable, AcDbDimStyleTableRecord::desc(), "Standard");
  ensureRecord(store_.viewportTable, AcDbViewportTableRecord::desc(), "*Active");
  store_.modelSpace = ensureRecord(store_.blockTable, AcDbBlockTableRecord::desc(), ACDB_MODEL_SPACE);
  store_.paperSpace = ensureRecord(store_.blockTable, AcDbBlockTableRecord::desc(), ACDB_PAPER_SPACE);
}

// --- blocks and entities ------------------------------------------------------------------------------

// Files without a block-record table define their blocks in BLOCKS only;
// every block gets its record before any entity (which may refer to a
// block defined further down) is read.
void Reader::blockRecords() {
  for (const Section& s : sections_) {
    if (s.name != "BLOCKS"sv) continue;
    for (const Raw& raw : s.objects) {
      if (raw.type != "BLOCK"sv) continue;
      const AcDbObjectId owner = idOf(headOf(raw.items).owner);
      if (AcDbBlockTableRecord::cast(peek(owner)) != nullptr) continue;
      std::string name = raw.text(2);
      if (name.empty()) name = raw.text(3);
      if (name.empty()) fail(raw.line, "a block without a name (group 2)");
      if (!acceptableName(name)) {
        repair(db::kRepairRenamedRecord, raw.line,
               "block " + quotedName(name) + " is not a valid name: renamed " + quotedName(acceptedName(name)));
      }
      ensureRecord(store_.blockTable, AcDbBlockTableRecord::desc(), acceptedName(name));
    }
  }
}

void Reader::blocks(const Section& s) {
  const std::vector<Raw>& raws = s.objects;
  for (size_t i = 0; i < raws.size();) {
    const Raw& begin = raws[i];
    if (begin.type != "BLOCK"sv) fail(begin.line, "expected \"0 BLOCK\" in the BLOCKS section, found \"0 " + begin.type + "\"");
    AcDbObjectId blockId = idOf(headOf(begin.items).owner);
    if (AcDbBlockTableRecord::cast(peek(blockId)) == nullptr) {
      std::string name = begin.text(2);
      if (name.empty()) name = begin.text(3);
      blockId = recordNamed(store_.blockTable, acceptedName(name));
    }
    AcDbBlockTableRecord* block = nullptr;
    if (acdbOpenObject(block, blockId, AcDb::kForWrite) == Acad::eOk) {
      AcGePoint3d origin;
      for (size_t k = 0; k < begin.items.size(); ++k) {
        const DxfItem& item = begin.items[k];
        if (item.code == 10) origin.x = std::strtod(item.value.c_str(), nullptr);
        if (item.code == 20) origin.y = std::strtod(item.value.c_str(), nullptr);
        if (item.code == 30) origin.z = std::strtod(item.value.c_str(), nullptr);
      }
      block->setOrigin(origin);
      if (const DxfItem* comments = begin.find(4)) block->setComments(comments->value.c_str());
      block->beginHandle().set(headOf(begin.items).handle);
      block->close();
    }
    ++i;
    while (i < raws.size() && raws[i].type != "ENDBLK"sv) {
      if (raws[i].type == "BLOCK"sv) fail(raws[i].line, "block \"" + begin.text(2) + "\" (line " + std::to_string(begin.line) + ") is not closed by \"0 ENDBLK\"");
      i = entity(raws, i, blockId);
    }
    if (i >= raws.size()) fail(begin.line, "block \"" + begin.text(2) + "\" is not closed by \"0 ENDBLK\"");
    if (const auto* read = AcDbBlockTableRecord::cast(peek(blockId))) read->endHandle().set(headOf(raws[i].items).handle);
    ++i;
  }
}

void Reader::entitiesSection(const Section& s) {
  if (nextStreamed_ < streamed_.size() && s.objects.empty()) {
    const StreamedSection& streamed = streamed_[nextStreamed_++];
    streamedEntities(streamed);
    std::vector<Adesk::UInt64>().swap(streamed_[nextStreamed_ - 1].objectHandles);
    return;
  }
  const std::vector<Raw>& raws = s.objects;
  for (size_t i = 0; i < raws.size();) i = entity(raws, i, ownerOf(raws[i]));
}

// The block an entity of the ENTITIES section belongs to: the one it names,
// else model or paper space.
AcDbObjectId Reader::ownerOf(const Raw& raw) {
  AcDbObjectId owner = idOf(headOf(raw.items).owner);
  if (AcDbBlockTableRecord::cast(peek(owner)) == nullptr) {
    owner = raw.text(67) == "1"sv ? store_.paperSpace : store_.modelSpace;
  }
  return owner;
}

// Reads the entity at raws[i] and the vertices or attributes that follow it;
// returns the index after them.
size_t Reader::entity(const std::vector<Raw>& raws, size_t i, AcDbObjectId owner, bool consume) {
  const Raw& raw = raws[i++];
  if (raw.type == "SEQEND"sv) return i;  // an end of sequence without its sequence carries nothing
  // Block markers are structure, not unknown entities to keep: written back
  // among a block's entities they would end the block early.
  if (raw.type == "BLOCK"sv || raw.type == "ENDBLK"sv)
    fail(raw.line, "\"0 " + raw.type + "\" in the ENTITIES section: blocks are defined in the BLOCKS section");
  const AcDbHandle handle = headOf(raw.items).handle;
  const bool missingHandle = fileHasHandles_ && raw.find(5) == nullptr && raw.find(105) == nullptr;
  // A proxy is read from its record (the raw items) further down.
  DxfItems body = consume && raw.type != "ACAD_PROXY_ENTITY"sv ? std::move(const_cast<Raw&>(raw).items) : raw.items;
  DxfItems xdata = takeXData(body);
  settleNames(raw, body);
  if (missingHandle) repair(db::kRepairNewHandle, raw.line, "a " + raw.type + " without a handle: it gets a new one");
  std::unique_ptr<AcDbEntity> e;
  if (raw.type == "ACAD_PROXY_ENTITY"sv) {
    e.reset(AcDbEntity::cast(fromRecord(raw, true).release()));
  } else {
    e = nativeEntity(raw, body);
    if (e == nullptr) e = verbatimEntity(raw, body);
  }

  if (auto* pline = AcDb2dPolyline::cast(e.get())) {
    for (; i < raws.size() && raws[i].type == "VERTEX"sv; ++i) {
      auto vertex = std::make_unique<AcDb2dVertex>();
      subEntity(*vertex, vertex->fileHandle(), raws[i]);
      pline->appendVertex(vertex.release());
    }
    if (i < raws.size() && raws[i].type == "SEQEND"sv) pline->sequenceEndHandle().set(headOf(raws[i++].items).handle);
  } else if (auto* ref = AcDbBlockReference::cast(e.get())) {
    // Attributes follow their reference whether the file names the
    // reference or its block as their owner.
    for (; i < raws.size() && raws[i].type == "ATTRIB"sv; ++i) {
      auto attribute = std::make_unique<AcDbAttribute>();
      subEntity(*attribute, attribute->fileHandle(), raws[i]);
      ref->appendAttribute(attribute.release());
    }
    if (i < raws.size() && raws[i].type == "SEQEND"sv && ref->numAttributes() > 0) {
      ref->sequenceEndHandle().set(headOf(raws[i++].items).handle);
    }
  } else if (auto* proxy = AcDbProxyEntity::cast(e.get()); proxy != nullptr && formOf(*proxy) == Form::Verbatim) {
    // A sequence after an entity kept as read stays with it, as read, and so
    // does the extended data that precedes the sequence.
    const size_t start = i;
    while (i < raws.size() && (raws[i].type == "VERTEX"sv || raws[i].type == "ATTRIB"sv)) ++i;
    if (i < raws.size() && raws[i].type == "SEQEND"sv && i > start) ++i;
    if (i > start) {
      DxfItems& items = proxy->proxyData().items;
      items.insert(items.end(), xdata.begin(), xdata.end());
      xdata.clear();
      for (size_t k = start; k < i; ++k) {
        items.push_back({0, raws[k].type});
        items.insert(items.end(), raws[k].items.begin(), raws[k].items.end());
      }
    }
  }
  // A reference whose block could not be read (its own items damaged) still
  // names one: the block a reference without a name gets, so that what is
  // written names a block the file defines.
  if (auto* ref = AcDbBlockReference::cast(e.get());
      ref != nullptr && AcDbBlockTableRecord::cast(peek(ref->blockTableRecord())) == nullptr) {
    ref->setBlockTableRecord(
        require(store_.blockTable, AcDbBlockTableRecord::desc(), acceptedName(""), raw.line, "block"));
  }
  if (const std::string style = plotStyleIn(body, true); !style.empty()) e->setPlotStyleName(style.c_str());
  resolveNames(*e);
  setXData(*e, xdata);
  addingLine_ = raw.line;
  addingType_ = raw.type;
  add(std::move(e), owner, handle);
  // The list goes back to the object it was taken from, to be filled again.
  if (consume && raw.items.empty()) const_cast<Raw&>(raw).items = std::move(body);
  return i;
}

void Reader::subEntity(AcDbEntity& sub, const qs::db::FileHandle& kept, const Raw& raw) {
  DxfItems items = raw.items;
  const DxfItems xdata = takeXData(items);
  settleNames(raw, items);
  // The entity belongs to its polyline or reference by value; its handle is
  // kept for saving again, its owner is the file's bookkeeping.
  const Head head = headOf(items);
  kept.set(head.handle);
  items.erase(items.begin(), items.begin() + static_cast<long>(head.end));
  db::DxfItemFiler filer(&db_, items);
  if (Acad::ErrorStatus es = sub.dxfInFields(&filer); es != Acad::eOk) {
    fail(raw.line, "cannot read the " + raw.type + " (status " + std::to_string(es) + ")");
  }
  // Resolved like any entity, so that an attribute or vertex read back is
  // the one that was saved (its layer and linetype as records, not names).
  resolveNames(sub);
  setXData(sub, xdata);
}

std::unique_ptr<AcDbEntity> Reader::nativeEntity(const Raw& raw, DxfItems& body) {
  if (raw.type == "VERTEX"sv || raw.type == "ATTRIB"sv || raw.type == "SEQEND"sv || raw.type == "ACAD_PROXY_ENTITY"sv) {
    return nullptr;
  }
  // Looked up once per type: a drawing has many entities of few types.
  auto [known, added] = entityClasses_.try_emplace(raw.type, nullptr);
  if (added) {
    AcRxClass* found = acrxFindClassByDxfName(raw.type.c_str());
    if (found != nullptr && found->isDerivedFrom(AcDbEntity::desc()) && !found->isDerivedFrom(AcDbProxyEntity::desc())) {
      known->second = found;
    }
  }
  AcRxClass* cls = known->second;
  if (cls == nullptr) return nullptr;
  // Polylines in 3-D and meshes are not 2-D polylines: kept as read.
  if (raw.type == "POLYLINE"sv) {
    const auto flags = std::find_if(body.begin(), body.end(), [](const DxfItem& item) { return item.code == 70; });
    if (flags != body.end() && (std::atoi(flags->value.c_str()) & (8 | 16 | 64)) != 0) return nullptr;
  }
  auto e = make<AcDbEntity>(cls);
  if (e == nullptr) return nullptr;
  // The items go to the filer and come back: the caller still needs them.
  db::DxfItemFiler filer(&db_, std::move(body));
  const Acad::ErrorStatus es = e->dxfInFields(&filer);
  body = filer.takeItems();
  if (es != Acad::eOk) return nullptr;
  return e;
}

std::unique_ptr<AcDbEntity> Reader::verbatimEntity(const Raw& raw, DxfItems body) {
  auto proxy = std::make_unique<AcDbProxyEntity>();
  const Head head = headOf(body);
  body.erase(body.begin(), body.begin() + static_cast<long>(head.end));
  {
    db::DxfItemFiler filer(&db_, body);
    proxy->dxfInFields(&filer);
  }
  // What the entity subclass holds beyond the common properties, then every
  // other subclass as read.
  DxfItems kept;
  size_t i = 0;
  const auto marker = std::find_if(body.begin(), body.end(),
                                   [](const DxfItem& item) { return item.code == 100 && item.value == "AcDbEntity"sv; });
  if (marker != body.end()) {
    kept.assign(body.begin(), marker);
    for (i = static_cast<size_t>(marker - body.begin()) + 1; i < body.size() && body[i].code != 100; ++i) {
      if (!isEntityBaseCode(body[i].code)) kept.push_back(body[i]);
    }
  } else {
    while (i < body.size() && isEntityBaseCode(body[i].code)) ++i;
  }
  kept.insert(kept.end(), body.begin() + static_cast<long>(i), body.end());
  db::ProxyData& d = proxy->proxyData();
  d.dxfName = raw.type;
  d.items = std::move(kept);
  d.record.clear();
  d.graphics.clear();
  setClassData(d, raw.type);
  return proxy;
}

// A proxy entity or object: the record of its class, rebuilt as an object of
// that class when it is registered.
std::unique_ptr<AcDbObject> Reader::fromRecord(const Raw& raw, bool entity) {
  const char* marker = entity ? "AcDbProxyEntity" : "AcDbProxyObject";
  size_t i = 0;
  while (i < raw.items.size() && !(raw.items[i].code == 100 && raw.items[i].value == marker)) ++i;
  if (i == raw.items.size()) fail(raw.line, raw.type + " lacks its subclass marker \"100 " + marker + "\"");
  int classId = -1;
  size_t classLine = raw.line;
  long long graphicsSize = -1;
  long long dataBits = -1;
  size_t graphicsLine = raw.line;
  size_t dataLine = raw.line;
  std::string graphics;
  std::string data;
  long long format = 0;  // group 95: the record's format, written back as read
  enum { kNone, kGraphics, kData } into = kNone;
  for (++i; i < raw.items.size(); ++i) {
    const DxfItem& item = raw.items[i];
    switch (item.code) {
      case 95:
        format = std::atoll(item.value.c_str());
        into = kNone;
        break;
      case 91:
        classId = std::atoi(item.value.c_str());
        classLine = raw.lines[i];
        into = kNone;
        break;
      case 92:
      case 160:
        graphicsSize = std::atoll(item.value.c_str());
        graphicsLine = raw.lines[i];
        into = kGraphics;
        break;
      case 93:
      case 161:
        dataBits = std::atoll(item.value.c_str());
        dataLine = raw.lines[i];
        into = kData;
        break;
      case 310:
        if (into == kNone) fail(raw.lines[i], "binary data (310) that follows neither group 92 nor group 93");
        bytesOfHex(item.value, into == kGraphics ? graphics : data);
        break;
      default: into = kNone; break;
    }
  }
  if (classId < 0) fail(raw.line, raw.type + " has no class id (group 91)");
  const size_t index = static_cast<size_t>(classId - kFirstClassId);
  if (classId < kFirstClassId || index >= classes_.size()) {
    fail(classLine, "class id " + std::to_string(classId) + " is not declared in CLASSES (it lists " +
                        std::to_string(classes_.size()) + " classes)");
  }
  if (graphicsSize >= 0 && static_cast<long long>(graphics.size()) != graphicsSize) {
    fail(graphicsLine, "the proxy graphics hold " + std::to_string(graphics.size()) +
                           " bytes, but group 92 announces " + std::to_string(graphicsSize));
  }
  if (dataBits < 0) fail(raw.line, raw.type + " has no data size (group 93)");
  if (static_cast<long long>(data.size()) != (dataBits + 7) / 8) {
    fail(dataLine, "the proxy data hold " + std::to_string(data.size()) + " bytes, but group 93 announces " +
                       std::to_string(dataBits) + " bits");
  }
  const ClassRecord& c = classes_[index];
  std::string why;
  std::unique_ptr<AcDbObject> obj(
      db::makeObjectFromRecord(c.className, c.dxfName, c.appName, c.flags, data, &db_, &why, entity));
  if (obj == nullptr) fail(dataLine, "the record of " + raw.type + " " + headOf(raw.items).handle.text() + " (class " + c.className + ") cannot be read: " + why);
  if ((AcDbEntity::cast(obj.get()) != nullptr) != entity) {
    fail(raw.line, "class " + c.className + (entity ? " is not an entity class" : " is an entity class") +
                       " but its object is in " + raw.type);
  }
  if (auto* proxy = AcDbProxyEntity::cast(obj.get())) {
    proxy->proxyData().graphics = std::move(graphics);
    proxy->proxyData().format = static_cast<int>(format);
    // A record whose layer is no layer of this file (its own data damaged):
    // the layer the entity's items name, which is what is written for it.
    if (AcDbLayerTableRecord::cast(peek(proxy->layerId())) == nullptr) {
      if (const DxfItem* layer = raw.find(8); layer != nullptr && acceptableName(layer->value)) {
        proxy->setLayer(layer->value.c_str());
      }
    }
  } else if (auto* kept = AcDbProxyObject::cast(obj.get())) {
    kept->proxyData().format = static_cast<int>(format);
  }
  return obj;
}

// --- objects -----------------------------------------------------------------------------------------

void Reader::objectsSection(const Section& s) {
  for (const Raw& raw : s.objects) {
    const Head head = headOf(raw.items);
    if (placeholders_.count(head.handle) != 0) continue;
    DxfItems body = raw.items;
    const DxfItems xdata = takeXData(body);
    std::unique_ptr<AcDbObject> obj = object(raw, std::move(body));
    setXData(*obj, xdata);
    noteMissingHandle(raw);
    addingLine_ = raw.line;
    addingType_ = raw.type;
    // One that names no owner, or one the file lacks, is given one once
    // every object is read (finish).
    const AcDbObjectId id = add(std::move(obj), idOf(head.owner), head.handle);
    objectOrigins_.emplace(id.slot(), Origin{raw.line, raw.type});
    // The first dictionary of that handle: a later object that had the same
    // handle (renumbered) is not the root.
    if (head.handle == rootHandle_ && !rootHandle_.isNull() && !store_.namedObjects.isValid() &&
        AcDbDictionary::cast(peek(id)) != nullptr) {
      store_.namedObjects = id;
    }
  }
}

std::unique_ptr<AcDbObject> Reader::object(const Raw& raw, DxfItems body) {
  if (raw.type == "ACAD_PROXY_OBJECT"sv) return fromRecord(raw, false);
  std::unique_ptr<AcDbObject> obj;
  if (raw.type == "DICTIONARY"sv || raw.type == "ACDBDICTIONARYWDFLT"sv) {
    // Plot style placeholders are names, not objects, and a default entry is
    // what the writer gives the plot style dictionary.
    for (size_t i = 0; i + 1 < body.size();) {
      if (body[i].code == 3 && placeholders_.count(AcDbHandle(body[i + 1].value.c_str())) != 0) {
        body.erase(body.begin() + static_cast<long>(i), body.begin() + static_cast<long>(i) + 2);
      } else {
        ++i;
      }
    }
    obj = std::make_unique<AcDbDictionary>();
  } else if (AcRxClass* cls = acrxFindClassByDxfName(raw.type.c_str());
             cls != nullptr && !cls->isDerivedFrom(AcDbEntity::desc()) &&
             !cls->isDerivedFrom(AcDbSymbolTable::desc()) && !cls->isDerivedFrom(AcDbSymbolTableRecord::desc()) &&
             !cls->isDerivedFrom(AcDbProxyObject::desc())) {
    obj = make<AcDbObject>(cls);
  }
  if (obj != nullptr) {
    db::DxfItemFiler filer(&db_, body);
    if (obj->dxfInFields(&filer) == Acad::eOk) return obj;
  }
  auto proxy = std::make_unique<AcDbProxyObject>();
  const Head head = headOf(body);
  db::ProxyData& d = proxy->proxyData();
  d.dxfName = raw.type;
  d.items = head.appGroups;
  d.items.insert(d.items.end(), body.begin() + static_cast<long>(head.end), body.end());
  setClassData(d, raw.type);
  return proxy;
}

// --- the end -------------------------------------------------------------------------------------------

void Reader::finish() {
  if (!store_.namedObjects.isValid()) {
    store_.namedObjects = add(std::make_unique<AcDbDictionary>(), AcDbObjectId(), AcDbHandle());
  }
  AcDbDictionary* root = nullptr;
  if (acdbOpenObject(root, store_.namedObjects, AcDb::kForWrite) == Acad::eOk) {
    for (const char* key : {"ACAD_GROUP", kPlotStyleDictionary}) {
      if (root->has(key)) continue;
      auto* dict = new AcDbDictionary;
      AcDbObjectId id;
      if (root->setAt(key, dict, id) == Acad::eOk) {
        dict->close();
      } else {
        delete dict;
      }
    }
    root->close();
  }
  db_.reserveHandle(AcDbHandle(maxHandle_ + 1));
  // Tables, their records and entities have owners of their own kind, which
  // a damaged dictionary that lists one does not change.
  const auto ownedByObjects = [](const AcDbObject* o) {
    return AcDbSymbolTable::cast(o) == nullptr && AcDbSymbolTableRecord::cast(o) == nullptr &&
           AcDbEntity::cast(o) == nullptr;
  };
  const auto originOf = [&](const db::Slot* slot) {
    const auto it = objectOrigins_.find(slot);
    return it != objectOrigins_.end() ? it->second : Origin{0, slot->object->isA()->dxfName()};
  };
  // An object that names no owner, or an owner the file does not hold, and
  // that a dictionary lists: that dictionary owns it. The dictionaries as
  // read are asked, so that one given a new handle counts.
  std::vector<std::pair<db::Slot*, AcDbObjectId>> adopted;
  // A dictionary that lists itself: the entry is a damaged pointer. Kept, it
  // made the named-object dictionary its own plot style dictionary, written
  // as another kind of object and so no longer found as the root.
  std::vector<std::pair<db::Slot*, std::string>> selfListed;
  store_.slots.forEach([&](db::Slot* slot) {
    const auto* dict = AcDbDictionary::cast(slot->object.get());
    if (dict == nullptr || slot->erased) return;
    std::unique_ptr<AcDbDictionaryIterator> it(dict->newIterator());
    for (; !it->done(); it->next()) {
      db::Slot* entry = it->objectId().slot();
      if (entry == slot) selfListed.emplace_back(slot, it->name());
      if (entry == nullptr || entry->object == nullptr || entry->owner.isValid() || entry == slot) continue;
      if (ownedByObjects(entry->object.get())) adopted.emplace_back(entry, AcDbObjectId(slot));
    }
  });
  for (const auto& [slot, key] : selfListed) {
    AcDbDictionary* dict = nullptr;
    if (acdbOpenObject(dict, AcDbObjectId(slot), AcDb::kForWrite) != Acad::eOk) continue;
    dict->remove(key.c_str());
    dict->close();
    repair(db::kRepairNullPointer, originOf(slot).line,
           "the dictionary " + slot->handle.text() + " lists itself as " + quotedName(key) + ": the entry is dropped");
  }
  // Never an owner of its own owner: dictionaries that list each other.
  auto ownsItself = [](const db::Slot* entry, const AcDbObjectId& dict) {
    const db::Slot* up = dict.slot();
    for (int depth = 0; up != nullptr && depth < 256; ++depth, up = up->owner.slot()) {
      if (up == entry) return true;
    }
    return false;
  };
  for (const auto& [entry, dict] : adopted) {
    if (entry->owner.isValid()) continue;  // listed twice: the first keeps it
    if (entry == store_.namedObjects.slot() || ownsItself(entry, dict)) continue;
    const std::string what = entry->owner.isNull() ? " names no owner" : " names an owner the file does not hold";
    entry->owner = dict;
    const Origin origin = originOf(entry);
    repair(db::kRepairOwner, origin.line,
           "a " + origin.type + what + ": owned by the dictionary " +
               dict.handle().text() + " that lists it");
  }
  // An object that nothing owns or lists (a damaged file lost its owner) is
  // kept where programs look for objects, in the named-object dictionary
  // under a key of its own: other programs drop an object without an owner.
  std::vector<db::Slot*> orphans;
  store_.slots.forEach([&](db::Slot* slot) {
    const AcDbObject* o = slot->object.get();
    if (o == nullptr || slot->erased || slot->owner.isValid() || slot == store_.namedObjects.slot()) return;
    if (ownedByObjects(o)) orphans.push_back(slot);
  });
  AcDbDictionary* recovered = nullptr;
  if (!orphans.empty() && acdbOpenObject(recovered, store_.namedObjects, AcDb::kForWrite) == Acad::eOk) {
    for (db::Slot* slot : orphans) {
      std::string key = "RECOVERED_" + slot->handle.text();
      for (int n = 2; recovered->has(key.c_str()); ++n) key = "RECOVERED_" + slot->handle.text() + "_" + std::to_string(n);
      AcDbObjectId id;
      if (recovered->setAt(key.c_str(), slot->object.get(), id) != Acad::eOk) continue;
      const Origin origin = originOf(slot);
      repair(db::kRepairOwner, origin.line,
             "a " + origin.type + " that nothing owns or lists: listed in the "
                 "named-object dictionary as " + quotedName(key));
    }
    recovered->close();
  }
  // Handles referred to that no object of the file has: such pointers are
  // null (and are written as none).
  store_.slots.forEach([&](db::Slot* slot) {
    const AcDbHandle h = slot->handle;
    if (slot->object != nullptr || earlierSlots_.count(h) != 0 || placeholders_.count(h) != 0) return;
    repair(db::kRepairNullPointer, 0, "handle " + h.text() + " is referred to, but no object has it: a null pointer");
  });
  auto current = [&](const char* var, AcDbObjectId tableId, const char* fallback) {
    const lisp::Value v = db_.headerVariable(var);
    AcDbObjectId id;
    if (lisp::is(v, lisp::Kind::String)) id = recordNamed(tableId, lisp::as<lisp::String>(v).value);
    return id.isNull() ? recordNamed(tableId, fallback) : id;
  };
  db_.setClayer(current("$CLAYER", store_.layerTable, "0"));
  db_.setTextstyle(current("$TEXTSTYLE", store_.textStyleTable, "Standard"));
}

// A database that holds a drawing is emptied: its objects go, its slots stay
// (as placeholders) so ids kept anywhere remain safe to look at.
void empty(AcDbDatabase& db) {
  db.store().slots.forEach([](db::Slot* slot) {
    slot->object.reset();
    slot->owner.setNull();
    slot->erased = false;
    slot->readers = 0;
    slot->writer = false;
    slot->isNew = false;
    slot->inBlockList = false;
  });
}

}  // namespace

namespace {

Acad::ErrorStatus readText(AcDbDatabase& db, std::string_view text, std::string& error, ReleaseText release,
                           void* releaseContext) {
  error.clear();
  if (!db.allObjectIds().empty()) empty(db);
  db::readRepairs(db).clear();
  db::keptSections(db).clear();
  const bool binary = isBinaryDrawing(text);
  try {
    Reader reader(db);
    reader.run(text, release, releaseContext);
    // A binary file's places are byte offsets.
    for (db::Repair& r : reader.repairs_) {
      if (binary && r.line > 0) {
        r.what = "byte " + std::to_string(r.line) + ": " + r.what;
        r.line = 0;
      }
    }
    db::readRepairs(db) = std::move(reader.repairs_);
    db::keptSections(db) = std::move(reader.kept_);
  } catch (const ReadError& e) {
    error = e.text;
    if (binary && error.rfind("line ", 0) == 0) error = "byte " + error.substr(5);
    return Acad::eDxfReadAborted;
  } catch (const std::exception& e) {
    error = std::string("the drawing cannot be read: ") + e.what();
    return Acad::eDxfReadAborted;
  }
  return Acad::eOk;
}

// A regular file is mapped rather than copied; the reader hands back the
// pages it is done with.
void releaseMapped(void* context, size_t from, size_t to) { static_cast<const MappedFile*>(context)->release(from, to); }

}  // namespace

Acad::ErrorStatus readDrawingText(AcDbDatabase& db, std::string_view text, std::string& error) {
  return readText(db, text, error, nullptr, nullptr);
}

Acad::ErrorStatus readDrawing(AcDbDatabase& db, const std::string& path, std::string& error, std::size_t maxBytes) {
  if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      const auto size = static_cast<size_t>(st.st_size);
      if (size > maxBytes) {
        ::close(fd);
        error = "\"" + path + "\" is larger than " + std::to_string(maxBytes >> 20) +
                " MiB, the largest drawing this host reads";
        return Acad::eOutOfMemory;
      }
      MappedFile mapped(fd, size);
      ::close(fd);
      if (mapped.ok()) {
        Acad::ErrorStatus es = readText(db, mapped.text(), error, releaseMapped, &mapped);
        // Another program cut the file short while it was read: what was
        // read past its new end was not the drawing.
        if (mapped.cut()) {
          error = "the file was cut short while it was read";
          es = Acad::eFileAccessErr;
        }
        if (es != Acad::eOk) error = path + ": " + error;
        return es;
      }
    } else {
      ::close(fd);
    }
  }
  // Anything else (a pipe, a device, a file that cannot be mapped) is read
  // in blocks.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int why = errno;
    error = "cannot open \"" + path + "\": " + std::strerror(why);
    return why == ENOENT ? Acad::eFileNotFound : Acad::eCantOpenFile;
  }
  // Read in blocks, so a file past the limit is refused after reading just
  // past the limit, whatever its size claims to be.
  std::string text;
  std::vector<char> block(1 << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) {
      error = "\"" + path + "\" is larger than " + std::to_string(maxBytes >> 20) +
              " MiB, the largest drawing this host reads";
      return Acad::eOutOfMemory;
    }
  }
  if (in.bad()) {
    error = "cannot read \"" + path + "\"";
    return Acad::eFileAccessErr;
  }
  const Acad::ErrorStatus es = readDrawingText(db, text, error);
  if (es != Acad::eOk) error = path + ": " + error;
  return es;
}

}  // namespace qs::dxf
