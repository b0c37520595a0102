// The types the short ways of saving and loading (nrbf_direct_reader.h,
// nrbf_direct_writer.h) take: dictionaries whose keys are numbers or texts
// and whose values are numbers, enums, texts or records of those.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/reflect/type_info.h"

namespace engine::nrbf {

// Bool, Int32, Int64, Float, Double, Enum or Text.
bool IsPlain(const reflect::ValueType& type);
// A record whose fields are all plain.
bool IsPlainRecord(const reflect::ValueType& type);
// A dictionary of plain keys and plain values or plain records.
bool IsPlainDictionary(const reflect::ValueType& type);

// Where each field of the record lies from the record's start, so the short
// ways reach fields without calling their accessors; empty when the type
// cannot be made or a field does not lie at one fixed place.
std::vector<size_t> FieldOffsets(const reflect::TypeInfo& record);

}  // namespace engine::nrbf
