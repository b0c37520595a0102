/*
 * Holds the in-memory object graph of an MS-NRBF stream: primitive values packed into 64 bits,
 * class layouts, and the objects that use them. A Graph makes each object in a block list that
 * never moves its elements, then hands it a run of value slots cut from larger shared blocks.
 * Objects point into those slots and at layouts by plain pointer, so they are usable only while
 * the storage behind them lives. Type names can be compared with their assembly parts left out, so
 * that names written against different assemblies still match.
 */
#include "engine/nrbf/nrbf_graph.h"

#include <bit>
#include <new>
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
  return "?";
}

// Gives the fixed byte size of a primitive, or 0 for types without one here, such as Char, Decimal
// and String. A caller must treat 0 as "no fixed width" and not as an empty value.
size_t PrimitiveWidth(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    default: return 0;
  }
}

// The format's type codes run from 1 to 18 with 4 unassigned, so 0, 4 and 19 are all refused.
bool IsKnownPrimitive(uint8_t code) { return code >= 1 && code <= 18 && code != 4; }

Primitive Primitive::Single(float v) {
  uint32_t b;
  std::memcpy(&b, &v, 4);
  return {PrimitiveType::Single, b};
}

Primitive Primitive::Double(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return {PrimitiveType::Double, b};
}

// Packs the character's UTF-8 bytes at the start of the word and their count in the top byte. On a
// little-endian machine "A" becomes 0x0100000000000041. Input beyond four bytes is cut.
Primitive Primitive::Char(std::string_view utf8) {
  uint64_t bits = 0;
  size_t n = utf8.size() < 4 ? utf8.size() : 4;
  std::memcpy(&bits, utf8.data(), n);
  bits |= static_cast<uint64_t>(n) << 56;
  return {PrimitiveType::Char, bits};
}

std::string Primitive::CharText() const {
  size_t n = static_cast<size_t>(bits >> 56);
  // The count comes from the stored bits, so it is capped at the four bytes Char can fill.
  if (n > 4) n = 4;
  std::string out(n, '\0');
  std::memcpy(out.data(), &bits, n);
  return out;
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

// Narrowing to the declared width first restores the sign, whether or not the upper bits were
// filled: an Int32 whose low half is 0xFFFFFFFF gives -1. Other types return their bits unchanged,
// so a UInt64 of 2^63 or more comes out negative.
int64_t Primitive::AsInt64() const {
  switch (type) {
    case PrimitiveType::SByte: return static_cast<int8_t>(bits);
    case PrimitiveType::Int16: return static_cast<int16_t>(bits);
    case PrimitiveType::Int32: return static_cast<int32_t>(bits);
    default: return static_cast<int64_t>(bits);
  }
}

uint64_t Primitive::AsUInt64() const { return bits; }

// Reinterprets the low 32 bits and converts nothing, so it is meaningful only for a Single;
// AsDouble is the one that converts by type.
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
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    // Unsigned types convert from the raw bits, because going through AsInt64 would turn a large
    // UInt64 negative.
    case PrimitiveType::UInt64: return static_cast<double>(bits);
    default: return static_cast<double>(AsInt64());
  }
}

std::optional<size_t> ClassMeta::IndexOf(std::string_view member) const {
  for (size_t i = 0; i < memberNames.size(); ++i)
    if (memberNames[i] == member) return i;
  return std::nullopt;
}

// Null means any of: not a class object, no layout set, no such member, or a layout naming more
// members than the object has slots.
const Value* Object::Member(std::string_view name) const {
  if (kind != Kind::Class || !meta) return nullptr;
  auto i = meta->IndexOf(name);
  if (!i || *i >= values.size()) return nullptr;
  return &values[*i];
}

// Block k holds kFirst << k objects and begins at kFirst * (2^k - 1).
Object& ObjectList::At(size_t i) {
  // Dividing by kFirst and adding 1 makes block k cover the quotients from 2^k to 2^(k+1) - 1.
  // Index 3 * kFirst gives 4, whose bit width is 3, so k is 2 and the offset is 0. The index is
  // not checked against the size.
  size_t k = static_cast<size_t>(std::bit_width(i / kFirst + 1)) - 1;
  return blocks_[k][i - kFirst * ((size_t{1} << k) - 1)];
}

Object& ObjectList::emplace_back() {
  size_t k = static_cast<size_t>(std::bit_width(size_ / kFirst + 1)) - 1;
  if (k >= blocks_.size()) {
    // Only raw storage is allocated here; objects are built in it one by one. Growth may move the
    // list of block pointers but not the objects, so references given out earlier stay valid.
    blocks_.push_back(static_cast<Object*>(::operator new(sizeof(Object) * (kFirst << k), std::align_val_t{alignof(Object)})));
  }
  Object* slot = &blocks_[k][size_ - kFirst * ((size_t{1} << k) - 1)];
  new (slot) Object();
  ++size_;
  return *slot;
}

void ObjectList::Clear() {
  // Destructors run first, as At needs the blocks, and only the first size_ slots hold live
  // objects.
  for (size_t i = 0; i < size_; ++i) At(i).~Object();
  for (Object* b : blocks_) ::operator delete(b, std::align_val_t{alignof(Object)});
  blocks_.clear();
  size_ = 0;
}

ObjectList::~ObjectList() { Clear(); }

ObjectList::ObjectList(ObjectList&& other) noexcept : blocks_(std::move(other.blocks_)), size_(other.size_) {
  // The source must be left empty, or its destructor would destroy the same objects again.
  other.blocks_.clear();
  other.size_ = 0;
}

ObjectList& ObjectList::operator=(ObjectList&& other) noexcept {
  if (this != &other) {
    Clear();
    blocks_ = std::move(other.blocks_);
    size_ = other.size_;
    other.blocks_.clear();
    other.size_ = 0;
  }
  return *this;
}

Object* Graph::NewObject(Object::Kind kind) {
  Object& o = objects.emplace_back();
  o.kind = kind;
  // The index is the object's position in the list, so objects.At(index) finds it again.
  o.index = static_cast<uint32_t>(objects.size() - 1);
  return &o;
}

// Cuts count slots from the newest block. With 4090 of 4096 used, a request for 10 starts a new
// block and leaves the last 6 unused; a request for 5000 gets a block of exactly that size.
// Existing blocks are never resized, so slots already handed out stay in place.
void Graph::SetSize(Object* object, size_t count) {
  if (count == 0) return;
  if (count > blockSize_ - blockUsed_) {
    size_t size = count > 4096 ? count : 4096;
    blocks_.push_back(std::make_unique<Value[]>(size));
    blockSize_ = size;
    blockUsed_ = 0;
  }
  object->values.data_ = blocks_.back().get() + blockUsed_;
  object->values.size_ = count;
  blockUsed_ += count;
}

ArrayInfo& Object::Array() {
  if (!array) array = std::make_unique<ArrayInfo>();
  return *array;
}

const ArrayInfo& Object::Array() const {
  // Objects without array details share this one empty instance, so reading does not allocate.
  static const ArrayInfo none;
  return array ? *array : none;
}

Object* Graph::NewString(std::string text) {
  Object* o = NewObject(Object::Kind::String);
  o->text = std::move(text);
  return o;
}

const ClassMeta* Graph::Keep(std::shared_ptr<const ClassMeta> meta) {
  // Looks back over the last eight layouts only, which keeps the search cheap. Missing an older
  // match just stores the same shared pointer twice.
  for (auto it = metas_.rbegin(); it != metas_.rend() && it - metas_.rbegin() < 8; ++it)
    if (*it == meta) return it->get();
  metas_.push_back(std::move(meta));
  return metas_.back().get();
}

// Stores the layout as a plain pointer without keeping it alive. It must be non-null and outlive
// the object; the shared-pointer overload sees to the lifetime through Keep.
Object* Graph::NewClass(const ClassMeta* meta, bool valueType) {
  Object* o = NewObject(Object::Kind::Class);
  SetSize(o, meta->memberNames.size());
  o->meta = meta;
  o->valueType = valueType;
  return o;
}

Object* Graph::NewClass(std::shared_ptr<const ClassMeta> meta, bool valueType) {
  return NewClass(Keep(std::move(meta)), valueType);
}

Object* Graph::NewArray(MemberType element, size_t length) {
  Object* o = NewObject(Object::Kind::Array);
  o->Array().elementType = std::move(element);
  o->Array().lengths = {static_cast<int32_t>(length)};
  SetSize(o, length);
  return o;
}

namespace {

// Copies one type name from s[i], dropping the assembly part of every
// assembly-qualified generic argument. Stops at an unmatched ']' or ',' of the
// enclosing level.
void StripInto(std::string_view s, size_t& i, std::string& out, int depth) {
  if (depth > 64) {  // names nest a few levels at most; stop a runaway input
    out.append(s.substr(i));
    // Moving i to the end also finishes the loops of the enclosing calls, so the rest of the name
    // is copied once, unstripped.
    i = s.size();
    return;
  }
  while (i < s.size()) {
    char c = s[i];
    if (c == ',' || c == ']') return;
    if (c == '[') {
      // "[[" opens generic arguments; "[]" or "[,]" is an array suffix.
      if (i + 1 < s.size() && s[i + 1] == '[') {
        out += '[';
        ++i;
        // Each turn handles one bracketed argument: "[[A, x],[B, y]]" becomes "[[A],[B]]". The
        // nested call stops at the comma after A, and the skip below drops ", x".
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
      if (i < s.size()) out += s[i++];
      continue;
    }
    out += c;
    ++i;
  }
}

}  // namespace

std::string StripAssemblies(std::string_view typeName) {
  std::string out;
  out.reserve(typeName.size());
  size_t i = 0;
  StripInto(typeName, i, out, 0);
  return out;
}

bool SameTypeName(std::string_view a, std::string_view b) {
  // The exact comparison comes first, so equal names cost no string building.
  return a == b || StripAssemblies(a) == StripAssemblies(b);
}

}  // namespace engine::nrbf
