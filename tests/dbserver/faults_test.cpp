// Faults the project database meets in use: another process holding the
// file locked, and a file with damaged pages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/doc_state.h"
#include "db/project_connection.h"
#include "db_support.h"
#include "host_fixture.h"

namespace {

using namespace qs::elec;
using namespace dbtest;

// Another process that holds the file locked until released.
class LockHolder {
 public:
  LockHolder(const std::string& file, const std::string& key) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], STDIN_FILENO);
      ::dup2(fromChild[1], STDOUT_FILENO);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      ::execl(QS_LOCK_HOLDER, QS_LOCK_HOLDER, file.c_str(), key.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    release_ = toChild[1];
    char said[16] = {};
    const ssize_t n = ::read(fromChild[0], said, sizeof said - 1);
    locked_ = n > 0 && std::string(said, static_cast<size_t>(n)).rfind("locked", 0) == 0;
    ::close(fromChild[0]);
  }
  ~LockHolder() { finish(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool locked() const { return locked_; }
  // Lets the other process commit and end; its exit status.
  int finish() {
    if (pid_ <= 0) return -1;
    if (release_ >= 0) {
      ::close(release_);
      release_ = -1;
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

class FaultTest : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    doc = open("a.dxf");
    folder = dir.string();
    database = (dir / "Job qs_elec.qs").string();
  }
  std::int64_t count(qs::com::IProjectDatabase* db, const std::string& sql) {
    Variant rows;
    short any = 0;
    db->Select(sql, rows, any);
    return rows.items().size() == 3 ? rows.items()[2].integer() : -1;
  }
  AcApDocument* doc = nullptr;
  std::string folder;
  std::string database;
};

TEST_F(FaultTest, AFileLockedByAnotherProcessIsADiskErrorAndNoRowIsLost) {
  ::setenv("QS_DB_BUSY_TIMEOUT_MS", "200", 1);
  createProjectFile(database, "INSERT INTO tblGlobal (sKey, bNumeric) VALUES ('BEFORE', 0);");
  elecPerProjectData project(folder, nullptr);
  elecPerDocData docData((dir / "a.dxf").string(), nullptr, &project);
  ASSERT_TRUE(connectProject(docData, true));
  GlobalRecord& global = *project.sharedGlobal();

  LockHolder other(database, "FROM-OTHER");
  ASSERT_TRUE(other.locked());
  global.beginNew();
  global.setSKey("FROM-HERE");
  global.setBNumeric(false);
  takeOutput();
  EXPECT_FALSE(global.save());
  // The record reported the error itself, once: nothing is left pending.
  EXPECT_FALSE(checkDatabaseError(project.database()));
  EXPECT_EQ(takeOutput(),
            "\nA disk or network error occurred while trying to access the database."
            "Try the command again. If it continues to not work, try restarting qscad. If that does not fix the "
            "error, try restarting your computer.");
  EXPECT_EQ(lastDatabaseError(), "(3043) Disk or network error.");

  // Once the other process is done the same work goes through, and both
  // rows are there.
  EXPECT_EQ(other.finish(), 0);
  global.beginNew();
  global.setSKey("FROM-HERE");
  global.setBNumeric(false);
  EXPECT_TRUE(global.save());
  EXPECT_GT(global.getIxGlobal(), 0);
  EXPECT_EQ(count(project.database(), "SELECT count(*) FROM tblGlobal WHERE sKey IN ('BEFORE', 'FROM-OTHER', 'FROM-HERE')"),
            3);
  ::unsetenv("QS_DB_BUSY_TIMEOUT_MS");
}

// Overwrites one leaf page of a table with garbage; the number of rows it held.
int damageLeafPage(const std::string& file, const std::string& table, int which) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT pageno, ncell, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                     "WHERE name = ?1 AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET ?2",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(stmt, 2, which);
  int cells = -1;
  std::int64_t page = 0;
  std::int64_t pageSize = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    page = sqlite3_column_int64(stmt, 0);
    cells = sqlite3_column_int(stmt, 1);
    pageSize = sqlite3_column_int64(stmt, 2);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  if (cells < 0) return -1;
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp((page - 1) * pageSize);
  const std::string garbage(static_cast<size_t>(pageSize), '\xA5');
  out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  return cells;
}

TEST_F(FaultTest, ADamagedFileIsRepairedThroughTheCompanionAndKeepsItsReadableRows) {
  constexpr int kLayers = 600;
  std::string rows = "INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES ('A', 0, 'a'), ('B', 0, 'b');";
  for (int i = 1; i <= kLayers; ++i) {
    rows += "INSERT INTO tblLayer (ixLayer, sName, sLinetype) VALUES (" + std::to_string(i) + ", 'layer-" +
            std::to_string(i) + "', 'CONTINUOUS');";
  }
  createProjectFile(database, rows);
  const int lost = damageLeafPage(database, "tblLayer", 2);
  ASSERT_GT(lost, 0);

  ASSERT_EQ(eval(doc, "(load \"" QS_COMPANION_DIR "/qs_elec_db.lsp\")").rfind("error", 0), std::string::npos);
  eval(doc,
       "(setq repairs 0 real-compact compactDatabase)"
       "(defun compactDatabase (path dest mode) (setq repairs (1+ repairs)) (real-compact path dest mode))");
  elecPerProjectData project("", nullptr);
  takeOutput();
  ASSERT_TRUE(openDatabase(project, folder, "qs_elec", true));
  EXPECT_TRUE(project.isOpen());
  EXPECT_EQ(eval(doc, "repairs"), "1");
  const std::string said = takeOutput();
  EXPECT_NE(said.find("Repairing the project database"), std::string::npos) << said;
  EXPECT_NE(said.find("tblLayer: " + std::to_string(kLayers - lost) + " rows"), std::string::npos) << said;

  qs::com::IProjectDatabase* db = project.database();
  EXPECT_EQ(count(db, "SELECT count(*) FROM tblLayer"), kLayers - lost);
  EXPECT_EQ(count(db, "SELECT count(*) FROM tblLayer WHERE sName <> 'layer-' || ixLayer"), 0);
  EXPECT_EQ(count(db, "SELECT count(*) FROM tblGlobal"), 2);
  // The rebuilt file has the named indexes again.
  EXPECT_EQ(count(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'tblLayer_sName'"), 1);
  EXPECT_TRUE(std::filesystem::exists(database + ".damaged"));
}

}  // namespace
