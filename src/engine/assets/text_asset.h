// The text of a ".txt" file or the bytes of a ".bytes" file in a package or
// the resources.
#pragma once

#include <string>

namespace engine {

struct TextAsset {
  std::string name;
  std::string text;
};

}  // namespace engine
