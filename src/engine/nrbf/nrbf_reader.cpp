/*
 * Parses a stream of NRBF records into a Graph in one forward pass, followed by a pass that links
 * references. Run checks the header and then hands each record to ReadRecordBody, which calls
 * ReadClass or ReadArray; these read their members through ReadValueRecord and so recurse. Place
 * stores each result, or notes a reference as a Fixup, since its target may come later in the
 * stream. The id tables, class descriptions, libraries and value budget are shared by all steps,
 * and any malformed input ends the read with a FormatError.
 */
#include "engine/nrbf/nrbf_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "engine/nrbf/nrbf_record_types.h"

namespace engine::nrbf {
namespace {

// Each nested object adds a level of recursion, so this bounds the call stack. Top-level records
// have depth 0, and depth 100 is still accepted.
constexpr int kMaxDepth = 100;
constexpr int32_t kMaxRank = 32;

// What one record in a value position gave.
struct Item {
  // Left null when the record is a reference or a run of nulls.
  Value value;
  int32_t refId = 0;
  bool isRef = false;
  int32_t nullRun = 0;  // > 0 for ObjectNullMultiple records
};

// A reference still to be linked: the slot is named by its owner and index, the target by its
// stream id.
struct Fixup {
  Object* owner;  // null for the root
  size_t index;
  int32_t id;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : p_(bytes.data()), n_(bytes.size()) {
    // Every value of a well-formed stream takes at least one byte, except
    // runs of nulls; this bounds what a small stream can make us allocate.
    budget_ = n_ * 4 + (size_t{1} << 20);
  }

  // Can be called once per Reader, as it consumes the input and moves the result out.
  ReadResult Run() {
    if (U8() != kHeader) Fail("the stream does not begin with a header record", 0);
    int32_t rootId = I32();
    I32();  // header id
    int32_t major = I32();
    int32_t minor = I32();
    if (major != 1 || minor != 0)
      Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    for (;;) {
      size_t at = pos_;
      uint8_t type = U8();
      // Bytes after the end record are not looked at; bytesRead tells the caller where the message
      // stopped.
      if (type == kMessageEnd) break;
      if (type == kBinaryLibrary) {
        ReadLibrary();
        continue;
      }
      Item item = ReadRecordBody(type, at, 0);
      // Only strings, classes and arrays pass. They need no further handling here, as reading them
      // has already entered them in the graph and the id table.
      if (item.isRef || item.nullRun || item.value.kind != Value::Kind::Object)
        Fail("record type " + std::to_string(type) + " cannot stand at the top level", at);
    }
    // Must wait until all records are read, because a reference may name an object that comes
    // after it.
    ResolveFixups();
    Object* root = Lookup(rootId);
    if (!root) Fail("the root object " + std::to_string(rootId) + " never appears");
    // The root counts as one use, so even an object that no other one points at has a count of 1.
    ++root->refs;
    result_.graph.root = Value::Ref(root);
    result_.bytesRead = pos_;
    return std::move(result_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) { Fail(what, pos_); }
  [[noreturn]] void Fail(const std::string& what, size_t at) {
    throw FormatError("stored data is not readable: " + what + " (at byte " + std::to_string(at) +
                      ")");
  }

  void Need(size_t count) {
    // pos_ never exceeds n_, so the subtraction cannot wrap, whereas pos_ + count could for a huge
    // count.
    if (count > n_ - pos_) Fail("the stream ends early");
  }
  uint8_t U8() {
    Need(1);
    return p_[pos_++];
  }
  template <typename T>
  T Raw() {
    Need(sizeof(T));
    T v;
    // Copied rather than cast, because values lie at any byte offset and may be misaligned. The
    // bytes are taken in the machine's own order, which has to be little-endian to match the
    // stream.
    std::memcpy(&v, p_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  int32_t I32() { return Raw<int32_t>(); }

  int32_t Count(const char* what) {
    // Remembered so that the error names the start of the number, not the byte after it.
    size_t at = pos_;
    int32_t v = I32();
    if (v < 0) Fail(std::string("negative ") + what, at);
    return v;
  }

  std::string String() {
    size_t at = pos_;
    uint32_t length = 0;
    // The length comes in groups of 7 bits, lowest first, and the high bit says that another byte
    // follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. Shifts run from 0 to 28, so at most
    // five bytes are taken.
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail("string length prefix is too long", at);
      uint8_t b = U8();
      length |= static_cast<uint32_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
      Fail("string length is out of range", at);
    // Checked before the string is built, so a false length cannot cause a large allocation.
    if (length > n_ - pos_) Fail("string length runs past the end of the stream", at);
    std::string s(reinterpret_cast<const char*>(p_ + pos_), length);
    pos_ += length;
    return s;
  }

  // Callers spend before they call SetSize, so an excessive count fails before its memory is
  // taken. The budget is shared by the whole stream and is never refilled.
  void Spend(size_t values) {
    if (values > budget_) Fail("the stream declares more values than it can hold");
    budget_ -= values;
  }

  void ReadLibrary() {
    int32_t id = I32();
    std::string name = String();
    // emplace keeps the first name and reports false for a repeated id.
    if (!libraries_.emplace(id, std::move(name)).second)
      Fail("library id " + std::to_string(id) + " appears twice");
  }

  // A library record has to come before the class that names it, since the lookup happens at once
  // and is not deferred as object references are.
  const std::string& Library(int32_t id) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) Fail("reference to library " + std::to_string(id) + " that never appears");
    return it->second;
  }

  PrimitiveType ReadPrimitiveType() {
    size_t at = pos_;
    uint8_t code = U8();
    if (!IsKnownPrimitive(code)) Fail("unknown primitive type " + std::to_string(code), at);
    return static_cast<PrimitiveType>(code);
  }

  Value ReadPrimitive(PrimitiveType type) {
    Primitive v;
    v.type = type;
    if (size_t width = PrimitiveWidth(type)) {
      Need(width);
      // bits starts at zero, so the bytes above a narrow value stay clear: an Int16 of -1 gives
      // 0xFFFF.
      std::memcpy(&v.bits, p_ + pos_, width);  // little-endian, as stored
      pos_ += width;
      return Value::Of(v);
    }
    switch (type) {
      case PrimitiveType::Char: {
        // One character in UTF-8: the lead byte gives the length.
        size_t at = pos_;
        uint8_t lead = U8();
        // The number of bytes after the lead: 0x41 gives 0, 0xC3 gives 1, 0xE2 gives 2 and 0xF0
        // gives 3. The result 4 marks a byte that cannot begin a character, such as 0x80.
        size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : 4;
        if (extra == 4) Fail("invalid character", at);
        // Has to come before the view below is made, which would otherwise reach past the buffer.
        Need(extra);
        pos_ += extra;
        v = Primitive::Char(std::string_view(reinterpret_cast<const char*>(p_ + at), extra + 1));
        break;
      }
      case PrimitiveType::Decimal:
      case PrimitiveType::String: {
        // The value keeps the kind Primitive and its type; only its object pointer leads to the
        // text.
        Value out = Value::Of(v);
        Object* text = result_.graph.NewObject(Object::Kind::String);
        text->text = String();
        // Set here because Place counts only values of kind Object. This string has no stream id,
        // so nothing else can refer to it.
        text->refs = 1;
        out.object = text;
        return out;
      }
      default: break;  // Null; the fixed widths are read above
    }
    return Value::Of(v);
  }

  // Reads what follows a type code in the stream. Object, String, ObjectArray and StringArray
  // carry nothing more, so they take no bytes.
  MemberType ReadTypeInfo(BinaryType type) {
    MemberType t;
    t.type = type;
    switch (type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: {
        size_t at = pos_;
        t.primitive = ReadPrimitiveType();
        if (t.primitive == PrimitiveType::Null || t.primitive == PrimitiveType::String)
          Fail("primitive type " + std::to_string(int(t.primitive)) + " is not allowed here", at);
        break;
      }
      case BinaryType::SystemClass: t.className = String(); break;
      case BinaryType::Class:
        t.className = String();
        t.library = Library(I32());
        break;
      default: break;
    }
    return t;
  }

  BinaryType ReadBinaryType() {
    size_t at = pos_;
    uint8_t code = U8();
    if (code > 7) Fail("unknown member type " + std::to_string(code), at);
    return static_cast<BinaryType>(code);
  }

  // A new object of the graph under the id that follows in the stream.
  Object* NewObject(Object::Kind kind, size_t at) {
    int32_t id = I32();
    Object* o = result_.graph.NewObject(kind);
    o->id = id;
    // The id is claimed before the contents are read, so a nested object that repeats its parent's
    // id is refused as well.
    Object*& slot = Slot(id);
    if (slot) Fail("object id " + std::to_string(id) + " appears twice", at);
    slot = o;
    return o;
  }

  // Ids are small numbers counted up by the writer: a flat table serves them,
  // a hash map any others.
  Object*& Slot(int32_t id) {
    // Widened to 64 bits so that negating the lowest int32 does not overflow.
    int64_t i = id;
    // Ties the size of the flat tables to that of the stream, so one huge id cannot force a huge
    // table. With 1000 bytes the limit is 1016: id 5 uses positive_[5], id -3 uses negative_[3]
    // and id 50000 goes to the map. The returned reference must be used before the next call,
    // which may resize the table.
    size_t limit = n_ + 16;
    if (i >= 0 && static_cast<uint64_t>(i) < limit) {
      if (static_cast<size_t>(i) >= positive_.size()) positive_.resize(std::max<size_t>(static_cast<size_t>(i) + 1, positive_.size() * 2), nullptr);
      return positive_[static_cast<size_t>(i)];
    }
    if (i < 0 && static_cast<uint64_t>(-i) < limit) {
      size_t k = static_cast<size_t>(-i);
      if (k >= negative_.size()) negative_.resize(std::max<size_t>(k + 1, negative_.size() * 2), nullptr);
      return negative_[k];
    }
    return others_[id];
  }
  // Unlike Slot, this never grows a table. An id in flat range but past the table's end falls
  // through to the map, which does not hold it, and comes back as null.
  Object* Lookup(int32_t id) {
    int64_t i = id;
    if (i >= 0 && static_cast<size_t>(i) < positive_.size()) return positive_[static_cast<size_t>(i)];
    if (i < 0 && static_cast<uint64_t>(-i) < negative_.size()) return negative_[static_cast<size_t>(-i)];
    auto it = others_.find(id);
    return it == others_.end() ? nullptr : it->second;
  }

  // Reads one record where a value is expected (a member without a declared
  // primitive type, or an array element).
  Item ReadValueRecord(int depth) {
    // Library records may stand in front of a value. They are taken in here and fill no slot.
    for (;;) {
      size_t at = pos_;
      uint8_t type = U8();
      if (type == kBinaryLibrary) {
        ReadLibrary();
        continue;
      }
      return ReadRecordBody(type, at, depth);
    }
  }

  Item ReadRecordBody(uint8_t type, size_t at, int depth) {
    if (depth > kMaxDepth) Fail("objects nest too deeply", at);
    Item item;
    switch (type) {
      case kClassWithId:
      case kSystemClassWithMembers:
      case kClassWithMembers:
      case kSystemClassWithMembersAndTypes:
      case kClassWithMembersAndTypes:
        item.value = Value::Ref(ReadClass(type, at, depth));
        return item;
      case kBinaryObjectString: {
        Object* o = NewObject(Object::Kind::String, at);
        o->text = String();
        item.value = Value::Ref(o);
        return item;
      }
      case kBinaryArray:
      case kArraySinglePrimitive:
      case kArraySingleObject:
      case kArraySingleString:
        item.value = Value::Ref(ReadArray(type, at, depth));
        return item;
      case kMemberPrimitiveTyped: {
        PrimitiveType p = ReadPrimitiveType();
        if (p == PrimitiveType::Null || p == PrimitiveType::String)
          Fail("primitive type " + std::to_string(int(p)) + " is not allowed here", at);
        item.value = ReadPrimitive(p);
        return item;
      }
      case kMemberReference:
        item.isRef = true;
        item.refId = I32();
        return item;
      // The untouched item is a single null, which Place stores like any other value.
      case kObjectNull: return item;
      case kObjectNullMultiple256:
        item.nullRun = U8();
        // Place would take a run of 0 for a plain null and fill one slot, so it is refused here.
        if (item.nullRun == 0) Fail("empty run of nulls", at);
        return item;
      case kObjectNullMultiple:
        item.nullRun = Count("null count");
        if (item.nullRun == 0) Fail("empty run of nulls", at);
        return item;
      case kMessageEnd: Fail("the message ends inside an object", at);
      case kHeader: Fail("a second header inside the stream", at);
      case kMethodCall:
      case kMethodReturn: Fail("method call records are not object data", at);
      default: Fail("unknown record type " + std::to_string(type), at);
    }
  }

  Object* ReadClass(uint8_t type, size_t at, int depth) {
    Object* o = NewObject(Object::Kind::Class, at);
    // A negative id marks a value type, one written inline.
    o->valueType = o->id < 0;
    if (type == kClassWithId) {
      int32_t metadataId = I32();
      // metas_ is keyed by the id of the object that first carried the description, so later
      // objects of the class repeat only that id.
      auto it = metas_.find(metadataId);
      if (it == metas_.end())
        Fail("class record refers to metadata " + std::to_string(metadataId) + " that never appeared", at);
      o->meta = it->second;
    } else {
      auto meta = std::make_shared<ClassMeta>();
      meta->name = String();
      int32_t count = Count("member count");
      // Each member name takes at least one byte.
      if (static_cast<size_t>(count) > n_ - pos_) Fail("member count runs past the end of the stream", at);
      meta->memberNames.reserve(count);
      for (int32_t i = 0; i < count; ++i) meta->memberNames.push_back(String());
      meta->hasMemberTypes = type == kSystemClassWithMembersAndTypes || type == kClassWithMembersAndTypes;
      if (meta->hasMemberTypes) {
        // All type codes come first and their details after them, in the same order, so two passes
        // are needed.
        std::vector<BinaryType> kinds(count);
        Need(count);
        for (int32_t i = 0; i < count; ++i) kinds[i] = ReadBinaryType();
        meta->memberTypes.reserve(count);
        for (int32_t i = 0; i < count; ++i) meta->memberTypes.push_back(ReadTypeInfo(kinds[i]));
      }
      // The library id follows the member types in the stream. System classes have none, and their
      // library stays empty.
      if (type == kClassWithMembers || type == kClassWithMembersAndTypes) {
        meta->library = Library(I32());
      }
      o->meta = result_.graph.Keep(std::move(meta));
      // Entered before the members are read, so that a member of the same class, such as the next
      // node of a linked list, can already refer to this description.
      metas_[o->id] = o->meta;
    }
    const ClassMeta& meta = *o->meta;
    size_t count = meta.memberNames.size();
    Spend(count);
    // Fills the slots with nulls, which Place relies on when it skips over a run.
    result_.graph.SetSize(o, count);
    Object* object = o;
    // The step is made inside the loop, since one record can fill several slots: at i = 1, a run
    // of 3 nulls moves on to 4.
    for (size_t i = 0; i < count;) {
      // Members declared primitive are stored as bare bytes without a record type, so they must
      // not go through ReadValueRecord.
      if (meta.hasMemberTypes && meta.memberTypes[i].type == BinaryType::Primitive) {
        object->values[i] = ReadPrimitive(meta.memberTypes[i].primitive);
        ++i;
        continue;
      }
      i += Place(object, i, count, ReadValueRecord(depth + 1));
    }
    return object;
  }

  // Stores an item at owner->values[index]; returns how many slots it filled.
  size_t Place(Object* owner, size_t index, size_t end, Item item) {
    if (item.nullRun) {
      // A run must end within its owner; it cannot carry on into the next object.
      if (static_cast<size_t>(item.nullRun) > end - index) Fail("run of nulls is longer than what is left");
      return item.nullRun;  // the slots are null already
    }
    if (item.isRef) {
      // The slot stays null, and the target's count is left alone, until ResolveFixups.
      fixups_.push_back({owner, index, item.refId});
    } else {
      if (item.value.object && item.value.kind == Value::Kind::Object) ++item.value.object->refs;
      owner->values[index] = std::move(item.value);
    }
    return 1;
  }

  Object* ReadArray(uint8_t type, size_t at, int depth) {
    Object* o = NewObject(Object::Kind::Array, at);
    ArrayInfo& a = o->Array();
    size_t total = 0;
    bool rawPrimitives = false;
    switch (type) {
      case kBinaryArray: {
        a.form = ArrayForm::Binary;
        uint8_t shape = U8();
        if (shape > 5) Fail("unknown array shape " + std::to_string(shape), at);
        a.arrayType = static_cast<BinaryArrayType>(shape);
        int32_t rank = I32();
        if (rank < 1 || rank > kMaxRank) Fail("array rank " + std::to_string(rank) + " is out of range", at);
        // The product of all lengths: 2 and 3 give 6 values in one flat run, and a length of 0
        // gives none.
        total = 1;
        for (int32_t i = 0; i < rank; ++i) {
          int32_t length = Count("array length");
          a.lengths.push_back(length);
          total *= static_cast<size_t>(length);
          if (total > (size_t{1} << 40)) Fail("array is too large", at);
        }
        // Shapes 3 to 5 are the offset forms, which store one lower bound per dimension. For the
        // others lowerBounds stays empty.
        if (shape >= 3) {
          for (int32_t i = 0; i < rank; ++i) a.lowerBounds.push_back(I32());
        }
        a.elementType = ReadTypeInfo(ReadBinaryType());
        // Only this element type is stored as bare bytes. Elements of other types, arrays of
        // primitives included, each come as a record.
        rawPrimitives = a.elementType.type == BinaryType::Primitive;
        break;
      }
      case kArraySinglePrimitive: {
        a.form = ArrayForm::SinglePrimitive;
        // Here the length comes before the element type, so the order of these reads matters.
        int32_t length = Count("array length");
        a.lengths = {length};
        total = length;
        size_t pat = pos_;
        PrimitiveType p = ReadPrimitiveType();
        if (p == PrimitiveType::Null || p == PrimitiveType::String)
          Fail("primitive type " + std::to_string(int(p)) + " is not allowed here", pat);
        a.elementType = MemberType::Of(p);
        rawPrimitives = true;
        break;
      }
      case kArraySingleObject:
      case kArraySingleString: {
        a.form = type == kArraySingleObject ? ArrayForm::SingleObject : ArrayForm::SingleString;
        int32_t length = Count("array length");
        a.lengths = {length};
        total = length;
        a.elementType = type == kArraySingleObject ? MemberType{BinaryType::Object, PrimitiveType::Int32, {}, {}}
                                                    : MemberType::String();
        break;
      }
    }
    // Raw primitives take at least one byte each; element records too,
    // except runs of nulls, which the value budget bounds.
    if (rawPrimitives && total > n_ - pos_) Fail("array length runs past the end of the stream", at);
    // Charged for every array form before the slots are made, which also covers elements given as
    // runs of nulls.
    Spend(total);
    result_.graph.SetSize(o, total);
    Object* array = o;
    if (rawPrimitives) {
      PrimitiveType p = a.elementType.primitive;
      for (size_t i = 0; i < total; ++i) array->values[i] = ReadPrimitive(p);
    } else {
      for (size_t i = 0; i < total;) i += Place(array, i, total, ReadValueRecord(depth + 1));
    }
    return array;
  }

  void ResolveFixups() {
    for (const Fixup& f : fixups_) {
      Object* target = Lookup(f.id);
      if (!target) Fail("reference to object " + std::to_string(f.id) + " that never appears");
      ++target->refs;
      // The owner pointers kept since parsing still hold, because objects of a graph never move.
      f.owner->values[f.index] = Value::Ref(target);
    }
  }

  // The caller's bytes are borrowed and must outlive the Reader. The graph copies its texts and
  // does not need them afterwards.
  const uint8_t* p_;
  size_t n_;
  size_t pos_ = 0;
  size_t budget_;
  ReadResult result_;
  // Objects by id, and negative_ by the id with its sign dropped. A null entry is an id not seen
  // so far.
  std::vector<Object*> positive_;
  std::vector<Object*> negative_;
  std::unordered_map<int32_t, Object*> others_;
  std::unordered_map<int32_t, const ClassMeta*> metas_;
  std::unordered_map<int32_t, std::string> libraries_;
  std::vector<Fixup> fixups_;
};

}  // namespace

// Each call has its own Reader, so ids, libraries and budget do not carry over from one stream to
// the next.
ReadResult Read(std::span<const uint8_t> bytes) { return Reader(bytes).Run(); }

}  // namespace engine::nrbf
