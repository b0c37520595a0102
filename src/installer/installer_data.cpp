#include "installer/installer_data.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/reflect/json_value.h"

namespace skyloft {
namespace {

using Json = nlohmann::ordered_json;

// Catalogues nest four levels; anything far deeper is not one, and stopping
// early keeps a hostile text from costing more than its length.
constexpr int kMaxDepth = 64;

struct TooDeep {};

int32_t DecimalKey(const std::string& text, const char* what) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw CatalogueError(std::string("catalogue ") + what + " \"" + text + "\" is not a decimal integer");
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw CatalogueError(std::string("catalogue ") + what + " \"" + text + "\" is outside 32 bits");
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<InstallerData> InstallerData::FromJson(std::string_view text) {
  Json doc;
  try {
    doc = Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
      if (depth > kMaxDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw CatalogueError("the catalogue nests deeper than " + std::to_string(kMaxDepth) + " levels");
  } catch (const Json::exception& e) {
    throw CatalogueError(std::string("the catalogue is not JSON: ") + e.what());
  }
  if (doc.is_null()) return std::nullopt;
  if (!doc.is_object()) throw CatalogueError(std::string("the catalogue is a JSON ") + doc.type_name() + ", not an object");

  InstallerData data;
  auto dic = doc.find("installDic");
  if (dic == doc.end() || dic->is_null()) return data;
  if (!dic->is_object()) throw CatalogueError(std::string("\"installDic\" is a JSON ") + dic->type_name() + ", not an object");
  for (const auto& [kindText, records] : dic->items()) {
    int32_t kind = DecimalKey(kindText, "kind");
    Records& out = data.installDic[kind];
    if (records.is_null()) continue;
    if (!records.is_object())
      throw CatalogueError("kind \"" + kindText + "\" is a JSON " + records.type_name() + ", not an object");
    for (const auto& [keyText, record] : records.items()) {
      int32_t key = DecimalKey(keyText, "key");
      if (!record.is_object())
        throw CatalogueError("record \"" + keyText + "\" of kind \"" + kindText + "\" is a JSON " +
                             record.type_name() + ", not an object");
      InfoForInstaller info;
      try {
        engine::reflect::FromJson(record, info);
      } catch (const engine::reflect::JsonValueError& e) {
        throw CatalogueError("record \"" + keyText + "\" of kind \"" + kindText + "\": " + e.what());
      }
      out[key] = std::move(info);
    }
  }
  return data;
}

}  // namespace skyloft
