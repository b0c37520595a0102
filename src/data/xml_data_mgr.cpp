/*
 * Keeps one described record per XML file, working from type descriptions so that one pair of
 * functions serves every type. Saving builds the whole document in memory through
 * xml::WriteContent and then replaces the file in the persistent folder. Loading picks a file,
 * parses it, checks the root name against the type and lets xml::ReadContent fill the caller's
 * record. Nothing is cached here.
 */
#include "data/xml_data_mgr.h"

#include <sstream>

#include "engine/io/file_system.h"
#include "engine/io/paths.h"

namespace MyFramework {

std::string XmlDataMgr::PathOf(const std::string& fileName) {
  return engine::Paths::PersistentDataPath() + "/" + fileName + ".xml";
}
std::string XmlDataMgr::FallbackPathOf(const std::string& fileName) {
  return engine::Paths::StreamingAssetsPath() + "/" + fileName + ".xml";
}

void XmlDataMgr::SaveRecord(const engine::reflect::TypeInfo& type, const void* record, const std::string& fileName) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version").set_value("1.0");
  decl.append_attribute("encoding").set_value("utf-8");
  pugi::xml_node root = doc.append_child(type.simpleName.c_str());
  root.append_attribute("xmlns:xsi").set_value("http://www.w3.org/2001/XMLSchema-instance");
  root.append_attribute("xmlns:xsd").set_value("http://www.w3.org/2001/XMLSchema");
  xml::WriteContent(type.valueType(), record, root);
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + out.str();
  engine::fs::WriteAllBytesAtomic(PathOf(fileName), text.data(), text.size());
}

bool XmlDataMgr::LoadRecord(const engine::reflect::TypeInfo& type, void* record, const std::string& fileName) {
  std::string path = PathOf(fileName);
  // The persistent copy wins outright: the two files are not merged, so a field missing from it is
  // not looked up in the streaming assets copy.
  if (!engine::fs::FileExists(path)) path = FallbackPathOf(fileName);
  if (!engine::fs::FileExists(path)) return false;
  std::string text = engine::fs::ReadAllText(path);
  pugi::xml_document doc;
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    throw xml::XmlValueError(path + " is not well-formed XML: " + parsed.description() + " (at byte " +
                             std::to_string(parsed.offset) + ")");
  }
  pugi::xml_node root = doc.document_element();
  if (type.simpleName != root.name())
    throw xml::XmlValueError(path + " holds a " + root.name() + ", not a " + type.simpleName);
  // Fields are assigned in place as they are found. If a later one throws, the earlier ones have
  // already changed.
  xml::ReadContent(type.valueType(), root, record, type.simpleName);
  return true;
}

std::shared_ptr<void> XmlDataMgr::LoadData(const engine::reflect::TypeInfo& dataType, const std::string& fileName) {
  if (!dataType.create) throw xml::XmlValueError(dataType.fullName + " cannot be made");
  std::shared_ptr<void> record = dataType.create();
  // The result is ignored because a missing file is no error here: the record then goes back as
  // create made it.
  LoadRecord(dataType, record.get(), fileName);
  return record;
}

}  // namespace MyFramework
