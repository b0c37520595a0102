#include "engine/reflect/type_info.h"

#include "engine/reflect/packed_text.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/reflect/type_of.h"

namespace engine::reflect {

// Compares exact C++ types, so two types of the same kind still don't match.
void ValueType::Check(const std::type_info& asked) const {
  if (std::type_index(asked) != cppType) {
    throw std::logic_error("value of type " + shortName + " accessed as " +
                           detail::DemangledName(asked));
  }
}

int64_t ValueType::GetInteger(const void* p) const {
  switch (kind) {
    case Kind::Bool: return *static_cast<const bool*>(p) ? 1 : 0;
    case Kind::Int32: return *static_cast<const int32_t*>(p);
    case Kind::Int64: return *static_cast<const int64_t*>(p);
    // The cast drops the fraction towards zero: -2.7 gives -2.
    case Kind::Float: return static_cast<int64_t>(*static_cast<const float*>(p));
    case Kind::Double: return static_cast<int64_t>(*static_cast<const double*>(p));
    case Kind::Enum: return getEnum(p);
    default: throw std::logic_error(shortName + " is not a number");
  }
}

void ValueType::SetInteger(void* p, int64_t v) const {
  switch (kind) {
    case Kind::Bool: *static_cast<bool*>(p) = v != 0; return;
    // Keeps just the low 32 bits; callers that need a range check do it first, as
    // SetIntegerChecked does in json_value.cpp.
    case Kind::Int32: *static_cast<int32_t*>(p) = static_cast<int32_t>(v); return;
    case Kind::Int64: *static_cast<int64_t*>(p) = v; return;
    case Kind::Float: *static_cast<float*>(p) = static_cast<float>(v); return;
    case Kind::Double: *static_cast<double*>(p) = static_cast<double>(v); return;
    case Kind::Enum: setEnum(p, v); return;
    default: throw std::logic_error(shortName + " is not a number");
  }
}

void ValueType::SetNumber(void* p, double v) const {
  switch (kind) {
    case Kind::Float: *static_cast<float*>(p) = static_cast<float>(v); return;
    case Kind::Double: *static_cast<double*>(p) = v; return;
    // The fraction is lost before the kind is looked at, so 2.9 stores 2 in an integer and 0.5
    // stores false in a Bool.
    default: SetInteger(p, static_cast<int64_t>(v));
  }
}

std::optional<std::string> ValueType::GetText(const void* p) const {
  if (kind != Kind::Text) throw std::logic_error(shortName + " is not a text");
  if (packed) return *static_cast<const PackedText*>(p);
  if (optional) return *static_cast<const std::optional<std::string>*>(p);
  return *static_cast<const std::string*>(p);
}

void ValueType::SetText(void* p, std::optional<std::string> v) const {
  if (kind != Kind::Text) throw std::logic_error(shortName + " is not a text");
  if (packed) {
    *static_cast<PackedText*>(p) = v;
  } else if (optional) {
    *static_cast<std::optional<std::string>*>(p) = std::move(v);
  } else {
    *static_cast<std::string*>(p) = v ? std::move(*v) : std::string();
  }
}

std::optional<std::string_view> ValueType::ViewText(const void* p) const {
  if (kind != Kind::Text) throw std::logic_error(shortName + " is not a text");
  if (packed) {
    const auto& o = *static_cast<const PackedText*>(p);
    if (!o) return std::nullopt;
    return std::string_view(*o);
  }
  if (optional) {
    const auto& o = *static_cast<const std::optional<std::string>*>(p);
    if (!o) return std::nullopt;
    return std::string_view(*o);
  }
  return std::string_view(*static_cast<const std::string*>(p));
}

// When two names share a number, the first one declared is returned.
std::optional<std::string> EnumInfo::NameOf(int64_t value) const {
  for (const auto& [name, v] : values)
    if (v == value) return name;
  return std::nullopt;
}

std::optional<int64_t> EnumInfo::ValueOf(const std::string& name) const {
  for (const auto& [n, v] : values)
    if (n == name) return v;
  return std::nullopt;
}

// A linear search by exact name; the pointer leads into the fields vector and is invalidated if
// that vector grows.
const Field* TypeInfo::FindField(std::string_view name) const {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

const Method* TypeInfo::FindMethod(std::string_view name) const {
  for (const Method& m : methods)
    if (m.name == name) return &m;
  return nullptr;
}

namespace detail {

std::string SimpleNameOf(const std::string& fullName) {
  std::string name = fullName;
  // Type arguments go first, since they may hold separators of their own: "A.List<B.C>" becomes
  // "A.List" and then "List", where a search from the end would have found the dot before "C".
  if (auto lt = name.find_first_of("<`["); lt != std::string::npos) name = name.substr(0, lt);
  auto dot = name.rfind('.');
  auto colon = name.rfind("::");
  size_t cut = std::string::npos;
  if (dot != std::string::npos) cut = dot + 1;
  // The later separator wins: in "a::b.c" the dot gives 5 and the colons give 3, so the result is
  // "c".
  if (colon != std::string::npos && (cut == std::string::npos || colon + 2 > cut)) cut = colon + 2;
  return cut == std::string::npos ? name : name.substr(cut);
}

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  // __cxa_demangle allocates its result with malloc, so it is released with free, which also
  // accepts the null of a failed call.
  std::free(demangled);
  return name;
}

// Splits the macro's argument text, so "None, WaitForDownload" gives two names. MakeEnumInfo pairs
// them with the values by position, so order and count must agree.
std::vector<std::string> SplitNames(const char* names) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* c = names; *c; ++c) {
    if (*c == ',') {
      out.push_back(cur);
      cur.clear();
    } else if (*c != ' ' && *c != '\t' && *c != '\n') {
      cur += *c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace detail
}  // namespace engine::reflect
