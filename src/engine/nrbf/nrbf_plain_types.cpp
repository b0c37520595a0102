#include "engine/nrbf/nrbf_plain_types.h"

namespace engine::nrbf {

using reflect::Kind;
using reflect::ValueType;

bool IsPlain(const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::Float:
    case Kind::Double:
    case Kind::Enum:
    case Kind::Text: return true;
    default: return false;
  }
}

bool IsPlainRecord(const ValueType& t) {
  if (t.kind != Kind::Record) return false;
  for (const reflect::Field& f : t.Record().fields)
    if (!IsPlain(*f.type)) return false;
  return true;
}

bool IsPlainDictionary(const ValueType& t) {
  return t.kind == Kind::Dict && IsPlain(t.Key()) && (IsPlain(t.Element()) || IsPlainRecord(t.Element()));
}

}  // namespace engine::nrbf
