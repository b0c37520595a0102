#include "engine/nrbf/binary_serializer.h"

#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>

#include "engine/nrbf/nrbf_layouts.h"
#include "engine/reflect/type_info.h"

namespace engine {

using reflect::Kind;
using reflect::ValueType;

namespace {

// The root is depth 0, and each step into a record field, list element, dictionary key or
// dictionary value adds one. The limit turns a graph that refers back to itself into a FormatError
// instead of an exhausted stack.
constexpr int kMaxReadDepth = 200;

const char* kDictionaryName = "System.Collections.Generic.Dictionary`2";
const char* kListName = "System.Collections.Generic.List`1";

bool IsPrimeNumber(int64_t n) {
  if (n < 2) return false;
  if (n % 2 == 0) return n == 2;
  // Odd divisors up to the square root are enough. d is 64 bits wide, so d * d cannot overflow for
  // the int32 candidates that GetPrime passes.
  for (int64_t d = 3; d * d <= n; d += 2)
    if (n % d == 0) return false;
  return true;
}

// The platform's table of bucket counts, then its search for larger ones.
int32_t GetPrime(int64_t min) {
  static const int32_t kPrimes[] = {
      3,       7,       11,      17,      23,      29,      37,      47,      59,      71,
      89,      107,     131,     163,     197,     239,     293,     353,     431,     521,
      631,     761,     919,     1103,    1327,    1597,    1931,    2333,    2801,    3371,
      4049,    4861,    5839,    7013,    8419,    10103,   12143,   14591,   17519,   21023,
      25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,   108631,  130363,
      156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
      968897,  1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559,
      5999471, 7199369};
  // The first entry at or above `min` wins: 0 gives 3, 8 gives 11.
  for (int32_t p : kPrimes)
    if (p >= min) return p;
  // `min | 1` starts at min itself when odd, else at the next number. Primes one above a multiple
  // of 101 are passed over, so the result is not always the nearest prime. If no candidate is left
  // below the int32 limit, min comes back unchanged.
  for (int64_t i = min | 1; i < std::numeric_limits<int32_t>::max(); i += 2)
    if (IsPrimeNumber(i) && (i - 1) % 101 != 0) return static_cast<int32_t>(i);
  return static_cast<int32_t>(min);
}

[[noreturn]] void Mismatch(const std::string& where, const std::string& what) {
  throw nrbf::FormatError("stored data does not match its type: " + where + ": " + what);
}

bool IsAppType(const ValueType& t) { return t.kind == Kind::Enum || t.kind == Kind::Record; }

using nrbf::ArrayTypeOf;
using nrbf::MemberTypeOf;

class GraphBuilder {
 public:
  nrbf::Graph graph;

  nrbf::Value Build(const ValueType& t, const void* p) {
    switch (t.kind) {
      case Kind::Bool: return nrbf::Value::Of(nrbf::Primitive::Bool(*static_cast<const bool*>(p)));
      case Kind::Int32: return nrbf::Value::Of(nrbf::Primitive::Int32(*static_cast<const int32_t*>(p)));
      case Kind::Int64: return nrbf::Value::Of(nrbf::Primitive::Int64(*static_cast<const int64_t*>(p)));
      case Kind::Float: return nrbf::Value::Of(nrbf::Primitive::Single(*static_cast<const float*>(p)));
      case Kind::Double: return nrbf::Value::Of(nrbf::Primitive::Double(*static_cast<const double*>(p)));
      case Kind::Text: {
        if (t.packed) {
          // Kept in the value's own bytes: the graph holds a copy.
          const std::optional<std::string_view> text = t.ViewText(p);
          if (!text) return nrbf::Value::Null();
          if (text->empty()) return nrbf::Value::Ref(EmptyText());
          return nrbf::Value::Ref(graph.NewString(std::string(*text)));
        }
        const std::string* text =
            t.optional ? OptionalText(p) : static_cast<const std::string*>(p);
        if (!text) return nrbf::Value::Null();
        return nrbf::Value::Ref(Text(text));
      }
      case Kind::Enum: {
        nrbf::Object* o = graph.NewClass(Meta(t), true);
        o->values[0] = nrbf::Value::Of(nrbf::Primitive::Int32(static_cast<int32_t>(t.getEnum(p))));
        return nrbf::Value::Ref(o);
      }
      case Kind::Record: {
        const reflect::TypeInfo& info = t.Record();
        nrbf::Object* o = graph.NewClass(Meta(t));
        for (size_t i = 0; i < info.fields.size(); ++i) {
          o->values[i] = Build(*info.fields[i].type, info.fields[i].Ptr(p));
        }
        return nrbf::Value::Ref(o);
      }
      case Kind::List: return nrbf::Value::Ref(List(t, p));
      case Kind::Dict: {
        std::vector<std::pair<const void*, const void*>> entries;
        entries.reserve(t.dictSize(p));
        t.dictForEach(p, [&](const void* k, const void* v) { entries.emplace_back(k, v); });
        return nrbf::Value::Ref(Dictionary(t, entries));
      }
      case Kind::Other: break;
    }
    throw nrbf::FormatError("cannot store a value of type " + t.shortName + ": it has no stored form");
  }

  nrbf::Object* Dictionary(const ValueType& t, const std::vector<std::pair<const void*, const void*>>& entries) {
    const ValueType& key = t.Key();
    const ValueType& value = t.Element();
    // An empty dictionary has a layout of its own, and its values[3] is left alone. With 5
    // entries, values[0] holds 5 and values[2] holds 7, the table size that 5 adds lead to.
    nrbf::Object* dict = graph.NewClass(entries.empty() ? EmptyDictionaryMeta(t) : Meta(t));
    dict->values[0] = nrbf::Value::Of(nrbf::Primitive::Int32(static_cast<int32_t>(entries.size())));
    dict->values[1] = nrbf::Value::Ref(Comparer(key));
    dict->values[2] = nrbf::Value::Of(nrbf::Primitive::Int32(DictionaryHashSize(entries.size())));
    if (!entries.empty()) {
      auto pairMeta = PairMeta(t);
      nrbf::Object* array = graph.NewArray(nrbf::MemberType::System(pairMeta->name), entries.size());
      for (size_t i = 0; i < entries.size(); ++i) {
        nrbf::Object* pair = graph.NewClass(pairMeta, true);
        pair->values[0] = Build(key, entries[i].first);
        pair->values[1] = Build(value, entries[i].second);
        array->values[i] = nrbf::Value::Ref(pair);
      }
      dict->values[3] = nrbf::Value::Ref(array);
    }
    return dict;
  }

 private:
  nrbf::Object* EmptyText() {
    if (!empty_) empty_ = graph.NewString({});
    return empty_;
  }

  static const std::string* OptionalText(const void* p) {
    const auto& text = *static_cast<const std::optional<std::string>*>(p);
    return text ? &*text : nullptr;
  }

  nrbf::Object* Text(const std::string* text) {
    // Every empty text of the platform is the same object, so the stream
    // refers back to the first one; other texts are objects of their own.
    if (text->empty()) return EmptyText();
    nrbf::Object* o = graph.NewObject(nrbf::Object::Kind::String);
    o->borrowed = text;
    return o;
  }

  nrbf::Object* List(const ValueType& t, const void* p) {
    const ValueType& element = t.Element();
    size_t size = t.listSize(p);
    // The capacity a list reaches by adding: 0, then 4, doubling.
    size_t capacity = 0;
    // Five elements give 8 slots, four give 4, and an empty list has an array of length 0.
    if (size > 0) {
      capacity = 4;
      while (capacity < size) capacity *= 2;
    }
    nrbf::Object* list = graph.NewClass(Meta(t));
    nrbf::MemberType arrayType = ArrayTypeOf(element);
    nrbf::MemberType elementType = arrayType;
    nrbf::Object* items;
    if (arrayType.type == nrbf::BinaryType::PrimitiveArray) {
      items = graph.NewArray(nrbf::MemberType::Of(arrayType.primitive), capacity);
      items->Array().form = nrbf::ArrayForm::SinglePrimitive;
      // A primitive array cannot hold nulls, so all slots first get the element's default and the
      // loop further down overwrites the first `size`. Five elements leave three defaults at the
      // end.
      std::shared_ptr<void> zero = element.make();
      for (size_t i = 0; i < capacity; ++i) items->values[i] = Build(element, zero.get());
    } else if (arrayType.type == nrbf::BinaryType::StringArray) {
      items = graph.NewArray(nrbf::MemberType::String(), capacity);
      items->Array().form = nrbf::ArrayForm::SingleString;
    } else {
      // ArrayTypeOf describes the array, but NewArray is given the type of one element; cutting
      // two characters relies on the class name ending in "[]".
      elementType.className.resize(elementType.className.size() - 2);  // drop "[]"
      if (elementType.library.empty()) elementType.type = nrbf::BinaryType::SystemClass;
      items = graph.NewArray(elementType, capacity);
    }
    for (size_t i = 0; i < size; ++i) items->values[i] = Build(element, t.listAtConst(p, i));
    list->values[0] = nrbf::Value::Ref(items);
    // The size goes in twice. The reader goes by the member `_size` to tell filled slots from the
    // spare ones behind them.
    list->values[1] = nrbf::Value::Of(nrbf::Primitive::Int32(static_cast<int32_t>(size)));
    list->values[2] = nrbf::Value::Of(nrbf::Primitive::Int32(static_cast<int32_t>(size)));
    return list;
  }

  // Dictionaries with the same key type refer to one comparer object per graph. The lookup uses
  // the address of the ValueType, so sharing works only when a type is described by the same
  // ValueType object each time.
  nrbf::Object* Comparer(const ValueType& key) {
    auto it = comparers_.find(&key);
    if (it != comparers_.end()) return it->second;
    nrbf::Object* o = graph.NewClass(std::make_shared<nrbf::ClassMeta>(nrbf::ComparerLayout(key)));
    comparers_.emplace(&key, o);
    return o;
  }

  // Each layout made once per graph and shared by its objects.
  using Layout = nrbf::ClassMeta (*)(const ValueType&);
  // Makes a layout on the first miss and hands it to the graph, so the map can hold a bare
  // pointer. One dictionary type can need three layouts (filled, empty and pair), hence a separate
  // map for each.
  const nrbf::ClassMeta* Kept(std::unordered_map<const ValueType*, const nrbf::ClassMeta*>& known, const ValueType& t,
                              Layout layout) {
    auto it = known.find(&t);
    if (it != known.end()) return it->second;
    return known.emplace(&t, graph.Keep(std::make_shared<nrbf::ClassMeta>(layout(t)))).first->second;
  }
  const nrbf::ClassMeta* EmptyDictionaryMeta(const ValueType& t) {
    return Kept(emptyMetas_, t, nrbf::EmptyDictionaryLayout);
  }
  const nrbf::ClassMeta* PairMeta(const ValueType& t) { return Kept(pairMetas_, t, nrbf::PairLayout); }
  const nrbf::ClassMeta* Meta(const ValueType& t) { return Kept(metas_, t, nrbf::LayoutOf); }

  nrbf::Object* empty_ = nullptr;
  std::unordered_map<const ValueType*, nrbf::Object*> comparers_;
  std::unordered_map<const ValueType*, const nrbf::ClassMeta*> metas_;
  std::unordered_map<const ValueType*, const nrbf::ClassMeta*> emptyMetas_;
  std::unordered_map<const ValueType*, const nrbf::ClassMeta*> pairMetas_;
};

// Where in the stored value a reader is, made into text only for an error.
struct Path {
  // Steps link upwards through the callers' stack frames, so a Path costs no allocation and is
  // valid only while those calls run. For a root named Save, its field items, element 3 and that
  // element's field id, Render gives "Save.items[3].id".
  const Path* parent = nullptr;
  const char* name = nullptr;  // a field or part name
  int64_t index = -1;          // an element number
  std::string Render() const {
    std::string out = parent ? parent->Render() : std::string();
    if (name) {
      if (!out.empty()) out += '.';
      out += name;
    }
    if (index >= 0) out += "[" + std::to_string(index) + "]";
    return out;
  }
};

[[noreturn]] void Mismatch(const Path& where, const std::string& what) { Mismatch(where.Render(), what); }

class GraphReader {
 public:
  // With `consume`, texts that only one value refers to are moved out of
  // the graph instead of copied.
  explicit GraphReader(bool consume) : consume_(consume) {}

  // Reads `v` into the object at `p`, which must already exist and be of type `t`. A mismatch
  // throws part way through, and fields or elements read before it stay as they are.
  void Read(const ValueType& t, const nrbf::Value& v, void* p, const Path& where, int depth) {
    if (depth > kMaxReadDepth) Mismatch(where, "objects nest too deeply");
    // An object reached from more than one value is read more than once: the
    // texts under it are copied, not moved out.
    SharedScope shared(*this, v);
    switch (t.kind) {
      case Kind::Bool: {
        const nrbf::Primitive& prim = Prim(v, where);
        if (prim.type != nrbf::PrimitiveType::Boolean) Mismatch(where, "expected a Boolean");
        *static_cast<bool*>(p) = prim.AsBool();
        return;
      }
      case Kind::Int32:
      case Kind::Int64: {
        const nrbf::Primitive& prim = Prim(v, where);
        // The stored width need not be that of the field: an Int32 can be read into an Int64, and
        // an Int64 into an Int32 when the number fits. 3000000000 does not and is refused below.
        if (!prim.IsInteger()) Mismatch(where, std::string("expected an integer, found ") + nrbf::PrimitiveTypeName(prim.type));
        // An unsigned number from 2^63 up has no int64 form, so it is refused before AsInt64
        // converts it.
        if (prim.type == nrbf::PrimitiveType::UInt64 && prim.bits > uint64_t(std::numeric_limits<int64_t>::max()))
          Mismatch(where, "integer out of range");
        int64_t n = prim.AsInt64();
        if (t.kind == Kind::Int32 && (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()))
          Mismatch(where, "integer out of range");
        t.SetInteger(p, n);
        return;
      }
      case Kind::Float:
        // A stored Single is copied as it is. A Double or an integer falls through to the general
        // conversion.
        if (Prim(v, where).type == nrbf::PrimitiveType::Single) {
          *static_cast<float*>(p) = v.primitive.AsSingle();
          return;
        }
        [[fallthrough]];
      case Kind::Double: {
        const nrbf::Primitive& prim = Prim(v, where);
        if (!prim.IsFloating() && !prim.IsInteger()) Mismatch(where, "expected a number");
        t.SetNumber(p, prim.AsDouble());
        return;
      }
      case Kind::Text: {
        if (v.IsNull() || (v.kind == nrbf::Value::Kind::Object && !v.object)) {
          t.SetText(p, std::nullopt);
          return;
        }
        if (v.kind != nrbf::Value::Kind::Object || v.object->kind != nrbf::Object::Kind::String)
          Mismatch(where, "expected a text");
        nrbf::Object* o = v.object;
        // Moving requires a consuming reader, no shared object above, no second reference to the
        // text and a text the graph itself holds. A list that two fields share shows why the
        // second condition counts: its texts may have one reference each, yet they are read twice,
        // and moved ones would be gone the second time.
        if (consume_ && !inShared_ && o->refs <= 1 && !o->borrowed) {
          t.SetText(p, std::move(o->text));
        } else {
          t.SetText(p, o->Text());
        }
        return;
      }
      case Kind::Enum: {
        // The bare number is accepted as well as the object form that GraphBuilder makes.
        if (v.kind == nrbf::Value::Kind::Primitive) {
          if (!v.primitive.IsInteger()) Mismatch(where, "expected an enumeration value");
          t.setEnum(p, v.primitive.AsInt64());
          return;
        }
        const nrbf::Object& o = Class(v, where);
        const nrbf::Value* inner = o.Member("value__");
        if (!inner || inner->kind != nrbf::Value::Kind::Primitive || !inner->primitive.IsInteger())
          Mismatch(where, "expected an enumeration value");
        t.setEnum(p, inner->primitive.AsInt64());
        return;
      }
      case Kind::Record: {
        if (v.IsNull()) return;  // a null record leaves the defaults
        const nrbf::Object& o = Class(v, where);
        const reflect::TypeInfo& info = t.Record();
        // The reference has to survive the nested reads below, which may add mappings and change
        // last_.
        const std::vector<int>& members = MemberIndexes(info, *o.meta);
        // Fields are matched by name. One that the stored class lacks keeps the value it had in
        // `p`, and stored members without a field are ignored.
        for (size_t i = 0; i < info.fields.size(); ++i) {
          int m = members[i];
          if (m < 0 || static_cast<size_t>(m) >= o.values.size()) continue;
          const reflect::Field& f = info.fields[i];
          Path at{&where, f.name.c_str()};
          Read(*f.type, o.values[m], f.Ptr(p), at, depth + 1);
        }
        return;
      }
      case Kind::List: {
        t.listClear(p);
        if (v.IsNull()) return;
        const nrbf::Object* items = nullptr;
        size_t size = 0;
        // A bare array is read in full, a list object only up to its `_size`: with 8 slots and a
        // size of 5, the last three are not looked at.
        if (v.kind == nrbf::Value::Kind::Object && v.object && v.object->kind == nrbf::Object::Kind::Array) {
          items = v.object;
          size = items->values.size();
        } else {
          const nrbf::Object& o = Class(v, where);
          const nrbf::Value* arr = o.Member("_items");
          const nrbf::Value* count = o.Member("_size");
          if (!arr || !count || count->kind != nrbf::Value::Kind::Primitive || !count->primitive.IsInteger())
            Mismatch(where, "expected a list");
          if (arr->IsNull()) return;
          if (arr->kind != nrbf::Value::Kind::Object || arr->object->kind != nrbf::Object::Kind::Array)
            Mismatch(where, "expected a list");
          items = arr->object;
          int64_t n = count->primitive.AsInt64();
          // The size comes from the stored data, so it is held against the real array before it
          // drives the reserve and the loop.
          if (n < 0 || static_cast<uint64_t>(n) > items->values.size()) Mismatch(where, "list size out of range");
          size = static_cast<size_t>(n);
        }
        t.listReserve(p, size);
        for (size_t i = 0; i < size; ++i) {
          Path at{&where, nullptr, static_cast<int64_t>(i)};
          // Each element is filled right after it is appended, so the pointer from listAppend is
          // not used past a later append that could move the elements.
          Read(t.Element(), items->values[i], t.listAppend(p), at, depth + 1);
        }
        return;
      }
      case Kind::Dict: {
        t.dictClear(p);
        if (v.IsNull()) return;
        const nrbf::Object& o = Class(v, where);
        const nrbf::Value* pairs = o.Member("KeyValuePairs");
        if (!pairs || pairs->IsNull()) return;  // an empty dictionary stores none
        if (pairs->kind != nrbf::Value::Kind::Object || pairs->object->kind != nrbf::Object::Kind::Array)
          Mismatch(where, "expected the pairs of a dictionary");
        const ValueType& keyType = t.Key();
        const ValueType& valueType = t.Element();
        // One key and one value, reset to their defaults for each pair and
        // moved into the map.
        std::shared_ptr<void> blankKey = keyType.make();
        std::shared_ptr<void> blankValue = valueType.make();
        std::shared_ptr<void> key = keyType.make();
        std::shared_ptr<void> value = valueType.make();
        int64_t i = 0;
        for (const nrbf::Value& pv : pairs->object->values) {
          Path at{&where, nullptr, i++};
          const nrbf::Object& pair = Class(pv, at);
          const nrbf::Value* k = pair.Member("key");
          const nrbf::Value* val = pair.Member("value");
          if (!k || !val) Mismatch(at, "expected a key and a value");
          // Read leaves a field alone when its member is missing, so without this reset a pair
          // that lacks a field would take over the value from the pair before it.
          keyType.copy(key.get(), blankKey.get());
          valueType.copy(value.get(), blankValue.get());
          // The temporary Path lives until this call returns, which covers the nested reads that
          // point to it.
          Read(keyType, *k, key.get(), Path{&at, "key"}, depth + 1);
          Read(valueType, *val, value.get(), Path{&at, "value"}, depth + 1);
          if (!t.dictInsertMove(p, key.get(), value.get())) Mismatch(at, "repeated key");
        }
        return;
      }
      case Kind::Other: break;
    }
    Mismatch(where, "type " + t.shortName + " has no stored form");
  }

 private:
  // For each field of the record, the index of the member of that name in
  // the stored class, or -1.
  const std::vector<int>& MemberIndexes(const reflect::TypeInfo& info, const nrbf::ClassMeta& meta) {
    // The elements of a list usually ask for the same pairing in a row, so the last answer is
    // tried before the search. Pairings are recognised by address, which requires the graph to
    // stay alive as long as the reader.
    if (last_ && last_->info == &info && last_->meta == &meta) return last_->indexes;
    for (Mapping& m : mappings_) {
      if (m.info == &info && m.meta == &meta) {
        last_ = &m;
        return m.indexes;
      }
    }
    Mapping m{&info, &meta, {}};
    for (const reflect::Field& f : info.fields) {
      auto i = meta.IndexOf(f.name);
      m.indexes.push_back(i ? static_cast<int>(*i) : -1);
    }
    mappings_.push_back(std::move(m));  // a deque: earlier entries keep their addresses
    last_ = &mappings_.back();
    return last_->indexes;
  }

  static const nrbf::Primitive& Prim(const nrbf::Value& v, const Path& where) {
    if (v.kind != nrbf::Value::Kind::Primitive) Mismatch(where, "expected a number or a Boolean");
    return v.primitive;
  }
  // A null is a mismatch here, so callers that accept null test for it first.
  static const nrbf::Object& Class(const nrbf::Value& v, const Path& where) {
    if (v.kind != nrbf::Value::Kind::Object || !v.object || v.object->kind != nrbf::Object::Kind::Class)
      Mismatch(where, "expected an object");
    return *v.object;
  }

  class SharedScope {
   public:
    SharedScope(GraphReader& r, const nrbf::Value& v) : r_(r), outer_(r.inShared_) {
      // The flag is only ever raised here: below a shared object everything counts as shared,
      // whatever its own references. The destructor restores the outer state, also when a mismatch
      // throws.
      if (v.kind == nrbf::Value::Kind::Object && v.object && v.object->refs > 1) r_.inShared_ = true;
    }
    ~SharedScope() { r_.inShared_ = outer_; }
    SharedScope(const SharedScope&) = delete;
    SharedScope& operator=(const SharedScope&) = delete;

   private:
    GraphReader& r_;
    bool outer_;
  };

  struct Mapping {
    const reflect::TypeInfo* info;
    const nrbf::ClassMeta* meta;
    std::vector<int> indexes;
  };
  bool consume_;
  bool inShared_ = false;
  std::deque<Mapping> mappings_;
  Mapping* last_ = nullptr;
};

}  // namespace

int32_t DictionaryHashSize(size_t adds) {
  if (adds == 0) return 0;
  // The table starts at 3. The 4th add finds it full and takes it to GetPrime(6) = 7, the 8th to
  // GetPrime(14) = 17; so 3 adds give 3, 4 to 7 give 7, and 8 give 17.
  int64_t size = GetPrime(0);
  // The table grows when an add finds it full: to the prime above twice the count.
  for (size_t count = 1; count < adds; ++count) {
    if (static_cast<int64_t>(count) == size) size = GetPrime(2 * static_cast<int64_t>(count));
  }
  return static_cast<int32_t>(size);
}

// Generic names nest. Each type argument stands in brackets of its own together with its library,
// so a list of Int32 is the list name, then "[[System.Int32, ", the system library and "]]".
// AssemblyQualifiedName calls back into this method, which handles arguments that are generic
// themselves.
std::string BinarySerializer::TypeName(const ValueType& t) {
  switch (t.kind) {
    case Kind::Bool: return "System.Boolean";
    case Kind::Int32: return "System.Int32";
    case Kind::Int64: return "System.Int64";
    case Kind::Float: return "System.Single";
    case Kind::Double: return "System.Double";
    case Kind::Text: return "System.String";
    case Kind::Enum: return t.enumInfo().fullName;
    case Kind::Record: return t.Record().fullName;
    case Kind::List: return std::string(kListName) + "[[" + AssemblyQualifiedName(t.Element()) + "]]";
    case Kind::Dict:
      return std::string(kDictionaryName) + "[[" + AssemblyQualifiedName(t.Key()) + "],[" +
             AssemblyQualifiedName(t.Element()) + "]]";
    case Kind::Other: break;
  }
  return t.shortName;
}

std::string BinarySerializer::AssemblyQualifiedName(const ValueType& t) {
  // Only the outer type decides the library: a list of app records belongs to the system library,
  // while the argument inside its name carries the app's.
  return TypeName(t) + ", " + (IsAppType(t) ? kAppLibrary : kSystemLibrary);
}

std::string BinarySerializer::ComparerTypeName(const ValueType& key) {
  return std::string("System.Collections.Generic.") +
         (key.kind == Kind::Enum ? "EnumEqualityComparer`1" : "GenericEqualityComparer`1") + "[[" +
         AssemblyQualifiedName(key) + "]]";
}

std::string BinarySerializer::PairTypeName(const ValueType& dict) {
  return "System.Collections.Generic.KeyValuePair`2[[" + AssemblyQualifiedName(dict.Key()) + "],[" +
         AssemblyQualifiedName(dict.Element()) + "]]";
}

std::vector<uint8_t> BinarySerializer::Serialize(const ValueType& type, const void* value) {
  // The direct writer needs no graph. For other types the temporary graph borrows texts from
  // `value`, which outlives this call.
  if (nrbf::CanWriteDirect(type)) return nrbf::WriteDirect(type, value);
  return nrbf::Write(ToGraph(type, value));
}

nrbf::Graph BinarySerializer::ToGraph(const ValueType& type, const void* value) {
  GraphBuilder b;
  b.graph.root = b.Build(type, value);
  // Only an object can be the root, so a lone number, Boolean or text, null included, is refused
  // once it has been built.
  if (b.graph.root.kind != nrbf::Value::Kind::Object || b.graph.root.object->kind == nrbf::Object::Kind::String)
    throw nrbf::FormatError("cannot store a value of type " + type.shortName + " on its own");
  // The graph is a member of a local, which a plain return would not move, hence the explicit
  // std::move.
  return std::move(b.graph);
}

bool BinarySerializer::RootIs(const nrbf::Graph& graph, const ValueType& type) {
  const nrbf::Value& root = graph.root;
  if (root.kind != nrbf::Value::Kind::Object || !root.object || root.object->kind != nrbf::Object::Kind::Class)
    return false;
  // Only the type name is compared, not the members, so a true result does not promise that
  // FromGraph will succeed.
  return nrbf::SameTypeName(root.object->meta->name, TypeName(type));
}

void BinarySerializer::FromGraph(const nrbf::Graph& graph, const ValueType& type, void* value) {
  std::string name = reflect::detail::SimpleNameOf(TypeName(type));
  // `name` is kept in a local because Path holds just a pointer to its characters. Without
  // consuming, the graph's texts are copied and it can be read again.
  GraphReader(false).Read(type, graph.root, value, Path{nullptr, name.c_str()}, 0);
}

void BinarySerializer::TakeFromGraph(nrbf::Graph& graph, const ValueType& type, void* value) {
  std::string name = reflect::detail::SimpleNameOf(TypeName(type));
  // Texts moved out are missing from the graph afterwards, so it should not be read a second time.
  GraphReader(true).Read(type, graph.root, value, Path{nullptr, name.c_str()}, 0);
}

}  // namespace engine
