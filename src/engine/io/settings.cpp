/*
 * Keeps settings in two maps: values_ answers reads, and pending_ lists what the next Save must
 * write. Reads, changes and saves first go through EnsureLoaded, which reads the file once per
 * path. A change goes into both maps, so reads see it at once. Save applies a DeleteAll first,
 * then the pending entries, and forgets them only after the commit.
 */
#include "engine/io/settings.h"

#include <sqlite3.h>

#include <stdexcept>

#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace engine {
namespace {

// These numbers are stored in the kind column, so changing one would misread existing files.
enum Kind { kInt = 0, kFloat = 1, kText = 2 };

class Statement {
 public:
  // When this throws, the destructor does not run, but a failed prepare leaves no statement to
  // finalize.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) Fail("prepare");
  }
  ~Statement() { sqlite3_finalize(s_); }
  sqlite3_stmt* get() { return s_; }
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("settings: cannot ") + what + ": " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The text is copied before sqlite3_free releases it; without one, the connection's own
    // message serves.
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw std::runtime_error("settings: " + msg);
  }
}

// Declare it before the statements on the same connection, so that it is destroyed after them:
// sqlite3_close refuses while a statement is not finalized.
struct Closer {
  sqlite3* db;
  ~Closer() { sqlite3_close(db); }
};

}  // namespace

Settings& Settings::Instance() {
  static Settings settings;
  return settings;
}

Settings::~Settings() = default;

std::string Settings::FilePath() { return Paths::PersistentDataPath() + "/settings.sqlite"; }

void Settings::Reset() {
  loaded_ = false;
  cleared_ = false;
  values_.clear();
  pending_.clear();
  path_.clear();
}

sqlite3* Settings::Open(bool create) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails; it carries the reason and must
    // still be closed.
    std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("settings: cannot open " + path_ + ": " + msg);
  }
  // Waits up to 2000 ms for another connection's lock before giving up.
  sqlite3_busy_timeout(db, 2000);
  return db;
}

void Settings::EnsureLoaded() {
  std::string path = FilePath();
  // A changed data folder makes the next access load from the new path, dropping unsaved changes
  // for the old one.
  if (loaded_ && path == path_) return;
  Reset();
  path_ = path;
  // Set before reading, so a missing or unreadable file is not tried again at every access.
  loaded_ = true;
  if (!fs::FileExists(path_)) return;
  try {
    sqlite3* db = Open(false);
    Closer closer{db};
    Statement q(db, "SELECT key, kind, value FROM settings");
    int rc;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
      std::string key(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)),
                      sqlite3_column_bytes(q.get(), 0));
      switch (sqlite3_column_int(q.get(), 1)) {
        case kInt: values_[key] = static_cast<int32_t>(sqlite3_column_int64(q.get(), 2)); break;
        case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(q.get(), 2)); break;
        default: {
          // A NULL value gives a null pointer and a length of 0, hence an empty string.
          const unsigned char* text = sqlite3_column_text(q.get(), 2);
          values_[key] = std::string(text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_bytes(q.get(), 2));
        }
      }
    }
    // The loop ends on any code but a row; only SQLITE_DONE means the whole table was read.
    if (rc != SQLITE_DONE) q.Fail("read");
  } catch (const std::exception& e) {
    // The app goes on with no stored settings; the file stays as it is
    // until a save replaces what it can.
    values_.clear();
    Console::Error(std::string("stored settings cannot be read: ") + e.what());
  }
}

const Settings::Value* Settings::Find(const std::string& key) {
  EnsureLoaded();
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

void Settings::Put(const std::string& key, Value value) {
  // Loading must come before the change, because a later load would reset both maps and lose it.
  EnsureLoaded();
  values_[key] = value;
  pending_[key] = std::move(value);
}

int32_t Settings::GetInt(const std::string& key, int32_t defaultValue) {
  const Value* v = Find(key);
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : defaultValue;
}
float Settings::GetFloat(const std::string& key, float defaultValue) {
  const Value* v = Find(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : defaultValue;
}
std::string Settings::GetString(const std::string& key, const std::string& defaultValue) {
  const Value* v = Find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : defaultValue;
}
void Settings::SetInt(const std::string& key, int32_t value) { Put(key, value); }
void Settings::SetFloat(const std::string& key, float value) { Put(key, value); }
void Settings::SetString(const std::string& key, const std::string& value) { Put(key, value); }
bool Settings::HasKey(const std::string& key) { return Find(key) != nullptr; }

void Settings::DeleteKey(const std::string& key) {
  EnsureLoaded();
  values_.erase(key);
  // The empty entry stays in the map to tell Save to delete the row.
  pending_[key] = std::nullopt;
}

void Settings::DeleteAll() {
  EnsureLoaded();
  values_.clear();
  // Earlier changes no longer matter, while later ones still apply: set a, DeleteAll, set b leaves
  // only b after Save.
  pending_.clear();
  cleared_ = true;
}

void Settings::Save() {
  EnsureLoaded();
  // With nothing to write, the file is neither created nor opened.
  if (pending_.empty() && !cleared_) return;
  fs::CreateDirectories(fs::DirectoryName(path_));
  sqlite3* db = Open(true);
  Closer closer{db};
  Exec(db, "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
  // Takes the write lock now, so waiting for another writer happens before any change. It stands
  // outside the try because a failed begin leaves nothing to roll back.
  Exec(db, "BEGIN IMMEDIATE");
  try {
    if (cleared_) Exec(db, "DELETE FROM settings");
    Statement put(db, "INSERT OR REPLACE INTO settings (key, kind, value) VALUES (?1, ?2, ?3)");
    Statement del(db, "DELETE FROM settings WHERE key = ?1");
    for (const auto& [key, value] : pending_) {
      sqlite3_stmt* s = value ? put.get() : del.get();
      // A statement that has been stepped must be reset before it accepts new bindings.
      sqlite3_reset(s);
      sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      if (value) {
        if (auto* i = std::get_if<int32_t>(&*value)) {
          sqlite3_bind_int(s, 2, kInt);
          sqlite3_bind_int64(s, 3, *i);
        } else if (auto* f = std::get_if<float>(&*value)) {
          sqlite3_bind_int(s, 2, kFloat);
          sqlite3_bind_double(s, 3, *f);
        } else {
          const std::string& t = std::get<std::string>(*value);
          sqlite3_bind_int(s, 2, kText);
          sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        }
      }
      if (sqlite3_step(s) != SQLITE_DONE) (value ? put : del).Fail("write");
    }
    Exec(db, "COMMIT");
  } catch (...) {
    // The result is ignored so that the first error reaches the caller.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Reached only after the commit; a failed save keeps its changes for another try.
  pending_.clear();
  cleared_ = false;
}

}  // namespace engine
