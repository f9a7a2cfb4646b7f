// The parts library of a free CAD program (Debian's librecad package): some
// thirteen hundred ordinary drawings written by another program's DXF code.
// At least 99 % of them must open and render; every file is read (about two
// seconds in a release build).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "db/db_database.h"
#include "db/db_repairs.h"
#include "dxf/dxf_reader.h"
#include "gi/render.h"

namespace {

namespace fs = std::filesystem;

const char* const kLibrary = "/usr/share/librecad";

std::vector<fs::path> libraryDrawings() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kLibrary, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".dxf" && it->is_regular_file()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(PartsLibrary, AtLeast99PercentOpenAndRender) {
  std::vector<fs::path> files = libraryDrawings();
  if (files.empty()) {
    GTEST_SKIP() << "SKIPPED: no drawings under " << kLibrary
                 << " (the librecad package is not installed; scripts/install-deps.sh installs it)";
  }
  const fs::path picture = fs::temp_directory_path() / ("qs_library_" + std::to_string(::getpid()) + ".svg");
  size_t good = 0;
  size_t repaired = 0;
  std::string failures;
  for (const fs::path& file : files) {
    AcDbDatabase db(false);
    std::string error;
    if (qs::dxf::readDrawing(db, file.string(), error) == Acad::eOk) {
      error = qs::gi::renderModelSpace(db, picture.string());
      if (!qs::db::readRepairs(db).empty()) ++repaired;
    }
    if (error.empty()) {
      ++good;
    } else {
      failures += "  " + file.string() + ": " + error + "\n";
    }
  }
  fs::remove(picture);
  std::cout << good << " of " << files.size() << " drawings opened and rendered (" << repaired
            << " needed repairs)\n"
            << failures;
  EXPECT_GE(good * 100, files.size() * 99) << failures;
}

}  // namespace
