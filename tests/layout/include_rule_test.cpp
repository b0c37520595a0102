// Every include under src/, quoted or in angle brackets, keeps to the layers
// drawn in ARCHITECTURE.md. The table below is that drawing: levels bottom up,
// each engine folder and each app folder a row of its own. A folder includes
// itself, the folders of the levels below it and, on its own level, what the
// level's order allows. A third-party library's headers are included only by
// the rows that name it; the platform's own headers (the C++ and C libraries,
// POSIX) anywhere; any other header is a library the table does not know.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// How the folders of one level may include each other.
enum class Order {
  Listed,    // a folder includes those listed before it on its level
  Apart,     // none of its level
  Together,  // every folder of its level (they call each other)
};

struct Row {
  std::string folder;                  // "engine/io", "data"
  std::vector<std::string> libraries;  // third-party libraries it may include
  // When set, the only folders below it that it may include (a folder name,
  // or a prefix ending in '/' such as "engine/").
  std::vector<std::string> only = {};
};

struct Level {
  std::string name;
  Order order;
  std::vector<Row> rows;
};

struct Library {
  std::string name;
  std::vector<std::string> headerPrefixes;
};

const std::vector<Library>& Libraries() {
  static const std::vector<Library> libraries = {
      {"SDL", {"SDL"}},
      {"X11", {"X11/"}},
      {"cairo", {"cairo"}},
      {"pango", {"pango/"}},
      {"libcurl", {"curl/"}},
      {"SQLite", {"sqlite3"}},
      {"GLib", {"glib", "gio/", "gobject/"}},
      {"libzip", {"zip.h", "zipconf.h"}},
      {"libpng", {"png.h", "pngconf.h", "libpng"}},
      {"libjpeg", {"jpeglib.h", "jerror.h", "jconfig.h", "jmorecfg.h"}},
      {"nlohmann JSON", {"nlohmann/"}},
      {"simdjson", {"simdjson"}},
      {"pugixml", {"pugixml", "pugiconfig"}},
      {"cpp-httplib", {"httplib.h"}},
  };
  return libraries;
}

const std::vector<Level>& Levels() {
  static const std::vector<Level> levels = {
      {"engine base",
       Order::Listed,
       {{"engine/memory", {}},
        {"engine/events", {}},
        {"engine/reflect", {"nlohmann JSON"}},
        {"engine/image", {"libpng", "libjpeg"}},
        {"engine/text", {}},
        {"engine/io", {"SQLite", "libzip"}},
        {"engine/loop", {}}}},
      {"engine scene", Order::Listed, {{"engine/scene", {}}}},
      {"engine widgets", Order::Listed, {{"engine/widgets", {}}}},
      {"engine render", Order::Listed, {{"engine/render", {"cairo", "pango"}}}},
      {"engine subsystems",
       Order::Listed,
       {{"engine/nrbf", {}},
        {"engine/process", {"GLib"}},
        {"engine/net", {"libcurl"}},
        {"engine/audio", {"SDL"}},
        {"engine/android", {}},
        {"engine/analytics", {"nlohmann JSON"}},
        {"engine/assets", {"nlohmann JSON"}},
        {"engine/window", {"SDL", "X11", "cairo"}}}},
      {"framework base", Order::Listed, {{"core", {}}}},
      {"stores", Order::Apart, {{"data", {"nlohmann JSON", "pugixml"}}, {"res", {}}}},
      {"framework subsystems", Order::Apart, {{"download", {}}, {"ui", {}}, {"host", {}}}},
      {"app", Order::Together, {{"installer", {"nlohmann JSON", "simdjson"}}, {"update", {}}, {"screens", {}}}},
      // The hosts answer the bridge: they see the engine and the host
      // operations, never the app.
      {"hosts",
       Order::Apart,
       {{"sim", {"cpp-httplib", "nlohmann JSON"}, {"engine/", "host"}},
        {"adb", {"nlohmann JSON"}, {"engine/", "host"}}}},
      // The fleet drives many headsets through the adb host with the app's
      // downloads and catalogue rules, and shows no panel.
      {"fleet", Order::Listed, {{"fleet", {}, {"engine/", "core", "download", "installer", "adb"}}}},
      {"start-up", Order::Listed, {{"startup", {}}}},
      {"command line", Order::Listed, {{"cmdline", {"GLib"}}, {"cli", {"nlohmann JSON"}}}},
  };
  return levels;
}

struct Place {
  size_t level;
  size_t index;
  const Row* row;
};

std::optional<Place> PlaceOf(const std::string& folder) {
  const auto& levels = Levels();
  for (size_t l = 0; l < levels.size(); ++l) {
    for (size_t i = 0; i < levels[l].rows.size(); ++i) {
      if (levels[l].rows[i].folder == folder) return Place{l, i, &levels[l].rows[i]};
    }
  }
  return std::nullopt;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The folder a path under src/ belongs to: "engine/<name>" for the engine's
// folders, else its first component; "" for a bare file name.
std::string FolderOf(const std::string& path) {
  auto slash = path.find('/');
  if (slash == std::string::npos) return "";
  std::string first = path.substr(0, slash);
  if (first != "engine") return first;
  auto second = path.find('/', slash + 1);
  return second == std::string::npos ? first : path.substr(0, second);
}

bool IsProjectFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (folder == "engine" || StartsWith(folder, "engine/")) return true;
  for (const auto& level : Levels()) {
    for (const auto& row : level.rows) {
      if (row.folder == folder) return true;
    }
  }
  return false;
}

const Library* LibraryOf(const std::string& header) {
  for (const auto& library : Libraries()) {
    for (const auto& prefix : library.headerPrefixes) {
      if (StartsWith(header, prefix)) return &library;
    }
  }
  return nullptr;
}

// The C++ library's headers (no extension) and the C and POSIX headers the
// platform itself provides.
bool IsPlatformHeader(const std::string& header) {
  static const std::set<std::string> posix = {"unistd.h", "fcntl.h", "poll.h",   "signal.h", "dlfcn.h",
                                              "malloc.h", "errno.h", "cxxabi.h", "pthread.h", "spawn.h",
                                              "termios.h", "netdb.h", "time.h", "stdio.h", "stdlib.h",
                                              "string.h"};
  if (header.find('/') == std::string::npos && header.find('.') == std::string::npos) return true;
  return posix.count(header) || StartsWith(header, "sys/") || StartsWith(header, "netinet/") ||
         StartsWith(header, "arpa/");
}

// Why `from` may not include a header of `to`, or "" when it may.
std::string FolderRefusal(const std::string& from, const std::string& to) {
  if (from == to) return "";
  auto a = PlaceOf(from);
  auto b = PlaceOf(to);
  if (!b) return "includes a folder the table has no row for";
  if (a->level < b->level) return "includes a level above its own";
  if (a->level == b->level) {
    switch (Levels()[a->level].order) {
      case Order::Together:
        return "";
      case Order::Apart:
        return "includes a folder of its own level";
      case Order::Listed:
        return a->index > b->index ? "" : "includes a folder after it on its own level";
    }
  }
  const auto& only = a->row->only;
  if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& o) {
        return o.back() == '/' ? StartsWith(to, o) : to == o;
      })) {
    return "includes a folder below it that its row does not name";
  }
  return "";
}

struct Breach {
  std::string file;  // relative to the scanned tree
  int line;
  std::string include;
  std::string why;
};

// Why the file (in `folder`, which has a row) may not include `header`, or "".
std::string IncludeRefusal(const std::string& folder, const std::string& header, bool quoted) {
  const std::string target = FolderOf(header);
  if (IsProjectFolder(target)) return FolderRefusal(folder, target);
  if (const Library* library = LibraryOf(header)) {
    const auto& allowed = PlaceOf(folder)->row->libraries;
    return std::find(allowed.begin(), allowed.end(), library->name) == allowed.end()
               ? "includes " + library->name + ", which its row does not name"
               : "";
  }
  if (IsPlatformHeader(header)) return "";
  if (quoted && target.empty()) return "";  // a header beside the file
  return "includes a header of a library the table does not know";
}

std::vector<Breach> BreachesUnder(const fs::path& src) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
  std::vector<Breach> breaches;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string rel = fs::relative(path, src).generic_string();
    const std::string folder = FolderOf(rel);
    if (!PlaceOf(folder)) {
      breaches.push_back({rel, 0, "", "lies in a folder the table has no row for"});
      continue;
    }
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (!std::regex_search(text, m, include_line)) continue;
      std::string why = IncludeRefusal(folder, m[2].str(), m[1].str() == "\"");
      if (!why.empty()) breaches.push_back({rel, number, m[2].str(), why});
    }
  }
  return breaches;
}

TEST(IncludeRuleTest, EveryFolderUnderSrcHasARowAndEveryRowAFolder) {
  const fs::path src = fs::path(SKYLOFT_SOURCE_DIR) / "src";
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    std::string name = entry.path().filename().string();
    if (name != "engine") {
      folders.insert(name);
      continue;
    }
    for (const auto& sub : fs::directory_iterator(entry.path())) {
      if (sub.is_directory()) folders.insert("engine/" + sub.path().filename().string());
    }
  }
  for (const auto& folder : folders) {
    EXPECT_TRUE(PlaceOf(folder)) << "src/" << folder << " has no row in the include rule";
  }
  for (const auto& level : Levels()) {
    for (const auto& row : level.rows) {
      EXPECT_TRUE(folders.count(row.folder)) << "the include rule's row " << row.folder << " names no folder";
    }
  }
}

TEST(IncludeRuleTest, NoIncludeUnderSrcBreaksTheTable) {
  for (const auto& b : BreachesUnder(fs::path(SKYLOFT_SOURCE_DIR) / "src")) {
    ADD_FAILURE() << "src/" << b.file << ":" << b.line << " " << b.why << ": " << b.include;
  }
}

// A small tree with one include of each kind, allowed or not, so the scan and
// the table's reading are known to catch every breach and pass the rest.
TEST(IncludeRuleTest, EachKindOfBreachIsCaught) {
  struct Case {
    std::string file;
    std::string line;
    std::string why;  // "" when the include is allowed
  };
  const std::vector<Case> cases = {
      // Allowed: below, earlier on a listed level, together, the platform, beside.
      {"engine/loop/a.h", "#include \"engine/io/console.h\"", ""},
      {"engine/widgets/a.h", "#include <engine/scene/scene.h>", ""},
      {"screens/a.h", "#include \"installer/install_mgr.h\"", ""},
      {"installer/a.h", "#include \"screens/install_panel.h\"", ""},
      {"engine/io/a.cpp", "  #  include <sqlite3.h>", ""},
      {"sim/a.cpp", "#include <httplib.h>", ""},
      {"core/a.h", "#include <vector>", ""},
      {"core/b.h", "#include <sys/stat.h>", ""},
      {"core/c.h", "#include \"c_parts.h\"", ""},
      {"cli/a.cpp", "#include \"engine/window/window.h\"", ""},
      // Breaches.
      {"engine/io/b.h", "#include \"engine/render/text_markup.h\"", "includes a level above its own"},
      {"core/d.h", "#include <ui/ui_mgr.h>", "includes a level above its own"},
      {"engine/loop/b.h", "#include \"engine/widgets/sprite.h\"", "includes a level above its own"},
      {"engine/io/c.h", "#include \"engine/loop/clock.h\"", "includes a folder after it on its own level"},
      {"ui/a.h", "#include \"download/download_mgr.h\"", "includes a folder of its own level"},
      {"sim/b.h", "#include \"installer/install_mgr.h\"", "includes a folder below it that its row does not name"},
      {"installer/b.cpp", "#include <sqlite3.h>", "includes SQLite, which its row does not name"},
      {"ui/b.cpp", "#include \"httplib.h\"", "includes cpp-httplib, which its row does not name"},
      {"engine/scene/a.cpp", "#include <nlohmann/json.hpp>", "includes nlohmann JSON, which its row does not name"},
      {"data/a.cpp", "#include <zlib.h>", "includes a header of a library the table does not know"},
      {"core/e.h", "#include \"engine/shiny/thing.h\"", "includes a folder the table has no row for"},
      {"shiny/a.h", "#include <vector>", "lies in a folder the table has no row for"},
  };
  const fs::path root = fs::temp_directory_path() / ("include-rule-" + std::to_string(::getpid()));
  std::map<std::string, std::string> expected;
  for (const auto& c : cases) {
    fs::create_directories((root / c.file).parent_path());
    std::ofstream(root / c.file) << "// fixture\n" << c.line << "\n";
    if (!c.why.empty()) expected[c.file] = c.why;
  }
  auto breaches = BreachesUnder(root);
  fs::remove_all(root);
  std::map<std::string, std::string> seen;
  for (const auto& b : breaches) seen[b.file] = b.why;
  EXPECT_EQ(seen, expected);
}

}  // namespace
