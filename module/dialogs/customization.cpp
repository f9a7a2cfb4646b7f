#include "dialogs/customization.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/doc_state.h"
#include "core/lisp_framework.h"
#include "db/project_connection.h"
#include "ui/common_dialogs.h"

namespace qs::elec {

namespace {

qs::com::ComPtr<qs::com::IProjectDatabase> newComponent() {
  qs::com::IUnknown* unknown = qs::com::createInstance(qs::com::kProjectDatabaseClassId);
  if (unknown == nullptr) return {};
  void* db = nullptr;
  const qs::com::HRESULT hr = unknown->QueryInterface(qs::com::kProjectDatabaseInterfaceId, &db);
  unknown->Release();
  if (qs::com::failed(hr) || db == nullptr) return {};
  return qs::com::ComPtr<qs::com::IProjectDatabase>(static_cast<qs::com::IProjectDatabase*>(db));
}

void refuseReadOnly() {
  qs::ui::messageBox("Database is read-only. Cannot be viewed at this time.", "Quillon", qs::ui::MessageButtons::OK,
                     qs::ui::MessageIcon::Warning);
}

}  // namespace

bool isDatabaseReadOnly(qs::com::IProjectDatabase* db) {
  std::string path;
  if (db == nullptr || qs::com::failed(db->DatabasePath(path)) || path.empty()) return false;
  // As the component decides it: no write permission bits means read-only
  // even for a user the system would let write.
  struct stat info {};
  return ::access(path.c_str(), W_OK) != 0 || ::stat(path.c_str(), &info) != 0 ||
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool DialogDatabase::open(const std::string& path) {
  if (!path.empty()) {
    db_ = newComponent();
    if (!db_) {
      acutPrintf("\nThe project database component is not available.");
      return false;
    }
    own_ = true;
    short readOnly = 0;
    long done = 0;
    db_->OpenOther(path, readOnly, done);
    if (done == 0) {
      recordDatabaseError(db_.get());
      acutPrintf("\nCannot open %s.", path.c_str());
      db_.reset();
      return false;
    }
    if (readOnly != 0) {
      refuseReadOnly();
      return false;
    }
    return true;
  }
  qsApp* app = application();
  qsPerDocData* doc = app ? app->currentDocData() : nullptr;
  if (doc == nullptr || !connectProject(*doc, true)) return false;
  db_ = doc->project()->databaseRef();
  if (isDatabaseReadOnly(db_.get())) {
    refuseReadOnly();
    db_.reset();
    return false;
  }
  return true;
}

DialogDatabase::~DialogDatabase() {
  if (own_ && db_) {
    long closed = 0;
    db_->Close(closed);
  }
}

std::vector<SqlRow> selectRows(qs::com::IProjectDatabase* db, const std::string& sql) {
  std::vector<SqlRow> out;
  qs::com::Variant rows;
  short any = 0;
  if (db == nullptr || qs::com::failed(db->Select(sql, rows, any))) {
    if (db) checkDatabaseError(db);
    return out;
  }
  if (any == 0 || !rows.isArray()) {
    recordDatabaseError(db);
    return out;
  }
  const auto& items = rows.items();
  for (size_t i = 0; i < items.size();) {
    if (items[i].text() == "*NewRecord*") {
      out.emplace_back();
      ++i;
      continue;
    }
    if (i + 1 >= items.size() || out.empty()) break;
    out.back()[items[i].text()] = items[i + 1];
    i += 2;
  }
  return out;
}

bool executeSql(qs::com::IProjectDatabase* db, const std::string& sql) {
  long done = 0;
  if (db == nullptr) return false;
  if (qs::com::failed(db->Execute(sql, done)) || done == 0) {
    checkDatabaseError(db);
    return false;
  }
  return true;
}

namespace {
const qs::com::Variant* find(const SqlRow& row, const std::string& field) {
  auto it = row.find(field);
  if (it == row.end() || it->second.isNull() || it->second.isEmpty()) return nullptr;
  return &it->second;
}
}  // namespace

std::string rowText(const SqlRow& row, const std::string& field) {
  const qs::com::Variant* v = find(row, field);
  if (v == nullptr) return {};
  double d = 0;
  if (v->text().empty() && v->toDouble(d)) return formatNumber(d);
  return v->text();
}

std::int32_t rowInt(const SqlRow& row, const std::string& field) { return rowOptInt(row, field).value_or(0); }

std::optional<std::int32_t> rowOptInt(const SqlRow& row, const std::string& field) {
  const qs::com::Variant* v = find(row, field);
  std::int64_t n = 0;
  if (v == nullptr || !v->toInt(n)) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

double rowReal(const SqlRow& row, const std::string& field) {
  const qs::com::Variant* v = find(row, field);
  double d = 0;
  if (v == nullptr || !v->toDouble(d)) return 0;
  return d;
}

bool rowBool(const SqlRow& row, const std::string& field) { return rowInt(row, field) != 0; }

bool readCustomizationArguments(std::string& path, bool& flag, int& status) {
  Arguments args;
  const resbuf* c = args.head();
  std::string first;
  if (c == nullptr) {
    status = kStatusTooFew;
    return false;
  }
  if (!readString(c, first)) {
    status = kStatusWrongType;
    return false;
  }
  path.clear();
  flag = false;
  if (c != nullptr && c->restype != RTNIL && !readString(c, path)) {
    status = kStatusWrongType;
    return false;
  }
  if (c != nullptr && c->restype == RTNIL) c = c->rbnext;
  if (c != nullptr) readBool(c, flag);
  status = kStatusOk;
  return true;
}

std::string formatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

double parseDecimal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool isNumberText(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  size_t e = text.find_last_not_of(" \t");
  std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0';
}

}  // namespace qs::elec
