// How every LISP function of the module is entered and how it talks to the
// host: the three handler guards, the argument cursor, single results, the
// result-list builder and calls into the companion LISP layer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "com/variant.h"
#include "db/db_objectid.h"
#include "ge/ge.h"
#include "lisp/ads.h"

namespace qs::elec {

// What an implementing function returns to its guard.
enum HandlerStatus : int {
  kStatusOk = 0,
  kStatusTooFew = 1,
  kStatusWrongType = 2,
  kStatusBadData = 3,
  kStatusTextScreen = 4,
};

using Implementation = int (*)();

// The module's own exception: what the guards report as a general exception
// (any other exception is reported as an error). Both travel on to the host.
class FrameworkException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The registered name of the LISP function being called.
const char* currentFunctionName();

class qsApp;

// Guard D: needs the active drawing's data and a connected project database.
int guardD(Implementation impl);
// Guard N: no precondition.
int guardN(Implementation impl);
// Guard X: exception guard only (dialogs and jigs).
int guardX(Implementation impl);
// Prints the framework's message for a failure status and answers the host.
int translateStatus(int status);

// --- argument cursor ----------------------------------------------------------
// Each read checks the current buffer, stores the value and advances; on a
// mismatch it returns false and leaves the cursor where it was.
bool readString(const resbuf*& cursor, std::string& out);
bool readInt(const resbuf*& cursor, std::int32_t& out);
bool readReal(const resbuf*& cursor, double& out);
bool readRealOnly(const resbuf*& cursor, double& out);
bool readBool(const resbuf*& cursor, bool& out);
bool readPoint(const resbuf*& cursor, AcGePoint3d& out);
bool readPoint2d(const resbuf*& cursor, AcGePoint2d& out);
// One point element of a list: a point buffer (two or three reals), or a
// list of two or three numbers (integers stay a list on the way in).
bool readListPoint(const resbuf*& cursor, AcGePoint3d& out);
bool readEntityName(const resbuf*& cursor, ads_name out);
bool readObjectId(const resbuf*& cursor, AcDbObjectId& out);
bool enterList(const resbuf*& cursor);
bool leaveList(const resbuf*& cursor);
bool skipArgument(const resbuf*& cursor);

// The argument list of the running call, released when it goes out of scope.
class Arguments {
 public:
  Arguments() : head_(acedGetArgs()) {}
  ~Arguments() { acutRelRb(head_); }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  const resbuf* head() const { return head_; }

 private:
  resbuf* head_;
};

// --- single results -------------------------------------------------------------
// The host's integer result is 16 bits wide; larger values go back as reals.
void returnInt(std::int32_t value);
void returnEntity(AcDbObjectId id);

// --- result lists -----------------------------------------------------------------
class ResultList {
 public:
  ResultList();
  ~ResultList();
  ResultList(const ResultList&) = delete;
  ResultList& operator=(const ResultList&) = delete;

  void beginList();
  void addPair(const char* key, double value);
  void addPair(const char* key, std::int32_t value);
  void addPair(const char* key, const std::string& value);
  void addPair(const char* key, const char* value) { addPair(key, std::string(value)); }
  void addPair(const char* key, const AcGePoint3d& value);
  void addPair(const char* key, AcDbObjectId entity);
  void addPairNil(const char* key);
  void addPairT(const char* key);
  void addPairBool(const char* key, bool value);
  void addPair(std::int32_t key, double value);
  void addPair(std::int32_t key, std::int32_t value);
  void addPair(std::int32_t key, const std::string& value);
  void addPair(std::int32_t key, const AcGePoint3d& value);
  void addPair(const AcGePoint3d& key, double value);
  void addValue(const std::string& value);
  void addValue(double value);
  void addValue(std::int32_t value);
  void addValue(const AcGePoint3d& value);
  void addValue(const AcGePoint2d& value);  // a 2-D point
  void addValue(bool value);  // T or nil
  void addValue(AcDbObjectId entity);
  void addVariant(const qs::com::Variant& value, bool trimStrings);
  // Appends RTLE, returns the list to LISP and releases it.
  void finishList();

  const resbuf* head() const { return head_; }

 private:
  void append(resbuf* rb);
  resbuf* head_ = nullptr;
  resbuf* tail_ = nullptr;
};

// --- companion LISP layer -----------------------------------------------------------
// Calls a companion function with the arguments (a chain built with
// acutBuildList, consumed). On success (RTNORM) reader is given the result list
// as a cursor and its answer is returned; otherwise false, silently.
template <class Reader>
bool invokeCompanion(const char* function, resbuf* arguments, Reader&& reader);
bool invokeCompanion(const char* function, resbuf* arguments);

// --- model-space listing ---------------------------------------------------------------
int ssgetxOneLineConnection();
int ssgetxOneLineDevice();
int ssgetxElecRoom();

// A not-yet-built function: says so and returns nil.
int notAvailableYet();

}  // namespace qs::elec

#include "core/lisp_framework_inl.h"
