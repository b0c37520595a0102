// The user's config file: defaults for the long options of each command, in
// a group named after the command, and groups that several commands share
// ([adb]). Read with GLib's key-file reader; every group and key keeps the
// line it was written on, so an error can name it.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace skyloft::cmdline {

// A config file that cannot be used: the message starts with "FILE:LINE: ".
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ConfigFile {
 public:
  struct Entry {
    std::string value;  // unescaped as GLib reads a string
    int line = 0;
  };

  // No file: nothing set.
  ConfigFile() = default;

  // Reads `path`; a missing file is an empty config. Throws ConfigError when
  // the file cannot be read or is not a key file.
  static ConfigFile Load(const std::string& path);
  // The same from text, `path` naming it in errors.
  static ConfigFile Parse(const std::string& text, const std::string& path);

  const std::string& Path() const { return path_; }
  bool Loaded() const { return loaded_; }

  std::vector<std::string> Groups() const;
  int GroupLine(const std::string& group) const;
  std::vector<std::string> Keys(const std::string& group) const;
  std::optional<Entry> Find(const std::string& group, const std::string& key) const;

  // "FILE:LINE" (or "FILE" for line 0).
  std::string Location(int line) const;
  // "FILE:LINE: ", the start of an error about that line.
  std::string Where(int line) const { return Location(line) + ": "; }

 private:
  struct Group {
    int line = 0;
    std::map<std::string, Entry> entries;
    std::vector<std::string> order;
  };
  std::string path_;
  bool loaded_ = false;
  std::map<std::string, Group> groups_;
  std::vector<std::string> groupOrder_;
};

// $XDG_CONFIG_HOME/skyloft-installer/config.ini, or
// ~/.config/skyloft-installer/config.ini; empty when neither is set.
std::string DefaultConfigPath();

// Reads a flag's value as GLib does ("true", "false", "1", "0"); nullopt
// for anything else.
std::optional<bool> ParseBoolean(const std::string& text);

}  // namespace skyloft::cmdline
