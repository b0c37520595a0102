// The bytes of one MS-NRBF stream as both writers (nrbf_writer.cpp, over an
// object graph, and nrbf_direct_writer.cpp, straight from described values)
// lay them out: the primitive encodings, the length-prefixed texts, the
// header and end records, library records (each written once, before the
// first record that needs it), class records from a ClassMeta, and the ids
// (StreamIds, with the platform's rule for ids spent at back-references).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/nrbf/nrbf_graph.h"
#include "engine/nrbf/nrbf_record_types.h"
#include "engine/nrbf/nrbf_stream_ids.h"

namespace engine::nrbf {

class StreamWriter {
 public:
  StreamIds ids;

  void Reserve(size_t bytes) { out_.reserve(bytes); }
  std::vector<uint8_t> Take() { return std::move(out_); }

  void U8(uint8_t v) { out_.push_back(v); }
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  template <typename T>
  void Raw(T v) {
    Bytes(&v, sizeof(T));
  }
  void I32(int32_t v) { Raw(v); }
  // A text with its 7-bit length prefix.
  void String(std::string_view s);

  // The header: root id 1, header id -1, format version 1.0.
  void Header();
  void End() { U8(kMessageEnd); }
  void Reference(int32_t id) {
    U8(kMemberReference);
    I32(id);
  }
  void Null() { U8(kObjectNull); }
  // A new text under a new id, as a member or element.
  int32_t Text(std::string_view text) {
    const int32_t id = ids.Take();
    ids.TextWritten(id);
    U8(kBinaryObjectString);
    I32(id);
    String(text);
    return id;
  }
  // A member referring back to the text written under `id`.
  void TextAgain(int32_t id) {
    ids.TextReferredBack(id);
    Reference(id);
  }

  // The id of a library's record, writing the record when it is new.
  int32_t Library(const std::string& name);
  // A member type's extra information (its primitive, class name, library).
  void TypeInfo(const MemberType& t);
  // A class record that carries its layout (with its libraries before it,
  // when new); the values follow.
  void ClassRecord(const ClassMeta& meta, int32_t id);
  // A class record that reuses the layout of the object `metaId`.
  void ClassWithId(int32_t id, int32_t metaId) {
    U8(kClassWithId);
    I32(id);
    I32(metaId);
  }

 private:
  std::vector<uint8_t> out_;
  // Few libraries per stream: a list is quicker than a map.
  std::vector<std::pair<std::string, int32_t>> libraries_;
};

}  // namespace engine::nrbf
