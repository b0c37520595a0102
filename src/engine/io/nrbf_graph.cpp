/*
 * Builds and queries an in-memory graph of objects whose primitives keep their value as raw bits
 * beside a type tag. Graph's New methods append to one owning list and return plain pointers for
 * the caller to fill in. A class object stores its values in the order of its metadata's member
 * names, so a lookup by name becomes an index and then a value. Type names can be compared with
 * their assembly parts removed.
 */
#include "engine/io/nrbf_graph.h"

#include <cstring>

namespace engine::nrbf {

const char* PrimitiveTypeName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
  }
  // Reached when the value matches no case, such as a number cast to the enum, so the result is
  // never null.
  return "?";
}

// Codes run from 1 to 18 with 4 unused: 0, 4 and 19 are refused.
bool IsKnownPrimitive(uint8_t code) { return code >= 1 && code <= 18 && code != 4; }

// Copies the bit pattern rather than converting the number: 1.0f is stored as 0x3F800000, and
// AsSingle reverses it.
Primitive Primitive::Single(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return {PrimitiveType::Single, b, {}};
}

Primitive Primitive::Double(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return {PrimitiveType::Double, b, {}};
}

bool Primitive::IsInteger() const {
  switch (type) {
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64: return true;
    default: return false;
  }
}

// Narrowing to the stored width first restores the sign: an Int16 with bits 0xFFFF gives -1, where
// the default branch would give 65535.
int64_t Primitive::AsInt64() const {
  switch (type) {
    case PrimitiveType::SByte: return static_cast<int8_t>(bits);
    case PrimitiveType::Int16: return static_cast<int16_t>(bits);
    case PrimitiveType::Int32: return static_cast<int32_t>(bits);
    default: return static_cast<int64_t>(bits);
  }
}

uint64_t Primitive::AsUInt64() const { return bits; }

float Primitive::AsSingle() const {
  float f;
  uint32_t b = static_cast<uint32_t>(bits);
  std::memcpy(&f, &b, 4);
  return f;
}

double Primitive::AsDouble() const {
  switch (type) {
    case PrimitiveType::Single: return AsSingle();
    case PrimitiveType::Double: {
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    // Unsigned values convert straight from the bits; through AsInt64 a UInt64 of 2^64 - 1 would
    // become -1.
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64: return static_cast<double>(bits);
    default: return static_cast<double>(AsInt64());
  }
}

// A linear search; the first of two equal names wins.
std::optional<size_t> ClassMeta::IndexOf(std::string_view member) const {
  for (size_t i = 0; i < memberNames.size(); ++i)
    if (memberNames[i] == member) return i;
  return std::nullopt;
}

const Value* Object::Member(std::string_view name) const {
  if (kind != Kind::Class || !meta) return nullptr;
  auto i = meta->IndexOf(name);
  // The second test covers an object holding fewer values than its metadata has names.
  if (!i || *i >= values.size()) return nullptr;
  return &values[*i];
}

// The list holds smart pointers, so its growth does not move objects returned earlier.
Object* Graph::NewString(std::string text) {
  auto o = std::make_unique<Object>();
  o->kind = Object::Kind::String;
  o->text = std::move(text);
  objects.push_back(std::move(o));
  return objects.back().get();
}

Object* Graph::NewClass(std::shared_ptr<const ClassMeta> meta, bool valueType) {
  auto o = std::make_unique<Object>();
  o->kind = Object::Kind::Class;
  // Must come before meta is moved from below, which leaves it null.
  o->values.resize(meta->memberNames.size());
  o->meta = std::move(meta);
  o->valueType = valueType;
  objects.push_back(std::move(o));
  return objects.back().get();
}

Object* Graph::NewArray(MemberType element, size_t length) {
  auto o = std::make_unique<Object>();
  o->kind = Object::Kind::Array;
  o->elementType = std::move(element);
  o->lengths = {static_cast<int32_t>(length)};
  o->values.resize(length);
  objects.push_back(std::move(o));
  return objects.back().get();
}

namespace {

// Copies one type name from s[i], dropping the assembly part of every
// assembly-qualified generic argument. Stops at an unmatched ']' or ',' of the
// enclosing level.
void StripInto(std::string_view s, size_t& i, std::string& out, int depth) {
  if (depth > 64) {  // names nest a few levels at most; stop a runaway input
    // The rest is copied unstripped, and moving i to the end makes the enclosing calls finish too.
    out.append(s.substr(i));
    i = s.size();
    return;
  }
  while (i < s.size()) {
    char c = s[i];
    if (c == ',' || c == ']') return;
    if (c == '[') {
      // "[[" opens generic arguments; "[]" or "[,]" is an array suffix.
      if (i + 1 < s.size() && s[i + 1] == '[') {
        // Example: "L[[A, x],[B, y]]" becomes "L[[A],[B]]". Each round copies one argument's name,
        // skips to its ']' and keeps a following comma; the last ']' closes the list.
        out += '[';
        ++i;
        while (i < s.size() && s[i] == '[') {
          out += '[';
          ++i;
          StripInto(s, i, out, depth + 1);
          // Skip ", Assembly, Version=..." up to the argument's ']'.
          while (i < s.size() && s[i] != ']') ++i;
          if (i < s.size()) {
            out += ']';
            ++i;
          }
          if (i < s.size() && s[i] == ',') {
            out += ',';
            ++i;
          }
        }
        if (i < s.size() && s[i] == ']') {
          out += ']';
          ++i;
        }
        continue;
      }
      // Array suffix: copy through the closing bracket.
      while (i < s.size() && s[i] != ']') out += s[i++];
      // Copying the suffix whole keeps the comma in "[,]" from being taken as the end of the name.
      if (i < s.size()) out += s[i++];
      continue;
    }
    out += c;
    ++i;
  }
}

}  // namespace

// At the top level the copy ends at the first comma outside brackets, so the type's own assembly
// goes too: "A, x" gives "A".
std::string StripAssemblies(std::string_view typeName) {
  std::string out;
  out.reserve(typeName.size());
  size_t i = 0;
  StripInto(typeName, i, out, 0);
  return out;
}

// Equal names need no stripped copies. "L[[A, x]]" and "L[[A, y]]" count as the same type.
bool SameTypeName(std::string_view a, std::string_view b) {
  return a == b || StripAssemblies(a) == StripAssemblies(b);
}

}  // namespace engine::nrbf
