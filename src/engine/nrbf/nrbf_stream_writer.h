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

  // Room for this many more bytes: the memory is set aside at once but
  // filled (and so touched) only a step ahead of what is written, so an
  // estimate larger than the stream costs no pages.
  void Reserve(size_t bytes) {
    const size_t used = static_cast<size_t>(cur_ - out_.data());
    if (out_.capacity() - used < bytes) SetAside(used + bytes);
  }
  std::vector<uint8_t> Take() {
    out_.resize(static_cast<size_t>(cur_ - out_.data()));
    cur_ = end_ = nullptr;
    return std::move(out_);
  }

  // Bytes go straight into a buffer grown ahead of them.
  void U8(uint8_t v) {
    Room(1);
    *cur_++ = v;
  }
  void Bytes(const void* p, size_t n) {
    Room(n);
    std::memcpy(cur_, p, n);
    cur_ += n;
  }
  template <typename T>
  void Raw(T v) {
    Bytes(&v, sizeof(T));
  }
  void I32(int32_t v) { Raw(v); }
  // A text with its 7-bit length prefix.
  void String(std::string_view s) {
    if (s.size() > 0x7fffffffu) TooLong();
    Room(5 + s.size());
    PutString(s);
  }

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
    if (text.size() > 0x7fffffffu) TooLong();
    const int32_t id = ids.Take();
    ids.TextWritten(id);
    Room(1 + 4 + 5 + text.size());
    *cur_++ = kBinaryObjectString;
    std::memcpy(cur_, &id, 4);
    cur_ += 4;
    PutString(text);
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
  // Writes a text (checked not too long) and its length prefix into room
  // made before (at most 5 bytes of prefix).
  void PutString(std::string_view s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      *cur_++ = static_cast<uint8_t>(n | 0x80);
      n >>= 7;
    }
    *cur_++ = static_cast<uint8_t>(n);
    std::memcpy(cur_, s.data(), s.size());
    cur_ += s.size();
  }
  [[noreturn]] static void TooLong();
  // Room for n bytes at cur_.
  void Room(size_t n) {
    if (static_cast<size_t>(end_ - cur_) < n) Grow(n);
  }
  void Grow(size_t bytes);
  // Capacity for `total` bytes in all, keeping what is written.
  void SetAside(size_t total);

  // Its size is the room filled so far (within its capacity); cur_ marks the
  // end of what is written.
  std::vector<uint8_t> out_;
  uint8_t* cur_ = nullptr;
  uint8_t* end_ = nullptr;
  // Few libraries per stream: a list is quicker than a map.
  std::vector<std::pair<std::string, int32_t>> libraries_;
};

}  // namespace engine::nrbf
