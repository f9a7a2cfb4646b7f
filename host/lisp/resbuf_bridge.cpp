#include "lisp/resbuf_bridge.h"

#include <cstring>
#include <new>

#include "lisp/builtins_common.h"
#include "lisp/group_codes.h"

namespace qs::lisp {

namespace {

// The group-code table of group_codes.h is the one the whole host allocates
// and frees buffers by; this only renames its answer.
ResbufValue groupValueType(int code) {
  switch (groupValueKind(code)) {
    case GroupValue::String: return ResbufValue::String;
    case GroupValue::Real: return ResbufValue::Real;
    case GroupValue::Point: return ResbufValue::Point;
    case GroupValue::Int16: return code >= 290 && code <= 299 ? ResbufValue::Bool : ResbufValue::Short;
    case GroupValue::Int32:
    case GroupValue::Int64: return ResbufValue::Long;
    case GroupValue::Ename: return ResbufValue::Name;
    case GroupValue::Binary: return ResbufValue::Binary;
    case GroupValue::Unknown: break;
  }
  return ResbufValue::Unknown;
}

[[noreturn]] void malformed(const char* why) { throw LispError(std::string("malformed result buffer list: ") + why); }

char* copyString(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Appends buffers to a chain; a chain left unfinished by an exception is released.
class ChainBuilder {
 public:
  ChainBuilder() = default;
  ~ChainBuilder() { acutRelRb(head_); }
  ChainBuilder(const ChainBuilder&) = delete;
  ChainBuilder& operator=(const ChainBuilder&) = delete;

  resbuf* add(int type) {
    resbuf* rb = acutNewRb(type);
    if (!rb) throw std::bad_alloc();
    (tail_ ? tail_->rbnext : head_) = rb;
    tail_ = rb;
    return rb;
  }
  resbuf* release() {
    resbuf* head = head_;
    head_ = tail_ = nullptr;
    return head;
  }

 private:
  resbuf* head_ = nullptr;
  resbuf* tail_ = nullptr;
};

// A proper list of exactly two or three reals travels as one point buffer.
bool isPoint(const Value& v, int& dims) {
  dims = 0;
  Value p = v;
  for (; is(p, Kind::Cons); p = as<Cons>(p).cdr) {
    if (!is(as<Cons>(p).car, Kind::Real) || ++dims > 3) return false;
  }
  return !p && dims >= 2;
}

void addAtom(ChainBuilder& chain, const Value& v) {
  if (!v) {
    chain.add(RTNIL);
    return;
  }
  switch (v->kind) {
    case Kind::Int: {
      std::int32_t i = as<Int>(v).value;
      if (i >= -32768 && i <= 32767)
        chain.add(RTSHORT)->resval.rint = static_cast<short>(i);
      else
        chain.add(RTLONG)->resval.rlong = i;
      return;
    }
    case Kind::Real: chain.add(RTREAL)->resval.rreal = as<Real>(v).value; return;
    case Kind::String: chain.add(RTSTR)->resval.rstring = copyString(as<String>(v).value); return;
    case Kind::Symbol:
      if (as<Symbol>(v).name == "T") {
        chain.add(RTT);
        return;
      }
      // Plug-ins have no symbol type: a symbol crosses as its name.
      chain.add(RTSTR)->resval.rstring = copyString(as<Symbol>(v).name);
      return;
    case Kind::Ename: {
      resbuf* rb = chain.add(RTENAME);
      rb->resval.rlname[0] = as<Ename>(v).words[0];
      rb->resval.rlname[1] = as<Ename>(v).words[1];
      return;
    }
    case Kind::PickSet: {
      resbuf* rb = chain.add(RTPICKS);
      rb->resval.rlname[0] = as<PickSet>(v).id;
      rb->resval.rlname[1] = 0;
      return;
    }
    default: break;
  }
  throw LispError("bad argument type: " + toPrin1(v));
}

// One value: an atom, a point, or a list written out between RTLB and RTLE.
// Lists are walked with an explicit stack so nesting depth costs no C++ stack.
void addValue(ChainBuilder& chain, const Value& value) {
  std::vector<Value> open;  // the unwritten rest of each list being written
  auto start = [&](const Value& v) {
    int dims = 0;
    if (!is(v, Kind::Cons)) {
      addAtom(chain, v);
    } else if (isPoint(v, dims)) {
      resbuf* rb = chain.add(dims == 2 ? RTPOINT : RT3DPOINT);
      int k = 0;
      for (Value p = v; p; p = as<Cons>(p).cdr) rb->resval.rpoint[k++] = as<Real>(as<Cons>(p).car).value;
    } else {
      chain.add(RTLB);
      open.push_back(v);
    }
  };
  start(value);
  while (!open.empty()) {
    Value rest = open.back();
    if (is(rest, Kind::Cons)) {
      open.back() = as<Cons>(rest).cdr;
      start(as<Cons>(rest).car);
    } else {
      if (rest) {
        chain.add(RTDOTE);
        addAtom(chain, rest);
      }
      chain.add(RTLE);
      open.pop_back();
    }
  }
}

Value pointValue(const resbuf* rb, int dims) {
  std::vector<Value> coords;
  for (int k = 0; k < dims; ++k) coords.push_back(makeReal(rb->resval.rpoint[k]));
  return listFromVector(coords);
}

std::string hexOf(const ads_binary& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (short k = 0; k < b.clen && b.buf; ++k) {
    auto byte = static_cast<unsigned char>(b.buf[k]);
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// (code . value) for a buffer carrying a drawing-file group code.
Value groupValue(const resbuf* rb) {
  int code = rb->restype == RTDXF0 ? 0 : rb->restype;
  Value key = makeInt(code);
  const ads_u_val& u = rb->resval;
  switch (groupValueType(code)) {
    case ResbufValue::String: return cons(key, makeString(u.rstring ? u.rstring : ""));
    case ResbufValue::Real: return cons(key, makeReal(u.rreal));
    case ResbufValue::Point: return cons(key, pointValue(rb, 3));
    case ResbufValue::Short:
    case ResbufValue::Bool: return cons(key, makeInt(u.rint));
    case ResbufValue::Long: return cons(key, makeInt(u.rlong));
    case ResbufValue::Name: return cons(key, makeEname(u.rlname[0], u.rlname[1]));
    case ResbufValue::Binary: return cons(key, makeString(hexOf(u.rbinary)));
    case ResbufValue::None:
    case ResbufValue::Unknown: break;
  }
  throw LispError("unsupported result buffer type: " + std::to_string(rb->restype));
}

Value atomValue(Runtime& rt, const resbuf* rb) {
  const ads_u_val& u = rb->resval;
  switch (rb->restype) {
    case RTSHORT: return makeInt(u.rint);
    case RTLONG: return makeInt(u.rlong);
    case RTREAL:
    case RTANG:
    case RTORINT: return makeReal(u.rreal);
    case RTSTR: return makeString(u.rstring ? u.rstring : "");
    case RTPOINT: return pointValue(rb, 2);
    case RT3DPOINT: return pointValue(rb, 3);
    case RTENAME: return makeEname(u.rlname[0], u.rlname[1]);
    case RTPICKS: return std::make_shared<PickSet>(u.rlname[0]);
    case RTNIL: return nullptr;
    case RTT: return rt.t();
    default:
      if (isGroupCode(rb->restype)) return groupValue(rb);
      throw LispError("unsupported result buffer type: " + std::to_string(rb->restype));
  }
}

bool isFiller(const resbuf* rb) { return rb->restype == RTNONE || rb->restype == RTVOID; }

// Reads the item that starts at p (an atom, or RTLB up to its RTLE) and moves
// p past it. Open lists live on an explicit stack.
Value readItem(Runtime& rt, const resbuf*& p) {
  struct Open {
    std::vector<Value> items;
    bool dotted = false;
    bool tailSet = false;
    Value tail;
  };
  std::vector<Open> open;
  while (true) {
    if (!p) malformed("RTLB without RTLE");
    const resbuf* rb = p;
    p = p->rbnext;
    Value v;
    if (isFiller(rb)) {
      if (open.empty()) return nullptr;
      continue;
    }
    if (rb->restype == RTLB) {
      open.emplace_back();
      continue;
    }
    if (rb->restype == RTDOTE) {
      if (open.empty()) malformed("RTDOTE outside a list");
      if (open.back().items.empty() || open.back().dotted) malformed("misplaced RTDOTE");
      open.back().dotted = true;
      continue;
    }
    if (rb->restype == RTLE) {
      if (open.empty()) malformed("RTLE without RTLB");
      Open& top = open.back();
      if (top.dotted && !top.tailSet) malformed("RTDOTE without a value");
      v = listFromVector(top.items, std::move(top.tail));
      open.pop_back();
    } else {
      v = atomValue(rt, rb);
    }
    if (open.empty()) return v;
    Open& top = open.back();
    if (!top.dotted) {
      top.items.push_back(std::move(v));
    } else if (!top.tailSet) {
      top.tail = std::move(v);
      top.tailSet = true;
    } else {
      malformed("more than one value after RTDOTE");
    }
  }
}

const resbuf* skipFillers(const resbuf* p) {
  while (p && isFiller(p)) p = p->rbnext;
  return p;
}

}  // namespace

ResbufValue resbufValueType(int restype) {
  switch (restype) {
    case RTSTR:
    case RTDXF0: return ResbufValue::String;
    case RTREAL:
    case RTANG:
    case RTORINT: return ResbufValue::Real;
    case RTPOINT:
    case RT3DPOINT: return ResbufValue::Point;
    case RTSHORT: return ResbufValue::Short;
    case RTLONG: return ResbufValue::Long;
    case RTENAME:
    case RTPICKS: return ResbufValue::Name;
    case RTNONE:
    case RTVOID:
    case RTLB:
    case RTLE:
    case RTDOTE:
    case RTNIL:
    case RTT: return ResbufValue::None;
    default: return isGroupCode(restype) ? groupValueType(restype) : ResbufValue::Unknown;
  }
}

bool isGroupCode(int restype) {
  return restype == RTDXF0 || (restype < 5000 && groupValueType(restype) != ResbufValue::Unknown);
}

resbuf* argsToResbuf(const std::vector<Value>& args) {
  ChainBuilder chain;
  for (const Value& v : args) addValue(chain, v);
  return chain.release();
}

Value resultFromResbuf(Runtime& rt, const resbuf* rb) {
  const resbuf* p = skipFillers(rb);
  return p ? readItem(rt, p) : nullptr;
}

std::vector<Value> argsFromResbuf(Runtime& rt, const resbuf* rb) {
  std::vector<Value> out;
  for (const resbuf* p = skipFillers(rb); p; p = skipFillers(p)) out.push_back(readItem(rt, p));
  return out;
}

Value listFromResbuf(Runtime& rt, const resbuf* rb) {
  const resbuf* first = skipFillers(rb);
  std::vector<Value> items = argsFromResbuf(rt, rb);
  if (items.size() == 1 && first->restype == RTLB) return items[0];
  return listFromVector(items);
}

}  // namespace qs::lisp
