// The app's platform folders and launch settings. The launcher sets them
// (from its command line); the app only reads them.
#pragma once

#include <string>

namespace engine {

class Paths {
 public:
  // The app's writable folder.
  static const std::string& PersistentDataPath();
  static void SetPersistentDataPath(std::string path);
  // Read-only files shipped with the app (asset packages, resources).
  static const std::string& StreamingAssetsPath();
  static void SetStreamingAssetsPath(std::string path);
};

// Settings the device gives the app at launch.
class LaunchSettings {
 public:
  // The content server's base address: scheme and host, no trailing "/".
  static const std::string& ContentServer();
  static void SetContentServer(std::string base);
  static constexpr const char* kDefaultContentServer = "https://content.skyloft.example";
};

}  // namespace engine
