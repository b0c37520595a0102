// A dictionary that can be a field of an XML-stored record: its element holds,
// for each entry in order, the key's element and then the value's element, as
// the XML serializer writes a key or a value standing alone (<int>1</int>,
// <string>a</string>, <Item>...</Item>). An empty dictionary is an empty
// element.
#pragma once

#include <pugixml.hpp>

#include "core/ordered_map.h"
#include "data/xml_value.h"
#include "engine/reflect/type_of.h"

namespace MyFramework {

template <typename K, typename V>
class SerializerDictionary : public OrderedMap<K, V> {
 public:
  using OrderedMap<K, V>::OrderedMap;

  // No schema.
  const void* GetSchema() const { return nullptr; }
  // Appends the entries to the dictionary's element.
  void WriteXml(pugi::xml_node element) const {
    xml::WriteEntries(engine::reflect::TypeOf<SerializerDictionary>(), this, element);
  }
  // Adds the entries of the dictionary's element; a repeated key is an
  // xml::XmlValueError.
  void ReadXml(const pugi::xml_node& element) {
    xml::ReadEntries(engine::reflect::TypeOf<SerializerDictionary>(), element, this, "dictionary");
  }
};

}  // namespace MyFramework
