// Holds a project database file locked from a second process: opens it,
// starts an exclusive transaction, adds a tblGlobal row, says "locked" on
// standard output and waits for a line (or the end) on standard input
// before committing.
//   dbserver_lock_holder FILE KEY
#include <sqlite3.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
  const std::string insert = std::string("INSERT INTO tblGlobal (sKey, bNumeric, sText) VALUES ('") + argv[2] + "', 0, 'x')";
  if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return 1;
  }
  std::puts("locked");
  std::fflush(stdout);
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
  const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc == SQLITE_OK ? 0 : 1;
}
