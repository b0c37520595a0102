// Reads one MS-NRBF stream (header up to its message end record) into a
// Graph. Every record an object graph can hold is understood: classes with
// and without member types, system classes, class records reusing earlier
// metadata, libraries, strings, primitives (typed and untyped), references
// (forward ones included), nulls (single and runs), and arrays of objects,
// strings and primitives of any rank. Method call records are refused.
//
// Bad input is a FormatError, never a crash: every length is checked against
// the bytes left, nesting and array sizes are bounded, and every reference
// must name an object of the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/nrbf/nrbf_graph.h"

namespace engine::nrbf {

struct ReadResult {
  Graph graph;
  size_t bytesRead = 0;  // up to and including the message end record
};

ReadResult Read(std::span<const uint8_t> bytes);

}  // namespace engine::nrbf
