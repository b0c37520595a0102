// The object graph of an MS-NRBF stream (the .NET binary serialization
// format): the untyped model the reader produces and the writer consumes.
// A Graph owns every object; values point at objects of their own graph, so
// shared and cyclic references need no reference counting.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::nrbf {

// A malformed or unsupported stream. The message says what and at which byte.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PrimitiveType : uint8_t {
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};
const char* PrimitiveTypeName(PrimitiveType type);  // "Int32", "Single", ...
// The bytes a primitive of this type takes in a stream (little-endian), or
// 0 for those of varying length (Char, Decimal, String) and Null.
size_t PrimitiveWidth(PrimitiveType type);
bool IsKnownPrimitive(uint8_t code);

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

// A primitive value, kept as its exact bits so a value read is written back
// unchanged. A Char keeps its UTF-8 bytes (up to 4) and their count in the
// bits; a Decimal's text is a string object the value points at (see Value).
struct Primitive {
  PrimitiveType type = PrimitiveType::Int32;
  uint64_t bits = 0;

  static Primitive Bool(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u}; }
  static Primitive Int32(int32_t v) { return {PrimitiveType::Int32, static_cast<uint32_t>(v)}; }
  static Primitive Int64(int64_t v) { return {PrimitiveType::Int64, static_cast<uint64_t>(v)}; }
  static Primitive Single(float v);
  static Primitive Double(double v);
  static Primitive Char(std::string_view utf8);  // one character, 1 to 4 bytes

  bool IsInteger() const;  // Byte, SByte, Int16..UInt64
  bool IsFloating() const { return type == PrimitiveType::Single || type == PrimitiveType::Double; }
  int64_t AsInt64() const;    // integers and Boolean, sign-extended as stored
  uint64_t AsUInt64() const;  // unsigned integers
  double AsDouble() const;    // any number
  float AsSingle() const;     // Single bits as float
  bool AsBool() const { return bits != 0; }
  std::string CharText() const;  // a Char's UTF-8 bytes
  bool operator==(const Primitive&) const = default;
};

// The declared type of a class member or an array element.
struct MemberType {
  BinaryType type = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::Int32;  // Primitive, PrimitiveArray
  std::string className;                           // SystemClass, Class
  std::string library;                             // Class: its library name
  bool operator==(const MemberType&) const = default;

  static MemberType Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
  static MemberType String() { return {BinaryType::String, PrimitiveType::Int32, {}, {}}; }
  static MemberType System(std::string name) {
    return {BinaryType::SystemClass, PrimitiveType::Int32, std::move(name), {}};
  }
  static MemberType Class(std::string name, std::string library) {
    return {BinaryType::Class, PrimitiveType::Int32, std::move(name), std::move(library)};
  }
};

// What objects of one class share: names, library and member layout.
struct ClassMeta {
  std::string name;     // full type name, generic arguments assembly-qualified
  std::string library;  // empty for a system class (mscorlib)
  std::vector<std::string> memberNames;
  bool hasMemberTypes = true;  // written with member types (the usual form)
  std::vector<MemberType> memberTypes;  // one per member when hasMemberTypes

  bool IsSystem() const { return library.empty(); }
  std::optional<size_t> IndexOf(std::string_view member) const;
  bool operator==(const ClassMeta&) const = default;
};

struct Object;

struct Value {
  enum class Kind : uint8_t { Null, Primitive, Object };
  Kind kind = Kind::Null;
  Primitive primitive;
  // The referenced object; for a Decimal primitive, the string object that
  // holds its text.
  Object* object = nullptr;

  static Value Null() { return {}; }
  static Value Of(Primitive p) { return {Kind::Primitive, p, nullptr}; }
  static Value Ref(Object* o) { return {Kind::Object, {}, o}; }
  bool IsNull() const { return kind == Kind::Null; }
};

// A run of values held by the graph (objects' members and elements come
// from a few large blocks rather than one allocation each).
class ValueList {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Value& operator[](size_t i) { return data_[i]; }
  const Value& operator[](size_t i) const { return data_[i]; }
  Value* begin() { return data_; }
  Value* end() { return data_ + size_; }
  const Value* begin() const { return data_; }
  const Value* end() const { return data_ + size_; }

 private:
  friend struct Graph;
  Value* data_ = nullptr;
  size_t size_ = 0;
};

// How an array was recorded.
enum class ArrayForm : uint8_t {
  Binary,           // BinaryArray: any rank and element type
  SinglePrimitive,  // ArraySinglePrimitive
  SingleObject,     // ArraySingleObject (object[])
  SingleString,     // ArraySingleString (string[])
};

enum class BinaryArrayType : uint8_t {
  Single = 0,
  Jagged = 1,
  Rectangular = 2,
  SingleOffset = 3,
  JaggedOffset = 4,
  RectangularOffset = 5,
};

struct ArrayInfo {
  ArrayForm form = ArrayForm::Binary;
  BinaryArrayType arrayType = BinaryArrayType::Single;
  std::vector<int32_t> lengths;
  std::vector<int32_t> lowerBounds;
  MemberType elementType;
};

struct Object {
  enum class Kind : uint8_t { String, Class, Array };
  Kind kind = Kind::Class;
  int32_t id = 0;      // as read; the writer assigns its own
  uint32_t index = 0;  // position in its graph

  // String: its text, held here or (for graphs made from values) borrowed
  // from the value the graph was made from.
  std::string text;
  const std::string* borrowed = nullptr;
  const std::string& Text() const { return borrowed ? *borrowed : text; }
  uint32_t refs = 0;  // how many values of the graph point here (as read)

  // Class
  const ClassMeta* meta = nullptr;  // held by the graph (Graph::Keep)
  bool valueType = false;  // a struct or enum: written inline, not referenced

  // Array: how it was recorded (held apart, as few objects are arrays).
  std::unique_ptr<ArrayInfo> array;
  ArrayInfo& Array();              // made when missing
  const ArrayInfo& Array() const;  // an empty one when missing

  // Class members (in meta's order) or array elements (row-major); made by
  // Graph::SetSize.
  ValueList values;

  // Class helpers: the member value by name, or null when absent.
  const Value* Member(std::string_view name) const;
};

// The objects of a graph, in blocks that double in size: addresses never
// change, and a large graph takes few allocations.
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(ObjectList&& other) noexcept;
  ObjectList& operator=(ObjectList&& other) noexcept;
  ~ObjectList();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Object& operator[](size_t i) { return At(i); }
  const Object& operator[](size_t i) const { return const_cast<ObjectList*>(this)->At(i); }
  Object& emplace_back();

  template <typename L, typename O>
  class Iter {
   public:
    Iter(L* list, size_t i) : list_(list), i_(i) {}
    O& operator*() const { return (*list_)[i_]; }
    O* operator->() const { return &(*list_)[i_]; }
    Iter& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const Iter& o) const { return i_ == o.i_; }
    bool operator!=(const Iter& o) const { return i_ != o.i_; }

   private:
    L* list_;
    size_t i_;
  };
  Iter<ObjectList, Object> begin() { return {this, 0}; }
  Iter<ObjectList, Object> end() { return {this, size_}; }
  Iter<const ObjectList, const Object> begin() const { return {this, 0}; }
  Iter<const ObjectList, const Object> end() const { return {this, size_}; }

 private:
  static constexpr size_t kFirst = 16;
  Object& At(size_t i);
  void Clear();
  // Raw storage; only the first size_ objects are constructed.
  std::vector<Object*> blocks_;
  size_t size_ = 0;
};

struct Graph {
  ObjectList objects;
  Value root;

  Graph() = default;
  Graph(Graph&&) = default;
  Graph& operator=(Graph&&) = default;

  Object* NewObject(Object::Kind kind);
  // Gives the object `count` null values (once).
  void SetSize(Object* object, size_t count);
  Object* NewString(std::string text);
  Object* NewClass(const ClassMeta* meta, bool valueType = false);  // meta kept by this graph
  Object* NewClass(std::shared_ptr<const ClassMeta> meta, bool valueType = false);
  // Holds a class description for the graph's objects.
  const ClassMeta* Keep(std::shared_ptr<const ClassMeta> meta);
  Object* NewArray(MemberType element, size_t length);

 private:
  std::vector<std::unique_ptr<Value[]>> blocks_;
  std::vector<std::shared_ptr<const ClassMeta>> metas_;
  size_t blockUsed_ = 0;
  size_t blockSize_ = 0;
};

// Type names. Generic arguments are assembly-qualified in stored names
// ("Dictionary`2[[System.Int32, mscorlib, ...],[StateInfo, SkyloftInstaller,
// ...]]"); the same type stored by another build names another library, so
// types are compared by their names with every library part taken out.
std::string StripAssemblies(std::string_view typeName);
bool SameTypeName(std::string_view a, std::string_view b);

}  // namespace engine::nrbf
