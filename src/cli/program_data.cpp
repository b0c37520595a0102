#include "cli/program_data.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>


namespace skyloft::cli {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kShareFolder = "share/skyloft-installer";

stdfs::path ExecutableDir() {
  std::error_code ec;
  stdfs::path exe = stdfs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error("cannot find the program's own executable (/proc/self/exe)");
  return exe.parent_path();
}

}  // namespace

std::string ProgramDataDir() {
  const stdfs::path bin = ExecutableDir();
  // PREFIX/bin/skyloft-installer, or PREFIX/libexec/skyloft-installer/ for
  // the window program.
  const stdfs::path installed = (bin.parent_path() / kShareFolder).lexically_normal();
  const stdfs::path fromLibexec = (bin.parent_path().parent_path() / kShareFolder).lexically_normal();
  std::error_code ec;
  if (stdfs::is_directory(installed / "assets", ec)) return installed.string();
  if (bin.parent_path().filename() == "libexec" && stdfs::is_directory(fromLibexec / "assets", ec)) {
    return fromLibexec.string();
  }
  // The build folder: the program beside the assets the build packed.
  if (stdfs::is_directory(bin / "assets", ec)) return bin.string();
  return installed.string();
}

std::string HelperProgramPath(const std::string& name) {
  const stdfs::path bin = ExecutableDir();
  std::error_code ec;
  const stdfs::path beside = bin / name;
  if (stdfs::exists(beside, ec)) return beside.string();
  return (bin.parent_path() / "libexec/skyloft-installer" / name).lexically_normal().string();
}

std::string DefaultAssetsDir() { return ProgramDataDir() + "/assets"; }
std::string DefaultDemoContentDir() { return ProgramDataDir() + "/demo-content"; }

}  // namespace skyloft::cli
