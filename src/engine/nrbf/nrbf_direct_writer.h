// The short way of saving a stored dictionary: writes a described dictionary
// whose keys are numbers or texts and whose values are numbers, texts or
// records of numbers and texts (the app's package catalogue, for one)
// straight to MS-NRBF bytes, without making the object graph first.
//
// The bytes are exactly those nrbf::Write gives for the graph
// BinarySerializer::ToGraph makes of the same dictionary: the same records,
// ids, metadata reuse, library records and shared empty text.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/reflect/type_info.h"

namespace engine::nrbf {

// Whether WriteDirect can take values of this type.
bool CanWriteDirect(const reflect::ValueType& type);

// The stream of *value; `type` must be one CanWriteDirect takes.
std::vector<uint8_t> WriteDirect(const reflect::ValueType& type, const void* value);

}  // namespace engine::nrbf
