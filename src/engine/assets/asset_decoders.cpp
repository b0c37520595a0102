#include "engine/assets/asset_decoders.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "engine/assets/text_asset.h"
#include "engine/assets/template.h"
#include "engine/audio/audio_clip.h"
#include "engine/image/texture_io.h"
#include "engine/widgets/sprite.h"
#include "engine/scene/scene_object.h"
#include "engine/widgets/material.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

struct Entry {
  std::type_index type;
  AssetDecoders::Decode decode;
};

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A function-local static is built on the first call, so the table is ready even for a caller that
// runs while other files' globals are still being set up.
std::map<std::string, Entry>& Table() {
  static std::map<std::string, Entry> table = [] {
    std::map<std::string, Entry> t;
    t.emplace(".json", Entry{typeid(Template), [](const std::string& name, const std::vector<uint8_t>& b) {
                               return Asset::Make(name, Template::Parse(name, Text(b)));
                             }});
    // A material file is a JSON object ({"shader": "UI/Overlay"}); the
    // renderer draws every graphic alike, so only its name is kept.
    t.emplace(".mat", Entry{typeid(Material), [](const std::string& name, const std::vector<uint8_t>& b) {
                              // With exceptions switched off, bad JSON comes back as a discarded
                              // value, which the next check turns into an error carrying the
                              // material's name.
                              auto doc = nlohmann::json::parse(Text(b), nullptr, false);
                              if (doc.is_discarded() || !doc.is_object()) {
                                throw std::runtime_error("material " + name + " is not a JSON object");
                              }
                              auto m = std::make_shared<Material>();
                              m->name = name;
                              return Asset::Make(name, m);
                            }});
    // Shared by .txt and .bytes: both give a TextAsset, so a typed load cannot tell Notes.txt from
    // Notes.bytes.
    auto text = [](const std::string& name, const std::vector<uint8_t>& b) {
      return Asset::Make(name, std::make_shared<TextAsset>(TextAsset{name, Text(b)}));
    };
    t.emplace(".txt", Entry{typeid(TextAsset), text});
    // Pictures are sprites over their whole texture; sounds are clips.
    t.emplace(".png", Entry{typeid(Sprite), [](const std::string& name, const std::vector<uint8_t>& b) {
                              auto texture = std::make_shared<const Texture>(LoadTextureFromPng(b));
                              return Asset::Make(name, Sprite::Create(texture, name));
                            }});
    t.emplace(".wav", Entry{typeid(AudioClip), [](const std::string& name, const std::vector<uint8_t>& b) {
                              return Asset::Make(name, AudioClip::FromWav(b.data(), b.size(), name));
                            }});
    t.emplace(".bytes", Entry{typeid(TextAsset), text});
    return t;
  }();
  return table;
}

}  // namespace

void AssetDecoders::Register(const std::string& extension, std::type_index type, Decode decode) {
  // Replaces an existing entry, where emplace would keep the old one. An upper-case key would not
  // be found through AssetExtension, which lowers its result.
  Table().insert_or_assign(extension, Entry{type, std::move(decode)});
}

bool AssetDecoders::Knows(const std::string& extension) { return Table().count(extension) > 0; }

std::optional<std::type_index> AssetDecoders::TypeOf(const std::string& extension) {
  auto it = Table().find(extension);
  if (it == Table().end()) return std::nullopt;
  return it->second.type;
}

AssetPtr AssetDecoders::DecodeBytes(const std::string& extension, const std::string& name,
                                    const std::vector<uint8_t>& bytes) {
  auto it = Table().find(extension);
  if (it == Table().end()) throw std::runtime_error("no decoder for \"" + extension + "\" files (asset " + name + ")");
  try {
    return it->second.decode(name, bytes);
  } catch (const TemplateError&) {
    throw;  // already names the template
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot read asset " + name + extension + ": " + e.what());
  }
}

bool AssetDecoders::Matches(const std::string& extension, std::type_index wanted) {
  auto type = TypeOf(extension);
  if (!type) return false;
  if (*type == wanted) return true;
  // A .json entry has the type Template, so it answers a request for Template above and one for
  // SceneObject here.
  return *type == std::type_index(typeid(Template)) && wanted == std::type_index(typeid(SceneObject));
}

std::string AssetExtension(const std::string& fileName) {
  // Folders are cut off first, so a dot in one does not count: "v1.2/Back" has no extension.
  std::string base = fileName.substr(fileName.find_last_of('/') == std::string::npos ? 0 : fileName.find_last_of('/') + 1);
  auto dot = base.find_last_of('.');
  // A leading dot belongs to the name: ".hidden" gives "", while "a.tar.gz" gives ".gz".
  if (dot == std::string::npos || dot == 0) return "";
  std::string ext = base.substr(dot);
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // which it does not accept.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string AssetBaseName(const std::string& fileName) {
  auto slash = fileName.find_last_of('/');
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  auto dot = base.find_last_of('.');
  // Splits at the same dot as AssetExtension: "a.tar.gz" gives "a.tar", and ".hidden" stays whole.
  // Letter case is kept.
  if (dot == std::string::npos || dot == 0) return base;
  return base.substr(0, dot);
}

}  // namespace engine
