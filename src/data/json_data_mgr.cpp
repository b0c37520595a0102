/*
 * Writes JSON values to one file each under the user folder and parses them back. The typed
 * templates in the header convert records and call SaveJson and LoadJson here, which deal only
 * with text, the byte order mark and nulls.
 */
#include "data/json_data_mgr.h"

#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace MyFramework {
namespace {

using Json = nlohmann::ordered_json;

constexpr char kBom[] = "\xEF\xBB\xBF";

// The engine serializer has no missing texts: they are written empty.
void NullTextsToEmpty(Json& j) {
  // Each null at any depth becomes "", whatever kind of field it stands for.
  if (j.is_null()) {
    j = "";
  } else if (j.is_structured()) {
    for (auto& e : j) NullTextsToEmpty(e);
  }
}

}  // namespace

std::string JsonDataMgr::SAVE_PATH() { return engine::Paths::PersistentDataPath() + "/User/"; }
std::string JsonDataMgr::PathOf(const std::string& fileName) { return SAVE_PATH() + fileName + ".json"; }

void JsonDataMgr::SaveJson(const std::string& fileName, const Json& json, JsonType type) {
  std::string text = kBom;
  if (type == JsonType::BuiltIn) {
    // The caller's value is const, so the nulls are replaced in a copy.
    Json copy = json;
    NullTextsToEmpty(copy);
    text += copy.dump();
  } else {
    text += json.dump();
  }
  const std::string dir = SAVE_PATH();
  if (!engine::fs::DirectoryExists(dir)) engine::fs::CreateDirectories(dir);
  engine::fs::WriteAllBytesAtomic(PathOf(fileName), text.data(), text.size());
}

std::optional<Json> JsonDataMgr::LoadJson(const std::string& fileName, JsonType) {
  const std::string path = PathOf(fileName);
  if (!engine::fs::FileExists(path)) return std::nullopt;
  std::string text = engine::fs::ReadAllText(path);
  // The mark is optional on reading; its three bytes are dropped before parsing.
  if (text.rfind(kBom, 0) == 0) text.erase(0, 3);
  return Json::parse(text);
}

}  // namespace MyFramework
