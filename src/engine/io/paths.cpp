/*
 * Holds the folders and server address in function-local statics, so each has its default at first
 * use. Getters return references to these strings, so a reference kept by a caller shows later
 * changes.
 */
#include "engine/io/paths.h"

namespace engine {

namespace {
std::string& Persistent() {
  static std::string p = ".";
  return p;
}
std::string& Streaming() {
  static std::string p = ".";
  return p;
}
std::string& Server() {
  static std::string s = LaunchSettings::kDefaultContentServer;
  return s;
}
// Keeps a lone "/", since the root folder must not become empty; "/data//" gives "/data".
std::string StripTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
}  // namespace

const std::string& Paths::PersistentDataPath() { return Persistent(); }
void Paths::SetPersistentDataPath(std::string path) { Persistent() = StripTrailingSlash(std::move(path)); }
const std::string& Paths::StreamingAssetsPath() { return Streaming(); }
void Paths::SetStreamingAssetsPath(std::string path) { Streaming() = StripTrailingSlash(std::move(path)); }

const std::string& LaunchSettings::ContentServer() { return Server(); }
void LaunchSettings::SetContentServer(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  Server() = std::move(base);
}

}  // namespace engine
