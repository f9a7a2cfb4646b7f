// What the customization dialogs share: the database they edit (the
// drawing's project database, or one named by path and opened through an
// instance of the database component of its own), the read-only refusal,
// and small helpers for the SQL they send.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "com/component.h"
#include "com/project_database.h"
#include "com/variant.h"

namespace qs::elec {

// The caption of the customization dialogs' messages.
inline constexpr const char* kElecCaption = "Quillon Electrical";

class DialogDatabase {
 public:
  // Opens the database for a dialog: with a path, a new instance of the
  // component opens that file; without, the active drawing's project
  // database (connected first when needed). When the database is
  // read-only the message "Database is read-only. Cannot be viewed at this
  // time." is shown (caption "Quillon") and false returned; false also when
  // nothing could be opened (the reason is printed).
  bool open(const std::string& path);
  ~DialogDatabase();

  qs::com::IProjectDatabase* get() const { return db_.get(); }
  const qs::com::ComPtr<qs::com::IProjectDatabase>& ref() const { return db_; }
  bool ownsInstance() const { return own_; }

 private:
  qs::com::ComPtr<qs::com::IProjectDatabase> db_;
  bool own_ = false;
};

// True when the file of an open database cannot be written.
bool isDatabaseReadOnly(qs::com::IProjectDatabase* db);

// One selected row: column name to value.
using SqlRow = std::map<std::string, qs::com::Variant>;
std::vector<SqlRow> selectRows(qs::com::IProjectDatabase* db, const std::string& sql);
// Runs an action statement; false when it failed (the error is reported).
bool executeSql(qs::com::IProjectDatabase* db, const std::string& sql);

// Reading values of a selected row: "" / 0 / nullopt for null or missing.
std::string rowText(const SqlRow& row, const std::string& field);
std::int32_t rowInt(const SqlRow& row, const std::string& field);
double rowReal(const SqlRow& row, const std::string& field);
std::optional<std::int32_t> rowOptInt(const SqlRow& row, const std::string& field);
bool rowBool(const SqlRow& row, const std::string& field);

// Reads the optional database path and flag after the string argument of
// a customization function. False (with the framework's status in status)
// when the arguments do not fit.
bool readCustomizationArguments(std::string& path, bool& flag, int& status);

// Decimal text as the dialogs show numbers: up to 6 decimals, trailing
// zeros dropped ("0.0133", "12", "0.03").
std::string formatNumber(double v);
// The decimal parser the dialogs store numbers with: leading number of the
// text, 0 when there is none.
double parseDecimal(const std::string& text);
bool isNumberText(const std::string& text);

}  // namespace qs::elec
