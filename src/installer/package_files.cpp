#include "installer/package_files.h"

#include <cctype>
#include <exception>
#include <string_view>

#include "core/log_mgr.h"
#include "download/download_validator.h"
#include "engine/io/file_system.h"

namespace skyloft {

namespace {
bool DeleteLogged(const std::string& path, const char* what) {
  try {
    return engine::fs::DeleteFile(path);
  } catch (const std::exception& ex) {
    MyFramework::LogMgr::Error(std::string(what) + " \"" + path + "\" cannot be deleted: " + ex.what());
    return false;
  }
}
}  // namespace

bool DeletePackageFile(const std::string& path) {
  const bool deleted = DeleteLogged(path, "package file");
  // Runs whatever the first deletion gave, so a validator left behind without its package goes
  // too.
  DeleteLogged(MyFramework::ValidatorPath(path), "validator file");
  return deleted;
}

bool IsPlainFileName(const std::optional<std::string>& name) {
  if (!name || name->empty() || *name == "." || *name == "..") return false;
  return name->find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

std::string PackageFileNameProblem(const std::optional<std::string>& name) {
  const std::string shown = "the package file name \"" + name.value_or("") + "\" ";
  if (!IsPlainFileName(name)) return shown + "is not a plain file name; nothing was downloaded";
  if (!name->ends_with(".apk")) return shown + "does not end in \".apk\"; nothing was downloaded";
  if (name->size() == 4) return shown + "has no name before \".apk\"; nothing was downloaded";
  if (*name == "installer.apk") return shown + "is the installer's own file; nothing was downloaded";
  return "";
}

bool IsPackageFileEnding(const std::string& fileName) { return fileName.ends_with(".apk"); }

int DeletePackageFiles(const std::string& folder) {
  if (!engine::fs::DirectoryExists(folder)) return 0;
  int deleted = 0;
  const std::string validatorOfPackage = std::string(".apk") + MyFramework::kValidatorSuffix;
  for (const auto& path : engine::fs::ListFiles(folder)) {
    const std::string name = engine::fs::FileName(path);
    // A validator whose package file is already gone goes too.
    if (name.ends_with(validatorOfPackage)) {
      DeleteLogged(path, "validator file");
      continue;
    }
    // By the name's ending, not its extension: ".apk" alone has none.
    if (!IsPackageFileEnding(name)) continue;
    if (DeletePackageFile(path)) ++deleted;
  }
  return deleted;
}

}  // namespace skyloft
