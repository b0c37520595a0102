// TypeOf<T>(): the ValueType of any describable C++ type, and the builder and
// macros that describe records, components and enumerations (see reflect.h).
#pragma once

#include <concepts>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/reflect/packed_text.h"
#include "engine/reflect/type_info.h"

namespace engine::reflect {

// Declared ahead of the builders because Build stores the addresses of TypeOf for element, key and
// value types. Keeping the function instead of calling it means that describing a list or map does
// not describe what it holds until someone asks.
template <typename T>
const ValueType& TypeOf();
template <typename T>
const TypeInfo& InfoOf();

namespace detail {

template <typename T>
struct IsVector : std::false_type {};
template <typename E, typename A>
struct IsVector<std::vector<E, A>> : std::true_type {};

// Maps are recognised by shape, so a map class outside the standard library qualifies too. Build
// also uses emplace's result as an iterator and bool pair, so a new map class has to return that.
template <typename T>
concept MapLike = requires(T m, const T cm) {
  typename T::key_type;
  typename T::mapped_type;
  m.emplace(std::declval<typename T::key_type>(), std::declval<typename T::mapped_type>());
  cm.begin();
  cm.size();
};

// True for std::unordered_map, false for std::map. It decides whether dictReserve does anything
// and is one of the two ways a map earns the address-giving inserts.
template <typename T>
concept Reservable = requires(T m) { m.reserve(size_t{1}); };
// Maps whose values keep their address while pairs are added.
template <typename T>
struct NodeBasedMap : std::false_type {};
// std::map has no reserve, so this specialisation is what gives it dictInsertMoveAt.
template <typename K, typename V, typename C, typename A>
struct NodeBasedMap<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct NodeBasedMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// A record is declared with SKYLOFT_REFLECT / SKYLOFT_REFLECT_BEGIN, which
// define SkyloftReflectType(T*) next to T, found by argument-dependent lookup.
template <typename T>
concept DeclaredRecord = requires(T* p) {
  { SkyloftReflectType(p) } -> std::same_as<const TypeInfo&>;
};
template <typename T>
concept DeclaredEnum = requires(T* p) {
  { SkyloftReflectEnum(p) } -> std::same_as<const EnumInfo&>;
};
// A setting wrapper that notes its changes (engine::Noted): reads with
// Get(), takes its value type by assignment.
template <typename M>
concept NotingSetting = requires(M& m, const M& c) {
  typename M::value_type;
  c.Get();
  m = std::declval<typename M::value_type>();
};
// The JSON type as seen from a template on T, so that nothing about it is
// looked at before a type of the Other kind is described: only the headers
// that give a type its to_json/from_json need the whole JSON library.
template <typename T>
struct JsonFor {
  using type = nlohmann::json;
};
template <typename T>
concept JsonConvertible = requires(const T& v, const typename JsonFor<T>::type& j, T& out) {
  static_cast<typename JsonFor<T>::type>(v);
  j.get_to(out);
};

std::string SimpleNameOf(const std::string& fullName);
std::string DemangledName(const std::type_info& type);
// "A, B,C" -> {"A", "B", "C"}
std::vector<std::string> SplitNames(const char* names);

// A type without a default constructor can still be described; its make then returns null, so
// callers must check the result. The shared_ptr<void> remembers how to destroy a T.
template <typename T>
std::shared_ptr<void> Make() {
  if constexpr (std::is_default_constructible_v<T>) {
    return std::make_shared<T>();
  } else {
    return nullptr;
  }
}
// For a type that cannot be copy-assigned this does nothing, and *to keeps its old value.
template <typename T>
void Copy(void* to, const void* from) {
  if constexpr (std::is_copy_assignable_v<T>) {
    *static_cast<T*>(to) = *static_cast<const T*>(from);
  }
}

// Taking the addresses of Make<T> and Copy<T> instantiates both for every described type, which is
// why they test T's abilities inside their bodies.
template <typename T>
ValueType Base(Kind kind, std::string shortName) {
  ValueType v;
  v.kind = kind;
  v.cppType = typeid(T);
  v.shortName = std::move(shortName);
  v.make = &Make<T>;
  v.copy = &Copy<T>;
  return v;
}

template <typename E>
const EnumInfo& EnumInfoOf() {
  if constexpr (DeclaredEnum<E>) {
    return SkyloftReflectEnum(static_cast<E*>(nullptr));
  } else {
    // Undeclared: known by its own name without C++ namespaces, the name
    // stored files give the app's enumerations; no named values.
    static const EnumInfo info = [] {
      EnumInfo e;
      e.simpleName = SimpleNameOf(DemangledName(typeid(E)));
      e.fullName = e.simpleName;
      return e;
    }();
    return info;
  }
}

template <typename T>
ValueType Build() {
  if constexpr (std::is_same_v<T, bool>) {
    return Base<T>(Kind::Bool, "Boolean");
  } else if constexpr (std::is_same_v<T, int32_t>) {
    return Base<T>(Kind::Int32, "Int32");
  } else if constexpr (std::is_same_v<T, int64_t>) {
    return Base<T>(Kind::Int64, "Int64");
  } else if constexpr (std::is_same_v<T, float>) {
    return Base<T>(Kind::Float, "Single");
  } else if constexpr (std::is_same_v<T, double>) {
    return Base<T>(Kind::Double, "Double");
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Base<T>(Kind::Text, "String");
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    ValueType v = Base<T>(Kind::Text, "String");
    v.optional = true;
    return v;
  } else if constexpr (std::is_same_v<T, PackedText>) {
    ValueType v = Base<T>(Kind::Text, "String");
    v.optional = true;
    v.packed = true;
    return v;
  } else if constexpr (std::is_enum_v<T>) {
    ValueType v = Base<T>(Kind::Enum, EnumInfoOf<T>().simpleName);
    v.enumInfo = &EnumInfoOf<T>;
    v.getEnum = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    v.setEnum = [](void* p, int64_t n) { *static_cast<T*>(p) = static_cast<T>(n); };
    return v;
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    ValueType v = Base<T>(Kind::List, "List`1");
    v.elementType = &TypeOf<E>;
    v.listSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
    v.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
    v.listAtConst = [](const void* p, size_t i) -> const void* { return &(*static_cast<const T*>(p))[i]; };
    v.listClear = [](void* p) { static_cast<T*>(p)->clear(); };
    v.listAppend = [](void* p) -> void* { return &static_cast<T*>(p)->emplace_back(); };
    v.listReserve = [](void* p, size_t n) { static_cast<T*>(p)->reserve(n); };
    return v;
  } else if constexpr (MapLike<T>) {
    using K = typename T::key_type;
    using V = typename T::mapped_type;
    ValueType v = Base<T>(Kind::Dict, "Dictionary`2");
    v.keyType = &TypeOf<K>;
    v.elementType = &TypeOf<V>;
    v.dictSize = [](const void* p) { return static_cast<const T*>(p)->size(); };
    v.dictClear = [](void* p) { static_cast<T*>(p)->clear(); };
    v.dictForEach = [](const void* p, const std::function<void(const void*, const void*)>& fn) {
      for (const auto& [k, val] : *static_cast<const T*>(p)) fn(&k, &val);
    };
    v.dictInsert = [](void* p, const void* k, const void* val) {
      return static_cast<T*>(p)
          ->emplace(*static_cast<const K*>(k), *static_cast<const V*>(val))
          .second;
    };
    v.dictInsertMove = [](void* p, void* k, void* val) {
      return static_cast<T*>(p)
          ->emplace(std::move(*static_cast<K*>(k)), std::move(*static_cast<V*>(val)))
          .second;
    };
    v.dictReserve = [](void* p, size_t n) {
      if constexpr (Reservable<T>) static_cast<T*>(p)->reserve(n);
    };
    if constexpr (Reservable<T> || NodeBasedMap<T>::value) {
      v.dictInsertMoveAt = [](void* p, void* k, void* val) -> void* {
        auto [it, added] =
            static_cast<T*>(p)->emplace(std::move(*static_cast<K*>(k)), std::move(*static_cast<V*>(val)));
        return added ? &it->second : nullptr;
      };
      if constexpr (std::is_default_constructible_v<V>) {
        v.dictEmplaceDefaultAt = [](void* p, void* k) -> void* {
          // Made in place where the map can (try_emplace with the key alone),
          // else moved in from a default value.
          if constexpr (requires(T& m, K&& key) { m.try_emplace(std::move(key)); }) {
            auto [it, added] = static_cast<T*>(p)->try_emplace(std::move(*static_cast<K*>(k)));
            return added ? &it->second : nullptr;
          } else {
            auto [it, added] = static_cast<T*>(p)->emplace(std::move(*static_cast<K*>(k)), V{});
            return added ? &it->second : nullptr;
          }
        };
        if constexpr (requires(T& m, K&& key) {
                        m.AppendUnindexed(std::move(key));
                        { m.IndexAppended() } -> std::same_as<bool>;
                      }) {
          v.dictAppendDefaultAt = [](void* p, void* k) -> void* {
            return &static_cast<T*>(p)->AppendUnindexed(std::move(*static_cast<K*>(k)));
          };
          v.dictIndexAppended = [](void* p) { return static_cast<T*>(p)->IndexAppended(); };
        }
      }
    }
    return v;
  } else if constexpr (DeclaredRecord<T>) {
    ValueType v = Base<T>(Kind::Record, SkyloftReflectType(static_cast<T*>(nullptr)).simpleName);
    v.recordInfo = &InfoOf<T>;
    return v;
  } else if constexpr (JsonConvertible<T>) {
    ValueType v = Base<T>(Kind::Other, SimpleNameOf(DemangledName(typeid(T))));
    using Json = typename JsonFor<T>::type;
    v.toJson = [](const void* p) { return Json(*static_cast<const T*>(p)); };
    v.fromJson = [](const Json& j, void* p) { j.get_to(*static_cast<T*>(p)); };
    return v;
  } else {
    static_assert(sizeof(T) == 0,
                  "type cannot be described: declare it with SKYLOFT_REFLECT, or give it "
                  "nlohmann to_json/from_json (and include <nlohmann/json.hpp> before describing it)");
  }
}

}  // namespace detail

// The local static is built once, on the first call, even with several threads, and its address
// then stays fixed. Const is dropped only for Build: TypeOf<const T> has its own instance, so use
// the plain type when comparing addresses.
template <typename T>
const ValueType& TypeOf() {
  static const ValueType type = detail::Build<std::remove_cv_t<T>>();
  return type;
}

// The null pointer is never an object; its type alone selects the right SkyloftReflectType
// overload.
template <typename T>
const TypeInfo& InfoOf() {
  static_assert(detail::DeclaredRecord<T>, "type is not declared with SKYLOFT_REFLECT");
  return SkyloftReflectType(static_cast<T*>(nullptr));
}

// Collects the fields and methods of T, inside SKYLOFT_REFLECT_BEGIN/END.
template <typename T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <typename M>
  TypeBuilder& Field(std::string name, M T::*member) {
    reflect::Field f;
    f.name = std::move(name);
    if constexpr (detail::NotingSetting<M>) {
      // A setting that notes its changes: read in place, written by
      // assignment so that the change is noted.
      using V = typename M::value_type;
      f.type = &TypeOf<V>();
      f.address = [member](void* object) -> void* {
        return const_cast<V*>(&(static_cast<T*>(object)->*member).Get());
      };
      f.set = [member](void* object, void* value) { static_cast<T*>(object)->*member = std::move(*static_cast<V*>(value)); };
    } else {
      f.type = &TypeOf<M>();
      f.address = [member](void* object) -> void* { return &(static_cast<T*>(object)->*member); };
    }
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A setting kept behind a setter (its side effects happen as when callers
  // set it); it has no address.
  template <typename V, typename Setter>
  TypeBuilder& Property(std::string name, Setter setter) {
    reflect::Field f;
    f.name = std::move(name);
    f.type = &TypeOf<V>();
    f.address = [](void*) -> void* { return nullptr; };
    f.set = [setter](void* object, void* value) { setter(*static_cast<T*>(object), std::move(*static_cast<V*>(value))); };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  template <typename V, typename R>
  TypeBuilder& Property(std::string name, R (T::*setter)(V)) {
    using Value = std::remove_cvref_t<V>;
    return Property<Value>(std::move(name), [setter](T& object, Value v) { (object.*setter)(std::move(v)); });
  }

  // The fields of a described base class, reached through T.
  template <typename B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    for (const reflect::Field& b : InfoOf<B>().fields) {
      reflect::Field f = b;
      f.address = [a = b.address](void* object) -> void* {
        return a(static_cast<B*>(static_cast<T*>(object)));
      };
      if (b.set) {
        f.set = [s = b.set](void* object, void* value) { s(static_cast<B*>(static_cast<T*>(object)), value); };
      }
      info_.fields.push_back(std::move(f));
    }
    return *this;
  }

  // Registers a public method taking one text, for dispatch by name.
  template <typename R, typename Arg>
  TypeBuilder& Method(std::string name, R (T::*method)(Arg)) {
    // Any result of the method is dropped. Arg may be any type that a const std::string& converts
    // to, such as std::string or std::string_view.
    info_.methods.push_back({std::move(name), [method](void* object, const std::string& argument) {
                               (static_cast<T*>(object)->*method)(argument);
                             }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

}  // namespace engine::reflect
