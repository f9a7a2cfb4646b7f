// The drawing database: every object of one drawing, its symbol tables, the
// named-object dictionary and the header variables. A new database holds the
// objects every drawing has (model and paper space, layer "0", the
// ByBlock/ByLayer/Continuous linetypes, text style "Standard", application
// "ACAD", dimension style "Standard", viewport "*Active", the dictionaries
// ACAD_GROUP and ACAD_PLOTSTYLENAME).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/db_symbol_tables.h"
#include "lisp/value.h"

class AcDbDictionary;

class AcDbDatabase : public AcRxObject {
  QS_RX_DECLARE_MEMBERS(AcDbDatabase)
 public:
  // buildDefaultDrawing false gives an empty database for a reader to fill.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  // --- tables ---------------------------------------------------------------------
  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getViewportTable(AcDbViewportTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getViewTable(AcDbViewTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getUCSTable(AcDbUCSTable*& table, AcDb::OpenMode mode) const;
  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& dict, AcDb::OpenMode mode) const;
  AcDbObjectId blockTableId() const;
  AcDbObjectId layerTableId() const;
  AcDbObjectId linetypeTableId() const;
  AcDbObjectId textStyleTableId() const;
  AcDbObjectId regAppTableId() const;
  AcDbObjectId dimStyleTableId() const;
  AcDbObjectId viewportTableId() const;
  AcDbObjectId viewTableId() const;
  AcDbObjectId UCSTableId() const;
  AcDbObjectId namedObjectsDictionaryId() const;
  AcDbObjectId modelSpaceId() const;
  AcDbObjectId paperSpaceId() const;
  AcDbObjectId byLayerLinetype() const;
  AcDbObjectId byBlockLinetype() const;
  AcDbObjectId continuousLinetype() const;
  AcDbObjectId layerZero() const;

  // --- current properties and header variables ------------------------------------
  AcDbObjectId clayer() const { return clayer_; }
  Acad::ErrorStatus setClayer(AcDbObjectId layer);
  AcDbObjectId textstyle() const { return textstyle_; }
  Acad::ErrorStatus setTextstyle(AcDbObjectId style);
  double dimscale() const;
  Acad::ErrorStatus setDimscale(double scale);
  double textsize() const;
  Acad::ErrorStatus setTextsize(double size);
  double ltscale() const;
  Acad::ErrorStatus setLtscale(double scale);
  int insunits() const;
  Acad::ErrorStatus setInsunits(int units);
  // Every header variable by its DXF name ("$DIMSCALE"); values the database
  // does not interpret are kept and written back unchanged.
  qs::lisp::Value headerVariable(const std::string& name) const;
  void setHeaderVariable(const std::string& name, qs::lisp::Value value);
  const std::map<std::string, qs::lisp::Value>& headerVariables() const { return header_; }

  // --- objects --------------------------------------------------------------------
  // Makes an object resident with no owner (dictionaries, tables); the object
  // stays open for write.
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
  Acad::ErrorStatus addAcDbObject(AcDbObject* obj);
  // The id of the object with this handle (creating a placeholder id that a
  // reader fills later when createIfNotFound).
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& handle);
  // Every resident object in handle order (readers and writers of files).
  std::vector<AcDbObjectId> allObjectIds() const;
  AcDbHandle handseed() const;
  // Ensures new handles are at least this value (readers restore $HANDSEED).
  void reserveHandle(const AcDbHandle& h);

  // --- whole drawings -------------------------------------------------------------
  // Reads a drawing file (DXF) into an empty database. The error text says
  // where reading failed.
  Acad::ErrorStatus readDwgFile(const char* fileName, std::string* error = nullptr);
  // Writes the drawing file; on failure the previous file is left as it was.
  Acad::ErrorStatus saveAs(const char* fileName, std::string* error = nullptr);
  const std::string& filename() const { return filename_; }
  // Copies the model space of another database into a new block definition
  // of this one, with the layers, linetypes, styles and blocks it uses.
  Acad::ErrorStatus insert(AcDbObjectId& blockId, const char* blockName, AcDbDatabase* source,
                           bool preserveSourceDatabase = true);

  // --- undo -------------------------------------------------------------------------
  // Called with an object before its first change in a command, so the
  // editor can record its state (the undo filer) and restore it.
  std::function<void(AcDbObject*)> recordForUndo;
  // Called with every object that becomes resident (appended, added, copied
  // or read), so the editor can undo the addition.
  std::function<void(AcDbObject*)> objectAppended;

  // --- changes ----------------------------------------------------------------------
  // Grows with every change to the drawing and to what it shows: an object
  // closed after writing, an object added, a change undone or redone, a
  // header variable set, an entity highlighted or no longer. A
  // view compares it with what it last drew instead of drawing again; no
  // two databases of a session share a value.
  std::uint64_t changeCount() const { return changes_; }
  void noteChange() { ++changes_; }

  // For the database layer.
  struct Store;
  Store& store() const { return *store_; }

 private:
  std::unique_ptr<Store> store_;
  AcDbObjectId clayer_;
  AcDbObjectId textstyle_;
  std::map<std::string, qs::lisp::Value> header_;
  std::string filename_;
  std::uint64_t changes_ = 0;
};

// File search of the host: finds a support file (block drawings, templates)
// on the support path. A request for NAME.dwg is answered with NAME.dxf, the
// drawing format of this host.
class AcDbHostApplicationServices {
 public:
  Acad::ErrorStatus findFile(std::string& found, const char* fileName, AcDbDatabase* db = nullptr) const;
  // Folders searched after the drawing's own folder and the current folder.
  std::vector<std::string> supportPath;
  AcDbDatabase* workingDatabase() const;
  void setWorkingDatabase(AcDbDatabase* db) { working_ = db; }

 private:
  AcDbDatabase* working_ = nullptr;
};

AcDbHostApplicationServices* acdbHostApplicationServices();

namespace qs::db {
// How whole drawings are read and written: installed by the drawing-file
// layer. A database reads into itself (readDwgFile) or writes itself (saveAs)
// through these; the error text says what failed and where.
struct FileIo {
  std::function<Acad::ErrorStatus(AcDbDatabase& db, const std::string& path, std::string& error)> read;
  std::function<Acad::ErrorStatus(AcDbDatabase& db, const std::string& path, std::string& error)> write;
};
FileIo& fileIo();

// Registers every class of the database layer in the class dictionary, so
// they can be found by name or DXF name before any instance exists.
void registerDatabaseClasses();
}  // namespace qs::db
inline AcDbDatabase* acdbCurDwg() { return acdbHostApplicationServices()->workingDatabase(); }
