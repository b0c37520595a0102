#include "cli/assets_check.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "engine/assets/asset_package.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/io/zip_archive.h"

namespace skyloft::cli {

namespace {

namespace stdfs = std::filesystem;

bool Readable(const stdfs::path& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

void CheckAssetsDir(const std::string& dir) {
  std::error_code ec;
  const stdfs::path root(dir);
  const std::string named = "assets folder " + dir;
  if (!stdfs::exists(root, ec)) throw std::runtime_error(named + " does not exist");
  if (!stdfs::is_directory(root, ec)) throw std::runtime_error(named + " is not a folder");
  if (::access(root.c_str(), R_OK | X_OK) != 0) throw std::runtime_error(named + " cannot be read");
  const stdfs::path android = root / "Android";
  const stdfs::path main = android / engine::AssetPackage::kMainPackageName;
  const std::string mainName = std::string("Android/") + engine::AssetPackage::kMainPackageName;
  if (!stdfs::is_regular_file(main, ec)) {
    throw std::runtime_error(named + " has no main asset package " + mainName);
  }
  if (!Readable(main)) throw std::runtime_error(named + ": its main asset package " + mainName + " cannot be read");
  std::shared_ptr<engine::AssetPackageManifest> manifest;
  try {
    engine::ZipArchive archive(main.string());
    auto text = archive.ReadText(engine::AssetPackage::kManifestEntry);
    if (!text) throw std::runtime_error(std::string("it holds no ") + engine::AssetPackage::kManifestEntry);
    manifest = engine::AssetPackageManifest::Parse(*text);
    if (!manifest) throw std::runtime_error("its manifest cannot be read");
  } catch (const std::exception& e) {
    throw std::runtime_error(named + ": the main asset package " + mainName + " is damaged: " + e.what());
  }
  for (const auto& package : manifest->GetAllPackages()) {
    const stdfs::path file = android / package;
    if (!stdfs::is_regular_file(file, ec)) {
      throw std::runtime_error(named + " has no asset package Android/" + package + " (the main package names it)");
    }
    if (!Readable(file)) throw std::runtime_error(named + ": its asset package Android/" + package + " cannot be read");
  }
}

}  // namespace skyloft::cli
