#include "engine/nrbf/nrbf_direct_writer.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/nrbf/binary_serializer.h"
#include "engine/nrbf/nrbf_graph.h"
#include "engine/nrbf/nrbf_plain_types.h"
#include "engine/nrbf/nrbf_stream_ids.h"

namespace engine::nrbf {
namespace {

using reflect::Kind;
using reflect::ValueType;

enum RecordType : uint8_t {
  kClassWithId = 1,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kBinaryObjectString = 6,
  kBinaryArray = 7,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kBinaryLibrary = 12,
};

PrimitiveType PrimitiveOf(Kind kind) {
  switch (kind) {
    case Kind::Bool: return PrimitiveType::Boolean;
    case Kind::Int32: return PrimitiveType::Int32;
    case Kind::Int64: return PrimitiveType::Int64;
    case Kind::Float: return PrimitiveType::Single;
    case Kind::Double: return PrimitiveType::Double;
    default: return PrimitiveType::Null;
  }
}

// Ids are handed out in the order nrbf::Write hands them out for the
// dictionary's graph: root 1, comparer 2, pair array 3, then each pair (a
// value type, negative) and what it meets, then the records in pair order.
class DirectWriter {
 public:
  explicit DirectWriter(const ValueType& dict) : dict_(dict), key_(dict.Key()), value_(dict.Element()) {}

  std::vector<uint8_t> Run(const void* map) {
    const size_t size = dict_.dictSize(map);
    const bool records = value_.kind == Kind::Record;
    const size_t fields = records ? value_.Record().fields.size() : 1;
    out_.reserve(4096 + size * (48 + 24 * fields));
    const std::string comparer = BinarySerializer::ComparerTypeName(key_);
    const std::string pair = BinarySerializer::PairTypeName(dict_);

    U8(0);  // header: root 1, header -1, version 1.0
    I32(1);
    I32(-1);
    I32(1);
    I32(0);
    U8(kSystemClassWithMembersAndTypes);
    I32(stream_.Take());  // the root, 1
    const int32_t comparerId = stream_.Take();
    String(BinarySerializer::TypeName(dict_));
    if (size == 0) {
      // An empty dictionary has no pairs member.
      I32(3);
      for (const char* name : {"Version", "Comparer", "HashSize"}) String(name);
      for (BinaryType t : {BinaryType::Primitive, BinaryType::SystemClass, BinaryType::Primitive}) U8(uint8_t(t));
      U8(uint8_t(PrimitiveType::Int32));
      String(comparer);
      U8(uint8_t(PrimitiveType::Int32));
      I32(0);
      Reference(comparerId);
      I32(0);
      Comparer(comparerId, comparer);
      U8(kMessageEnd);
      return std::move(out_);
    }
    I32(4);
    for (const char* name : {"Version", "Comparer", "HashSize", "KeyValuePairs"}) String(name);
    for (BinaryType t : {BinaryType::Primitive, BinaryType::SystemClass, BinaryType::Primitive, BinaryType::SystemClass})
      U8(uint8_t(t));
    U8(uint8_t(PrimitiveType::Int32));
    String(comparer);
    U8(uint8_t(PrimitiveType::Int32));
    String(pair + "[]");
    I32(static_cast<int32_t>(size));  // Version: one per add
    const int32_t pairsId = stream_.Take();
    Reference(comparerId);
    I32(DictionaryHashSize(size));
    Reference(pairsId);
    Comparer(comparerId, comparer);

    U8(kBinaryArray);
    I32(pairsId);
    U8(uint8_t(BinaryArrayType::Single));
    I32(1);
    I32(static_cast<int32_t>(size));
    U8(uint8_t(BinaryType::SystemClass));
    String(pair);
    // Records are referred to from their pairs and written after the array.
    std::vector<std::pair<const void*, int32_t>> queued;
    if (records) queued.reserve(size);
    int32_t firstPair = 0;
    dict_.dictForEach(map, [&](const void* key, const void* value) {
      const int32_t id = -stream_.Take();
      if (firstPair) {
        U8(kClassWithId);
        I32(id);
        I32(firstPair);
      } else {
        firstPair = id;
        if (records) appLibrary_ = Library(kAppLibrary);
        U8(kSystemClassWithMembersAndTypes);
        I32(id);
        String(pair);
        I32(2);
        String("key");
        String("value");
        U8(uint8_t(BinaryTypeOf(key_)));
        U8(uint8_t(BinaryTypeOf(value_)));
        TypeInfo(key_);
        TypeInfo(value_);
      }
      Plain(key_, key);
      if (records) {
        const int32_t recordId = stream_.Take();
        queued.emplace_back(value, recordId);
        Reference(recordId);
      } else {
        Plain(value_, value);
      }
    });
    if (records) Records(queued);
    U8(kMessageEnd);
    return std::move(out_);
  }

 private:
  void U8(uint8_t v) { out_.push_back(v); }
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
  }
  void I32(int32_t v) { Bytes(&v, 4); }
  void String(std::string_view s) {
    if (s.size() > 0x7fffffffu) throw FormatError("cannot store: a text is too long");
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      U8(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    U8(static_cast<uint8_t>(n));
    Bytes(s.data(), s.size());
  }
  void Reference(int32_t id) {
    U8(kMemberReference);
    I32(id);
  }

  int32_t Library(const char* name) {
    const int32_t id = stream_.Take();
    U8(kBinaryLibrary);
    I32(id);
    String(name);
    return id;
  }

  void Comparer(int32_t id, const std::string& name) {
    U8(kSystemClassWithMembersAndTypes);
    I32(id);
    String(name);
    I32(0);
  }

  static BinaryType BinaryTypeOf(const ValueType& t) {
    if (t.kind == Kind::Text) return BinaryType::String;
    if (t.kind == Kind::Record) return BinaryType::Class;
    return BinaryType::Primitive;
  }
  void TypeInfo(const ValueType& t) {
    switch (BinaryTypeOf(t)) {
      case BinaryType::Primitive: U8(uint8_t(PrimitiveOf(t.kind))); break;
      case BinaryType::Class:
        String(t.Record().fullName);
        I32(appLibrary_);
        break;
      default: break;
    }
  }

  // A plain value as a member declared with its own type: numbers as their
  // bits, texts as a string record, a reference to the one empty text, or
  // null.
  void Plain(const ValueType& t, const void* p) {
    switch (t.kind) {
      case Kind::Bool: U8(*static_cast<const bool*>(p) ? 1 : 0); return;
      case Kind::Int32:
      case Kind::Float: Bytes(p, 4); return;
      case Kind::Int64:
      case Kind::Double: Bytes(p, 8); return;
      case Kind::Text: {
        const std::string* text = t.TextPtr(p);
        if (!text) {
          U8(kObjectNull);
          return;
        }
        if (text->empty() && emptyText_) {
          stream_.TextReferredBack(emptyText_);
          Reference(emptyText_);
          return;
        }
        const int32_t id = stream_.Take();
        stream_.TextWritten(id);
        if (text->empty()) emptyText_ = id;
        U8(kBinaryObjectString);
        I32(id);
        String(*text);
        return;
      }
      default: throw FormatError("cannot store a value of type " + t.shortName + " this way");
    }
  }

  void Records(const std::vector<std::pair<const void*, int32_t>>& queued) {
    const reflect::TypeInfo& info = value_.Record();
    int32_t first = 0;
    for (const auto& [record, id] : queued) {
      if (first) {
        U8(kClassWithId);
        I32(id);
        I32(first);
      } else {
        first = id;
        U8(kClassWithMembersAndTypes);
        I32(id);
        String(info.fullName);
        I32(static_cast<int32_t>(info.fields.size()));
        for (const reflect::Field& f : info.fields) String(f.name);
        for (const reflect::Field& f : info.fields) U8(uint8_t(BinaryTypeOf(*f.type)));
        for (const reflect::Field& f : info.fields) TypeInfo(*f.type);
        I32(appLibrary_);
      }
      for (const reflect::Field& f : info.fields) Plain(*f.type, f.Ptr(record));
    }
  }

  const ValueType& dict_;
  const ValueType& key_;
  const ValueType& value_;
  std::vector<uint8_t> out_;
  StreamIds stream_;
  int32_t appLibrary_ = 0;
  int32_t emptyText_ = 0;
};

}  // namespace

bool CanWriteDirect(const ValueType& type) { return IsPlainDictionary(type); }

std::vector<uint8_t> WriteDirect(const ValueType& type, const void* value) {
  if (!CanWriteDirect(type)) throw FormatError("cannot store a value of type " + type.shortName + " this way");
  return DirectWriter(type).Run(value);
}

}  // namespace engine::nrbf
