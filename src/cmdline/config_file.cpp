#include "cmdline/config_file.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace skyloft::cmdline {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Where each group header and each key stands in the text: GLib keeps no
// line numbers, so the lines are read here the way it reads them.
struct Lines {
  std::map<std::string, int> groups;
  std::map<std::pair<std::string, std::string>, int> keys;
  std::vector<std::string> text;
};

Lines LocateLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  std::string line, group;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    lines.text.push_back(line);
    const std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      group = t.substr(1, t.size() - 2);
      if (!lines.groups.count(group)) lines.groups[group] = number;
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    lines.keys[{group, Trim(t.substr(0, eq))}] = number;
  }
  return lines;
}

// The line GLib's message is about: the one it quotes, when it quotes one.
int LineOfMessage(const Lines& lines, const std::string& message) {
  for (size_t i = 0; i < lines.text.size(); ++i) {
    const std::string t = Trim(lines.text[i]);
    if (!t.empty() && t[0] != '#' && message.find(t) != std::string::npos) return static_cast<int>(i) + 1;
  }
  // A file must start with a group: the first line that says anything.
  for (size_t i = 0; i < lines.text.size(); ++i) {
    const std::string t = Trim(lines.text[i]);
    if (!t.empty() && t[0] != '#') return static_cast<int>(i) + 1;
  }
  return 0;
}

struct KeyFileDeleter {
  void operator()(GKeyFile* f) const { g_key_file_free(f); }
};

}  // namespace

ConfigFile ConfigFile::Load(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    const bool missing = error && error->domain == G_FILE_ERROR &&
                         (error->code == G_FILE_ERROR_NOENT || error->code == G_FILE_ERROR_NOTDIR);
    std::string message = error ? error->message : "cannot be read";
    g_clear_error(&error);
    if (missing) {
      ConfigFile none;
      none.path_ = path;
      return none;
    }
    throw ConfigError(path + ": " + message);
  }
  std::string text(contents, length);
  g_free(contents);
  return Parse(text, path);
}

ConfigFile ConfigFile::Parse(const std::string& text, const std::string& path) {
  ConfigFile config;
  config.path_ = path;
  config.loaded_ = true;
  const Lines lines = LocateLines(text);
  std::unique_ptr<GKeyFile, KeyFileDeleter> file(g_key_file_new());
  GError* error = nullptr;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
    std::string message = error ? error->message : "not a key file";
    g_clear_error(&error);
    throw ConfigError(config.Where(LineOfMessage(lines, message)) + message);
  }
  gsize groupCount = 0;
  gchar** groups = g_key_file_get_groups(file.get(), &groupCount);
  for (gsize g = 0; g < groupCount; ++g) {
    const std::string name = groups[g];
    Group& group = config.groups_[name];
    auto at = lines.groups.find(name);
    group.line = at == lines.groups.end() ? 0 : at->second;
    config.groupOrder_.push_back(name);
    gsize keyCount = 0;
    gchar** keys = g_key_file_get_keys(file.get(), groups[g], &keyCount, nullptr);
    for (gsize k = 0; keys && k < keyCount; ++k) {
      Entry entry;
      auto line = lines.keys.find({name, keys[k]});
      entry.line = line == lines.keys.end() ? group.line : line->second;
      gchar* value = g_key_file_get_string(file.get(), groups[g], keys[k], &error);
      if (!value) {
        std::string message = error ? error->message : "unreadable value";
        g_clear_error(&error);
        g_strfreev(keys);
        g_strfreev(groups);
        throw ConfigError(config.Where(entry.line) + message);
      }
      entry.value = value;
      g_free(value);
      if (!group.entries.count(keys[k])) group.order.push_back(keys[k]);
      group.entries[keys[k]] = entry;
    }
    g_strfreev(keys);
  }
  g_strfreev(groups);
  return config;
}

std::vector<std::string> ConfigFile::Groups() const { return groupOrder_; }

int ConfigFile::GroupLine(const std::string& group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? 0 : it->second.line;
}

std::vector<std::string> ConfigFile::Keys(const std::string& group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? std::vector<std::string>{} : it->second.order;
}

std::optional<ConfigFile::Entry> ConfigFile::Find(const std::string& group, const std::string& key) const {
  auto g = groups_.find(group);
  if (g == groups_.end()) return std::nullopt;
  auto k = g->second.entries.find(key);
  if (k == g->second.entries.end()) return std::nullopt;
  return k->second;
}

std::string ConfigFile::Location(int line) const {
  return line > 0 ? path_ + ":" + std::to_string(line) : path_;
}

std::string DefaultConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/skyloft-installer/config.ini";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/skyloft-installer/config.ini";
  return {};
}

std::optional<bool> ParseBoolean(const std::string& text) {
  const std::string t = Trim(text);
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  return std::nullopt;
}

}  // namespace skyloft::cmdline
