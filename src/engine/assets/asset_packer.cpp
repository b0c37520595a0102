#include "engine/assets/asset_packer.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/assets/asset_decoders.h"
#include "engine/assets/asset_package.h"
#include "engine/assets/asset_package_manifest.h"
#include "engine/assets/template.h"
#include "engine/assets/widget_types.h"
#include "engine/reflect/registry.h"
#include "engine/scene/component.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"

namespace engine {

namespace stdfs = std::filesystem;

namespace {

constexpr const char* kResourcesFolder = "Resources";
constexpr const char* kPackageInfo = "package.json";

// entry name (relative path) -> file on disk, for one package
using Files = std::map<std::string, std::string>;

void Collect(const stdfs::path& dir, Files& out) {
  // A missing folder adds nothing, so callers need not check for one.
  if (!stdfs::is_directory(dir)) return;
  for (auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    // The generic form has forward slashes on every platform, which is the only separator the
    // asset name functions split at.
    std::string rel = stdfs::relative(e.path(), dir).generic_string();
    // A second call on the same map overwrites equal paths. Because the generated folder is
    // collected last, its file wins over the source's.
    out[rel] = e.path().string();
  }
}

std::vector<std::string> ReadDependencies(const std::string& file) {
  auto doc = nlohmann::json::parse(fs::ReadAllText(file), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(file + " is not a JSON object");
  std::vector<std::string> deps;
  if (auto it = doc.find("dependencies"); it != doc.end()) {
    if (!it->is_array()) throw std::runtime_error(file + ": \"dependencies\" must be a list of package names");
    for (auto& d : *it) {
      if (!d.is_string()) throw std::runtime_error(file + ": \"dependencies\" must be a list of package names");
      deps.push_back(d.get<std::string>());
    }
  }
  return deps;
}

// Names every component type and setting of a template that this build does
// not know, so a typo shows in the build and not only when the panel opens.
// Warnings only: a type may come from a part the packing binary leaves out.
void CheckTemplate(const std::string& file, const TemplateNode& node, const std::string& where,
                   std::vector<std::string>& warnings) {
  RegisterWidgetTypes();
  std::string here = where.empty() ? node.name : where + "/" + node.name;
  for (auto& c : node.components) {
    const auto* info = reflect::Registry::Find(c.type);
    if (!info || !info->IsComponent()) {
      warnings.push_back(file + ": " + here + ": no component type \"" + c.type + "\" in this build");
      continue;
    }
    for (auto& [key, value] : c.settings.items()) {
      if (!info->FindField(key)) {
        warnings.push_back(file + ": " + here + ": " + c.type + " has no setting \"" + key + "\"");
      }
    }
  }
  for (auto& child : node.children) CheckTemplate(file, child, here, warnings);
}

}  // namespace

AssetPackReport PackAssets(const std::string& sourceDir, const std::string& generatedDir, const std::string& outDir) {
  if (!stdfs::is_directory(sourceDir)) throw std::runtime_error("asset source folder " + sourceDir + " does not exist");
  AssetPackReport report;
  std::map<std::string, Files> packages;
  std::map<std::string, std::vector<std::string>> deps;
  std::set<std::string> folders;
  for (const std::string& root : {sourceDir, generatedDir}) {
    if (root.empty() || !stdfs::is_directory(root)) continue;
    for (auto& e : stdfs::directory_iterator(root)) {
      if (e.is_directory()) folders.insert(e.path().filename().string());
    }
  }
  for (auto& name : folders) {
    if (name == kResourcesFolder) continue;
    // A folder that exists only in the generated tree makes no package; generated files just add
    // to a source folder.
    if (!stdfs::is_directory(stdfs::path(sourceDir) / name)) continue;
    if (name == AssetPackage::kMainPackageName) throw std::runtime_error("\"" + name + "\" is the main package's name; rename that folder");
    Files files;
    Collect(stdfs::path(sourceDir) / name, files);
    if (!generatedDir.empty()) Collect(stdfs::path(generatedDir) / name, files);
    deps[name] = {};
    // Only the file at the top of the folder matches, since keys are relative paths. It is removed
    // from the map so that it is not packed as a template.
    if (auto it = files.find(kPackageInfo); it != files.end()) {
      deps[name] = ReadDependencies(it->second);
      files.erase(it);
    }
    bool any = false;
    // Sources in .svg are skipped when packing, so a folder with nothing else would give an empty
    // archive.
    for (auto& [entry, file] : files) any = any || AssetExtension(entry) != ".svg";
    if (!any) {
      // A zip archive cannot be empty: an empty folder is no package.
      report.warnings.push_back("asset folder " + name + " holds nothing to pack; no package made");
      // With the name gone from the graph, any package that still depends on it makes Build throw.
      deps.erase(name);
      continue;
    }
    packages[name] = std::move(files);
  }

  // Built before the output folder is touched, so a cycle or an unknown dependency leaves the
  // earlier output as it was.
  std::string manifest = AssetPackageManifest::Build(deps);
  stdfs::create_directories(stdfs::path(outDir) / "Android");
  // Package files of folders that are gone would still load: remove them.
  for (auto& e : stdfs::directory_iterator(stdfs::path(outDir) / "Android")) {
    std::string n = e.path().filename().string();
    // This also clears .tmp files left by a run that failed, unless a package bears that name.
    if (e.is_regular_file() && n != AssetPackage::kMainPackageName && !packages.count(n)) stdfs::remove(e.path());
  }

  for (auto& [name, files] : packages) {
    std::set<std::pair<std::string, std::string>> seen;  // (asset name, type)
    std::string target = outDir + "/Android/" + name;
    std::string temp = target + ".tmp";
    {
      // The archive is written under a temporary name and renamed after it is closed, so a failure
      // halfway does not leave a partial file under the package's name.
      ZipWriter zip(temp);
      for (auto& [entry, file] : files) {
        std::string ext = AssetExtension(entry);
        if (ext == ".svg") continue;
        if (!AssetDecoders::Knows(ext)) {
          report.warnings.push_back(file + ": no loader reads \"" + ext + "\" files; packed but never loaded");
        } else {
          // The key uses the decoded type, not the extension: a/Notes.txt and b/Notes.bytes are
          // both TextAsset and collide, while Back.png and Back.json may stand side by side.
          // Folders do not tell assets apart.
          auto key = std::make_pair(AssetBaseName(entry), std::string(AssetDecoders::TypeOf(ext)->name()));
          if (!seen.insert(key).second) {
            throw std::runtime_error("package " + name + " has two assets named " + key.first + " of one type (" + file + ")");
          }
        }
        auto bytes = fs::ReadAllBytes(file);
        if (ext == ".json") {
          // Parsed only to check it; the archive gets the original bytes.
          auto tmpl = Template::Parse(AssetBaseName(entry), std::string(bytes.begin(), bytes.end()));
          CheckTemplate(file, tmpl->Root(), "", report.warnings);
        }
        zip.Add(entry, bytes);
        ++report.entries;
      }
      zip.Close();
    }
    stdfs::rename(temp, target);
  }
  {
    std::string target = outDir + "/Android/" + AssetPackage::kMainPackageName;
    ZipWriter zip(target + ".tmp");
    zip.Add(AssetPackage::kManifestEntry, manifest);
    zip.Close();
    stdfs::rename(target + ".tmp", target);
  }
  // Read back from the manifest so that the report lists packages in dependency order, where the
  // map would give them by name.
  report.packages = AssetPackageManifest::Parse(manifest)->GetAllPackages();

  // Resources: mirrored, so a file removed from the source goes from the
  // output too.
  stdfs::path resOut = stdfs::path(outDir) / kResourcesFolder;
  stdfs::remove_all(resOut);
  for (const std::string& root : {sourceDir, generatedDir}) {
    if (root.empty()) continue;
    Files files;
    Collect(stdfs::path(root) / kResourcesFolder, files);
    for (auto& [entry, file] : files) {
      stdfs::path target = resOut / entry;
      stdfs::create_directories(target.parent_path());
      // Overwriting lets a generated file replace a source file of the same path, as in the
      // packages.
      stdfs::copy_file(file, target, stdfs::copy_options::overwrite_existing);
      ++report.resources;
    }
  }
  return report;
}

}  // namespace engine
