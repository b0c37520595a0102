#include "engine/io/texture_files.h"

#include <stdexcept>

#include "engine/image/texture_io.h"
#include "engine/io/file_system.h"

namespace engine {

Texture LoadTextureFromFile(const std::string& path) {
  auto bytes = fs::ReadAllBytes(path);
  try {
    return LoadTextureFromPng(bytes);
  } catch (const std::exception& ex) {
    throw std::runtime_error(path + ": " + ex.what());
  }
}

void SavePng(const Texture& texture, const std::string& path) {
  auto bytes = EncodePng(texture);
  fs::WriteAllBytesAtomic(path, bytes.data(), bytes.size());
}

}  // namespace engine
