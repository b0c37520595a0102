/*
 * Builds the header, library records and class layouts of a stream on a byte buffer that is grown
 * ahead of the writing. The vector's size is filled room, not output, so the written length is the
 * distance from its start to cur_. Growing may move the storage, so that distance is taken first
 * and both pointers are set again afterwards. A class record gets its new libraries written before
 * its own first byte.
 */
#include "engine/nrbf/nrbf_stream_writer.h"

namespace engine::nrbf {

namespace {
// How far ahead of the written bytes the room is filled.
constexpr size_t kFillStep = 64 * 1024;
}  // namespace

void StreamWriter::SetAside(size_t total) {
  const size_t used = static_cast<size_t>(cur_ - out_.data());
  out_.reserve(total);
  cur_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

// Doubles the capacity when it is too small, then fills a step ahead as far as the capacity
// allows. The first byte into an unreserved buffer gives need 1 and room 4096, and the 65536 bytes
// to fill are cut to the capacity.
void StreamWriter::Grow(size_t bytes) {
  const size_t used = static_cast<size_t>(cur_ - out_.data());
  const size_t need = used + bytes;
  if (need > out_.capacity()) {
    size_t room = out_.capacity() * 2;
    if (room < need) room = need;
    if (room < 4096) room = 4096;
    out_.reserve(room);
  }
  size_t filled = used + (bytes > kFillStep ? bytes : kFillStep);
  if (filled > out_.capacity()) filled = out_.capacity();
  out_.resize(filled);
  cur_ = out_.data() + used;
  end_ = out_.data() + out_.size();
}

void StreamWriter::TooLong() { throw FormatError("cannot store: a text is too long"); }

void StreamWriter::Header() {
  U8(kHeader);
  I32(1);
  I32(-1);
  I32(1);
  I32(0);
}

int32_t StreamWriter::Library(const std::string& name) {
  for (const auto& [known, id] : libraries_)
    if (known == name) return id;
  const int32_t id = ids.Take();
  libraries_.emplace_back(name, id);
  U8(kBinaryLibrary);
  I32(id);
  String(name);
  return id;
}

void StreamWriter::TypeInfo(const MemberType& t) {
  switch (t.type) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray: U8(static_cast<uint8_t>(t.primitive)); break;
    case BinaryType::SystemClass: String(t.className); break;
    case BinaryType::Class:
      String(t.className);
      I32(Library(t.library));
      break;
    default: break;
  }
}

void StreamWriter::ClassRecord(const ClassMeta& meta, int32_t id) {
  const int32_t libraryId = meta.IsSystem() ? 0 : Library(meta.library);
  if (meta.hasMemberTypes) {
    if (meta.memberTypes.size() != meta.memberNames.size())
      throw FormatError("cannot store " + meta.name + ": member types do not match its members");
    // TypeInfo asks for these library ids again in the middle of the class record. Writing new
    // libraries now means it finds them known there and adds only the id.
    for (const MemberType& t : meta.memberTypes)
      if (t.type == BinaryType::Class) Library(t.library);
    U8(meta.IsSystem() ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
  } else {
    U8(meta.IsSystem() ? kSystemClassWithMembers : kClassWithMembers);
  }
  I32(id);
  String(meta.name);
  I32(static_cast<int32_t>(meta.memberNames.size()));
  for (const std::string& n : meta.memberNames) String(n);
  if (meta.hasMemberTypes) {
    for (const MemberType& t : meta.memberTypes) U8(static_cast<uint8_t>(t.type));
    for (const MemberType& t : meta.memberTypes) TypeInfo(t);
  }
  if (!meta.IsSystem()) I32(libraryId);
}

}  // namespace engine::nrbf
