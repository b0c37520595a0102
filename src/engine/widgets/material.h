// A material: how a graphic is drawn. The desktop renderer draws every
// graphic the same way; materials are kept by name so that templates and the
// panels can share one.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct Material {
  std::string name;
};

}  // namespace engine
