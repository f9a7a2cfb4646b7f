#include "db_test_support.h"

#include <cstdarg>
#include <cstdio>

#include "db/db_slot.h"

QS_RX_DEFINE_MEMBERS(TestDot, AcDbEntity, "TESTDOT", []() -> AcRxObject* { return new TestDot; })

Acad::ErrorStatus TestDot::dwgOutFields(AcDbDwgFiler* filer) const {
  assertReadEnabled();  // as the standard entities do: copies must open what they read
  if (Acad::ErrorStatus es = AcDbEntity::dwgOutFields(filer); es != Acad::eOk) return es;
  filer->writeInt16(version);
  filer->writePoint3d(pos);
  filer->writeSoftPointerId(link);
  return filer->filerStatus();
}

Acad::ErrorStatus TestDot::dwgInFields(AcDbDwgFiler* filer) {
  if (Acad::ErrorStatus es = AcDbEntity::dwgInFields(filer); es != Acad::eOk) return es;
  if (Acad::ErrorStatus es = filer->readInt16(&version); es != Acad::eOk) return es;
  if (version > 1) return Acad::eMakeMeProxy;
  filer->readPoint3d(&pos);
  AcDbSoftPointerId id;
  filer->readSoftPointerId(&id);
  link = id;
  return filer->filerStatus();
}

Acad::ErrorStatus TestDot::dxfOutFields(AcDbDxfFiler* filer) const {
  if (Acad::ErrorStatus es = AcDbEntity::dxfOutFields(filer); es != Acad::eOk) return es;
  filer->writeSubclassMarker("TestDot");
  filer->writeItem(10, pos);
  if (!link.isNull()) filer->writeItem(340, link);
  return filer->filerStatus();
}

Acad::ErrorStatus TestDot::dxfInFields(AcDbDxfFiler* filer) {
  if (Acad::ErrorStatus es = AcDbEntity::dxfInFields(filer); es != Acad::eOk) return es;
  filer->atSubclassData("TestDot");
  qs::db::DxfValue v;
  while (v.read(filer) == Acad::eOk) {
    if (v.code() == 10) pos = v.point();
    if (v.code() == 340) link = v.id();
  }
  return filer->filerStatus();
}

Acad::ErrorStatus TestDot::subErase(bool erasing) {
  if (refuseErase) return Acad::eNotApplicable;
  return AcDbEntity::subErase(erasing);
}

namespace {
std::string& printed() {
  static std::string text;
  return text;
}
}  // namespace

// The database prints listings through the command line; the tests have none.
extern "C" int acutPrintf(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  printed() += buf;
  return n;
}

std::string takePrinted() {
  std::string t;
  t.swap(printed());
  return t;
}

void DbFixture::regApp(const char* name) {
  AcDbRegAppTable* apps = nullptr;
  ASSERT_EQ(db.getRegAppTable(apps, AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbRegAppTableRecord;
  rec->setName(name);
  ASSERT_EQ(apps->add(rec), Acad::eOk);
  rec->close();
  apps->close();
}

AcDbObjectId DbFixture::addLayer(const char* name, int color, bool locked) {
  AcDbLayerTable* layers = nullptr;
  EXPECT_EQ(db.getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
  auto* rec = new AcDbLayerTableRecord;
  rec->setName(name);
  rec->setColor(AcCmColor::fromIndex(color));
  rec->setIsLocked(locked);
  AcDbObjectId id;
  EXPECT_EQ(layers->add(id, rec), Acad::eOk);
  rec->close();
  layers->close();
  return id;
}

AcDbObjectId DbFixture::addDot(const AcGePoint3d& p, const char* layer) {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(acdbOpenObject(ms, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
  auto* dot = new TestDot;
  dot->pos = p;
  EXPECT_EQ(dot->setLayer(layer), Acad::eOk);
  AcDbObjectId id;
  EXPECT_EQ(ms->appendAcDbEntity(id, dot), Acad::eOk);
  dot->close();
  ms->close();
  return id;
}
