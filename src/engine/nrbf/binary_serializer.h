// The engine's binary object serializer: described values (engine/reflect) to
// MS-NRBF object graphs and back, laid out as the platform's serializer lays
// out the same .NET types, so files pass between this app and that platform.
//
//   bool, int32, int64, float, double   System.Boolean, Int32, Int64, Single, Double
//   texts                               System.String (a missing text is null;
//                                       every empty text is one shared object)
//   enums                               the enum's full name, one member value__
//   records                             the record's full name, fields as members
//   std::vector                         System.Collections.Generic.List`1
//   maps                                System.Collections.Generic.Dictionary`2
//                                       (Version, Comparer, HashSize, KeyValuePairs)
//
// The app's own types are recorded under kAppLibrary; on reading, a type is
// recognised by its name whatever library it names, since files written by
// other builds name other libraries.
//
// Two paths lead to the same bytes:
//   - the object-graph path: a value becomes an nrbf::Graph (ToGraph) that
//     nrbf::Write lays out, and nrbf::Read gives a graph that FromGraph turns
//     back into the value. It takes every type above and any stream.
//   - the direct path (nrbf_direct_writer.h, nrbf_direct_reader.h): straight
//     between the value and the bytes, with no graph between. It takes
//     dictionaries of plain keys and values or records of plain fields
//     (nrbf_plain_types.h: numbers, enums, texts): the app's stored files.
// Serialize and Deserialize take the direct path whenever the type allows;
// a stream the direct reader does not expect (another writer's layout, a
// shared record, a damaged file) is read again the graph's way, which also
// gives the errors. Both writers lay records out through one StreamWriter
// (nrbf_stream_writer.h: ids, libraries, class records) from one set of
// layouts (nrbf_layouts.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/nrbf/nrbf_direct_reader.h"
#include "engine/nrbf/nrbf_direct_writer.h"
#include "engine/nrbf/nrbf_graph.h"
#include "engine/nrbf/nrbf_reader.h"
#include "engine/nrbf/nrbf_writer.h"
#include "engine/reflect/type_of.h"

namespace engine {

inline constexpr const char* kAppLibrary =
    "SkyloftInstaller, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr const char* kSystemLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

class BinarySerializer {
 public:
  // The stored full name of a type ("System.Int32", "StateInfo",
  // "System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib, ...],...]").
  static std::string TypeName(const reflect::ValueType& type);
  static std::string AssemblyQualifiedName(const reflect::ValueType& type);
  // A dictionary's stored parts: its key comparer and its pair type.
  static std::string ComparerTypeName(const reflect::ValueType& key);
  static std::string PairTypeName(const reflect::ValueType& dict);

  // The graph of one value. Its texts are borrowed from the value: keep the
  // value alive and unchanged while the graph is used. Throws
  // nrbf::FormatError for kinds without a stored form (the Other kind).
  static nrbf::Graph ToGraph(const reflect::ValueType& type, const void* value);

  // Whether the graph's root is stored as that type.
  static bool RootIs(const nrbf::Graph& graph, const reflect::ValueType& type);
  // Fills *value from the graph's root; throws nrbf::FormatError when the
  // stored data does not have the shape of the type.
  static void FromGraph(const nrbf::Graph& graph, const reflect::ValueType& type, void* value);
  // The same, moving texts out of the graph where it can (the graph is
  // spent afterwards).
  static void TakeFromGraph(nrbf::Graph& graph, const reflect::ValueType& type, void* value);

  // The stream of one value. The app's dictionaries of plain records take
  // the short way, to the same bytes.
  static std::vector<uint8_t> Serialize(const reflect::ValueType& type, const void* value);
  template <typename T>
  static std::vector<uint8_t> Serialize(const T& value) {
    return Serialize(reflect::TypeOf<T>(), &value);
  }
  // None when the stream's root is another type; FormatError when the stream
  // cannot be read.
  template <typename T>
  static std::optional<T> Deserialize(std::span<const uint8_t> bytes) {
    // The app's dictionaries of plain records take the short way; anything
    // it does not take is read through the object graph.
    if (nrbf::CanReadDirect(reflect::TypeOf<T>())) {
      T direct{};
      if (nrbf::ReadDirect(bytes, reflect::TypeOf<T>(), &direct)) return direct;
    }
    nrbf::ReadResult read = nrbf::Read(bytes);
    if (!RootIs(read.graph, reflect::TypeOf<T>())) return std::nullopt;
    T value{};
    TakeFromGraph(read.graph, reflect::TypeOf<T>(), &value);
    return value;
  }
};

// The bucket count of a .NET dictionary after `adds` additions and no
// removals (its HashSize): 0 before the first add, then the primes it grows by.
int32_t DictionaryHashSize(size_t adds);

}  // namespace engine
