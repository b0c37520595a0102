// The XML store: one record per file in persistent data folder + "/" + name
// + ".xml" (UTF-8, no byte order mark), read from there or else from the
// streaming assets folder, or a default record when neither has the file.
// The document is the platform XML serializer's: an XML declaration naming
// UTF-8 and a root element named after the record's type (see xml_value.h).
#pragma once

#include <memory>
#include <string>

#include "core/single_base.h"
#include "data/xml_value.h"
#include "engine/reflect/reflect.h"

namespace MyFramework {

class XmlDataMgr : public SingleBase<XmlDataMgr> {
  friend class SingleBase<XmlDataMgr>;

 public:
  // The document is made whole before the file is touched, then replaces the
  // file (temporary file and rename); the folder is not created.
  template <typename T>
  void SaveData(const T& data, const std::string& fileName) {
    SaveRecord(engine::reflect::InfoOf<T>(), &data, fileName);
  }
  // Never none. XML that is not well-formed or not of this record raises
  // xml::XmlValueError.
  template <typename T>
  T LoadData(const std::string& fileName) {
    T value{};
    LoadRecord(engine::reflect::InfoOf<T>(), &value, fileName);
    return value;
  }
  std::shared_ptr<void> LoadData(const engine::reflect::TypeInfo& dataType, const std::string& fileName);

  void SaveRecord(const engine::reflect::TypeInfo& type, const void* record, const std::string& fileName);
  // Returns whether a file was found (else the record is left as it was).
  bool LoadRecord(const engine::reflect::TypeInfo& type, void* record, const std::string& fileName);

  static std::string PathOf(const std::string& fileName);           // persistent data folder
  static std::string FallbackPathOf(const std::string& fileName);   // streaming assets folder

 private:
  XmlDataMgr() = default;
};

}  // namespace MyFramework
