// The registry of described types by name. Every type declared with the
// SKYLOFT_REFLECT macros adds itself when the program starts, as long as the
// header that declares it is part of a linked translation unit (a type whose
// header nobody includes is not linked from the static library: call
// engine::reflect::Register<T>() once where such types must be found).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/type_info.h"

namespace engine::reflect {

class Registry {
 public:
  // Adds a type; a second type under an existing full name replaces nothing
  // and returns false. Simple names shared by several types resolve to the
  // first one added.
  static bool Add(const TypeInfo& type);
  static bool AddEnum(const EnumInfo& type);
  // By full name ("MyFramework.MButton") or simple name ("MButton"); null
  // when unknown.
  static const TypeInfo* Find(std::string_view name);
  static const EnumInfo* FindEnum(std::string_view name);
  static std::vector<const TypeInfo*> All();
};

}  // namespace engine::reflect
