#include <filesystem>

#include "db/db_database.h"

namespace fs = std::filesystem;

AcDbDatabase* AcDbHostApplicationServices::workingDatabase() const { return working_; }

namespace {

bool isFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool hasDwgExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".dwg";
}

}  // namespace

Acad::ErrorStatus AcDbHostApplicationServices::findFile(std::string& found, const char* fileName,
                                                        AcDbDatabase* db) const {
  found.clear();
  if (fileName == nullptr || *fileName == '\0') return Acad::eInvalidInput;
  // Drawings of this host are DXF files: NAME.dwg is looked for as NAME.dxf
  // first, in every folder.
  std::vector<fs::path> names;
  const fs::path given(fileName);
  if (hasDwgExtension(given)) names.push_back(fs::path(given).replace_extension(".dxf"));
  names.push_back(given);

  std::vector<fs::path> folders{fs::path()};
  if (db == nullptr) db = workingDatabase();
  if (db != nullptr && !db->filename().empty()) folders.push_back(fs::path(db->filename()).parent_path());
  std::error_code ec;
  folders.push_back(fs::current_path(ec));
  for (const std::string& dir : supportPath) folders.emplace_back(dir);

  for (const fs::path& folder : folders) {
    for (const fs::path& name : names) {
      // The name as given comes first; folders apply to relative names only.
      if (folder.empty() ? false : name.is_absolute()) continue;
      const fs::path candidate = folder.empty() ? name : folder / name;
      if (isFile(candidate)) {
        found = candidate.lexically_normal().string();
        return Acad::eOk;
      }
    }
  }
  return Acad::eFileNotFound;
}

AcDbHostApplicationServices* acdbHostApplicationServices() {
  static AcDbHostApplicationServices services;
  return &services;
}
