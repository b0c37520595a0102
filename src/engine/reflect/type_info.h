// The run-time descriptions of types: what a value of a type is (ValueType),
// the public fields and one-text methods of a record or component (TypeInfo),
// and the named values of an enumeration (EnumInfo). Everything is reached
// through type-erased pointers, so a store can walk any described value
// without knowing its C++ type. See reflect.h for how types are declared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

// Only declared here: the few who convert values to JSON include the library.
#include <nlohmann/json_fwd.hpp>

namespace engine {
class Component;
}

namespace engine::reflect {

// What a value is. The C++ storage of each kind is fixed:
//   Bool bool, Int32 int32_t, Int64 int64_t, Float float, Double double,
//   Text std::string, or std::optional<std::string> when ValueType::optional
//   (a text that can be missing), or PackedText when also ValueType::packed
//   (a missing-or-present text kept inline when short), Enum an enumeration (read and written as
//   int64_t through the ValueType), Record a described class, List
//   std::vector<E>, Dict a map type (std::map, std::unordered_map),
//   Other a class with to/from JSON hooks (colours, vectors).
enum class Kind { Bool, Int32, Int64, Float, Double, Text, Enum, Record, List, Dict, Other };

class TypeInfo;
struct EnumInfo;

// The description of one C++ value type. One instance per type, made on first
// use and never freed: compare them by address.
struct ValueType {
  Kind kind = Kind::Other;
  std::type_index cppType = typeid(void);
  // Short type name without namespace or type arguments: "Int32", "Single",
  // "String", "Boolean", "Int64", "Double", "List`1", "Dictionary`2", or the
  // simple name of the record, enumeration or other type.
  std::string shortName;
  bool optional = false;  // Text only: stored as std::optional<std::string>,
  bool packed = false;    // or as a PackedText when this is also set.

  // A new default value of this type.
  std::shared_ptr<void> (*make)() = nullptr;
  // Copies *from into *to (both of this type).
  void (*copy)(void* to, const void* from) = nullptr;

  // Record: its descriptor (resolved lazily so records may nest themselves).
  const TypeInfo& (*recordInfo)() = nullptr;
  const TypeInfo& Record() const { return recordInfo(); }

  // Enum: the named values (may be empty for an undeclared enumeration);
  // the value as a number.
  const EnumInfo& (*enumInfo)() = nullptr;
  int64_t (*getEnum)(const void*) = nullptr;
  void (*setEnum)(void*, int64_t) = nullptr;

  // List: element type; Dict: key and value types.
  const ValueType& (*elementType)() = nullptr;
  const ValueType& (*keyType)() = nullptr;
  const ValueType& Element() const { return elementType(); }
  const ValueType& Key() const { return keyType(); }
  // Dict value type is Element().

  // List operations.
  size_t (*listSize)(const void*) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;
  const void* (*listAtConst)(const void*, size_t) = nullptr;
  void (*listClear)(void*) = nullptr;
  void* (*listAppend)(void*) = nullptr;  // appends a default element
  void (*listReserve)(void*, size_t) = nullptr;

  // Dict operations. forEach visits the pairs in the map's own order.
  size_t (*dictSize)(const void*) = nullptr;
  void (*dictClear)(void*) = nullptr;
  void (*dictForEach)(const void*, const std::function<void(const void* key, const void* value)>&) = nullptr;
  // Inserts a copy of the pair; false when the key is already present.
  bool (*dictInsert)(void*, const void* key, const void* value) = nullptr;
  // The same, moving from *key and *value.
  bool (*dictInsertMove)(void*, void* key, void* value) = nullptr;
  // Makes room for that many pairs in all (a no-op for maps without room).
  void (*dictReserve)(void*, size_t) = nullptr;
  // Inserts moving as dictInsertMove, giving the address of the value in the
  // map, or null when the key is already present. Set only for maps whose
  // values keep their address while pairs are added (node-based maps), or
  // while no more pairs are added than dictReserve made room for.
  void* (*dictInsertMoveAt)(void*, void* key, void* value) = nullptr;
  // The same with a default value made in place: the address of the new
  // value, or null when the key is already present. Set where
  // dictInsertMoveAt is, for values that can be made by default.
  void* (*dictEmplaceDefaultAt)(void*, void* key) = nullptr;
  // For maps that can take many keys at once (both set or neither): adds
  // the key with a default value made in place, unchecked and not yet
  // findable, giving the value's address (kept while no more pairs are added
  // than dictReserve made room for); then dictIndexAppended makes every key
  // findable, or empties the map and returns false when a key repeats.
  void* (*dictAppendDefaultAt)(void*, void* key) = nullptr;
  bool (*dictIndexAppended)(void*) = nullptr;

  // Other: conversion to and from JSON.
  nlohmann::json (*toJson)(const void*) = nullptr;
  void (*fromJson)(const nlohmann::json&, void*) = nullptr;

  // Typed access, checked against the C++ type.
  template <typename T>
  T& As(void* p) const {
    Check(typeid(T));
    return *static_cast<T*>(p);
  }
  template <typename T>
  const T& As(const void* p) const {
    Check(typeid(T));
    return *static_cast<const T*>(p);
  }
  void Check(const std::type_info& asked) const;

  // Number-like kinds read and written as double/int64 (Bool, Int32, Int64,
  // Float, Double, Enum). Throws std::logic_error for other kinds.
  int64_t GetInteger(const void* p) const;
  void SetInteger(void* p, int64_t v) const;
  void SetNumber(void* p, double v) const;
  // Text kind: the text or none when missing.
  std::optional<std::string> GetText(const void* p) const;
  void SetText(void* p, std::optional<std::string> v) const;
  // Text kind without a copy: the characters, or none when missing.
  std::optional<std::string_view> ViewText(const void* p) const;
};

struct EnumInfo {
  std::string fullName;
  std::string simpleName;
  std::vector<std::pair<std::string, int64_t>> values;  // declaration order
  std::optional<std::string> NameOf(int64_t value) const;
  std::optional<int64_t> ValueOf(const std::string& name) const;
};

struct Field {
  std::string name;
  const ValueType* type = nullptr;
  std::function<void*(void*)> address;
  // For a setting written through its owner's setter (one that notes its
  // change, or has side effects): takes a value of `type` and may move from
  // it. Writers must use it when it is set; `address` is then for reading
  // only, and may give null when the setting is kept in no field of that
  // type (read it through the owner's own getter).
  std::function<void(void* object, void* value)> set;
  void* Ptr(void* object) const { return address(object); }
  const void* Ptr(const void* object) const { return address(const_cast<void*>(object)); }

  template <typename T>
  const T& Get(const void* object) const { return type->As<T>(Ptr(object)); }
  template <typename T>
  void Set(void* object, T value) const { type->As<T>(Ptr(object)) = std::move(value); }
};

// A public method taking one text, called by its exact name.
struct Method {
  std::string name;
  std::function<void(void* object, const std::string& argument)> invoke;
};

class TypeInfo {
 public:
  std::string fullName;    // with namespace, as stored files name the type
  std::string simpleName;  // without namespace
  std::type_index cppType = typeid(void);
  std::vector<Field> fields;    // public fields in declaration order
  std::vector<Method> methods;  // public one-text methods
  // A new default instance; null when the type has no default constructor.
  std::shared_ptr<void> (*create)() = nullptr;
  // For component types: a new component; null otherwise.
  std::shared_ptr<engine::Component> (*createComponent)() = nullptr;
  // The ValueType of this record.
  const ValueType& (*valueType)() = nullptr;

  const Field* FindField(std::string_view name) const;
  const Method* FindMethod(std::string_view name) const;
  bool IsComponent() const { return createComponent != nullptr; }
};

}  // namespace engine::reflect
