// qscad: the host executable. Runs LISP scripts with drawings open and plug-in
// modules loaded, or reads LISP from the terminal like a CAD command line.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "com/project_database.h"
#include "db/db_database.h"
#include "db/db_repairs.h"
#include "com/project_database_tools.h"
#include "dxf/dxf_file.h"
#include "ed/command_line.h"
#include "ed/commands.h"
#include "ed/host_app.h"
#include "ed/input.h"
#include "ed/line_editor.h"
#include "session.h"
#include "gi/render.h"

namespace fs = std::filesystem;

namespace {

using qs::app::executableDir;
using qs::app::modulesToLoad;
using qs::app::Options;
using qs::app::parse;
using qs::app::startSession;

const char* kUsage =
    "usage:\n"
    "  qscad run [options] SCRIPT.lsp   run a LISP script, exit non-zero on error\n"
    "  qscad repl [options]             read LISP and commands from the terminal\n"
    "  qscad gui [options] [DRAWING...] the desktop window: the drawing, a command line, menus\n"
    "  qscad render DRAWING OUT [plot options]\n"
    "                                   plot a drawing's model space to OUT (.svg, .png or .pdf)\n"
    "  qscad export-plain DRAWING OUT [--keep-objects]\n"
    "                                   save a copy with plug-in entities exploded into plain ones;\n"
    "                                   --keep-objects keeps them too, the plain copies beside them\n"
    "                                   (for programs that do not draw proxies; qscad drops the\n"
    "                                   copies again when it opens the file)\n"
    "  qscad audit DRAWING              list what had to be repaired to read a drawing, by kind\n"
    "  qscad new-project DIR [--name NAME]\n"
    "                                   create an electrical project in DIR: its project database\n"
    "                                   \"NAME qs_elec.qs\" and a starter drawing NAME.dxf (NAME\n"
    "                                   defaults to the folder's name)\n"
    "  qscad --help                     this text (also after any command)\n"
    "  qscad --version                  the version\n"
    "options:\n"
    "  --module FILE     load a plug-in module (repeatable)\n"
    "  --no-module       do not load the electrical module found beside qscad\n"
    "  --lisp FILE       load a LISP file into every drawing (repeatable)\n"
    "  --drawing PATH    open an existing drawing (repeatable)\n"
    "  --new-drawing PATH\n"
    "                    start a new drawing that saves to PATH, which must not exist yet\n"
    "                    (repeatable); with neither option, Drawing1.dxf in the current folder\n"
    "  --input FILE      answers to prompts, one per line, taken before the terminal\n"
    "plot options (render):\n"
    "  --paper SIZE      ANSI A..E or ISO A4..A0 (default: a plain 1200 x 900 pt page)\n"
    "  --orientation O   landscape (default) or portrait\n"
    "  --scale S         fit (default), 1:100 (mm on paper to units) or 1/8\" = 1'-0\"\n"
    "  --margins MM      one value or left,bottom,right,top in millimetres\n"
    "  --window X1,Y1,X2,Y2  plot this window instead of the extents\n"
    "  --view NAME       plot a named view\n"
    "  --colors C        color (light colours darkened, default), monochrome or screen\n"
    "  --text T          font (real, searchable text, default) or strokes\n"
    "  --dpi N           PNG resolution (default 96)\n";

int runScript(const Options& o) {
  if (o.script.empty()) {
    std::cerr << "qscad: run needs a script\n" << kUsage;
    return 2;
  }
  std::ifstream in(o.script);
  if (!in) {
    std::cerr << "qscad: cannot read script \"" << o.script << "\"\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  qs::HostApp& host = qs::HostApp::instance();
  if (!startSession(o)) {
    host.shutdown();
    return 1;
  }
  bool ok = false;
  if (AcApDocument* doc = host.documents().mdiActiveDocument()) {
    ok = host.evalInDocument(*doc, text.str(), o.script);
  }
  host.print("\n");
  host.shutdown();
  return ok ? 0 : 1;
}

int runRepl(const Options& o) {
  qs::HostApp& host = qs::HostApp::instance();
  // Prompts read the terminal once the --input answers are used up; set
  // before the drawings open, so they open as drawings a user works in.
  qs::ed::inputSource().setReadTerminal(true);
  if (!startSession(o)) {
    host.shutdown();
    return 1;
  }
  // On a terminal the line editor shows what is typed; from a pipe or a
  // file the session shows each line as if it had been typed.
  const bool editing = qs::ed::editsOnTerminal();
  qs::ed::CommandLine commandLine(editing);
  host.print("\nCommand: ");
  while (!host.quitRequested()) {
    const qs::ed::TypedLine typed = qs::ed::readTypedLine();
    if (typed.kind == qs::ed::TypedLine::Kind::End) break;
    if (typed.kind == qs::ed::TypedLine::Kind::Escape) {
      commandLine.cancel();
      host.print("*Cancel*\nCommand: ");
      continue;
    }
    if (!editing) host.print(typed.text + "\n");
    if (commandLine.feed(typed.text) == qs::ed::CommandLine::Fed::Continues) {
      if (editing) host.print("\n");
      continue;
    }
    if (!host.quitRequested()) host.print("\nCommand: ");
  }
  host.print("\n");
  host.shutdown();
  return 0;
}

// render and export-plain: read one drawing, with the plug-in modules
// loaded so their entities draw themselves (absent ones draw from their proxy
// graphics), and write the result.
int convertDrawing(const Options& o, const std::string& out, bool render) {
  if (o.script.empty() || out.empty()) {
    std::cerr << "qscad: " << o.command << " needs a drawing and an output file\n" << kUsage;
    return 2;
  }
  qs::gi::PlotSettings plot;
  for (const auto& [name, value] : o.plot) {
    if (std::string why = qs::gi::setPlotOption(plot, name, value); !why.empty()) {
      std::cerr << "qscad: --" << name << ": " << why << "\n";
      return 2;
    }
  }
  qs::HostApp& host = qs::HostApp::instance();
  for (const std::string& m : modulesToLoad(o)) {
    std::string error;
    if (!host.loadModule(m, error)) {
      std::cerr << "qscad: " << error << "\n";
      host.shutdown();
      return 1;
    }
  }
  AcDbDatabase db(false);
  std::string error;
  int status = 0;
  const bool read = qs::dxf::readFile(db, o.script, error) == Acad::eOk;
  if (const std::string repaired = qs::db::repairSummary(qs::db::readRepairs(db)); read && !repaired.empty()) {
    std::cerr << "qscad: " << o.script << ": " << repaired << " (qscad audit lists them)\n";
  }
  if (!read) {
    std::cerr << "qscad: cannot read \"" << o.script << "\": " << error << "\n";
    status = 1;
  } else if (render) {
    error = qs::gi::plotModelSpace(db, out, plot);
    if (!error.empty()) {
      std::cerr << "qscad: " << error << "\n";
      status = 1;
    } else if (const std::string missing = qs::gi::notDrawnSummary(db); !missing.empty()) {
      std::cerr << "qscad: " << o.script << ": " << missing << "\n";
    }
  } else if ((o.keepObjects ? qs::dxf::exportWithPlainCopies(db, out, error) : qs::dxf::exportPlain(db, out, error)) !=
             Acad::eOk) {
    std::cerr << "qscad: cannot write \"" << out << "\": " << error << "\n";
    status = 1;
  }
  if (status == 0) std::cout << out << "\n";
  host.shutdown();
  return status;
}


// audit: reads a drawing and lists every repair the reading made. Exits 0
// when the drawing was read (repaired or not), 1 when it cannot be read.
int auditDrawing(const Options& o) {
  if (o.script.empty()) {
    std::cerr << "qscad: audit needs a drawing\n" << kUsage;
    return 2;
  }
  qs::HostApp& host = qs::HostApp::instance();
  AcDbDatabase db(false);
  std::string error;
  int status = 0;
  if (qs::dxf::readFile(db, o.script, error) != Acad::eOk) {
    std::cerr << "qscad: cannot read \"" << o.script << "\": " << error << "\n";
    status = 1;
  } else {
    std::cout << o.script << ": " << qs::db::repairReport(qs::db::readRepairs(db));
  }
  host.shutdown();
  return status;
}

// --- new-project ------------------------------------------------------------------

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

// A project database file already in the folder, or "".
std::string existingProjectDatabase(const fs::path& folder) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string lower = e.path().filename().string();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("qs_elec") != std::string::npos && (lower.ends_with(".qs") || lower.ends_with(".mdb"))) {
      return e.path().string();
    }
  }
  return {};
}

// The component's pending error as "(number) description".
std::string componentError(qs::com::IProjectDatabase& db) {
  long number = 0;
  std::string description;
  db.LastError(number, description);
  return "(" + std::to_string(number) + ") " + description;
}

// The project database: the schema and the template's seed rows.
bool createProjectDatabase(const fs::path& file, const std::string& sql, std::string& summary) {
  std::string error;
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId, &error);
  if (unknown == nullptr) {
    std::cerr << "qscad: " << error << "\n";
    return false;
  }
  void* dbOut = nullptr;
  void* toolsOut = nullptr;
  unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &dbOut);
  unknown->QueryInterface(qs::com::kProjectDatabaseToolsInterfaceId, &toolsOut);
  unknown->Release();
  qs::com::ComPtr<qs::com::IProjectDatabase> db(static_cast<qs::com::IProjectDatabase*>(dbOut));
  qs::com::ComPtr<qs::com::IProjectDatabaseTools> tools(static_cast<qs::com::IProjectDatabaseTools*>(toolsOut));
  if (!db || !tools) {
    std::cerr << "qscad: the project database component lacks an interface\n";
    return false;
  }
  long done = 0;
  tools->Create(file.string(), done);
  if (done != 0) db->Execute("BEGIN;\n" + sql + "\nCOMMIT;", done);
  if (done == 0) {
    std::cerr << "qscad: cannot create \"" << file.string() << "\": " << componentError(*db.get()) << "\n";
    db->Close(done);
    std::error_code ec;
    fs::remove(file, ec);
    return false;
  }
  qs::com::Variant rows;
  short any = 0;
  db->Select(
      "SELECT (SELECT count(*) FROM sqlite_schema WHERE type = 'table') AS tables,"
      " (SELECT count(*) FROM tblGlobal) AS options, (SELECT count(*) FROM tblLayerKey) AS layerKeys,"
      " (SELECT count(*) FROM tblTextStyle) AS textStyles, (SELECT count(*) FROM tblRoomS) AS roomTypes",
      rows, any);
  const auto& items = rows.items();
  auto at = [&](size_t i) { return i < items.size() ? std::to_string(items[i].integer()) : std::string("?"); };
  summary = at(2) + " tables; " + at(4) + " project options, " + at(6) + " layer keys, " + at(8) +
            " text styles, " + at(10) + " room types";
  db->Close(done);
  return true;
}

// The starter drawing: marked as belonging to an electrical project, in
// inches and set up for the usual 1/4" = 1'-0" plan, so labels, arrows and
// symbols that follow the dimension scale come out readable.
bool createStarterDrawing(const fs::path& file) {
  AcDbDatabase db(true);
  db.setInsunits(1);
  db.setDimscale(48.0);
  AcDbRegAppTable* apps = nullptr;
  if (db.getRegAppTable(apps, AcDb::kForWrite) == Acad::eOk) {
    auto* app = new AcDbRegAppTableRecord();
    app->setName("QUILLON");
    if (apps->add(app) == Acad::eOk) {
      app->close();
    } else {
      delete app;
    }
    apps->close();
  }
  AcDbBlockTable* blocks = nullptr;
  AcDbSymbolTableRecord* space = nullptr;
  if (db.getBlockTable(blocks, AcDb::kForRead) == Acad::eOk) {
    blocks->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    blocks->close();
  }
  if (space == nullptr) {
    std::cerr << "qscad: the new drawing has no model space\n";
    return false;
  }
  resbuf* marker = acutBuildList(1001, "QUILLON", 1000, "QS_ELEC", 1000, "YES", 0);
  const Acad::ErrorStatus marked = space->setXData(marker);
  acutRelRb(marker);
  space->close();
  if (marked != Acad::eOk) {
    std::cerr << "qscad: cannot mark the drawing as an electrical project\n";
    return false;
  }
  std::string error;
  if (db.saveAs(file.string().c_str(), &error) != Acad::eOk) {
    std::cerr << "qscad: cannot write \"" << file.string() << "\": " << error << "\n";
    return false;
  }
  return true;
}

int newProject(const Options& o) {
  if (o.script.empty()) {
    std::cerr << "qscad: new-project needs a folder\n" << kUsage;
    return 2;
  }
  fs::path folder = fs::absolute(o.script).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  const std::string name = o.name.empty() ? folder.filename().string() : o.name;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::cerr << "qscad: cannot create \"" << folder.string() << "\": " << ec.message() << "\n";
    return 1;
  }
  if (const std::string existing = existingProjectDatabase(folder); !existing.empty()) {
    std::cerr << "qscad: \"" << folder.string() << "\" already holds a project database: " << existing << "\n";
    return 1;
  }
  const fs::path drawing = folder / (name + ".dxf");
  if (fs::exists(drawing, ec)) {
    std::cerr << "qscad: \"" << drawing.string() << "\" already exists\n";
    return 1;
  }
  const fs::path templateDir = executableDir() / "template";
  const std::string schema = readText(templateDir / "schema.sql");
  const std::string seed = readText(templateDir / "seed.sql");
  if (schema.empty() || seed.empty()) {
    std::cerr << "qscad: the project template is missing in \"" << templateDir.string() << "\"\n";
    return 1;
  }
  qs::HostApp& host = qs::HostApp::instance();
  const fs::path database = folder / (name + " qs_elec.qs");
  std::string summary;
  int status = 1;
  if (createProjectDatabase(database, schema + seed, summary)) {
    std::cout << "Created " << database.string() << " (" << summary << ")\n";
    if (createStarterDrawing(drawing)) {
      std::cout << "Created " << drawing.string() << "\n";
      status = 0;
    }
  }
  host.shutdown();
  return status;
}

// gui: the desktop front end is a program of its own (it needs Qt, which
// nothing else does); it sits beside qscad when the build had Qt.
int startDesktop(int argc, char** argv) {
  const fs::path program = executableDir() / "qscad-gui";
  std::error_code ec;
  if (!fs::exists(program, ec)) {
    std::cerr << "qscad: the desktop front end was not built (it needs Qt 6: scripts/install-deps.sh, then build "
                 "again); \"" << program.string() << "\" is missing\n";
    return 1;
  }
  std::vector<char*> args;
  std::string path = program.string();
  args.push_back(path.data());
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(path.c_str(), args.data());
  std::cerr << "qscad: cannot start \"" << path << "\": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage;
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "qscad " << QS_VERSION << "\n";
    return 0;
  }
  // The desktop front end reads its own options.
  if (argc >= 2 && std::strcmp(argv[1], "gui") == 0) return startDesktop(argc, argv);
  // "qscad run --help" and the like: the same text as "qscad --help".
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage;
      return 0;
    }
  }
  Options o;
  std::string error;
  if (!parse(argc, argv, o, error)) {
    std::cerr << "qscad: " << error << "\n" << kUsage;
    return 2;
  }
  if (o.command == "run") return runScript(o);
  if (o.command == "repl") return runRepl(o);
  if (o.command == "render" || o.command == "export-plain") {
    return convertDrawing(o, o.output, o.command == "render");
  }
  if (o.command == "new-project") return newProject(o);
  if (o.command == "audit") return auditDrawing(o);
  std::cerr << "qscad: unknown command \"" << o.command << "\"\n" << kUsage;
  return 2;
}
