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

namespace MyFramework {

nlohmann::ordered_json StoredGraphToJson(const engine::nrbf::Graph& graph);

// The stored file kinds the app writes.
enum class StoredFileKind { Scenes, States, DontAgain };
// "scenes", "states", "dontagain"; false for any other name.
bool ParseStoredFileKind(const std::string& name, StoredFileKind& kind);

// The file the app writes for that kind from {"entries": [[key, value], ...]}:
// the dictionary built by adding the entries in order. Throws
// std::runtime_error naming what is wrong with the JSON.
std::vector<uint8_t> StoredFileFromJson(StoredFileKind kind, const nlohmann::ordered_json& json);

}  // namespace MyFramework
