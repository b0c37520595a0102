// Run-time type information for the engine layer: one field list per type.
//
// README
// Every store (binary, preference, JSON, XML), the table loader, the UI
// template loader (components made by type name, settings set by field name)
// and the host bridge's dispatch by method name read the same descriptor:
//
//   ValueType  what a value is: Kind (Bool, Int32, Int64, Float, Double, Text,
//              Enum, Record, List, Dict, Other), its short type name ("Int32",
//              "Single", "String", "Boolean", "List`1", "Dictionary`2" or the
//              type's own simple name) and type-erased operations.
//              TypeOf<T>() gives it for any describable T.
//   TypeInfo   a record or component: full and simple name, public fields in
//              declaration order (name, ValueType, address accessor), methods
//              taking one text, a factory, and for components a component
//              factory. InfoOf<T>() gives it; Registry::Find(name) finds it by
//              full or simple name.
//   EnumInfo   the named values of an enumeration.
//
// Texts that can be missing are std::optional<std::string> (Kind::Text with
// ValueType::optional), or PackedText for records kept by the many (also
// ValueType::packed: short texts inside the record); a plain std::string is
// never missing.
// Lists are std::vector; dictionaries are std::map / std::unordered_map (or
// any map with key_type, mapped_type, emplace and iteration). Types of the
// Other kind (colours, vectors) need nlohmann to_json/from_json functions.
//
// Declaring a type, right after it and in the same namespace:
//
//   struct StateInfo {
//     StateType stateType = StateType::None;
//     float downloadingProgress = 0;
//     std::optional<std::string> downloadErrorMsg = "";
//   };
//   SKYLOFT_REFLECT(StateInfo, "StateInfo", stateType, downloadingProgress, downloadErrorMsg)
//
//   enum class StateType : int32_t { None = 0, WaitForDownload = 1 };
//   SKYLOFT_REFLECT_ENUM(StateType, "StateType", None, WaitForDownload)
//
//   class JavaMsgHandler : public engine::Component { ... };
//   SKYLOFT_REFLECT_BEGIN(JavaMsgHandler, "skyloft.JavaMsgHandler")
//     r.Method("OnInstallDone", &JavaMsgHandler::OnInstallDone);
//     r.Field("speed", &JavaMsgHandler::speed);
//   SKYLOFT_REFLECT_END()
//
// The type argument of the macros is the plain name of the type (no "::"),
// used inside its own namespace; the full name is the name stored files and
// templates use for it. JSON conversion of any described value: json_value.h.
#pragma once

#include <memory>
#include <string>
#include <type_traits>

#include "engine/reflect/registry.h"
#include "engine/reflect/type_info.h"
#include "engine/reflect/type_of.h"

namespace engine::reflect {

namespace detail {

template <typename T, typename Describe>
const TypeInfo& MakeInfo(const char* fullName, Describe describe) {
  static TypeInfo info = [&] {
    TypeInfo t;
    t.fullName = fullName;
    t.simpleName = SimpleNameOf(t.fullName);
    t.cppType = typeid(T);
    t.valueType = &TypeOf<T>;
    if constexpr (std::is_default_constructible_v<T>) {
      t.create = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    }
    if constexpr (std::is_base_of_v<engine::Component, T> && std::is_default_constructible_v<T>) {
      t.createComponent = []() -> std::shared_ptr<engine::Component> { return std::make_shared<T>(); };
    }
    TypeBuilder<T> builder(t);
    describe(builder);
    return t;
  }();
  return info;
}

template <typename E>
const EnumInfo& MakeEnumInfo(const char* fullName, const char* names,
                             std::initializer_list<E> values) {
  static const EnumInfo info = [&] {
    EnumInfo e;
    e.fullName = fullName;
    e.simpleName = SimpleNameOf(e.fullName);
    std::vector<std::string> split = SplitNames(names);
    size_t i = 0;
    for (E v : values) e.values.emplace_back(split.at(i++), static_cast<int64_t>(v));
    return e;
  }();
  return info;
}

}  // namespace detail

// Forces the registration of T (for types whose header no linked file
// includes) and returns its descriptor.
template <typename T>
const TypeInfo& Register() {
  const TypeInfo& info = InfoOf<T>();
  Registry::Add(info);
  return info;
}

}  // namespace engine::reflect

// Internal: apply a macro to each argument (up to 32).
#define SKYLOFT_REFLECT_EXPAND(x) x
#define SKYLOFT_REFLECT_GET_MACRO(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, \
                                  _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26,  \
                                  _27, _28, _29, _30, _31, _32, NAME, ...)                     \
  NAME
#define SKYLOFT_REFLECT_FE_1(M, T, x) M(T, x)
#define SKYLOFT_REFLECT_FE_2(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_1(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_3(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_2(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_4(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_3(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_5(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_4(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_6(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_5(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_7(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_6(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_8(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_7(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_9(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_8(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_10(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_9(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_11(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_10(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_12(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_11(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_13(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_12(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_14(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_13(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_15(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_14(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_16(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_15(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_17(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_16(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_18(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_17(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_19(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_18(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_20(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_19(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_21(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_20(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_22(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_21(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_23(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_22(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_24(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_23(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_25(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_24(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_26(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_25(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_27(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_26(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_28(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_27(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_29(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_28(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_30(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_29(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_31(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_30(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FE_32(M, T, x, ...) M(T, x) SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_FE_31(M, T, __VA_ARGS__))
#define SKYLOFT_REFLECT_FOR_EACH(M, T, ...)                                                       \
  SKYLOFT_REFLECT_EXPAND(SKYLOFT_REFLECT_GET_MACRO(                                               \
      __VA_ARGS__, SKYLOFT_REFLECT_FE_32, SKYLOFT_REFLECT_FE_31, SKYLOFT_REFLECT_FE_30,           \
      SKYLOFT_REFLECT_FE_29, SKYLOFT_REFLECT_FE_28, SKYLOFT_REFLECT_FE_27, SKYLOFT_REFLECT_FE_26, \
      SKYLOFT_REFLECT_FE_25, SKYLOFT_REFLECT_FE_24, SKYLOFT_REFLECT_FE_23, SKYLOFT_REFLECT_FE_22, \
      SKYLOFT_REFLECT_FE_21, SKYLOFT_REFLECT_FE_20, SKYLOFT_REFLECT_FE_19, SKYLOFT_REFLECT_FE_18, \
      SKYLOFT_REFLECT_FE_17, SKYLOFT_REFLECT_FE_16, SKYLOFT_REFLECT_FE_15, SKYLOFT_REFLECT_FE_14, \
      SKYLOFT_REFLECT_FE_13, SKYLOFT_REFLECT_FE_12, SKYLOFT_REFLECT_FE_11, SKYLOFT_REFLECT_FE_10, \
      SKYLOFT_REFLECT_FE_9, SKYLOFT_REFLECT_FE_8, SKYLOFT_REFLECT_FE_7, SKYLOFT_REFLECT_FE_6,     \
      SKYLOFT_REFLECT_FE_5, SKYLOFT_REFLECT_FE_4, SKYLOFT_REFLECT_FE_3, SKYLOFT_REFLECT_FE_2,     \
      SKYLOFT_REFLECT_FE_1)(M, T, __VA_ARGS__))

#define SKYLOFT_REFLECT_FIELD_(Type, f) r.Field(#f, &Type::f);
#define SKYLOFT_REFLECT_ENUM_VALUE_(Type, v) Type::v,

// Describes a type: the body between BEGIN and END calls r.Field(name,
// &Type::member) and r.Method(name, &Type::Method) on the builder `r`.
#define SKYLOFT_REFLECT_BEGIN(Type, FullName)                                                   \
  inline void SkyloftReflectDescribe(Type*, ::engine::reflect::TypeBuilder<Type>& r);                \
  inline const ::engine::reflect::TypeInfo& SkyloftReflectType(Type*) {                         \
    return ::engine::reflect::detail::MakeInfo<Type>(                                           \
        FullName, [](::engine::reflect::TypeBuilder<Type>& r) {                                 \
          SkyloftReflectDescribe(static_cast<Type*>(nullptr), r);                               \
        });                                                                                     \
  }                                                                                             \
  [[maybe_unused]] inline const bool skyloft_reflect_registered_##Type =                        \
      ::engine::reflect::Registry::Add(SkyloftReflectType(static_cast<Type*>(nullptr)));        \
  inline void SkyloftReflectDescribe(Type*, [[maybe_unused]] ::engine::reflect::TypeBuilder<Type>& r) {
#define SKYLOFT_REFLECT_END() }

// Describes a record by its public fields, in declaration order.
#define SKYLOFT_REFLECT(Type, FullName, ...)                  \
  SKYLOFT_REFLECT_BEGIN(Type, FullName)                       \
  SKYLOFT_REFLECT_FOR_EACH(SKYLOFT_REFLECT_FIELD_, Type, __VA_ARGS__) \
  SKYLOFT_REFLECT_END()

// Describes an enumeration by its named values.
#define SKYLOFT_REFLECT_ENUM(Type, FullName, ...)                                                  \
  inline const ::engine::reflect::EnumInfo& SkyloftReflectEnum(Type*) {                            \
    return ::engine::reflect::detail::MakeEnumInfo<Type>(                                          \
        FullName, #__VA_ARGS__,                                                                    \
        {SKYLOFT_REFLECT_FOR_EACH(SKYLOFT_REFLECT_ENUM_VALUE_, Type, __VA_ARGS__)});               \
  }                                                                                                \
  [[maybe_unused]] inline const bool skyloft_reflect_registered_##Type =                           \
      ::engine::reflect::Registry::AddEnum(SkyloftReflectEnum(static_cast<Type*>(nullptr)));
