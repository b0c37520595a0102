#include "data/player_prefs_data_mgr.h"

#include <unordered_map>

#include "engine/io/settings.h"

namespace MyFramework {

using engine::Settings;
using engine::reflect::Field;
using engine::reflect::Kind;
using engine::reflect::TypeInfo;
using engine::reflect::ValueType;

namespace {

[[noreturn]] void NoStoredForm(const ValueType& type, const std::string& key) {
  throw std::invalid_argument("preference store: " + key + ": values of type " + type.shortName +
                              " have no stored form");
}

// Walks what a save would write before anything is written: every key with
// the field path that writes it ("items[1].id"), so two values never share
// one, and every value, so that one without a stored form (a text holding
// none, a kind the store has no form for) refuses the whole save.
class SaveCheck {
 public:
  // The path is empty only for the outermost record, which keeps a leading dot out of names:
  // "items" at the top, "items[1].id" below it.
  void Record(const TypeInfo& type, const void* record, const std::string& keyName, const std::string& path) {
    for (const Field& f : type.fields) {
      Value(*f.type, f.Ptr(record), PlayerPrefsDataMgr::FieldKey(keyName, type, f),
            path.empty() ? f.name : path + "." + f.name);
    }
  }

  void Value(const ValueType& type, const void* value, const std::string& key, const std::string& path) {
    switch (type.kind) {
      case Kind::List: {
        Claim(key, path + " (its count)");
        const size_t n = type.listSize(value);
        for (size_t i = 0; i < n; ++i)
          Value(type.Element(), type.listAtConst(value, i), key + std::to_string(i), path + "[" + std::to_string(i) + "]");
        return;
      }
      case Kind::Dict: {
        Claim(key, path + " (its count)");
        size_t i = 0;
        type.dictForEach(value, [&](const void* k, const void* v) {
          const std::string n = std::to_string(i++);
          Value(type.Key(), k, key + "_key_" + n, path + " key " + n);
          Value(type.Element(), v, key + "_value_" + n, path + " value " + n);
        });
        return;
      }
      case Kind::Record: Record(type.Record(), value, key, path); return;
      case Kind::Text:
        if (!type.GetText(value)) throw std::invalid_argument("preference store: " + key + ": the text holds no value");
        Claim(key, path);
        return;
      case Kind::Int64:
      case Kind::Double:
      case Kind::Other: NoStoredForm(type, key);
      default: Claim(key, path); return;
    }
  }

 private:
  void Claim(const std::string& key, const std::string& path) {
    // emplace leaves an existing entry alone, so on a clash it->second still names the first owner
    // for the message.
    auto [it, added] = owners_.emplace(key, path);
    if (!added) {
      throw std::invalid_argument("preference store: cannot save " + path + ": its key " + key +
                                  " is also the key of " + it->second + "; the save was refused");
    }
  }
  std::unordered_map<std::string, std::string> owners_;
};

}  // namespace

void PlayerPrefsDataMgr::CheckSavable(const TypeInfo& type, const void* record, const std::string& keyName) {
  SaveCheck().Record(type, record, keyName, "");
}

void PlayerPrefsDataMgr::SaveData(const TypeInfo& type, const void* record, const std::string& keyName) {
  CheckSavable(type, record, keyName);
  SaveRecord(type, record, keyName);
}

// An Int32 field hp of record Player under the key name "p" gets "p_Player_Int32_hp". Renaming the
// record or field, or changing the field's type, therefore makes older settings unreachable.
std::string PlayerPrefsDataMgr::FieldKey(const std::string& keyName, const TypeInfo& record, const Field& field) {
  return keyName + "_" + record.simpleName + "_" + field.type->shortName + "_" + field.name;
}

void PlayerPrefsDataMgr::SaveRecord(const TypeInfo& type, const void* record, const std::string& keyName) {
  WriteRecord(type, record, keyName);
  Settings::Instance().Save();
}

void PlayerPrefsDataMgr::WriteRecord(const TypeInfo& type, const void* record, const std::string& keyName) {
  for (const Field& f : type.fields) SaveValue(*f.type, f.Ptr(record), FieldKey(keyName, type, f));
}

void PlayerPrefsDataMgr::SaveValue(const ValueType& type, const void* value, const std::string& key) {
  Settings& s = Settings::Instance();
  switch (type.kind) {
    case Kind::Int32: s.SetInt(key, *static_cast<const int32_t*>(value)); return;
    case Kind::Float: s.SetFloat(key, *static_cast<const float*>(value)); return;
    case Kind::Text: {
      std::optional<std::string> text = type.GetText(value);
      if (!text) throw std::invalid_argument("preference store: " + key + ": the text holds no value");
      s.SetString(key, *text);
      return;
    }
    case Kind::Bool: s.SetInt(key, *static_cast<const bool*>(value) ? 1 : 0); return;
    case Kind::Enum: s.SetInt(key, static_cast<int32_t>(type.getEnum(value))); return;
    case Kind::List: {
      size_t n = type.listSize(value);
      s.SetInt(key, static_cast<int32_t>(n));
      for (size_t i = 0; i < n; ++i) SaveValue(type.Element(), type.listAtConst(value, i), key + std::to_string(i));
      return;
    }
    case Kind::Dict: {
      s.SetInt(key, static_cast<int32_t>(type.dictSize(value)));
      size_t i = 0;
      type.dictForEach(value, [&](const void* k, const void* v) {
        SaveValue(type.Key(), k, key + "_key_" + std::to_string(i));
        SaveValue(type.Element(), v, key + "_value_" + std::to_string(i));
        ++i;
      });
      return;
    }
    // A record inside is flushed with the whole.
    case Kind::Record: WriteRecord(type.Record(), value, key); return;
    case Kind::Int64:
    case Kind::Double:
    case Kind::Other: NoStoredForm(type, key);
  }
}

// For callers that know the type only at run time; the template in the header fills a value of its
// own instead.
std::shared_ptr<void> PlayerPrefsDataMgr::LoadData(const TypeInfo& type, const std::string& keyName) {
  if (!type.create) throw std::invalid_argument("preference store: " + type.fullName + " cannot be made");
  std::shared_ptr<void> record = type.create();
  LoadRecord(type, record.get(), keyName);
  return record;
}

void PlayerPrefsDataMgr::LoadRecord(const TypeInfo& type, void* record, const std::string& keyName) {
  for (const Field& f : type.fields) LoadValue(*f.type, f.Ptr(record), FieldKey(keyName, type, f));
}

// Must read each kind with the getter that matches the setter in SaveValue. The defaults passed
// here decide what an absent setting becomes.
void PlayerPrefsDataMgr::LoadValue(const ValueType& type, void* value, const std::string& key) {
  Settings& s = Settings::Instance();
  switch (type.kind) {
    case Kind::Int32: *static_cast<int32_t*>(value) = s.GetInt(key, 0); return;
    case Kind::Float: *static_cast<float*>(value) = s.GetFloat(key, 0); return;
    case Kind::Text: type.SetText(value, s.GetString(key, "")); return;
    case Kind::Bool: *static_cast<bool*>(value) = s.GetInt(key, 0) == 1; return;
    case Kind::Enum: type.setEnum(value, s.GetInt(key, 0)); return;
    case Kind::List: {
      // A new record may already hold elements from its defaults; without clearing, the loaded
      // ones would be added after them.
      type.listClear(value);
      int32_t count = s.GetInt(key, 0);
      // Each element is appended first and then filled in place through the pointer that
      // listAppend returns.
      for (int32_t i = 0; i < count; ++i) LoadValue(type.Element(), type.listAppend(value), key + std::to_string(i));
      return;
    }
    case Kind::Dict: {
      type.dictClear(value);
      int32_t count = s.GetInt(key, 0);
      for (int32_t i = 0; i < count; ++i) {
        // Key and value are filled outside the dictionary, since an entry can only be placed once
        // its key is known.
        std::shared_ptr<void> k = type.Key().make();
        std::shared_ptr<void> v = type.Element().make();
        LoadValue(type.Key(), k.get(), key + "_key_" + std::to_string(i));
        LoadValue(type.Element(), v.get(), key + "_value_" + std::to_string(i));
        if (!type.dictInsert(value, k.get(), v.get()))
          throw std::runtime_error("preference store: " + key + ": pair " + std::to_string(i) + " repeats a key");
      }
      return;
    }
    case Kind::Record: LoadRecord(type.Record(), value, key); return;
    case Kind::Int64:
    case Kind::Double:
    case Kind::Other: NoStoredForm(type, key);
  }
}

}  // namespace MyFramework
