/*
 * Opens zip archives, indexes their entries by asset name, and decodes an entry when it is first
 * loaded. Both plain and typed loads pick an entry through FindEntry and then go through
 * LoadEntry, which caches the result by entry name; the async loads defer the same calls. Two
 * process-wide maps stand beside the packages: weak references to the open ones by name, and a
 * count of openings by path.
 */
#include "engine/assets/asset_package.h"

#include <stdexcept>

#include "engine/assets/asset_decoders.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/assets/template_references.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"

namespace engine {

namespace {
// Weak references, so that being listed here does not keep a package alive.
std::map<std::string, std::weak_ptr<AssetPackage>>& OpenByName() {
  static std::map<std::string, std::weak_ptr<AssetPackage>> m;
  return m;
}
std::map<std::string, int>& OpenCounts() {
  static std::map<std::string, int> m;
  return m;
}
}  // namespace

AssetPackage::AssetPackage(std::string path) : path_(std::move(path)), name_(fs::FileName(path_)) {}

// By now this object's own weak reference has expired. A live one belongs to a newer package of
// the same name and must stay listed.
AssetPackage::~AssetPackage() {
  auto it = OpenByName().find(name_);
  if (it != OpenByName().end() && it->second.expired()) OpenByName().erase(it);
}

std::shared_ptr<AssetPackage> AssetPackage::Open(const std::string& path) {
  // Counted before any check, so an attempt that fails counts too. The key is the path as written;
  // two spellings of one file are counted apart.
  ++OpenCounts()[path];
  if (fs::DirectoryExists(path)) throw std::runtime_error("cannot open asset package " + path + ": it is a folder");
  // The constructor is private, which rules out make_shared.
  auto pkg = std::shared_ptr<AssetPackage>(new AssetPackage(path));
  try {
    pkg->archive_ = std::make_unique<ZipArchive>(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("cannot open asset package: ") + e.what());
  }
  for (auto& entry : pkg->archive_->EntryNames()) {
    if (entry.empty() || entry.back() == '/' || entry == kManifestEntry) continue;
    std::string asset = AssetBaseName(entry);
    auto& list = pkg->entries_[asset];
    // The lookup above creates an empty list for a new name, so each name enters order_ once:
    // "a/Back.png" and "b/Back.json" give one "Back" with two entries.
    if (list.empty()) pkg->order_.push_back(asset);
    list.push_back(entry);
  }
  OpenByName()[pkg->name_] = pkg;
  return pkg;
}

std::shared_ptr<AssetPackage> AssetPackage::FindOpen(const std::string& name) {
  auto it = OpenByName().find(name);
  if (it == OpenByName().end()) return nullptr;
  auto pkg = it->second.lock();
  return pkg && pkg->IsOpen() ? pkg : nullptr;
}

int AssetPackage::TimesOpened(const std::string& path) {
  auto it = OpenCounts().find(path);
  return it == OpenCounts().end() ? 0 : it->second;
}

void AssetPackage::ResetOpenCounts() { OpenCounts().clear(); }

std::vector<std::string> AssetPackage::AssetNames() const { return order_; }

bool AssetPackage::Contains(const std::string& assetName) const { return entries_.count(assetName) > 0; }

std::optional<std::string> AssetPackage::FindEntry(const std::string& assetName,
                                                   std::optional<std::type_index> type) const {
  auto it = entries_.find(assetName);
  if (it == entries_.end()) return std::nullopt;
  for (auto& entry : it->second) {
    std::string ext = AssetExtension(entry);
    // For entries Back.png and Back.json, a request for SceneObject passes over the sprite and
    // returns Back.json. Without a type, the first entry with a known extension wins, so a name
    // can be contained and still have nothing to load.
    if (type ? AssetDecoders::Matches(ext, *type) : AssetDecoders::Knows(ext)) return entry;
  }
  return std::nullopt;
}

AssetPtr AssetPackage::LoadEntry(const std::string& entry) const {
  // Looked up before the archive is checked, so an asset that was already read is still served
  // after Unload.
  if (auto it = loaded_.find(entry); it != loaded_.end()) return it->second;
  if (!archive_) {
    Console::Warning("asset package " + name_ + " is closed; " + entry + " was not read before it closed");
    return nullptr;
  }
  auto bytes = archive_->Read(entry);
  if (!bytes) return nullptr;
  AssetPtr asset = AssetDecoders::DecodeBytes(AssetExtension(entry), AssetBaseName(entry), *bytes);
  // Stored only once decoding has succeeded; after a throw the next load tries again.
  loaded_[entry] = asset;
  AssetOrigins::Note(asset, {{"asset", name_ + "/" + AssetBaseName(entry)}});
  return asset;
}

AssetPtr AssetPackage::Load(const std::string& assetName) const {
  auto entry = FindEntry(assetName, std::nullopt);
  return entry ? LoadEntry(*entry) : nullptr;
}

AssetPtr AssetPackage::Load(const std::string& assetName, std::type_index type) const {
  auto entry = FindEntry(assetName, type);
  return entry ? LoadEntry(*entry) : nullptr;
}

std::shared_ptr<AssetRequest> AssetPackage::LoadAsync(const std::string& assetName) const {
  // The request holds the package alive until it runs. It does not hold the archive open: after an
  // Unload in between, an entry not yet read gives null.
  auto self = shared_from_this();
  return std::make_shared<AssetRequest>([self, assetName] { return self->Load(assetName); });
}

std::shared_ptr<AssetRequest> AssetPackage::LoadAsync(const std::string& assetName, std::type_index type) const {
  auto self = shared_from_this();
  return std::make_shared<AssetRequest>([self, assetName, type] { return self->Load(assetName, type); });
}

std::shared_ptr<AssetPackageManifest> AssetPackage::ReadManifest() const {
  if (!archive_) throw std::runtime_error("asset package " + name_ + " is closed");
  auto text = archive_->ReadText(kManifestEntry);
  if (!text) throw std::runtime_error("asset package " + path_ + " holds no manifest (" + kManifestEntry + ")");
  return AssetPackageManifest::Parse(*text);
}

void AssetPackage::Unload() {
  archive_.reset();
  auto it = OpenByName().find(name_);
  // Another package of the same name may have taken the place in the map since; only this
  // package's own listing is removed.
  if (it != OpenByName().end() && it->second.lock().get() == this) OpenByName().erase(it);
}

}  // namespace engine
