// The preference store: a whole record saved into the engine's stored
// settings and built back from there. Field f of record type R under the key
// name K is stored under K + "_" + R + "_" + F + "_" + f, F being the short
// name of f's type ("Int32", "Single", "String", "Boolean", "List`1",
// "Dictionary`2" or a record's own name). Lists store their count under
// their key k and element i under k + i; dictionaries store their count under
// k, the key of pair i under k + "_key_" + i and its value under
// k + "_value_" + i; nested records are records under k.
//
// Kinds: 32-bit integers, floats, texts, booleans (1 or 0), lists,
// dictionaries, records, and enumerations (stored as their number, as an
// integer). 64-bit integers, doubles and the Other kind have no stored form
// and are refused with std::invalid_argument.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "core/single_base.h"
#include "engine/reflect/reflect.h"

namespace MyFramework {

class PlayerPrefsDataMgr : public SingleBase<PlayerPrefsDataMgr> {
  friend class SingleBase<PlayerPrefsDataMgr>;

 public:
  // Writes every field, then flushes the stored settings once. A record that
  // cannot be saved whole is refused with std::invalid_argument before
  // anything is written: a text field that holds no value, a kind without a
  // stored form, or a value whose keys would collide (plain concatenation
  // makes element 1 of inner list 1 and the count of inner list 11 one key;
  // the message names both fields).
  template <typename T>
  void SaveData(const T& data, const std::string& keyName) {
    SaveData(engine::reflect::InfoOf<T>(), &data, keyName);
  }
  void SaveData(const engine::reflect::TypeInfo& type, const void* record, const std::string& keyName);
  // A new record with every field filled; absent settings read as 0, empty
  // texts, false and empty lists and dictionaries. A dictionary whose loaded
  // keys repeat raises std::runtime_error.
  template <typename T>
  T LoadData(const std::string& keyName) {
    T value{};
    LoadRecord(engine::reflect::InfoOf<T>(), &value, keyName);
    return value;
  }
  std::shared_ptr<void> LoadData(const engine::reflect::TypeInfo& type, const std::string& keyName);

  void SaveRecord(const engine::reflect::TypeInfo& type, const void* record, const std::string& keyName);
  void LoadRecord(const engine::reflect::TypeInfo& type, void* record, const std::string& keyName);
  void SaveValue(const engine::reflect::ValueType& type, const void* value, const std::string& key);
  void LoadValue(const engine::reflect::ValueType& type, void* value, const std::string& key);

  // The settings key of one field of a record stored under keyName.
  static std::string FieldKey(const std::string& keyName, const engine::reflect::TypeInfo& record,
                              const engine::reflect::Field& field);

 private:
  PlayerPrefsDataMgr() = default;
  // Throws when the record cannot be saved whole (see SaveData).
  static void CheckSavable(const engine::reflect::TypeInfo& type, const void* record, const std::string& keyName);
  // SaveRecord without the flush.
  void WriteRecord(const engine::reflect::TypeInfo& type, const void* record, const std::string& keyName);
};

}  // namespace MyFramework
