// Described values as XML elements, in the document conventions of the
// platform's XML serializer: a record is an element named after its type
// with one child element per field; numbers and booleans in invariant form
// ("true"/"false", floats as the shortest text that reads back the same),
// enumerations by name; a missing text has no element; a list holds one
// element per item, named after the item's type (int, string, float,
// boolean, or the record's name); a dictionary alternates key and value
// elements (see SerializerDictionary).
#pragma once

#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "engine/reflect/type_info.h"

namespace MyFramework::xml {

class XmlValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The element name of a value of this type standing alone.
std::string ElementName(const engine::reflect::ValueType& type);

// Fills `element` (already named) with the content of the value.
void WriteContent(const engine::reflect::ValueType& type, const void* value, pugi::xml_node element);
// Reads the content of `element` into the value.
void ReadContent(const engine::reflect::ValueType& type, const pugi::xml_node& element, void* value,
                 const std::string& where);

void WriteEntries(const engine::reflect::ValueType& dictType, const void* dict, pugi::xml_node element);
void ReadEntries(const engine::reflect::ValueType& dictType, const pugi::xml_node& element, void* dict,
                 const std::string& where);

}  // namespace MyFramework::xml
