// `pack-assets`: packs the asset source folder into the package files and
// resources the app loads (the build runs it; see cmake/Assets.cmake).
#include <cstdio>

#include "cli/command.h"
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

int PackMain(const std::vector<std::string>& args) {
  std::string source, generated, out;
  for (size_t i = 0; i < args.size(); ++i) {
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
      return args[++i];
    };
    if (args[i] == "--source") {
      source = value();
    } else if (args[i] == "--generated") {
      generated = value();
    } else if (args[i] == "--out") {
      out = value();
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  if (source.empty() || out.empty()) throw UsageError("--source and --out are needed");
  auto report = engine::PackAssets(source, generated, out);
  for (auto& w : report.warnings) std::fprintf(stderr, "warning: %s\n", w.c_str());
  std::printf("packed %zu assets into %zu packages and copied %zu resources to %s\n", report.entries,
              report.packages.size(), report.resources, out.c_str());
  return 0;
}

Registration reg({"pack-assets", "pack-assets --source DIR [--generated DIR] --out DIR",
                  "pack the asset source folders into package files and resources (a build step)", PackMain,
                  "options:\n"
                  "  --source DIR     the asset sources: one folder per package, Resources/ copied as it is\n"
                  "  --generated DIR  files made from the sources (PNG drawn from SVG), packed in their place\n"
                  "  --out DIR        where the packages (Android/) and resources (Resources/) go\n"});

}  // namespace
}  // namespace skyloft::cli
