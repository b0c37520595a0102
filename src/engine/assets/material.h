// A material: the shader a graphic is drawn with and its named settings. The
// renderer of this engine draws every UI graphic the same way; a material
// tells which pass it belongs to ("UI/Overlay" draws over the scene).
#pragma once

#include <map>
#include <memory>
#include <string>

namespace engine {

struct Material {
  std::string name;
  std::string shader;
  std::map<std::string, std::string> properties;

  // From a ".mat" file: {"shader": "UI/Overlay", "properties": {"k": "v"}}.
  static std::shared_ptr<Material> Parse(const std::string& name, const std::string& json);
};

// The text of a ".txt" file or the bytes of a ".bytes" file.
struct TextAsset {
  std::string name;
  std::string text;
};

}  // namespace engine
