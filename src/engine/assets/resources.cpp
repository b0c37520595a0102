#include "engine/assets/resources.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/assets/asset_decoders.h"
#include "engine/assets/template_references.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace engine {

namespace {
// file path -> asset
std::map<std::string, AssetPtr>& Cache() {
  static std::map<std::string, AssetPtr> cache;
  return cache;
}

// Compares whole parts between slashes: "a/b" passes, "a//b" fails on its empty middle part and
// "a/../b" fails on "..".
bool SafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// The files of the folder whose name without extension is the last part of
// `path`, in name order, so a lookup does not depend on the directory order.
std::vector<std::string> Candidates(const std::string& path) {
  std::vector<std::string> out;
  std::string full = Resources::Root() + "/" + path;
  std::string dir = fs::DirectoryName(full);
  std::string base = fs::FileName(full);
  if (!fs::DirectoryExists(dir)) return out;
  for (auto& f : fs::ListFiles(dir)) {
    if (AssetBaseName(f) == base && AssetDecoders::Knows(AssetExtension(f))) out.push_back(f);
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

std::string Resources::Root() {
  return Paths::StreamingAssetsPath() + "/Resources";
}

AssetPtr Resources::LoadImpl(const std::string& path, std::optional<std::type_index> type) {
  if (!SafeRelative(path)) return nullptr;
  for (auto& file : Candidates(path)) {
    std::string ext = AssetExtension(file);
    // The type is tested before the cache is asked, so a cached file of another kind is never
    // returned for a typed load.
    if (type && !AssetDecoders::Matches(ext, *type)) continue;
    if (auto it = Cache().find(file); it != Cache().end()) return it->second;
    // If reading or decoding throws, nothing has been cached yet and the next load tries the file
    // again.
    AssetPtr asset = AssetDecoders::DecodeBytes(ext, AssetBaseName(file), fs::ReadAllBytes(file));
    Cache()[file] = asset;
    // Lets AssetOrigins::Find turn the loaded value back into a reference. A cache hit returns
    // earlier and keeps the first note.
    AssetOrigins::Note(asset, {{"resource", path}});
    return asset;
  }
  return nullptr;
}

AssetPtr Resources::Load(const std::string& path) { return LoadImpl(path, std::nullopt); }
AssetPtr Resources::Load(const std::string& path, std::type_index type) { return LoadImpl(path, type); }

std::shared_ptr<AssetRequest> Resources::LoadAsync(const std::string& path) {
  return std::make_shared<AssetRequest>([path] { return LoadImpl(path, std::nullopt); });
}
std::shared_ptr<AssetRequest> Resources::LoadAsync(const std::string& path, std::type_index type) {
  return std::make_shared<AssetRequest>([path, type] { return LoadImpl(path, type); });
}

void Resources::UnloadAsset(const AssetPtr& asset) {
  for (auto it = Cache().begin(); it != Cache().end();) {
    it = it->second == asset ? Cache().erase(it) : std::next(it);
  }
}

size_t Resources::UnloadUnusedAssets() {
  size_t n = 0;
  for (auto it = Cache().begin(); it != Cache().end();) {
    // A count of 1 means the map's own pointer is the last owner of this AssetPtr.
    if (it->second.use_count() == 1) {
      it = Cache().erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  return n;
}

void Resources::Reset() { Cache().clear(); }

}  // namespace engine
