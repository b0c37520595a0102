// The JSON store: one record per file in persistent data folder + "/User/"
// + name + ".json", UTF-8 with a byte order mark, characters outside ASCII
// written as themselves. Both JsonType writers map records field by field
// (engine/reflect/json_value.h); BuiltIn writes a missing text as an empty
// one, as the engine's own serializer does, Mapper writes it as null.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/single_base.h"
#include "engine/reflect/json_value.h"
#include "engine/reflect/reflect.h"

namespace MyFramework {

enum class JsonType : int32_t { BuiltIn = 0, Mapper = 1 };

class JsonDataMgr : public SingleBase<JsonDataMgr> {
  friend class SingleBase<JsonDataMgr>;

 public:
  static std::string SAVE_PATH();  // persistent data folder + "/User/"

  // The text is made before the file is touched, so a record that cannot be
  // written leaves the earlier file as it was; the file is then replaced
  // whole (temporary file and rename).
  template <typename T>
  void SaveData(const std::string& fileName, const T& data, JsonType type = JsonType::BuiltIn) {
    SaveJson(fileName, engine::reflect::ToJson(data), type);
  }
  // None when the file does not exist; the reader's error when its text is
  // not JSON or not JSON of a T.
  template <typename T>
  std::optional<T> LoadData(const std::string& fileName, JsonType type = JsonType::BuiltIn) {
    std::optional<nlohmann::ordered_json> json = LoadJson(fileName, type);
    if (!json) return std::nullopt;
    T value{};
    engine::reflect::FromJson(*json, value);
    return value;
  }

  void SaveJson(const std::string& fileName, const nlohmann::ordered_json& json, JsonType type);
  std::optional<nlohmann::ordered_json> LoadJson(const std::string& fileName, JsonType type);
  static std::string PathOf(const std::string& fileName);

 private:
  JsonDataMgr() = default;
};

}  // namespace MyFramework
