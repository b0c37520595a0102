#include "fleet/fleet_plan.h"

#include <unordered_set>

#include "installer/installer_data.h"
#include "installer/package_address.h"
#include "installer/package_files.h"

namespace skyloft::fleet {

HeadsetPlan PlanHeadset(const std::optional<std::string>& catalogue, const std::vector<std::string>& installedIds,
                        const std::set<int32_t>& only, const std::string& packageFolder) {
  HeadsetPlan plan;
  if (!catalogue || catalogue->empty()) {
    plan.catalogueProblem = "the headset has no catalogue of the main app (start the main app once, or give --catalogue FILE)";
    return plan;
  }
  std::optional<InstallerData> data;
  try {
    data = InstallerData::FromJson(*catalogue);
  } catch (const CatalogueError& e) {
    plan.catalogueProblem = std::string("the catalogue cannot be read: ") + e.what();
    return plan;
  }
  const InstallerData::Records* records = nullptr;
  if (data) {
    auto replacing = data->installDic.find(1);
    auto adding = data->installDic.find(0);
    if (replacing != data->installDic.end() && !replacing->second.empty()) {
      records = &replacing->second;
    } else if (adding != data->installDic.end() && !adding->second.empty()) {
      records = &adding->second;
    }
  }
  if (!records) {
    plan.catalogueProblem = "the catalogue lists no packages";
    return plan;
  }
  // As the list counts installed packages: those whose id holds
  // "com.environment".
  std::unordered_set<std::string> installed;
  for (const auto& id : installedIds) {
    if (id.find("com.environment") != std::string::npos) installed.insert(id);
  }
  std::unordered_set<int32_t> seen;
  for (const auto& [key, r] : *records) {
    if (r.type != 0 || !seen.insert(r.id).second) continue;
    if (!only.empty() && !only.count(r.id)) continue;
    FleetPackage p;
    p.id = r.id;
    p.name = r.name.value_or("");
    p.apkName = r.apkName.value_or("");
    p.packageName = r.packageName.value_or("");
    p.refusal = PackageFileNameProblem(r.apkName);
    if (p.refusal.empty()) p.url = PackageAddress(packageFolder, r);
    (installed.count(p.packageName) ? plan.there : plan.toInstall).push_back(std::move(p));
  }
  return plan;
}

}  // namespace skyloft::fleet
