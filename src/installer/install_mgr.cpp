#include "installer/install_mgr.h"

#include <algorithm>

#include "core/string_dic.h"
#include "engine/io/paths.h"
#include "host/host_message_routes.h"
#include "installer/package_files.h"
#include "screens/install_panel.h"
#include "ui/ui_mgr.h"

namespace skyloft {

using MyFramework::EUILayer;
using MyFramework::UIMgr;

InstallMgr::InstallMgr() {
  apkRoot = engine::Paths::PersistentDataPath() + "/";
  remoteUrl = StringDic::Get(1).value_or("");
  // The bridge hands the host's messages for the installer on to this one
  // instance.
  HostMessageRoutes::installDone = [](const Text& result) { InstallMgr::Instance().OnInstallDone(result); };
  HostMessageRoutes::backFromMainApp = [](const Text& result) { InstallMgr::Instance().OnBackFromMainApp(result); };
  HostMessageRoutes::installLog = [](const Text& line) { InstallMgr::Instance().OnHostLog(line); };
}

StateInfo* InstallMgr::GetStateById(const InfoForInstaller& info) {
  auto it = stateDic.find(info.id);
  return it == stateDic.end() ? nullptr : &it->second;
}

InstallPanel* InstallMgr::OpenPanel() { return UIMgr::Instance().GetPanel<InstallPanel>(); }

void InstallMgr::RefreshRow(int32_t id) {
  InstallPanel* panel = OpenPanel();
  if (!panel) return;
  // A package that was removed from the list has no row to redraw.
  auto it = idIndexMap.find(id);
  if (it == idIndexMap.end()) return;
  panel->RefreshListItem(it->second);
}

void InstallMgr::RebuildIndexMap() {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(listScenes_.size());
  for (size_t i = 0; i < listScenes_.size(); ++i) {
    pairs.emplace_back((sceneDic.begin() + listScenes_[i])->first, static_cast<int32_t>(i));
  }
  AssignIndexMap(std::move(pairs));
}

void InstallMgr::RebuildIndexMap(const std::vector<int32_t>& ids) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(listScenes_.size());
  for (size_t i = 0; i < listScenes_.size(); ++i) pairs.emplace_back(ids[listScenes_[i]], static_cast<int32_t>(i));
  AssignIndexMap(std::move(pairs));
}

void InstallMgr::AssignIndexMap(std::vector<std::pair<int32_t, int32_t>> pairs) {
  // The list is two runs of ascending ids (not installed, installed): one
  // merge of the two runs sorts it.
  auto second = std::is_sorted_until(pairs.begin(), pairs.end(),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
  // Rows with ids 3, 9, 1, 5 give (3,0), (9,1), (1,2), (5,3); the second run starts at (1,2) and
  // the merge yields (1,2), (3,0), (5,3), (9,1). If the ids ascend throughout, second is the end
  // and nothing moves.
  std::inplace_merge(pairs.begin(), second, pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  idIndexMap.AssignSorted(std::move(pairs));
}

bool InstallMgr::IsPlainFileName(const Text& name) { return skyloft::IsPlainFileName(name); }

std::string InstallMgr::PackageFileNameProblem(const Text& name) { return skyloft::PackageFileNameProblem(name); }

bool InstallMgr::IsPackageFileName(const Text& name) { return PackageFileNameProblem(name).empty(); }

// A paused download counts, since its task stays in downloadTaskDic. curInstallingScene keeps its
// value after an install ends, so it names a running install only together with isInstalling.
bool InstallMgr::IsUnderWay(int32_t id) const {
  auto listed = [id](const InfoForInstaller& info) { return info.id == id; };
  return downloadTaskDic.contains(id) || std::any_of(downloadQueue.begin(), downloadQueue.end(), listed) ||
         std::any_of(installQueue.begin(), installQueue.end(), listed) ||
         (isInstalling && curInstallingScene && curInstallingScene->id == id);
}

}  // namespace skyloft
