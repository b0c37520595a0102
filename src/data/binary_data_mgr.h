// The framework's binary store.
//
// Persistence: any described value (see engine/reflect) is saved whole as one
// MS-NRBF stream in persistent data folder + "/User/" + name + ".data" and
// loaded back whole. A save goes to a temporary file in the same folder that
// is flushed and renamed over the old one, so a crash or power loss leaves
// either the old file or the new one, never a mix.
//
// Tables: read-only ".bytes" tables in persistent data folder + "/Data/",
// one per name of InitDataConfig.dataConfig, read into containers found by
// name: the record type Name + "Info" and the container type Name + "Data"
// (declared with SKYLOFT_REFLECT and SKYLOFT_TABLE_CONTAINER; the container
// derives from IData and has a map field dataDic from the key field's type to
// the record type).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/single_base.h"
#include "engine/io/file_system.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/nrbf/nrbf_graph.h"
#include "engine/reflect/reflect.h"

namespace MyFramework {

// Marker of table containers.
class IData {
 public:
  virtual ~IData() = default;
};

// A table that cannot be loaded: missing file, unknown type, short data,
// repeated key, container already registered.
class TableLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Makes table containers of a described type by name.
void RegisterTableContainer(const engine::reflect::TypeInfo& type, std::function<std::shared_ptr<IData>()> make);
template <typename T>
bool RegisterTableContainer() {
  RegisterTableContainer(engine::reflect::InfoOf<T>(), [] { return std::make_shared<T>(); });
  return true;
}
// Right after SKYLOFT_REFLECT of a container type, in its namespace.
#define SKYLOFT_TABLE_CONTAINER(Type) \
  [[maybe_unused]] inline const bool skyloft_table_container_##Type = ::MyFramework::RegisterTableContainer<Type>();

class BinaryDataMgr : public SingleBase<BinaryDataMgr> {
  friend class SingleBase<BinaryDataMgr>;

 public:
  // Persistent data folder + "/User/" and + "/Data/", recomputed on each use.
  static std::string SAVE_PATH();
  static std::string Init_Path();

  // Loaded table containers by the container type's simple name.
  std::map<std::string, std::shared_ptr<IData>> InitData;

  // Loads every table named in InitDataConfig.dataConfig, in order. The
  // first table that fails raises TableLoadError; the ones before it stay.
  void Init();
  void LoadTable(const engine::reflect::TypeInfo& infoType, const engine::reflect::TypeInfo& dataType);

  template <typename T>
  std::shared_ptr<T> GetInitData() const {
    auto it = InitData.find(engine::reflect::InfoOf<T>().simpleName);
    if (it == InitData.end()) return nullptr;
    return std::dynamic_pointer_cast<T>(it->second);
  }

  // Saves a value under a file name without extension. A value that cannot
  // be stored raises nrbf::FormatError and leaves the earlier file as it was;
  // a file that cannot be written raises std::runtime_error.
  template <typename T>
  void SaveData(const std::string& fileName, const T& data) {
    SaveBytes(fileName, engine::BinarySerializer::Serialize(data));
  }
  // The same with the arguments in value-first order.
  template <typename T>
    requires(!std::is_convertible_v<const T&, std::string>)
  void SaveData(const T& data, const std::string& fileName) {
    SaveData(fileName, data);
  }

  // The stored graph, or none when the file does not exist. A file that
  // cannot be read raises nrbf::FormatError.
  std::optional<engine::nrbf::Graph> LoadData(const std::string& fileName);
  // The stored value when the file's root is a T; none when the file does
  // not exist or holds another type.
  template <typename T>
  std::optional<T> LoadData(const std::string& fileName) {
    std::optional<engine::fs::FileBytes> bytes = LoadBytes(fileName);
    if (!bytes) return std::nullopt;
    return engine::BinarySerializer::Deserialize<T>(*bytes);
  }

  static std::string PathOf(const std::string& fileName);

 private:
  BinaryDataMgr() = default;
  void SaveBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);
  // The stored bytes, or none when the file does not exist.
  std::optional<engine::fs::FileBytes> LoadBytes(const std::string& fileName);
};

}  // namespace MyFramework
