// The C-style interface through which plug-ins define LISP functions, read
// their arguments, return results, call back into LISP and print: result
// buffers (resbuf) and the aced/acut calls. Strings are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

using ads_real = double;
using ads_point = ads_real[3];
using ads_name = std::int64_t[2];
using ads_namep = std::int64_t*;

// Type codes of result buffers. Codes below 1000 are drawing-file group codes.
enum : short {
  RTNONE = 5000,
  RTREAL = 5001,
  RTPOINT = 5002,  // 2-D point
  RTSHORT = 5003,  // 16-bit integer
  RTANG = 5004,
  RTSTR = 5005,
  RTENAME = 5006,
  RTPICKS = 5007,
  RTORINT = 5008,
  RT3DPOINT = 5009,
  RTLONG = 5010,  // 32-bit integer
  RTVOID = 5014,
  RTLB = 5016,    // list begin
  RTLE = 5017,    // list end
  RTDOTE = 5018,  // the dot of a dotted pair
  RTNIL = 5019,
  RTDXF0 = 5020,  // group 0 of a drawing-file list
  RTT = 5021,
  RTRESBUF = 5023,
};

// Status codes of host calls.
enum : int {
  RTNORM = 5100,
  RTERROR = -5001,
  RTCAN = -5002,
  RTREJ = -5003,
  RTFAIL = -5004,
  RTKWORD = -5005,
  RTINPUTTRUNCATED = -5008,
};

// What a registered function handler returns to the host.
enum : int {
  RSRSLT = 1,  // a result was set
  RSERR = 3,   // the call failed: the LISP caller gets an error
};

struct ads_binary {
  short clen;
  char* buf;
};

union ads_u_val {
  ads_real rreal;
  ads_real rpoint[3];
  short rint;
  char* rstring;
  std::int64_t rlname[2];
  std::int32_t rlong;
  ads_binary rbinary;
};

struct resbuf {
  resbuf* rbnext;
  short restype;
  ads_u_val resval;
};

extern "C" {

// --- result buffers -------------------------------------------------------
// A new zeroed buffer of a type (strings start null).
resbuf* acutNewRb(int type);
// Frees a whole chain, strings and binary chunks included. Null is allowed.
int acutRelRb(resbuf* rb);
// Builds a chain from (type, value) pairs closed by 0: RTSTR takes const char*,
// RTREAL/RTANG a double, RTSHORT an int, RTLONG an int32, RTPOINT/RT3DPOINT
// a const double*, RTENAME/RTPICKS a const int64_t[2], RTLB/RTLE/RTDOTE/RTNIL/
// RTT/RTNONE nothing; group codes take the value their range implies.
resbuf* acutBuildList(int type, ...);

// --- printing ---------------------------------------------------------------
// printf-style text to the active drawing's command line.
int acutPrintf(const char* format, ...);
int acedTextScr();
int acedGraphScr();
void acedPrompt(const char* text);

// --- defining functions ---------------------------------------------------
// Function handler registered with acedRegFunc; returns RSRSLT or RSERR.
typedef int (*AcedRegFunc)();
// Defines a LISP function in the current document's namespace, owned by the
// application that is being called now (the one whose entry point or handler
// is running).
int acedDefun(const char* name, short funcCode);
int acedUndef(const char* name, short funcCode);
// Binds (or with null, unbinds) the handler of a function code of the
// current application.
int acedRegFunc(AcedRegFunc handler, int funcCode);
// The code of the function being called, and its arguments (a copy the
// caller releases with acutRelRb).
int acedGetFunCode();
resbuf* acedGetArgs();

// --- results ----------------------------------------------------------------
int acedRetNil();
int acedRetT();
int acedRetVoid();
int acedRetInt(int value);  // 16-bit value
int acedRetReal(ads_real value);
int acedRetStr(const char* s);
int acedRetPoint(const ads_point p);
int acedRetName(const ads_name name, int type);  // RTENAME or RTPICKS
int acedRetList(const resbuf* rb);
int acedRetVal(const resbuf* rb);

// --- calling LISP ---------------------------------------------------------
// Calls the LISP function named by the first buffer (RTSTR) with the rest as
// arguments. RTNORM with *result set (the caller releases it), or RTERROR
// when the function is missing or fails.
int acedInvoke(const resbuf* args, resbuf** result);

// --- system variables -------------------------------------------------------
int acedGetVar(const char* name, resbuf* result);
int acedSetVar(const char* name, const resbuf* value);

// --- user input ---------------------------------------------------------------
// Every prompt takes its answer from the host's one input source (a script of
// answers, a LISP list of answers, or the terminal). Answers that do not fit
// the prompt are refused and asked again. Results: RTNORM, RTNONE (Enter),
// RTCAN (Esc), RTKWORD (a keyword; read it with acedGetInput), RTERROR.
// acedInitGet flags: 1 no null, 2 no zero, 4 no negative, 8 no limits check,
// 16 3-D points, 32 dashed lines, 64 2-D distance, 128 arbitrary input.
int acedInitGet(int flags, const char* keywords);
int acedGetPoint(const ads_point base, const char* prompt, ads_point result);
int acedGetCorner(const ads_point base, const char* prompt, ads_point result);
int acedGetDist(const ads_point base, const char* prompt, ads_real* result);
int acedGetAngle(const ads_point base, const char* prompt, ads_real* result);
int acedGetKword(const char* prompt, char* result, size_t bufLen);
int acedGetString(int allowSpaces, const char* prompt, char* result, size_t bufLen);
int acedGetReal(const char* prompt, ads_real* result);
int acedGetInt(const char* prompt, int* result);
// The keyword (or arbitrary text) of the last RTKWORD answer.
int acedGetInput(char* result, size_t bufLen);
int acedEntSel(const char* prompt, ads_name entity, ads_point pickPoint);
int acedAlert(const char* text);

// --- selection sets -------------------------------------------------------------
// mode: null (ask), "_F" fence (pt1: a resbuf chain of points), "_C" crossing
// and "_W" window (pt1, pt2: corners), "_X" all; filter: a group-code list
// such as (0 . "LINE").
int acedSSGet(const char* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, std::int32_t* length);
int acedSSName(const ads_name ss, std::int32_t index, ads_name entity);
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result);
int acedSSDel(const ads_name entity, const ads_name ss);

// --- coordinate systems ---------------------------------------------------------
// from/to: RTSHORT 0 world, 1 current UCS, 2 display; or RT3DPOINT an
// extrusion direction; or RTENAME an entity's coordinate system. disp: the
// point is a displacement (no translation).
int acedTrans(const ads_point point, const resbuf* from, const resbuf* to, int disp, ads_point result);

// --- commands -------------------------------------------------------------------
// Runs a command with its answers as a result-buffer chain, as (command ...)
// does in LISP.
int acedCmdS(const resbuf* args);

}  // extern "C"
