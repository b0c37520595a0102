/*
 * Loads read-only tables into typed containers and moves saved values between files and memory as
 * whole byte blocks. For a table, Init turns each configured name into a record type and a
 * container type, and LoadTable walks the file's bytes with a TableReader, filling records field
 * by field through their reflection data. Container factories come from a registry that must be
 * filled before Init runs. A finished container goes into InitData, where GetInitData finds it by
 * simple name. The save and load half only handles bytes and graphs; the typed templates in the
 * header do the conversion.
 */
#include "data/binary_data_mgr.h"

#include <cstring>

#include "core/cache_files.h"
#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace MyFramework {

using engine::reflect::Field;
using engine::reflect::Kind;
using engine::reflect::TypeInfo;

namespace {

// A static local rather than a plain global: SKYLOFT_TABLE_CONTAINER registers from initializers
// of namespace-scope variables, which can run before this file's own globals exist. The map is
// built at the first call, whoever makes it.
std::map<std::string, std::function<std::shared_ptr<IData>()>>& Containers() {
  static std::map<std::string, std::function<std::shared_ptr<IData>()>> containers;
  return containers;
}

// Reads one table file's rows; positions are checked against the buffer.
class TableReader {
 public:
  // The reader keeps a reference to the buffer, so the bytes must outlive it; the path serves the
  // error messages only.
  TableReader(const std::vector<uint8_t>& bytes, std::string path) : b_(bytes), path_(std::move(path)) {}

  // Copied with memcpy because a value may start at any offset, for instance right after a text of
  // odd length. The bytes are taken in the machine's own order.
  int32_t Int32(const char* what) {
    Need(4, what);
    int32_t v;
    std::memcpy(&v, b_.data() + pos_, 4);
    pos_ += 4;
    return v;
  }
  float Single(const char* what) {
    Need(4, what);
    float v;
    std::memcpy(&v, b_.data() + pos_, 4);
    pos_ += 4;
    return v;
  }
  bool Boolean(const char* what) {
    Need(1, what);
    return b_[pos_++] != 0;
  }
  // A text is a 4-byte length and then that many bytes with no terminator, so "abc" moves the
  // position by 7. The sign is tested before the cast to size_t, which would turn -1 into a huge
  // count.
  std::string Text(const char* what) {
    int32_t n = Int32(what);
    if (n < 0) Fail(std::string("negative text length in ") + what);
    Need(static_cast<size_t>(n), what);
    std::string s(reinterpret_cast<const char*>(b_.data() + pos_), static_cast<size_t>(n));
    pos_ += static_cast<size_t>(n);
    return s;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw TableLoadError("table " + path_ + ": " + what + " (at byte " + std::to_string(pos_) + ")");
  }

 private:
  // Each read passes here before it moves pos_, so pos_ stays within the buffer and the
  // subtraction cannot wrap, while pos_ + n could. With 10 bytes and pos_ at 8, a 4-byte read
  // fails because 4 > 2.
  void Need(size_t n, const char* what) const {
    if (n > b_.size() - pos_) Fail(std::string("the data ends inside ") + what);
  }
  const std::vector<uint8_t>& b_;
  std::string path_;
  size_t pos_ = 0;
};

}  // namespace

// Registering the same full name again replaces the earlier factory.
void RegisterTableContainer(const TypeInfo& type, std::function<std::shared_ptr<IData>()> make) {
  Containers()[type.fullName] = std::move(make);
}

std::string BinaryDataMgr::SAVE_PATH() { return engine::Paths::PersistentDataPath() + "/User/"; }
std::string BinaryDataMgr::Init_Path() { return engine::Paths::PersistentDataPath() + "/Data/"; }
std::string BinaryDataMgr::PathOf(const std::string& fileName) { return SAVE_PATH() + fileName + ".data"; }

void BinaryDataMgr::Init() {
  for (const std::string& name : skyloft::InitDataConfig::dataConfig()) {
    // The name "Item" needs the types ItemInfo and ItemData, and LoadTable then reads
    // ItemData.bytes.
    const TypeInfo* info = engine::reflect::Registry::Find(name + "Info");
    const TypeInfo* data = engine::reflect::Registry::Find(name + "Data");
    if (!info) throw TableLoadError("table " + name + ": no record type " + name + "Info");
    if (!data) throw TableLoadError("table " + name + ": no container type " + name + "Data");
    LoadTable(*info, *data);
  }
}

// Checks the types before it touches the file, and stores the container only after the last row,
// so a table that fails leaves InitData as it was.
void BinaryDataMgr::LoadTable(const TypeInfo& infoType, const TypeInfo& dataType) {
  const std::string path = Init_Path() + dataType.simpleName + ".bytes";
  if (InitData.count(dataType.simpleName)) throw TableLoadError("table " + path + ": " + dataType.simpleName + " is already loaded");
  auto factory = Containers().find(dataType.fullName);
  if (factory == Containers().end())
    throw TableLoadError("table " + path + ": " + dataType.fullName + " is not a table container");
  const Field* dic = dataType.FindField("dataDic");
  // Types are compared by the address of their descriptors. The match must be exact because rows
  // are later inserted through untyped pointers.
  if (!dic || dic->type->kind != Kind::Dict || &dic->type->Element() != &infoType.valueType())
    throw TableLoadError("table " + path + ": " + dataType.fullName + " has no dataDic map of " + infoType.fullName);
  if (!infoType.create) throw TableLoadError("table " + path + ": " + infoType.fullName + " cannot be made");

  if (!engine::fs::FileExists(path)) throw TableLoadError("table " + path + " does not exist");
  std::vector<uint8_t> bytes = engine::fs::ReadAllBytes(path);  // opened and closed inside
  TableReader in(bytes, path);
  // The file starts with the row count and the name of the key field; the rows follow without
  // separators. A count of zero gives an empty container.
  int32_t rows = in.Int32("the row count");
  std::string keyName = in.Text("the key name");
  const Field* key = infoType.FindField(keyName);
  if (!key) in.Fail("the key \"" + keyName + "\" is not a field of " + infoType.fullName);
  if (key->type != &dic->type->Key()) in.Fail("the key \"" + keyName + "\" is not of dataDic's key type");

  std::shared_ptr<IData> container = factory->second();
  void* map = dic->Ptr(container.get());
  for (int32_t row = 0; row < rows; ++row) {
    std::shared_ptr<void> record = infoType.create();
    // Fields are read in the order of the type's field list, which must therefore match the column
    // order of the file.
    for (const Field& f : infoType.fields) {
      const std::string& type = f.type->shortName;
      void* p = f.Ptr(record.get());
      if (type == "Int32" && f.type->kind == Kind::Int32) {
        *static_cast<int32_t*>(p) = in.Int32(f.name.c_str());
      } else if (type == "Single") {
        *static_cast<float*>(p) = in.Single(f.name.c_str());
      } else if (type == "Boolean") {
        *static_cast<bool*>(p) = in.Boolean(f.name.c_str());
      } else if (type == "String") {
        f.type->SetText(p, in.Text(f.name.c_str()));
      }
      // Any other type takes no bytes and keeps the record's default.
    }
    // The key is the record's own field, so it is passed only now that the whole row has been
    // read.
    if (!dic->type->dictInsert(map, key->Ptr(record.get()), record.get()))
      in.Fail("row " + std::to_string(row) + " repeats a key");
  }
  InitData.emplace(dataType.simpleName, std::move(container));
}

void BinaryDataMgr::SaveBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  const std::string dir = SAVE_PATH();
  if (!engine::fs::DirectoryExists(dir)) engine::fs::CreateDirectories(dir);
  // A save that would write back what the file already holds (a load saves
  // the maps it read) leaves the file alone: the flushes of a replacement
  // cost more than reading it.
  const std::string path = PathOf(fileName);
  if (engine::fs::FileHolds(path, bytes.data(), bytes.size())) {
    engine::fs::RemoveSaveLeftovers(path);
    return;
  }
  engine::fs::WriteAllBytesAtomic(path, bytes.data(), bytes.size());
}

std::optional<engine::fs::FileBytes> BinaryDataMgr::LoadBytes(const std::string& fileName) {
  const std::string path = PathOf(fileName);
  if (!engine::fs::FileExists(path)) return std::nullopt;
  return engine::fs::ReadFileBytes(path);
}

// Gives the untyped graph, for callers that do not know the stored type.
std::optional<engine::nrbf::Graph> BinaryDataMgr::LoadData(const std::string& fileName) {
  std::optional<engine::fs::FileBytes> bytes = LoadBytes(fileName);
  if (!bytes) return std::nullopt;
  return engine::nrbf::Read(*bytes).graph;
}

}  // namespace MyFramework
