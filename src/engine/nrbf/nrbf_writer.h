// Writes a Graph as one MS-NRBF stream, record for record as the platform's
// binary serializer lays it out: the root gets id 1, objects reached by
// reference get the next id when first met and are written after the object
// that refers to them (first met, first written); strings and value types
// (Object::valueType, which get negative ids) are written where they are met;
// a library record comes right before the first class record that needs it;
// a class met again is written as a reference to its first metadata; runs of
// nulls inside arrays are written as one record.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/nrbf/nrbf_graph.h"

namespace engine::nrbf {

// Throws FormatError when the graph cannot be written (a member value that
// does not fit its declared type, a root that is not an object).
std::vector<uint8_t> Write(const Graph& graph);

}  // namespace engine::nrbf
