// The electrical module loaded as the plug-in it ships as: banners, the 164
// functions per drawing, function codes, classes and unloading.
#include <dlfcn.h>

#include "host_fixture.h"

namespace {

class ElectricalModuleTest : public HostSession {
 protected:
  static std::string modulePath() { return pluginPath("qs_duzuVir23i64.arx"); }
  bool load() {
    std::string error;
    const bool ok = host().loadModule(modulePath(), error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  static int functionsIn(AcApDocument* doc) {
    int n = 0;
    for (const char* name : {"qs_elec-disconnect", "qs_elec-setDoDocumentActivated",
                             "qs_elec-oneLineDiagram-insertBlock", "qs_elec-oneLineDiagram-explode",
                             "AddPanelBump", "qs_elec-oneLineDiagram-setAttachemnt", "qs_elec-doPointbyPointCalcs"}) {
      qs::lisp::Value v = doc->lispNamespace().get(name);
      if (qs::lisp::is(v, qs::lisp::Kind::External)) ++n;
    }
    return n;
  }
  static int codeOf(AcApDocument* doc, const char* name) {
    qs::lisp::Value v = doc->lispNamespace().get(name);
    return qs::lisp::is(v, qs::lisp::Kind::External) ? qs::lisp::as<qs::lisp::External>(v).code : -1;
  }
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ElectricalModuleTest, EveryDrawingGetsTheBannerAndTheFunctions) {
  AcApDocument* a = open("a.dxf");
  AcApDocument* b = open("b.dxf");
  takeOutput();
  ASSERT_TRUE(load());  // no project database anywhere: loading still succeeds
  AcApDocument* c = open("c.dxf");
  EXPECT_EQ(count(takeOutput(), "8.7.10 (26111)"), 3u);
  for (AcApDocument* d : {a, b, c}) EXPECT_EQ(functionsIn(d), 7);
  EXPECT_EQ(codeOf(a, "qs_elec-setDoDocumentActivated"), 64);
  EXPECT_EQ(codeOf(a, "qs_elec-oneLineDiagram-insertBlock"), 65);
  EXPECT_EQ(codeOf(a, "qs_elec-oneLineDiagram-explode"), 163);
  EXPECT_EQ(codeOf(b, "qs_elec-oneLineDiagram-getAttachemnt"), 123);
  EXPECT_EQ(codeOf(c, "DoVerticalBusJig"), 162);

  host().documents().closeDocument(b);
  EXPECT_EQ(functionsIn(a), 7);
  EXPECT_EQ(functionsIn(c), 7);

  std::string error;
  ASSERT_TRUE(host().unloadModule("qs_duzuVir23i64.arx", error)) << error;
  EXPECT_EQ(functionsIn(a), 0);
  EXPECT_EQ(acrxFindClass("elecRoom"), nullptr);
}

TEST_F(ElectricalModuleTest, ClassesAreRegisteredWithTheirFileNames) {
  open("a.dxf");
  ASSERT_TRUE(load());
  const struct {
    const char* name;
    const char* parent;
    const char* dxf;
    const char* display;
  } cases[] = {
      {"elecRoom", "AcDbEntity", "QS_ELECROOM", "Room"},
      {"ElecCableTray", "AcDbCurve", "QSELECCABLETRAY", "Electrical Cable Tray Centerline"},
      {"ElecConduit", "AcDbCurve", "QSELECCONDUIT", "Electrical Conduit Centerline"},
      {"ltgGroup", "AcDbEntity", "QS_LTGGROUP", "Lighting Group"},
      {"oneLineDevice", "AcDbEntity", "QS_ELECONELINEDEVICE", "qs_elec-oneLineDevice"},
      {"oneLineBlock", "oneLineDevice", "QS_ELECONELINEBLOCK", "qs_elec-oneLineBlock"},
      {"oneLinePanel", "oneLineDevice", "QS_ELECONELINEPANEL", "qs_elec-oneLinePanel"},
      {"oneLineConnection", "AcDbEntity", "QS_ELECONELINECONNECTION", "oneLineWire"},
  };
  for (const auto& c : cases) {
    AcRxClass* cls = acrxFindClass(c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    ASSERT_NE(cls->myParent(), nullptr) << c.name;
    EXPECT_STREQ(cls->myParent()->name(), c.parent);
    EXPECT_STREQ(cls->dxfName(), c.dxf);
    EXPECT_EQ(cls->proxyFlags(), 1);
    EXPECT_EQ(cls->dwgVersion(), 1);
    EXPECT_EQ(cls->maintenanceVersion(), 1);
    const std::string app = cls->appName();
    EXPECT_EQ(app.rfind(std::string("\"") + c.display + "|Quillon Software, Inc|", 0), 0u) << app;
    EXPECT_EQ(app.back(), '"');
  }
}

TEST_F(ElectricalModuleTest, ModuleObjectAndUnknownMessages) {
  open("a.dxf");
  ASSERT_TRUE(load());
  void* handle = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto create = reinterpret_cast<OdRxModule* (*)()>(dlsym(handle, "odrxCreateModuleObject"));
  auto entry = reinterpret_cast<AcRxEntryPointFn>(dlsym(handle, "acrxEntryPoint"));
  ASSERT_NE(create, nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(create(), create());
  EXPECT_EQ(entry(static_cast<AcRx::AppMsgCode>(99), nullptr), AcRx::kRetOK);
  EXPECT_EQ(entry(AcRx::kCfgMsg, nullptr), AcRx::kRetOK);
  dlclose(handle);
}

TEST_F(ElectricalModuleTest, ListingsAndDatabaseGuard) {
  AcApDocument* a = open("a.dxf");
  ASSERT_TRUE(load());
  EXPECT_EQ(eval(a, "(ssgetx-elecRoom)"), "nil");
  EXPECT_EQ(eval(a, "(ssgetx-oneLineDevice)"), "nil");
  takeOutput();
  // No project database in the drawing's folder: the guard reports it and
  // answers nil without running the function.
  EXPECT_EQ(eval(a, "(qs_elec-clearRoomList)"), "nil");
  EXPECT_EQ(takeOutput(),
            "\nError finding the electrical database.\nCannot connect to the electrical database (Connection Error "
            "Code 1).");
  EXPECT_EQ(eval(a, "(qs_elec-setDoDocumentActivated nil)"), "nil");
}

}  // namespace
