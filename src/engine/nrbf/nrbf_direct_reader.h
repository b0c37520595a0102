// The short way of loading a stored dictionary: reads an MS-NRBF stream
// straight into a described dictionary whose keys are numbers or texts and
// whose values are numbers, texts or records of numbers and texts (the app's
// package catalogue, for one), without making the object graph first.
//
// It takes only streams laid out as the platform's serializer and our writer
// lay such a dictionary out, and only values whose stored types match the
// C++ types exactly. On anything else (another root type, another layout,
// shared objects, bad input) it gives up, and the caller reads the stream
// the general way (nrbf::Read, then BinarySerializer::TakeFromGraph), which
// gives the same value or the error. Giving up leaves *value partly filled.
//
// Like the general reader it checks every length against the bytes left,
// refuses an object id met twice and a reference that is never resolved,
// and nests no deeper than dictionary, pair, record.
#pragma once

#include <cstdint>
#include <span>

#include "engine/reflect/type_info.h"

namespace engine::nrbf {

// Whether ReadDirect can take values of this type at all.
bool CanReadDirect(const reflect::ValueType& type);

// True when *value (a default value of `type`) was filled from the stream;
// false when the stream must be read the general way.
bool ReadDirect(std::span<const uint8_t> bytes, const reflect::ValueType& type, void* value);

}  // namespace engine::nrbf
