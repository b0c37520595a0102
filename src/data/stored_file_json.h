// The JSON form of stored ".data" files, for the `data` command and tests.
//
// A dictionary prints as {"entries": [[key, value], ...]} in stored order:
// records as objects keyed by member name, enumerations as their numbers,
// 32-bit floats as the shortest number that reads back to the same float,
// missing texts as null. Any other graph prints as {"root": ...}, each object
// as {"class": full type name, "members": {...}}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/nrbf/nrbf_graph.h"
#include "engine/reflect/type_info.h"

namespace MyFramework {

nlohmann::ordered_json StoredGraphToJson(const engine::nrbf::Graph& graph);

// The file a save of the described dictionary type writes, from
// {"entries": [[key, value], ...]}: the dictionary built by adding the entries
// in order (so the type should keep insertion order, as OrderedMap does).
// Throws std::runtime_error naming the entry and what is wrong with it: a
// value of the wrong shape, a record member the record does not have, a
// repeated key.
std::vector<uint8_t> StoredFileFromJson(const engine::reflect::ValueType& dictType, const nlohmann::ordered_json& json);

}  // namespace MyFramework
