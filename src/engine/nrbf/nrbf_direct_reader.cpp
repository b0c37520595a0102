#include "engine/nrbf/nrbf_direct_reader.h"

#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/nrbf/binary_serializer.h"
#include "engine/nrbf/nrbf_graph.h"
#include "engine/nrbf/nrbf_plain_types.h"
#include "engine/nrbf/nrbf_record_types.h"
#include "engine/reflect/packed_text.h"

namespace engine::nrbf {
namespace {

using reflect::Kind;
using reflect::ValueType;

// Thrown where the stream leaves the short way; caught by ReadDirect.
struct GiveUp {};

struct Member {
  BinaryType type;
  PrimitiveType primitive;
  uint8_t width = 0;  // a primitive's width in bytes (0: not read this way)
};

// One class layout of the stream, known by the id of its first object.
struct Meta {
  int32_t id = 0;
  std::string_view name;
  std::vector<std::string_view> names;
  std::vector<Member> members;
  // The record type this layout was last matched with, and for each member
  // the field it fills (-1 for none); for a pair, its key and value members.
  const reflect::TypeInfo* mappedFor = nullptr;
  std::vector<int> fieldOf;
  // For each member, the type of the field it fills (null for none) and
  // where that field lies in the record.
  std::vector<std::pair<const reflect::ValueType*, size_t>> fieldAt;
  int keyMember = -2;  // -2: not looked up yet
  int valueMember = -2;

  int IndexOf(std::string_view member) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == member) return static_cast<int>(i);
    return -1;
  }
};

// What is known of an object id: not met, referred to and awaited (with
// where its value goes), read, or a text read (later references copy it).
enum class Want : uint8_t { Nothing, Root, Ignored, Pairs, Record, Text, Read, String };

bool Awaited(Want w) { return w != Want::Nothing && w != Want::Read && w != Want::String; }

// Where an awaited value goes.
struct Target {
  const ValueType* type = nullptr;
  void* target = nullptr;
};

// Kept small (8 bytes): a stream has an id for every text.
struct Slot {
  Want want = Want::Nothing;
  // Awaited: its index in the targets; a text read: the offset of its
  // length prefix in the stream.
  uint32_t a = 0;
};

struct RawValue {
  PrimitiveType type;
  uint64_t bits;
};

class DirectReader {
 public:
  DirectReader(std::span<const uint8_t> bytes, const ValueType& dictType)
      : p_(bytes.data()), n_(bytes.size()), dictType_(dictType) {
    // Most records take a dozen bytes or more; the table grows if not. Made
    // at its likely size at once: growing it step by step clears and copies
    // more.
    slots_.resize(n_ / 16 + 16);
  }

  void Run(void* dict) {
    if (n_ > std::numeric_limits<uint32_t>::max()) throw GiveUp{};  // texts are kept as 32-bit offsets
    if (U8() != kHeader) throw GiveUp{};
    int32_t rootId = I32();
    I32();  // header id
    int32_t major = I32();
    int32_t minor = I32();
    if (major != 1 || minor != 0) throw GiveUp{};
    Await(rootId, Want::Root, &dictType_, dict);
    for (;;) {
      uint8_t type = U8();
      if (type == kMessageEnd) break;
      if (type == kBinaryLibrary) {
        Library();
        continue;
      }
      TopRecord(type);
    }
    if (awaited_ != 0) throw GiveUp{};
  }

 private:
  // --- bytes ---
  void Need(size_t count) {
    if (count > n_ - pos_) throw GiveUp{};
  }
  uint8_t U8() {
    Need(1);
    return p_[pos_++];
  }
  int32_t I32() {
    Need(4);
    int32_t v;
    std::memcpy(&v, p_ + pos_, 4);
    pos_ += 4;
    return v;
  }
  std::string_view String() {
    // Most texts are shorter than 128 bytes: a one-byte length.
    if (pos_ < n_ && p_[pos_] < 0x80) {
      const size_t length = p_[pos_++];
      Need(length);
      std::string_view s(reinterpret_cast<const char*>(p_ + pos_), length);
      pos_ += length;
      return s;
    }
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) throw GiveUp{};
      uint8_t b = U8();
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) throw GiveUp{};
    Need(length);
    std::string_view s(reinterpret_cast<const char*>(p_ + pos_), length);
    pos_ += length;
    return s;
  }
  // The text read before whose length prefix is at `at`.
  std::string_view TextAt(uint32_t at) const {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = p_[at++];
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    return {reinterpret_cast<const char*>(p_ + at), length};
  }
  RawValue Raw(PrimitiveType type) { return Raw(type, PrimitiveWidth(type)); }
  RawValue Raw(const Member& member) { return Raw(member.primitive, member.width); }
  RawValue Raw(PrimitiveType type, size_t size) {
    Need(size);
    uint64_t bits = 0;
    // Little-endian, as stored; each width copied as a whole.
    switch (size) {
      case 1: bits = p_[pos_]; break;
      case 2: {
        uint16_t v;
        std::memcpy(&v, p_ + pos_, 2);
        bits = v;
        break;
      }
      case 4: {
        uint32_t v;
        std::memcpy(&v, p_ + pos_, 4);
        bits = v;
        break;
      }
      case 8: std::memcpy(&bits, p_ + pos_, 8); break;
      default: throw GiveUp{};  // characters, decimals: the general way
    }
    pos_ += size;
    return {type, bits};
  }
  PrimitiveType PrimitiveCode() {
    uint8_t code = U8();
    if (!IsKnownPrimitive(code) || code == uint8_t(PrimitiveType::Null) || code == uint8_t(PrimitiveType::String))
      throw GiveUp{};
    return static_cast<PrimitiveType>(code);
  }

  // --- ids ---
  // Positive ids are counted up by writers and bounded by the stream's size;
  // negative ones (value types) only need to be told apart.
  size_t SlotIndex(int32_t id) {
    if (id <= 0 || static_cast<size_t>(id) >= n_ + 16) throw GiveUp{};
    size_t i = static_cast<size_t>(id);
    if (i >= slots_.size()) [[unlikely]] MoreSlots(i);
    return i;
  }
  [[gnu::noinline]] void MoreSlots(size_t i) { slots_.resize(std::max(i + 1, slots_.size() * 2)); }
  void Await(int32_t id, Want want, const ValueType* type, void* target) {
    Slot& s = slots_[SlotIndex(id)];
    if (s.want != Want::Nothing) throw GiveUp{};
    s = {want, static_cast<uint32_t>(targets_.size())};
    targets_.push_back({type, target});
    ++awaited_;
  }
  // What was awaited of an id, and where it goes.
  struct Awaiting {
    Want want = Want::Nothing;
    Target to;
  };
  // An object record with this id begins: what was awaited of it.
  Awaiting Begin(int32_t id, Want now = Want::Read) {
    if (id < 0) {
      size_t i = static_cast<size_t>(-static_cast<int64_t>(id));
      if (i >= n_ + 16) throw GiveUp{};
      if (i >= negative_.size()) negative_.resize(std::max(i + 1, negative_.size() * 2), false);
      if (negative_[i]) throw GiveUp{};
      negative_[i] = true;
      return {};
    }
    Slot& s = slots_[SlotIndex(id)];
    Awaiting was{s.want, {}};
    if (was.want == Want::Read || was.want == Want::String) throw GiveUp{};  // met twice
    if (Awaited(was.want)) {
      --awaited_;
      was.to = targets_[s.a];
    }
    s.want = now;
    return was;
  }

  // A string record after its type byte, wherever it stands; a text awaited
  // under its id gets it too.
  std::string_view TextRecord() {
    int32_t id = I32();
    const uint32_t at = static_cast<uint32_t>(pos_);
    std::string_view text = String();
    if (id <= 0) throw GiveUp{};
    Slot& s = slots_[SlotIndex(id)];
    if (s.want == Want::Nothing) {  // the common case: a text nobody awaits
      s = {Want::String, at};
      return text;
    }
    Awaiting was = Begin(id, Want::String);
    slots_[static_cast<size_t>(id)].a = at;
    if (was.want == Want::Text) {
      SetText(*was.to.type, was.to.target, text);
    } else if (was.want != Want::Nothing && was.want != Want::Ignored) {
      throw GiveUp{};  // awaited as an object
    }
    return text;
  }

  void Library() {
    int32_t id = I32();
    String();
    for (int32_t known : libraries_)
      if (known == id) throw GiveUp{};
    libraries_.push_back(id);
  }
  void KnownLibrary(int32_t id) {
    for (int32_t known : libraries_)
      if (known == id) return;
    throw GiveUp{};
  }

  // --- records ---
  // The head of a class record (types 1, 4, 5): its id and layout.
  Meta& ClassHead(uint8_t type, int32_t& id) {
    id = I32();
    if (type == kClassWithId) {
      int32_t metaId = I32();
      for (auto it = metas_.rbegin(); it != metas_.rend(); ++it)
        if (it->id == metaId) return *it;
      throw GiveUp{};
    }
    if (type != kSystemClassWithMembersAndTypes && type != kClassWithMembersAndTypes) throw GiveUp{};  // layouts without member types: the general way
    Meta m;
    m.id = id;
    m.name = String();
    int32_t count = I32();
    if (count < 0 || static_cast<size_t>(count) > n_ - pos_) throw GiveUp{};
    m.names.reserve(count);
    for (int32_t i = 0; i < count; ++i) m.names.push_back(String());
    Need(count);
    m.members.resize(count);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t code = U8();
      if (code > 7) throw GiveUp{};
      m.members[i] = {static_cast<BinaryType>(code), PrimitiveType::Null};
    }
    for (Member& member : m.members) {
      switch (member.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
          member.primitive = PrimitiveCode();
          member.width = static_cast<uint8_t>(PrimitiveWidth(member.primitive));
          break;
        case BinaryType::SystemClass: String(); break;
        case BinaryType::Class:
          String();
          KnownLibrary(I32());
          break;
        default: break;
      }
    }
    if (type == kClassWithMembersAndTypes) KnownLibrary(I32());
    metas_.push_back(std::move(m));
    return metas_.back();
  }

  void TopRecord(uint8_t type) {
    switch (type) {
      case kClassWithId:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes: {
        int32_t id = 0;
        Meta& meta = ClassHead(type, id);
        Awaiting was = Begin(id);
        switch (was.want) {
          case Want::Root: Dictionary(meta, was.to.target); return;
          case Want::Record: Record(meta, *was.to.type, was.to.target); return;
          case Want::Ignored: Skip(meta); return;
          default: throw GiveUp{};  // nobody refers to it yet, or not as an object
        }
      }
      case kBinaryObjectString: TextRecord(); return;
      case kBinaryArray: {
        int32_t id = I32();
        Awaiting was = Begin(id);
        if (was.want != Want::Pairs) throw GiveUp{};
        Pairs(was.to.target);
        return;
      }
      default: throw GiveUp{};
    }
  }

  // The first record of a value position that is not a library.
  uint8_t ValueRecordType() {
    for (;;) {
      uint8_t type = U8();
      if (type != kBinaryLibrary) return type;
      Library();
    }
  }

  // A member whose value nobody reads; what it refers to must still appear.
  void SkipValue(const Member& member) {
    if (member.type == BinaryType::Primitive) {
      Raw(member);
      return;
    }
    uint8_t type = ValueRecordType();
    switch (type) {
      case kBinaryObjectString: TextRecord(); return;
      case kMemberReference: {
        int32_t id = I32();
        if (slots_[SlotIndex(id)].want == Want::Nothing) Await(id, Want::Ignored, nullptr, nullptr);
        return;
      }
      case kObjectNull: return;
      case kMemberPrimitiveTyped: Raw(PrimitiveCode()); return;
      default: throw GiveUp{};
    }
  }

  void Skip(const Meta& meta) {
    for (const Member& member : meta.members) SkipValue(member);
  }

  // Sets a text field in place, without a temporary text.
  static void SetText(const ValueType& t, void* p, std::string_view text) {
    if (t.packed) {
      static_cast<reflect::PackedText*>(p)->emplace(text);
    } else if (t.optional) {
      static_cast<std::optional<std::string>*>(p)->emplace(text);
    } else {
      static_cast<std::string*>(p)->assign(text);
    }
  }

  static void SetPlain(const ValueType& t, void* p, RawValue v) {
    switch (t.kind) {
      case Kind::Bool:
        if (v.type != PrimitiveType::Boolean) break;
        *static_cast<bool*>(p) = v.bits != 0;
        return;
      case Kind::Int32:
        if (v.type != PrimitiveType::Int32) break;
        *static_cast<int32_t*>(p) = static_cast<int32_t>(static_cast<uint32_t>(v.bits));
        return;
      case Kind::Int64:
        if (v.type != PrimitiveType::Int64) break;
        *static_cast<int64_t*>(p) = static_cast<int64_t>(v.bits);
        return;
      case Kind::Float: {
        if (v.type != PrimitiveType::Single) break;
        uint32_t b = static_cast<uint32_t>(v.bits);
        std::memcpy(p, &b, 4);
        return;
      }
      case Kind::Double:
        if (v.type != PrimitiveType::Double) break;
        std::memcpy(p, &v.bits, 8);
        return;
      default: break;
    }
    throw GiveUp{};  // another stored type: the general way converts or refuses it
  }

  static void SetEnum(const ValueType& t, void* p, RawValue v) {
    switch (v.type) {
      case PrimitiveType::Int32: t.setEnum(p, static_cast<int32_t>(static_cast<uint32_t>(v.bits))); return;
      case PrimitiveType::Int64: t.setEnum(p, static_cast<int64_t>(v.bits)); return;
      default: throw GiveUp{};  // other widths: the general way
    }
  }

  // An enum written in place as its value type (one member value__), after
  // the record's type byte.
  void ReadEnumObject(uint8_t type, const ValueType& t, void* p) {
    if (type != kClassWithId && type != kClassWithMembersAndTypes && type != kSystemClassWithMembersAndTypes)
      throw GiveUp{};
    int32_t id = 0;
    const Meta& meta = ClassHead(type, id);
    if (id >= 0) throw GiveUp{};  // not a value type
    Begin(id);
    if (meta.members.size() != 1 || meta.names[0] != "value__" || meta.members[0].type != BinaryType::Primitive)
      throw GiveUp{};
    SetEnum(t, p, Raw(meta.members[0]));
  }

  // A number, enum or text member into *p of the plain type t.
  void ReadPlain(const Member& member, const ValueType& t, void* p) {
    const bool isEnum = t.kind == Kind::Enum;
    if (member.type == BinaryType::Primitive) {
      RawValue v = Raw(member);
      isEnum ? SetEnum(t, p, v) : SetPlain(t, p, v);
      return;
    }
    uint8_t type = ValueRecordType();
    if (type == kMemberPrimitiveTyped) {
      RawValue v = Raw(PrimitiveCode());
      isEnum ? SetEnum(t, p, v) : SetPlain(t, p, v);
      return;
    }
    if (isEnum) {
      ReadEnumObject(type, t, p);
      return;
    }
    if (t.kind != Kind::Text) throw GiveUp{};
    switch (type) {
      case kBinaryObjectString: SetText(t, p, TextRecord()); return;
      case kMemberReference: {
        int32_t id = I32();
        const Slot& s = slots_[SlotIndex(id)];
        if (s.want == Want::String) {
          SetText(t, p, TextAt(s.a));
        } else {
          Await(id, Want::Text, &t, p);
        }
        return;
      }
      case kObjectNull: t.SetText(p, std::nullopt); return;
      default: throw GiveUp{};
    }
  }

  void Dictionary(const Meta& meta, void* dict) {
    if (!SameTypeName(meta.name, BinarySerializer::TypeName(dictType_))) throw GiveUp{};  // another root type
    int pairsMember = meta.IndexOf("KeyValuePairs");
    for (size_t i = 0; i < meta.members.size(); ++i) {
      const Member& member = meta.members[i];
      if (static_cast<int>(i) != pairsMember) {
        SkipValue(member);
        continue;
      }
      if (member.type == BinaryType::Primitive) throw GiveUp{};
      uint8_t type = ValueRecordType();
      if (type == kMemberReference) {
        Await(I32(), Want::Pairs, &dictType_, dict);
      } else if (type != kObjectNull) {  // null: no pairs
        throw GiveUp{};
      }
    }
  }

  void Pairs(void* dict) {
    if (U8() != 0) throw GiveUp{};  // a single-dimensional array
    if (I32() != 1) throw GiveUp{};
    int32_t length = I32();
    // Each pair takes at least a class record that reuses a layout (type,
    // id, layout id): this bounds the room made for the pairs below.
    if (length < 0 || static_cast<size_t>(length) > (n_ - pos_) / 9) throw GiveUp{};
    if (U8() != static_cast<uint8_t>(BinaryType::SystemClass)) throw GiveUp{};
    String();

    const ValueType& keyType = dictType_.Key();
    const ValueType& valueType = dictType_.Element();
    bool valueIsRecord = valueType.kind == Kind::Record;
    const bool emplaceDefault = valueIsRecord && dictType_.dictEmplaceDefaultAt;
    // Into an empty map that can take them so, the pairs go in unchecked and
    // are indexed (and checked for a repeated key) at the end.
    const bool append = emplaceDefault && dictType_.dictAppendDefaultAt && dictType_.dictIndexAppended &&
                        dictType_.dictSize(dict) == 0;
    AppendsIndexed indexed{append ? &dictType_ : nullptr, dict};
    // One key and one value, reset to their defaults for each pair and moved
    // into the map.
    std::shared_ptr<void> blankKey = keyType.make();
    std::shared_ptr<void> blankValue = valueType.make();
    std::shared_ptr<void> key = keyType.make();
    std::shared_ptr<void> value = valueType.make();
    // Values awaiting their records are filled in place: no pair may move.
    dictType_.dictReserve(dict, dictType_.dictSize(dict) + static_cast<size_t>(length));
    if (valueIsRecord) targets_.reserve(targets_.size() + static_cast<size_t>(length));
    for (int32_t n = 0; n < length; ++n) {
      uint8_t type = ValueRecordType();
      int32_t id = 0;
      Meta& meta = ClassHead(type, id);
      if (Begin(id).want != Want::Nothing) throw GiveUp{};  // awaited as something else
      if (meta.keyMember == -2) {
        meta.keyMember = meta.IndexOf("key");
        meta.valueMember = meta.IndexOf("value");
      }
      if (meta.keyMember < 0 || meta.valueMember < 0) throw GiveUp{};
      keyType.copy(key.get(), blankKey.get());
      // A record is filled later, in its place in the map: it goes in as a
      // default value made there.
      if (!emplaceDefault) valueType.copy(value.get(), blankValue.get());
      int32_t valueRef = 0;
      for (size_t i = 0; i < meta.members.size(); ++i) {
        const Member& member = meta.members[i];
        if (static_cast<int>(i) == meta.keyMember) {
          ReadPlain(member, keyType, key.get());
        } else if (static_cast<int>(i) != meta.valueMember) {
          SkipValue(member);
        } else if (!valueIsRecord) {
          ReadPlain(member, valueType, value.get());
        } else {
          if (member.type == BinaryType::Primitive) throw GiveUp{};
          uint8_t record = ValueRecordType();
          if (record == kMemberReference) {
            valueRef = I32();
            if (valueRef <= 0) throw GiveUp{};
          } else if (record != kObjectNull) {  // null: the record's defaults
            throw GiveUp{};
          }
        }
      }
      void* at = append           ? dictType_.dictAppendDefaultAt(dict, key.get())
                 : emplaceDefault ? dictType_.dictEmplaceDefaultAt(dict, key.get())
                                  : dictType_.dictInsertMoveAt(dict, key.get(), value.get());
      if (!at) throw GiveUp{};  // a repeated key: the general way says so
      if (valueRef) Await(valueRef, Want::Record, &valueType, at);
    }
    if (!indexed.Finish()) throw GiveUp{};  // a repeated key: the general way says so
  }

  // Indexes the pairs appended unchecked once they are all in; when reading
  // gives up first, empties the map instead, so it is whole either way.
  struct AppendsIndexed {
    const ValueType* dictType;
    void* dict;
    bool Finish() {
      const ValueType* t = std::exchange(dictType, nullptr);
      return !t || t->dictIndexAppended(dict);
    }
    ~AppendsIndexed() {
      if (dictType) dictType->dictClear(dict);
    }
  };

  void Record(Meta& meta, const ValueType& type, void* record) {
    const reflect::TypeInfo& info = type.Record();
    if (meta.mappedFor != &info) Map(meta, info);
    char* base = static_cast<char*>(record);
    for (size_t i = 0; i < meta.members.size(); ++i) {
      const auto& [fieldType, offset] = meta.fieldAt[i];
      if (!fieldType) {
        SkipValue(meta.members[i]);
        continue;
      }
      void* at = offset == kNoOffset ? info.fields[static_cast<size_t>(meta.fieldOf[i])].Ptr(record) : base + offset;
      const Member& member = meta.members[i];
      // The common case first: a new text for a text field.
      if (fieldType->kind == Kind::Text && member.type != BinaryType::Primitive && pos_ < n_ &&
          p_[pos_] == kBinaryObjectString) {
        ++pos_;
        SetText(*fieldType, at, TextRecord());
        continue;
      }
      ReadPlain(member, *fieldType, at);
    }
  }

  static constexpr size_t kNoOffset = static_cast<size_t>(-1);

  // Matches the layout's members with the record type's fields.
  [[gnu::noinline]] void Map(Meta& meta, const reflect::TypeInfo& info) {
    meta.fieldOf.assign(meta.members.size(), -1);
    for (size_t f = 0; f < info.fields.size(); ++f) {
      int m = meta.IndexOf(info.fields[f].name);
      if (m >= 0 && meta.fieldOf[m] < 0) meta.fieldOf[m] = static_cast<int>(f);
    }
    meta.mappedFor = &info;
    if (offsetsFor_ != &info) {
      offsets_ = FieldOffsets(info);
      offsetsFor_ = &info;
    }
    meta.fieldAt.assign(meta.members.size(), {nullptr, kNoOffset});
    for (size_t i = 0; i < meta.members.size(); ++i) {
      const int f = meta.fieldOf[i];
      if (f < 0) continue;
      meta.fieldAt[i] = {info.fields[static_cast<size_t>(f)].type,
                         offsets_.empty() ? kNoOffset : offsets_[static_cast<size_t>(f)]};
    }
  }

  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  const ValueType& dictType_;
  std::vector<Slot> slots_;
  std::vector<Target> targets_;
  std::vector<bool> negative_;
  size_t awaited_ = 0;
  std::vector<int32_t> libraries_;
  std::deque<Meta> metas_;
  // Where the fields of the record type lie (FieldOffsets).
  const reflect::TypeInfo* offsetsFor_ = nullptr;
  std::vector<size_t> offsets_;
};

}  // namespace

bool CanReadDirect(const ValueType& type) {
  return IsPlainDictionary(type) && type.dictInsertMoveAt && type.dictReserve;
}

bool ReadDirect(std::span<const uint8_t> bytes, const ValueType& type, void* value) {
  if (!CanReadDirect(type)) return false;
  try {
    DirectReader(bytes, type).Run(value);
    return true;
  } catch (const GiveUp&) {
    return false;
  }
}

}  // namespace engine::nrbf
