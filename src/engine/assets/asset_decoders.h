// Turns the bytes of a package entry or a resource file into an asset, chosen
// by the file's extension: ".json" templates, ".mat" materials, ".txt" and
// ".bytes" texts, and whatever the engine's media layers register (".png"
// sprites, ".wav" audio clips, ".ttf" fonts). Each extension decodes to one
// value type, so a typed load can pick the right entry among those that share
// an asset name without decoding the others.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset.h"

namespace engine {

class AssetDecoders {
 public:
  // name: the asset name; bytes: the file's content. Throws on bad content.
  using Decode = std::function<AssetPtr(const std::string& name, const std::vector<uint8_t>& bytes)>;

  // Registers (or replaces) the decoder of an extension written with its dot,
  // in lower case (".png").
  static void Register(const std::string& extension, std::type_index type, Decode decode);
  static bool Knows(const std::string& extension);
  // The value type an extension decodes to; none for an unknown extension.
  static std::optional<std::type_index> TypeOf(const std::string& extension);
  // Decodes; throws std::runtime_error for an unknown extension, or passes on
  // the decoder's error with the asset's name in front.
  static AssetPtr DecodeBytes(const std::string& extension, const std::string& name,
                              const std::vector<uint8_t>& bytes);
  // Whether an entry of this extension answers a load asking for `wanted`.
  // Templates answer loads of scene objects: loading one makes a new object.
  static bool Matches(const std::string& extension, std::type_index wanted);
};

// The lower-case extension of a file name with its dot ("Canvas.JSON" ->
// ".json"), and the name without it ("Canvas"); folders are dropped.
std::string AssetExtension(const std::string& fileName);
std::string AssetBaseName(const std::string& fileName);

}  // namespace engine
