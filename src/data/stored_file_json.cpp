#include "data/stored_file_json.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include "engine/nrbf/binary_serializer.h"
#include "engine/reflect/json_value.h"

namespace MyFramework {
namespace {

using Json = nlohmann::ordered_json;
using engine::nrbf::Object;
using engine::nrbf::PrimitiveType;
using engine::nrbf::Value;

// Bounds the recursion of Print, so a deep graph ends in an exception and not in an exhausted
// stack. Depth 200 still prints; 201 throws.
constexpr int kMaxDepth = 200;

// The shortest decimal that reads back to the same float, as a JSON number.
Json ShortestFloat(float f) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  if (ec != std::errc()) return static_cast<double>(f);
  std::string text(buf, end);
  // JSON has no form for NaN or the infinities, so they become null.
  if (text == "nan" || text == "inf" || text == "-inf" || text == "-nan") return nullptr;
  return std::strtod(text.c_str(), nullptr);
}

Json PrimitiveJson(const Value& v) {
  const engine::nrbf::Primitive& p = v.primitive;
  switch (p.type) {
    case PrimitiveType::Boolean: return p.AsBool();
    case PrimitiveType::Single: return ShortestFloat(p.AsSingle());
    case PrimitiveType::Double: return p.AsDouble();
    case PrimitiveType::Byte:
    case PrimitiveType::UInt16:
    case PrimitiveType::UInt32:
    case PrimitiveType::UInt64: return p.AsUInt64();
    case PrimitiveType::Char: return p.CharText();
    case PrimitiveType::Decimal:
    // The text of these types is held by the value's object, not in the primitive; without an
    // object the result is null.
    case PrimitiveType::String: return v.object ? Json(v.object->Text()) : Json(nullptr);
    case PrimitiveType::Null: return nullptr;
    default: return p.AsInt64();
  }
}

// An object whose only member is a primitive value__ is how .NET stores an enumeration; it is
// printed as the bare number.
bool IsEnumLike(const Object& o) {
  return o.kind == Object::Kind::Class && o.meta->memberNames.size() == 1 && o.meta->memberNames[0] == "value__" &&
         o.values[0].kind == Value::Kind::Primitive;
}

bool IsDictionary(const Object& o) {
  // Only the start of the name is compared, because the type arguments follow it.
  return o.kind == Object::Kind::Class && o.meta->name.rfind("System.Collections.Generic.Dictionary`2", 0) == 0;
}

class Printer {
 public:
  // With plainRecords, classes print as just their members and dictionaries as entries. Without
  // it, each class is wrapped with its name, and a dictionary shows its raw members.
  explicit Printer(bool plainRecords) : plain_(plainRecords) {}

  Json Print(const Value& v, int depth) {
    if (depth > kMaxDepth) throw std::runtime_error("the stored objects nest too deeply to print");
    switch (v.kind) {
      case Value::Kind::Null: return nullptr;
      case Value::Kind::Primitive: return PrimitiveJson(v);
      case Value::Kind::Object: break;
    }
    const Object* o = v.object;
    if (!o) return nullptr;
    if (o->kind == Object::Kind::String) return o->Text();
    if (onPath_.count(o)) return Json{{"ref", o->id}};  // a cycle back to an enclosing object
    // Only the objects enclosing the current one are in the set, and each is taken out again on
    // leaving. An object referenced twice side by side is thus printed in full both times; only a
    // real cycle becomes a ref.
    onPath_.insert(o);
    Json out;
    if (o->kind == Object::Kind::Array) {
      out = Json::array();
      for (const Value& e : o->values) out.push_back(Print(e, depth + 1));
    } else if (IsEnumLike(*o)) {
      out = PrimitiveJson(o->values[0]);
    } else if (plain_ && IsDictionary(*o)) {
      out = Entries(*o, depth);
    } else {
      Json members = Json::object();
      for (size_t i = 0; i < o->values.size(); ++i) members[o->meta->memberNames[i]] = Print(o->values[i], depth + 1);
      if (plain_) {
        out = std::move(members);
      } else {
        out = Json{{"class", o->meta->name}, {"members", std::move(members)}};
      }
    }
    onPath_.erase(o);
    return out;
  }

  // A dictionary without a KeyValuePairs array gives an empty entries list, while a pair lacking
  // its key or value is an error.
  Json Entries(const Object& dict, int depth) {
    Json entries = Json::array();
    const Value* pairs = dict.Member("KeyValuePairs");
    if (pairs && pairs->kind == Value::Kind::Object && pairs->object && pairs->object->kind == Object::Kind::Array) {
      for (const Value& pv : pairs->object->values) {
        const Object* pair = pv.kind == Value::Kind::Object ? pv.object : nullptr;
        const Value* key = pair ? pair->Member("key") : nullptr;
        const Value* value = pair ? pair->Member("value") : nullptr;
        if (!key || !value) throw std::runtime_error("a dictionary entry without a key and a value");
        // Two levels are added, for the array and the pair object that are stepped over here
        // without a call to Print.
        entries.push_back(Json::array({Print(*key, depth + 2), Print(*value, depth + 2)}));
      }
    }
    return Json{{"entries", std::move(entries)}};
  }

 private:
  bool plain_;
  std::unordered_set<const Object*> onPath_;
};

using engine::reflect::Kind;
using engine::reflect::ValueType;

// JSON objects for records name only the record's fields: a misspelled
// member would otherwise be skipped and its field stored at its default.
void RefuseUnknownMembers(const ValueType& type, const Json& j, const std::string& at) {
  switch (type.kind) {
    case Kind::Record: {
      if (!j.is_object()) return;  // the reader names the wrong shape
      const engine::reflect::TypeInfo& info = type.Record();
      for (const auto& [name, member] : j.items()) {
        const engine::reflect::Field* f = info.FindField(name);
        if (!f) {
          throw std::runtime_error(at + ": unknown member \"" + name + "\" of " + info.simpleName);
        }
        RefuseUnknownMembers(*f->type, member, at + "." + name);
      }
      return;
    }
    case Kind::List:
      if (!j.is_array()) return;
      for (size_t i = 0; i < j.size(); ++i) RefuseUnknownMembers(type.Element(), j[i], at + "[" + std::to_string(i) + "]");
      return;
    case Kind::Enum: {
      // The app holds only the declared values: 99 is no state.
      const engine::reflect::EnumInfo& info = type.enumInfo();
      if (!j.is_number_integer() || info.values.empty()) return;
      const int64_t v = j.get<int64_t>();
      if (info.NameOf(v)) return;
      std::string known;
      for (const auto& [name, value] : info.values) known += (known.empty() ? "" : ", ") + std::to_string(value) + " " + name;
      throw std::runtime_error(at + ": " + std::to_string(v) + " is not a " + info.simpleName + " (" + known + ")");
    }
    default: return;
  }
}

// Reads one key or value, naming it in the error.
void Read(const ValueType& type, const Json& j, void* out, const std::string& at) {
  // Runs before the reader, so a misspelled member is reported before anything is written to out.
  RefuseUnknownMembers(type, j, at);
  try {
    engine::reflect::FromJson(type, j, out);
  } catch (const engine::reflect::JsonValueError& err) {
    // The reader's error is thrown again with the position in front, which tells the user which
    // entry to correct.
    throw std::runtime_error(at + ": " + err.what());
  }
}

}  // namespace

// The root decides the form: a dictionary gives the plain one that can be turned back into a file,
// anything else a description with class names.
Json StoredGraphToJson(const engine::nrbf::Graph& graph) {
  const Value& root = graph.root;
  if (root.kind == Value::Kind::Object && root.object && IsDictionary(*root.object)) {
    return Printer(true).Entries(*root.object, 0);
  }
  return Json{{"root", Printer(false).Print(root, 0)}};
}

// Serializes only after every entry has been read and inserted, so one bad entry means an
// exception and no bytes at all.
std::vector<uint8_t> StoredFileFromJson(const ValueType& dictType, const Json& json) {
  if (dictType.kind != Kind::Dict || !dictType.make)
    throw std::invalid_argument("stored files from JSON are dictionaries, not " + dictType.shortName);
  if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array())
    throw std::runtime_error("expected {\"entries\": [[key, value], ...]}");
  for (const auto& [name, member] : json.items()) {
    // Other members beside "entries" are refused, so extra data is not lost silently.
    if (name != "entries") throw std::runtime_error("unknown member \"" + name + "\" beside \"entries\"");
  }
  std::shared_ptr<void> dict = dictType.make();
  size_t i = 0;
  for (const Json& e : json["entries"]) {
    const std::string at = "entries[" + std::to_string(i++) + "]";
    if (!e.is_array() || e.size() != 2) throw std::runtime_error(at + ": expected a [key, value] pair");
    std::shared_ptr<void> key = dictType.Key().make();
    std::shared_ptr<void> value = dictType.Element().make();
    Read(dictType.Key(), e[0], key.get(), at + " key");
    Read(dictType.Element(), e[1], value.get(), at + " value");
    // The insert reports a key that is already there; it is an error here, so that neither of the
    // two values is dropped unnoticed.
    if (!dictType.dictInsert(dict.get(), key.get(), value.get()))
      throw std::runtime_error(at + ": repeated key " + e[0].dump());
  }
  return engine::BinarySerializer::Serialize(dictType, dict.get());
}

}  // namespace MyFramework
