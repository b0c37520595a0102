// JSON form of any described value, for the JSON store, the catalogue reader
// and the UI templates:
//   records      objects keyed by field name, in declaration order; on read,
//                members are matched by exact name, absent members leave the
//                field as it is and unknown members are skipped;
//   enums        their numbers;
//   texts        strings; a missing text is null (and null reads as missing,
//                or as empty for a text that cannot be missing);
//   lists        arrays;
//   dictionaries objects when the key is a text, an integer or an enum (the
//                key written as decimal text), else arrays of [key, value];
//   other        through the type's own to/from JSON hooks.
// Reading a value of the wrong shape throws JsonValueError naming where.
#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/reflect/type_of.h"

namespace engine::reflect {

class JsonValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

nlohmann::ordered_json ToJson(const ValueType& type, const void* value);
void FromJson(const ValueType& type, const nlohmann::ordered_json& json, void* value);

template <typename T>
nlohmann::ordered_json ToJson(const T& value) {
  return ToJson(TypeOf<T>(), &value);
}
template <typename T>
void FromJson(const nlohmann::ordered_json& json, T& value) {
  FromJson(TypeOf<T>(), json, &value);
}

// Sets one field of a described object from JSON, by field name. Returns
// false when the type has no such field.
bool SetFieldFromJson(const TypeInfo& type, void* object, std::string_view field,
                      const nlohmann::ordered_json& json);

}  // namespace engine::reflect
