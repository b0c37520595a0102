// `pack-assets`: packs the asset source folder into the package files and
// resources the app loads (the build runs it; see cmake/Assets.cmake).
#include <cstdio>

#include "cli/command.h"
#include "cli/handed_over_commands.h"
#include "engine/assets/asset_packer.h"
// The framework's components, so the packing step knows them when it checks
// the templates (their descriptions register where their headers are used).
#include "ui/image_group.h"
#include "ui/item_list.h"
#include "ui/list_item.h"
#include "ui/loop_list.h"
#include "ui/m_button.h"
#include "ui/ui_mgr.h"
#include "ui/ui_template.h"

namespace skyloft::cli {

namespace {

int PackMain(const ParsedCommand& args) {
  if (!args.Arguments().empty()) throw UsageError("unexpected argument \"" + args.Arguments().front() + "\"");
  const std::string source = args.Get("source", ""), generated = args.Get("generated", ""), out = args.Get("out", "");
  if (source.empty() || out.empty()) throw UsageError("--source and --out are needed");
  auto report = engine::PackAssets(source, generated, out);
  for (auto& w : report.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  std::printf("packed %zu assets into %zu packages and copied %zu resources to %s\n", report.entries,
              report.packages.size(), report.resources, out.c_str());
  return 0;
}

Registration reg({PackAssetsSpec(), PackMain});

}  // namespace
}  // namespace skyloft::cli
