/*
 * Keeps the process-wide tables from names to type and enum descriptors. The tables hold plain
 * pointers, so a descriptor must stay alive as long as lookups go on, and no lock guards them.
 */
#include "engine/reflect/registry.h"

#include <map>

namespace engine::reflect {
namespace {

struct Tables {
  // std::less<> lets Find search with a string_view without building a string.
  std::map<std::string, const TypeInfo*, std::less<>> byFull;
  std::map<std::string, const TypeInfo*, std::less<>> bySimple;
  std::vector<const TypeInfo*> inOrder;
  std::map<std::string, const EnumInfo*, std::less<>> enumsByFull;
  std::map<std::string, const EnumInfo*, std::less<>> enumsBySimple;
};

// Built on first use, because Add runs from static initialisers in other translation units, whose
// order is not fixed.
Tables& T() {
  static Tables tables;
  return tables;
}

}  // namespace

bool Registry::Add(const TypeInfo& type) {
  Tables& t = T();
  if (!t.byFull.emplace(type.fullName, &type).second) return false;
  // emplace keeps an existing entry, so the first type keeps a shared simple name.
  t.bySimple.emplace(type.simpleName, &type);
  t.inOrder.push_back(&type);
  return true;
}

bool Registry::AddEnum(const EnumInfo& type) {
  Tables& t = T();
  if (!t.enumsByFull.emplace(type.fullName, &type).second) return false;
  t.enumsBySimple.emplace(type.simpleName, &type);
  return true;
}

const TypeInfo* Registry::Find(std::string_view name) {
  Tables& t = T();
  if (auto it = t.byFull.find(name); it != t.byFull.end()) return it->second;
  if (auto it = t.bySimple.find(name); it != t.bySimple.end()) return it->second;
  return nullptr;
}

const EnumInfo* Registry::FindEnum(std::string_view name) {
  Tables& t = T();
  if (auto it = t.enumsByFull.find(name); it != t.enumsByFull.end()) return it->second;
  if (auto it = t.enumsBySimple.find(name); it != t.enumsBySimple.end()) return it->second;
  return nullptr;
}

std::vector<const TypeInfo*> Registry::All() { return T().inOrder; }

}  // namespace engine::reflect
