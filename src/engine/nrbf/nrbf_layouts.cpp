/*
 * Turns a reflected type into the class name, library and member types that its stored record
 * carries. MemberTypeOf and ArrayTypeOf choose a declared type by kind: primitives first, then
 * text, then enums and records under kAppLibrary, then system generics. The layout functions build
 * on those two and take their type names from BinarySerializer. No state is kept, so a call
 * returns a fresh ClassMeta, with member names and types filled in the same order.
 */
#include "engine/nrbf/nrbf_layouts.h"

#include "engine/nrbf/binary_serializer.h"

namespace engine::nrbf {

using reflect::Kind;
using reflect::ValueType;

namespace {

PrimitiveType PrimitiveOf(Kind kind) {
  switch (kind) {
    case Kind::Bool: return PrimitiveType::Boolean;
    case Kind::Int32: return PrimitiveType::Int32;
    case Kind::Int64: return PrimitiveType::Int64;
    case Kind::Float: return PrimitiveType::Single;
    case Kind::Double: return PrimitiveType::Double;
    // Null stands for "not a primitive" and is what the callers test for. Enum lands here too, so
    // a member holding an enum is declared as a class, not as an Int32.
    default: return PrimitiveType::Null;
  }
}

bool IsAppType(const ValueType& t) { return t.kind == Kind::Enum || t.kind == Kind::Record; }

}  // namespace

MemberType MemberTypeOf(const ValueType& t) {
  if (PrimitiveOf(t.kind) != PrimitiveType::Null) return MemberType::Of(PrimitiveOf(t.kind));
  if (t.kind == Kind::Text) return MemberType::String();
  if (IsAppType(t)) return MemberType::Class(BinarySerializer::TypeName(t), kAppLibrary);
  if (t.kind == Kind::List || t.kind == Kind::Dict) return MemberType::System(BinarySerializer::TypeName(t));
  // LayoutOf reaches this through a record's fields, so one field of such a kind makes the whole
  // record's layout throw.
  throw FormatError("cannot store a value of type " + t.shortName + ": it has no stored form");
}

MemberType ArrayTypeOf(const ValueType& t) {
  if (PrimitiveOf(t.kind) != PrimitiveType::Null) return {BinaryType::PrimitiveArray, PrimitiveOf(t.kind), {}, {}};
  if (t.kind == Kind::Text) return {BinaryType::StringArray, PrimitiveType::Int32, {}, {}};
  // The brackets follow the full type name: for records named R, a list's _items is declared as
  // Class "R[]".
  if (IsAppType(t)) return MemberType::Class(BinarySerializer::TypeName(t) + "[]", kAppLibrary);
  return MemberType::System(BinarySerializer::TypeName(t) + "[]");
}

ClassMeta LayoutOf(const ValueType& t) {
  ClassMeta meta;
  meta.name = BinarySerializer::TypeName(t);
  switch (t.kind) {
    case Kind::Enum:
      meta.library = kAppLibrary;
      meta.memberNames = {"value__"};
      meta.memberTypes = {MemberType::Of(PrimitiveType::Int32)};
      break;
    case Kind::Record:
      meta.library = kAppLibrary;
      for (const reflect::Field& f : t.Record().fields) {
        meta.memberNames.push_back(f.name);
        meta.memberTypes.push_back(MemberTypeOf(*f.type));
      }
      break;
    case Kind::List:
      meta.memberNames = {"_items", "_size", "_version"};
      meta.memberTypes = {ArrayTypeOf(t.Element()), MemberType::Of(PrimitiveType::Int32),
                          MemberType::Of(PrimitiveType::Int32)};
      break;
    case Kind::Dict:
      // This replaces the whole meta, name included, so it must come before the pushes, which put
      // KeyValuePairs fourth and last.
      meta = EmptyDictionaryLayout(t);
      meta.memberNames.push_back("KeyValuePairs");
      meta.memberTypes.push_back(MemberType::System(BinarySerializer::PairTypeName(t) + "[]"));
      break;
    default: break;
  }
  return meta;
}

ClassMeta EmptyDictionaryLayout(const ValueType& dict) {
  ClassMeta meta;
  meta.name = BinarySerializer::TypeName(dict);
  meta.memberNames = {"Version", "Comparer", "HashSize"};
  meta.memberTypes = {MemberType::Of(PrimitiveType::Int32),
                      MemberType::System(BinarySerializer::ComparerTypeName(dict.Key())),
                      MemberType::Of(PrimitiveType::Int32)};
  return meta;
}

ClassMeta PairLayout(const ValueType& dict) {
  ClassMeta meta;
  meta.name = BinarySerializer::PairTypeName(dict);
  meta.memberNames = {"key", "value"};
  meta.memberTypes = {MemberTypeOf(dict.Key()), MemberTypeOf(dict.Element())};
  return meta;
}

ClassMeta ComparerLayout(const ValueType& key) {
  ClassMeta meta;
  // The library stays empty, which is what makes IsSystem() true.
  meta.name = BinarySerializer::ComparerTypeName(key);
  return meta;
}

}  // namespace engine::nrbf
