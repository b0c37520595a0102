// The stored class layouts of described types (their ClassMeta: full name,
// library, member names and types), as the platform's serializer lays out
// the same .NET types. The object-graph path (BinarySerializer::ToGraph) and
// the direct writer both take their layouts from here.
#pragma once

#include "engine/nrbf/nrbf_graph.h"
#include "engine/reflect/type_info.h"

namespace engine::nrbf {

// The declared type of a member holding a t, and of an array of t. Throws
// FormatError for kinds without a stored form.
MemberType MemberTypeOf(const reflect::ValueType& t);
MemberType ArrayTypeOf(const reflect::ValueType& t);

// An enum (one member value__), a record (its fields), a list (_items, _size,
// _version) or a dictionary with pairs (Version, Comparer, HashSize,
// KeyValuePairs).
ClassMeta LayoutOf(const reflect::ValueType& t);
// A dictionary without pairs has no KeyValuePairs member.
ClassMeta EmptyDictionaryLayout(const reflect::ValueType& dict);
// A dictionary's KeyValuePair (key, value).
ClassMeta PairLayout(const reflect::ValueType& dict);
// A dictionary's key comparer: a system class without members.
ClassMeta ComparerLayout(const reflect::ValueType& key);

}  // namespace engine::nrbf
