// Every quoted include under src/ keeps to the layers: a folder includes only
// itself and the folders its rule names. The rule, bottom up:
//   engine/                      only engine/
//   core/                        engine/, core/
//   data/, res/                  engine/, core/, and themselves
//   download/, ui/, host/        what is below them, and themselves
//   installer/, update/, screens/  each other and everything below
//   startup/                     every app folder
//   sim/, adb/                   engine/, host/, and themselves
//   cmdline/                     only itself (the commands' descriptions)
//   cli/                         everything
// and nothing includes cli/ or startup/ but cli/ (and startup/ itself).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Folders = std::set<std::string>;

const std::map<std::string, Folders>& AllowedIncludes() {
  static const std::map<std::string, Folders> rule = [] {
    const Folders base = {"engine", "core"};
    const Folders stores = {"engine", "core", "data", "res"};
    const Folders subsystems = {"engine", "core", "data", "res", "download", "ui", "host"};
    const Folders app = {"engine", "core", "data", "res", "download", "ui", "host", "installer", "update", "screens"};
    auto with = [](Folders set, std::initializer_list<std::string> more) {
      set.insert(more);
      return set;
    };
    std::map<std::string, Folders> r;
    r["engine"] = {"engine"};
    r["core"] = base;
    r["data"] = with(base, {"data"});
    r["res"] = with(base, {"res"});
    r["download"] = with(stores, {"download"});
    r["ui"] = with(stores, {"ui"});
    r["host"] = with(stores, {"host"});
    r["installer"] = app;
    r["update"] = app;
    r["screens"] = app;
    r["startup"] = with(app, {"startup", "sim", "adb"});
    r["sim"] = {"engine", "host", "sim"};
    r["adb"] = {"engine", "host", "adb"};
    r["cmdline"] = {"cmdline"};
    r["cli"] = with(app, {"startup", "sim", "adb", "cmdline", "cli"});
    return r;
  }();
  return rule;
}

struct Breach {
  std::string file;
  int line;
  std::string include;
};

// The first path component of a quoted include, or "" for a system header.
std::string FolderOf(const std::string& include) {
  auto slash = include.find('/');
  return slash == std::string::npos ? "" : include.substr(0, slash);
}

std::vector<Breach> BreachesUnder(const fs::path& src) {
  static const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Breach> breaches;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string rel = fs::relative(entry.path(), src).generic_string();
    const std::string folder = FolderOf(rel);
    std::ifstream in(entry.path());
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(text, m, include_line)) continue;
      const std::string target = FolderOf(m[1].str());
      if (target.empty()) continue;  // a header beside the file, or a library's
      auto rule = AllowedIncludes().find(folder);
      if (rule == AllowedIncludes().end() || !rule->second.count(target)) {
        breaches.push_back({rel, number, m[1].str()});
      }
    }
  }
  return breaches;
}

TEST(IncludeRuleTest, EveryFolderUnderSrcHasARule) {
  for (const auto& entry : fs::directory_iterator(fs::path(SKYLOFT_SOURCE_DIR) / "src")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(AllowedIncludes().count(entry.path().filename().string()))
        << "src/" << entry.path().filename().string() << " has no place in the include rule";
  }
}

TEST(IncludeRuleTest, NoIncludeReachesAboveItsLayer) {
  auto breaches = BreachesUnder(fs::path(SKYLOFT_SOURCE_DIR) / "src");
  for (const auto& b : breaches) {
    ADD_FAILURE() << "src/" << b.file << ":" << b.line << " includes \"" << b.include << "\"";
  }
}

TEST(IncludeRuleTest, TheCheckSeesABreach) {
  // A small tree with one include of each kind, so the scan itself is known to work.
  fs::path root = fs::temp_directory_path() / ("include-rule-" + std::to_string(::getpid()));
  fs::create_directories(root / "engine");
  fs::create_directories(root / "core");
  std::ofstream(root / "engine" / "a.h") << "#include <vector>\n#include \"engine/b.h\"\n  #  include \"core/c.h\"\n";
  std::ofstream(root / "core" / "c.h") << "#include \"engine/b.h\"\n#include \"cli/main.h\"\n";
  auto breaches = BreachesUnder(root);
  fs::remove_all(root);
  ASSERT_EQ(breaches.size(), 2u);
  std::set<std::string> seen;
  for (const auto& b : breaches) seen.insert(b.file + ":" + std::to_string(b.line) + " " + b.include);
  EXPECT_EQ(seen, (std::set<std::string>{"engine/a.h:3 core/c.h", "core/c.h:2 cli/main.h"}));
}

}  // namespace
