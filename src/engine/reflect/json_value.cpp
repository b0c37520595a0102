/*
 * Converts described values to and from JSON by walking a ValueType and a raw pointer side by
 * side. ToJsonAt and FromJsonAt switch on the kind and call themselves for fields, elements and
 * dictionary entries. FromJsonAt also carries the path of the current spot, such as items[2].name,
 * which Fail puts in front of its message. Reading writes straight into the caller's value, so a
 * throw part way leaves what was already read in place.
 */
#include "engine/reflect/json_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine::reflect {
namespace {

using Json = nlohmann::ordered_json;

// Asked by both directions, so a dictionary is read in the same layout it was written in. Other
// key kinds, such as Bool or Record, go as pairs.
bool KeyAsText(const ValueType& key) {
  return key.kind == Kind::Text || key.kind == Kind::Int32 || key.kind == Kind::Int64 ||
         key.kind == Kind::Enum;
}

// Enum keys go by number, not by name: value 3 gives "3", which ParseDecimal turns back on
// reading.
std::string KeyText(const ValueType& key, const void* p) {
  if (key.kind == Kind::Text) return key.GetText(p).value_or("");
  return std::to_string(key.GetInteger(p));
}

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw JsonValueError((path.empty() ? std::string("value") : path) + ": " + what);
}

// The whole text must be one number: "-5" passes, while "12a" stops at the "a" and fails, as does
// a value beyond 64 bits.
int64_t ParseDecimal(const std::string& text, const std::string& path) {
  int64_t v = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (!text.empty() && *begin == '+') Fail(path, "key \"" + text + "\" is not a decimal integer");
  auto [ptr, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || ptr != end || text.empty())
    Fail(path, "key \"" + text + "\" is not a decimal integer");
  return v;
}

// SetInteger narrows without checking, so the range is tested first; otherwise 4294967297 would be
// stored as 1. An enum number need not be one of the named values.
void SetIntegerChecked(const ValueType& type, void* p, int64_t v, const std::string& path) {
  if (type.kind == Kind::Int32 || type.kind == Kind::Enum) {
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      Fail(path, std::to_string(v) + " is outside 32 bits");
  }
  type.SetInteger(p, v);
}

int64_t IntegerOf(const Json& j, const std::string& path) {
  if (j.is_number_integer()) {
    // The library also counts unsigned numbers as integers; above the signed maximum, the
    // conversion below would turn them negative.
    if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
      Fail(path, "number is outside 64 bits");
    return j.get<int64_t>();
  }
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Whole floats are accepted, so 3.0 reads as 3 and 3.5 fails. The bound lies just under 2^63,
    // which keeps the cast defined; NaN fails the first test and infinity the second.
    if (std::floor(d) == d && std::abs(d) < 9.2e18) return static_cast<int64_t>(d);
    Fail(path, "expected an integer, found " + j.dump());
  }
  Fail(path, std::string("expected an integer, found ") + j.type_name());
}

Json ToJsonAt(const ValueType& type, const void* p) {
  switch (type.kind) {
    case Kind::Bool: return *static_cast<const bool*>(p);
    case Kind::Int32: return *static_cast<const int32_t*>(p);
    case Kind::Int64: return *static_cast<const int64_t*>(p);
    // Widening is exact but shows the float's rounding: 0.1f is written as 0.10000000149011612.
    case Kind::Float: return static_cast<double>(*static_cast<const float*>(p));
    case Kind::Double: return *static_cast<const double*>(p);
    case Kind::Enum: return type.getEnum(p);
    case Kind::Text: {
      auto t = type.GetText(p);
      return t ? Json(*t) : Json(nullptr);
    }
    case Kind::Record: {
      Json out = Json::object();
      for (const Field& f : type.Record().fields) out[f.name] = ToJsonAt(*f.type, f.Ptr(p));
      return out;
    }
    case Kind::List: {
      Json out = Json::array();
      size_t n = type.listSize(p);
      for (size_t i = 0; i < n; ++i) out.push_back(ToJsonAt(type.Element(), type.listAtConst(p, i)));
      return out;
    }
    case Kind::Dict: {
      const ValueType& key = type.Key();
      const ValueType& value = type.Element();
      bool asObject = KeyAsText(key);
      Json out = asObject ? Json::object() : Json::array();
      type.dictForEach(p, [&](const void* k, const void* v) {
        if (asObject) {
          out[KeyText(key, k)] = ToJsonAt(value, v);
        } else {
          // Json::array keeps the pair an array; the library can take a bare brace list for an
          // object when its elements look like name and value pairs.
          out.push_back(Json::array({ToJsonAt(key, k), ToJsonAt(value, v)}));
        }
      });
      return out;
    }
    case Kind::Other: return Json(type.toJson(p));
  }
  return nullptr;
}

// Null is treated by kind: it makes a text missing, leaves a record, list or dictionary untouched,
// and is an error for booleans and numbers.
void FromJsonAt(const ValueType& type, const Json& j, void* p, const std::string& path) {
  switch (type.kind) {
    case Kind::Bool:
      if (!j.is_boolean()) Fail(path, std::string("expected a boolean, found ") + j.type_name());
      *static_cast<bool*>(p) = j.get<bool>();
      return;
    case Kind::Int32:
    case Kind::Int64:
    case Kind::Enum:
      SetIntegerChecked(type, p, IntegerOf(j, path), path);
      return;
    case Kind::Float:
    case Kind::Double:
      if (!j.is_number()) Fail(path, std::string("expected a number, found ") + j.type_name());
      type.SetNumber(p, j.get<double>());
      return;
    case Kind::Text:
      if (j.is_null()) {
        type.SetText(p, std::nullopt);
        return;
      }
      if (!j.is_string()) Fail(path, std::string("expected a string, found ") + j.type_name());
      type.SetText(p, j.get<std::string>());
      return;
    case Kind::Record: {
      if (j.is_null()) return;
      if (!j.is_object()) Fail(path, std::string("expected an object, found ") + j.type_name());
      const TypeInfo& info = type.Record();
      for (const auto& [name, member] : j.items()) {
        const Field* f = info.FindField(name);
        if (!f) continue;
        // The path starts without a dot at the top level: "items" there, "items.name" one level
        // down.
        FromJsonAt(*f->type, member, f->Ptr(p), path.empty() ? name : path + "." + name);
      }
      return;
    }
    case Kind::List: {
      if (j.is_null()) return;
      if (!j.is_array()) Fail(path, std::string("expected an array, found ") + j.type_name());
      // An array replaces the old elements instead of adding to them.
      type.listClear(p);
      type.listReserve(p, j.size());
      size_t i = 0;
      for (const Json& e : j) {
        // Each element is filled through its pointer before the next append, which may move the
        // elements.
        FromJsonAt(type.Element(), e, type.listAppend(p), path + "[" + std::to_string(i++) + "]");
      }
      return;
    }
    case Kind::Dict: {
      if (j.is_null()) return;
      const ValueType& keyType = type.Key();
      const ValueType& valueType = type.Element();
      type.dictClear(p);
      // The value is read in full before it is inserted, so a bad one never enters the dictionary.
      // Different texts can give the same key: "7" and "07" both parse to 7, and the second fails
      // as repeated.
      auto add = [&](const std::shared_ptr<void>& k, const Json& v, const std::string& at) {
        std::shared_ptr<void> value = valueType.make();
        FromJsonAt(valueType, v, value.get(), at);
        if (!type.dictInsert(p, k.get(), value.get())) Fail(at, "repeated key");
      };
      if (KeyAsText(keyType)) {
        if (!j.is_object()) Fail(path, std::string("expected an object, found ") + j.type_name());
        for (const auto& [name, v] : j.items()) {
          std::string at = path + "[\"" + name + "\"]";
          std::shared_ptr<void> k = keyType.make();
          if (keyType.kind == Kind::Text) {
            keyType.SetText(k.get(), name);
          } else {
            SetIntegerChecked(keyType, k.get(), ParseDecimal(name, at), at);
          }
          add(k, v, at);
        }
      } else {
        if (!j.is_array()) Fail(path, std::string("expected an array, found ") + j.type_name());
        size_t i = 0;
        for (const Json& pair : j) {
          std::string at = path + "[" + std::to_string(i++) + "]";
          if (!pair.is_array() || pair.size() != 2) Fail(at, "expected a [key, value] pair");
          std::shared_ptr<void> k = keyType.make();
          FromJsonAt(keyType, pair[0], k.get(), at);
          add(k, pair[1], at);
        }
      }
      return;
    }
    case Kind::Other:
      try {
        // The hook takes the library's default json type, which sorts object members by name, so
        // it can't depend on their order in the input.
        type.fromJson(nlohmann::json(j), p);
      } catch (const nlohmann::json::exception& e) {
        // Rethrown as JsonValueError so that callers also get the path.
        Fail(path, e.what());
      }
      return;
  }
}

}  // namespace

nlohmann::ordered_json ToJson(const ValueType& type, const void* value) {
  return ToJsonAt(type, value);
}

void FromJson(const ValueType& type, const nlohmann::ordered_json& json, void* value) {
  FromJsonAt(type, json, value, "");
}

bool SetFieldFromJson(const TypeInfo& type, void* object, std::string_view field,
                      const nlohmann::ordered_json& json) {
  const Field* f = type.FindField(field);
  if (!f) return false;
  // The field name starts the path, so errors name the field, not just "value".
  FromJsonAt(*f->type, json, f->Ptr(object), std::string(field));
  return true;
}

}  // namespace engine::reflect
