/*
 * Turns an object graph into stream bytes with a queue instead of deep recursion: Run queues the
 * root, and writing one object may give ids to others and queue them behind it. ValueRecord
 * decides whether a value is written in place or as a reference. Ids are noted before an object's
 * contents are written, so shared objects and cycles end in references to the same id. The known
 * class layouts are kept alongside, so a later object of the same class can point at an earlier
 * one.
 */
#include "engine/nrbf/nrbf_writer.h"

#include "engine/nrbf/nrbf_stream_writer.h"

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>

namespace engine::nrbf {
namespace {

// Counts only value types held in value types, which recurse through ValueRecord and WriteClass.
// Other class objects and arrays go through the queue and add no depth. The hundredth level is
// still written, the next one throws.
constexpr int kMaxInlineDepth = 100;

// Serves one stream: the ids, the known layouts and the queue all refer to the graph given here,
// which must outlive the writer.
class Writer {
 public:
  explicit Writer(const Graph& graph) : graph_(graph) {
    ids_.assign(graph.objects.size(), 0);
    out_.Reserve(256 + graph.objects.size() * 48);
  }

  std::vector<uint8_t> Run() {
    if (graph_.root.kind != Value::Kind::Object || !graph_.root.object)
      throw FormatError("cannot store: the root is not an object");
    out_.Header();
    const Object* root = graph_.root.object;
    // The header has already named 1 as the root's id, and the first id taken is 1, so nothing may
    // take an id before this.
    int32_t rootId = out_.ids.Take();
    IdOf(root) = rootId;
    queue_.push_back({root, rootId});
    while (!queue_.empty()) {
      // The pair is copied out, since pop_front destroys the queue's own entry before the object
      // is written.
      auto [object, id] = queue_.front();
      queue_.pop_front();
      WriteObject(*object, id);
    }
    out_.End();
    return out_.Take();
  }

 private:
  void U8(uint8_t v) { out_.U8(v); }
  void I32(int32_t v) { out_.I32(v); }

  void PrimitiveBits(const Value& value) {
    const Primitive& v = value.primitive;
    if (size_t width = PrimitiveWidth(v.type)) {
      out_.Bytes(&v.bits, width);  // the low bytes, little-endian
      return;
    }
    switch (v.type) {
      case PrimitiveType::Char: {
        std::string c = v.CharText();
        // A character carries no length prefix, so an empty one would leave no byte at all and
        // shift what a reader takes for the following values.
        if (c.empty()) throw FormatError("cannot store an empty character");
        out_.Bytes(c.data(), c.size());
        break;
      }
      case PrimitiveType::Decimal:
      case PrimitiveType::String:
        if (!value.object || value.object->kind != Object::Kind::String)
          throw FormatError("cannot store a decimal without its text");
        out_.String(value.object->Text());
        break;
      default: break;  // Null; the fixed widths are written above
    }
  }

  void WriteObject(const Object& o, int32_t id) {
    switch (o.kind) {
      // Reached only when the root itself is a string; strings met as members or elements are
      // written in place by ValueRecord and never queued.
      case Object::Kind::String:
        out_.ids.TextWritten(id);
        U8(kBinaryObjectString);
        I32(id);
        out_.String(o.Text());
        break;
      case Object::Kind::Class: WriteClass(o, id); break;
      case Object::Kind::Array: WriteArray(o, id); break;
    }
  }

  // The id of the first object written with this class, or 0.
  int32_t KnownMeta(const ClassMeta* meta) {
    auto it = metaByPointer_.find(meta);
    if (it != metaByPointer_.end()) return it->second;
    // The line break keeps library and name apart, so that "a" with "bc" and "ab" with "c" give
    // different keys.
    std::string key = meta->library + '\n' + meta->name;
    auto named = metaByName_.find(key);
    if (named == metaByName_.end()) return 0;
    // The same class under another description object: reuse it only when
    // the layout matches, else write the layout again.
    if (!(*named->second.second == *meta)) return 0;
    // Remembers this description too, so its next object is found by pointer without building the
    // key or comparing layouts.
    metaByPointer_.emplace(meta, named->second.first);
    return named->second.first;
  }

  void WriteClass(const Object& o, int32_t id) {
    if (!o.meta) throw FormatError("cannot store: a class object without a description");
    const ClassMeta& meta = *o.meta;
    if (o.values.size() != meta.memberNames.size())
      throw FormatError("cannot store " + meta.name + ": member values do not match its members");
    if (int32_t metaId = KnownMeta(&meta)) {
      out_.ClassWithId(id, metaId);
    } else {
      out_.ClassRecord(meta, id);
      // Noted before the values are written, so a value type of the same class nested in them
      // already reuses this layout. The id may be negative when the object is a value type;
      // KnownMeta's callers take just 0 as unknown.
      metaByPointer_.emplace(&meta, id);
      // An entry already under this name stays, so a second, different layout of the class is
      // found again through its own pointer.
      metaByName_.emplace(meta.library + '\n' + meta.name, std::make_pair(id, &meta));
    }
    for (size_t i = 0; i < o.values.size(); ++i) {
      const Value& v = o.values[i];
      // A member declared as a primitive is bare bytes with no record type before it, so a value
      // of another type would be read back wrongly and is refused. Other members, and those of a
      // class without member types, carry their own record.
      if (meta.hasMemberTypes && meta.memberTypes[i].type == BinaryType::Primitive) {
        if (v.kind != Value::Kind::Primitive || v.primitive.type != meta.memberTypes[i].primitive)
          throw FormatError("cannot store " + meta.name + "." + meta.memberNames[i] + ": expected a " +
                            PrimitiveTypeName(meta.memberTypes[i].primitive));
        PrimitiveBits(v);
      } else {
        ValueRecord(v);
      }
    }
  }

  void ValueRecord(const Value& v) {
    switch (v.kind) {
      case Value::Kind::Null: out_.Null(); return;
      case Value::Kind::Primitive:
        U8(kMemberPrimitiveTyped);
        U8(static_cast<uint8_t>(v.primitive.type));
        PrimitiveBits(v);
        return;
      case Value::Kind::Object: break;
    }
    const Object* o = v.object;
    if (!o) {
      out_.Null();
      return;
    }
    if (o->kind == Object::Kind::Class && o->valueType) {
      // Value types are written inside their holder; a graph read from a
      // damaged stream may make one hold itself.
      if (++inlineDepth_ > kMaxInlineDepth) throw FormatError("cannot store: value types nest too deeply");
      // The id is spent but not noted in ids_, so a value type met twice is written out twice.
      // With 7 next, the record gets -7 and the following object 8.
      WriteClass(*o, -out_.ids.Take());
      --inlineDepth_;
      return;
    }
    // ids_ keeps its size after the constructor, so this reference stays valid while the branches
    // below set the id through it.
    int32_t& known = IdOf(o);
    if (known != 0) {
      if (o->kind == Object::Kind::String) {
        out_.TextAgain(known);
      } else {
        out_.Reference(known);
      }
      return;
    }
    if (o->kind == Object::Kind::String) {
      known = out_.Text(o->Text());
      return;
    }
    int32_t id = out_.ids.Take();
    known = id;
    queue_.push_back({o, id});
    out_.Reference(id);
  }

  // Picks the shortest record for a run of at least 1: one byte for a single null, two bytes for 2
  // to 255, and five for 256 or more.
  void Nulls(size_t run) {
    if (run == 1) {
      out_.Null();
    } else if (run < 256) {
      U8(kObjectNullMultiple256);
      U8(static_cast<uint8_t>(run));
    } else {
      U8(kObjectNullMultiple);
      I32(static_cast<int32_t>(run));
    }
  }

  void WriteArray(const Object& o, int32_t id) {
    const ArrayInfo& a = o.Array();
    size_t total = 1;
    for (int32_t n : a.lengths) total *= static_cast<size_t>(n);
    // Lengths 2 and 3 need 6 elements, and a length of 0 needs none. An array without lengths is
    // checked apart, because its product stays 1 and would match a single element.
    if (a.lengths.empty() || total != o.values.size())
      throw FormatError("cannot store an array whose lengths do not match its elements");
    bool raw = false;
    switch (a.form) {
      case ArrayForm::SinglePrimitive:
        U8(kArraySinglePrimitive);
        I32(id);
        I32(static_cast<int32_t>(total));
        U8(static_cast<uint8_t>(a.elementType.primitive));
        raw = true;
        break;
      case ArrayForm::SingleObject:
      case ArrayForm::SingleString:
        U8(a.form == ArrayForm::SingleObject ? kArraySingleObject : kArraySingleString);
        I32(id);
        I32(static_cast<int32_t>(total));
        break;
      case ArrayForm::Binary:
        // A new library record has to come before the array record; TypeInfo below then finds the
        // library known and writes just its id.
        if (a.elementType.type == BinaryType::Class) out_.Library(a.elementType.library);
        U8(kBinaryArray);
        I32(id);
        U8(static_cast<uint8_t>(a.arrayType));
        I32(static_cast<int32_t>(a.lengths.size()));
        for (int32_t n : a.lengths) I32(n);
        // Array types numbered 3 and up carry a lower bound for each dimension; a bound the graph
        // does not give is written as 0.
        if (static_cast<uint8_t>(a.arrayType) >= 3) {
          for (size_t i = 0; i < a.lengths.size(); ++i) I32(i < a.lowerBounds.size() ? a.lowerBounds[i] : 0);
        }
        U8(static_cast<uint8_t>(a.elementType.type));
        out_.TypeInfo(a.elementType);
        raw = a.elementType.type == BinaryType::Primitive;
        break;
    }
    if (raw) {
      for (const Value& v : o.values) {
        if (v.kind != Value::Kind::Primitive || v.primitive.type != a.elementType.primitive)
          throw FormatError(std::string("cannot store an array element: expected a ") +
                            PrimitiveTypeName(a.elementType.primitive));
        PrimitiveBits(v);
      }
      return;
    }
    for (size_t i = 0; i < o.values.size();) {
      // An object value without a pointer counts as null, as in ValueRecord. The elements null,
      // null, x become one record for a run of 2 and then x, and i already stands at x when the
      // run ends.
      if (o.values[i].IsNull() || (o.values[i].kind == Value::Kind::Object && !o.values[i].object)) {
        size_t run = 0;
        while (i < o.values.size() && (o.values[i].IsNull() || (o.values[i].kind == Value::Kind::Object && !o.values[i].object))) {
          ++run;
          ++i;
        }
        Nulls(run);
        continue;
      }
      ValueRecord(o.values[i]);
      ++i;
    }
  }

  const Graph& graph_;
  StreamWriter out_;
  int inlineDepth_ = 0;
  // Ids given so far, by object index; 0 for none yet.
  std::vector<int32_t> ids_;
  int32_t& IdOf(const Object* o) {
    if (o->index >= ids_.size()) throw FormatError("cannot store: an object of another graph");
    return ids_[o->index];
  }
  std::unordered_map<const ClassMeta*, int32_t> metaByPointer_;
  std::unordered_map<std::string, std::pair<int32_t, const ClassMeta*>> metaByName_;
  std::deque<std::pair<const Object*, int32_t>> queue_;
};

}  // namespace

std::vector<uint8_t> Write(const Graph& graph) { return Writer(graph).Run(); }

}  // namespace engine::nrbf
