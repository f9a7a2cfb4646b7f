// What kind of value a drawing-file group code carries. Result buffers whose
// type is a group code (below 1000, or the extended-data codes 1000-1071)
// hold the value their range implies.
#pragma once

namespace qs::lisp {

enum class GroupValue { String, Real, Point, Int16, Int32, Int64, Ename, Binary, Unknown };

GroupValue groupValueKind(int code);

}  // namespace qs::lisp
