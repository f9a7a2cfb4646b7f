// The bridge between LISP values and the result-buffer chains of the C
// plug-in interface: arguments of a plug-in function go out as a chain,
// results and acedInvoke arguments come back as values.
//
// Ownership: every buffer is allocated with acutNewRb and strings / binary
// chunks with new[], so a chain is released with acutRelRb.
#pragma once

#include <vector>

#include "lisp/ads.h"
#include "lisp/runtime.h"

namespace qs::lisp {

// Which member of resval a buffer of a given restype uses. Covers the RT
// codes and the drawing-file group codes (as lisp/group_codes.h classifies
// them; Bool is a 16-bit value); Unknown for codes the host does not support.
enum class ResbufValue { None, String, Real, Point, Short, Long, Bool, Name, Binary, Unknown };
ResbufValue resbufValueType(int restype);

// True for a restype that is a drawing-file group code (RTDXF0 counts as group 0).
bool isGroupCode(int restype);

// The argument list of a call to a plug-in function, as one chain (null for
// no arguments). Integers become RTSHORT when they fit 16 bits, else RTLONG; a
// list of exactly two or three reals one RTPOINT / RT3DPOINT; other lists
// RTLB ... RTLE, with RTDOTE before the tail of a dotted list. A dotted pair
// whose car is an integer stays a dotted pair (it is not turned into a
// group-code buffer). Functions, files and symbols other than T throw
// LispError "bad argument type: ...". The caller releases the chain with
// acutRelRb.
resbuf* argsToResbuf(const std::vector<Value>& args);

// The value of the first item of a chain (acedRetVal): an atom, or a whole
// RTLB ... RTLE list. Leading RTNONE / RTVOID buffers are skipped; an empty
// chain is nil. Group-code buffers become (code . value), points as
// (code x y z). Malformed chains throw LispError.
Value resultFromResbuf(Runtime& rt, const resbuf* rb);

// A chain returned with acedRetList: its items become the elements of a list,
// except that a chain holding exactly one RTLB ... RTLE item is that list.
Value listFromResbuf(Runtime& rt, const resbuf* rb);

// Each top-level item of the chain is one value (acedInvoke arguments).
std::vector<Value> argsFromResbuf(Runtime& rt, const resbuf* rb);

}  // namespace qs::lisp
