// The engine's stored settings: a persistent key-value store of 32-bit
// integers, 32-bit floats and texts, in the SQLite file settings.sqlite in
// the persistent data folder. Changes are held in memory and written to the
// file, in one transaction, by Save(); a run that ends without Save keeps
// the file as it was. A key holds one kind at a time: reading it as another
// kind gives the default.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace engine {

class Settings {
 public:
  static Settings& Instance();

  int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  float GetFloat(const std::string& key, float defaultValue = 0);
  std::string GetString(const std::string& key, const std::string& defaultValue = "");
  void SetInt(const std::string& key, int32_t value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key);
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Writes the changes to the file; throws std::runtime_error when it
  // cannot (the changes stay pending).
  void Save();

  // The file of the current persistent data folder.
  static std::string FilePath();
  // Forgets the open file and unsaved changes (tests, a changed folder).
  void Reset();

  ~Settings();

 private:
  Settings() = default;
  using Value = std::variant<int32_t, float, std::string>;
  void EnsureLoaded();
  sqlite3* Open(bool create);
  const Value* Find(const std::string& key);
  void Put(const std::string& key, Value value);

  std::string path_;
  bool loaded_ = false;
  bool cleared_ = false;                              // DeleteAll since the last save
  std::map<std::string, Value> values_;               // what the app sees
  std::map<std::string, std::optional<Value>> pending_;  // unsaved changes; none = deleted
};

}  // namespace engine
