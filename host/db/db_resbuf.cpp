#include "db/db_resbuf.h"

#include <cstring>
#include <string>

#include "lisp/resbuf_bridge.h"

namespace qs::db {

using lisp::ResbufValue;

resbuf* copyResbuf(const resbuf& rb) {
  resbuf* c = acutNewRb(rb.restype);
  c->resval = rb.resval;
  switch (lisp::resbufValueType(rb.restype)) {
    case ResbufValue::String:
      if (rb.resval.rstring != nullptr) {
        const size_t n = std::strlen(rb.resval.rstring) + 1;
        c->resval.rstring = new char[n];
        std::memcpy(c->resval.rstring, rb.resval.rstring, n);
      }
      break;
    case ResbufValue::Binary:
      if (rb.resval.rbinary.buf != nullptr && rb.resval.rbinary.clen > 0) {
        c->resval.rbinary.buf = new char[static_cast<size_t>(rb.resval.rbinary.clen)];
        std::memcpy(c->resval.rbinary.buf, rb.resval.rbinary.buf, static_cast<size_t>(rb.resval.rbinary.clen));
      } else {
        c->resval.rbinary.buf = nullptr;
        c->resval.rbinary.clen = 0;
      }
      break;
    default: break;
  }
  return c;
}

resbuf* copyResbufChain(const resbuf* rb, const resbuf* stop) {
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (; rb != nullptr && rb != stop; rb = rb->rbnext) {
    *tail = copyResbuf(*rb);
    tail = &(*tail)->rbnext;
  }
  return head;
}

Acad::ErrorStatus writeResbufChain(AcDbDwgFiler* filer, const resbuf* rb) {
  Adesk::UInt32 count = 0;
  for (const resbuf* p = rb; p != nullptr; p = p->rbnext) ++count;
  filer->writeUInt32(count);
  for (const resbuf* p = rb; p != nullptr; p = p->rbnext) {
    filer->writeInt16(p->restype);
    const ads_u_val& v = p->resval;
    switch (lisp::resbufValueType(p->restype)) {
      case ResbufValue::String: filer->writeString(v.rstring ? v.rstring : ""); break;
      case ResbufValue::Real: filer->writeDouble(v.rreal); break;
      case ResbufValue::Point: filer->writePoint3d(AcGePoint3d(v.rpoint[0], v.rpoint[1], v.rpoint[2])); break;
      case ResbufValue::Short:
      case ResbufValue::Bool: filer->writeInt16(v.rint); break;
      case ResbufValue::Long: filer->writeInt32(v.rlong); break;
      case ResbufValue::Name: {
        AcDbObjectId id;
        acdbGetObjectId(id, v.rlname);
        filer->writeSoftPointerId(id);
        break;
      }
      case ResbufValue::Binary:
        filer->writeBinaryChunk(v.rbinary.buf, static_cast<Adesk::UInt32>(v.rbinary.clen > 0 ? v.rbinary.clen : 0));
        break;
      case ResbufValue::None: break;
      case ResbufValue::Unknown: return Acad::eInvalidResBuf;
    }
  }
  return filer->filerStatus();
}

Acad::ErrorStatus readResbufChain(AcDbDwgFiler* filer, RbChain& chain) {
  chain.reset();
  Adesk::UInt32 count = 0;
  if (Acad::ErrorStatus es = filer->readUInt32(&count); es != Acad::eOk) return es;
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (Adesk::UInt32 i = 0; i < count; ++i) {
    Adesk::Int16 type = 0;
    if (Acad::ErrorStatus es = filer->readInt16(&type); es != Acad::eOk) {
      acutRelRb(head);
      return es;
    }
    resbuf* rb = acutNewRb(type);
    *tail = rb;
    tail = &rb->rbnext;
    ads_u_val& v = rb->resval;
    Acad::ErrorStatus es = Acad::eOk;
    switch (lisp::resbufValueType(type)) {
      case ResbufValue::String: {
        std::string s;
        es = filer->readString(s);
        v.rstring = new char[s.size() + 1];
        std::memcpy(v.rstring, s.c_str(), s.size() + 1);
        break;
      }
      case ResbufValue::Real: es = filer->readDouble(&v.rreal); break;
      case ResbufValue::Point: {
        AcGePoint3d p;
        es = filer->readPoint3d(&p);
        v.rpoint[0] = p.x;
        v.rpoint[1] = p.y;
        v.rpoint[2] = p.z;
        break;
      }
      case ResbufValue::Short:
      case ResbufValue::Bool: {
        Adesk::Int16 s = 0;
        es = filer->readInt16(&s);
        v.rint = s;
        break;
      }
      case ResbufValue::Long: es = filer->readInt32(&v.rlong); break;
      case ResbufValue::Name: {
        AcDbSoftPointerId id;
        es = filer->readSoftPointerId(&id);
        if (es == Acad::eUnknownHandle) es = Acad::eOk;
        acdbGetAdsName(v.rlname, id);
        break;
      }
      case ResbufValue::Binary: {
        std::string bytes;
        es = filer->readBinaryChunk(bytes);
        v.rbinary.clen = static_cast<short>(bytes.size());
        v.rbinary.buf = nullptr;
        if (!bytes.empty()) {
          v.rbinary.buf = new char[bytes.size()];
          std::memcpy(v.rbinary.buf, bytes.data(), bytes.size());
        }
        break;
      }
      case ResbufValue::None: break;
      case ResbufValue::Unknown: es = Acad::eInvalidResBuf; break;
    }
    if (es != Acad::eOk) {
      acutRelRb(head);
      return es;
    }
  }
  chain.reset(head);
  return Acad::eOk;
}

}  // namespace qs::db
