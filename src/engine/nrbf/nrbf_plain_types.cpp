/*
 * Sorts types into those the short ways can handle and finds where a record's fields lie in
 * memory. The dictionary test builds on the record test, which builds on the test for single
 * values. All of them look one level deep, so a record inside a record is not plain.
 */
#include "engine/nrbf/nrbf_plain_types.h"

#include <memory>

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

std::vector<size_t> FieldOffsets(const reflect::TypeInfo& record) {
  if (!record.create) return {};
  // Two instances are compared because a field stored behind a pointer would normally lie at
  // different distances from each. A field 8 bytes into both gives offset 8.
  std::shared_ptr<void> a = record.create();
  std::shared_ptr<void> b = record.create();
  std::vector<size_t> offsets;
  offsets.reserve(record.fields.size());
  for (const reflect::Field& f : record.fields) {
    const char* inA = static_cast<const char*>(f.Ptr(a.get()));
    const char* inB = static_cast<const char*>(f.Ptr(b.get()));
    const ptrdiff_t at = inA - static_cast<const char*>(a.get());
    if (at < 0 || inB - static_cast<const char*>(b.get()) != at) return {};
    offsets.push_back(static_cast<size_t>(at));
  }
  return offsets;
}

}  // namespace engine::nrbf
