#include "engine/nrbf/nrbf_direct_writer.h"

#include <optional>
#include <string>
#include <utility>

#include "engine/nrbf/binary_serializer.h"
#include "engine/nrbf/nrbf_graph.h"
#include "engine/nrbf/nrbf_layouts.h"
#include "engine/nrbf/nrbf_plain_types.h"
#include "engine/nrbf/nrbf_stream_writer.h"
#include "engine/reflect/packed_text.h"

namespace engine::nrbf {
namespace {

using reflect::Kind;
using reflect::ValueType;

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
    out_.Reserve(4096 + size * (48 + 24 * fields));

    out_.Header();
    const int32_t rootId = out_.ids.Take();
    const int32_t comparerId = out_.ids.Take();
    const int32_t pairsId = size == 0 ? 0 : out_.ids.Take();
    out_.ClassRecord(size == 0 ? EmptyDictionaryLayout(dict_) : LayoutOf(dict_), rootId);
    out_.I32(static_cast<int32_t>(size));  // Version: one per add
    out_.Reference(comparerId);
    out_.I32(DictionaryHashSize(size));
    if (size != 0) out_.Reference(pairsId);
    out_.ClassRecord(ComparerLayout(key_), comparerId);
    if (size == 0) {  // an empty dictionary has no pairs member
      out_.End();
      return out_.Take();
    }

    const ClassMeta pair = PairLayout(dict_);
    out_.U8(kBinaryArray);
    out_.I32(pairsId);
    out_.U8(uint8_t(BinaryArrayType::Single));
    out_.I32(1);
    out_.I32(static_cast<int32_t>(size));
    out_.U8(uint8_t(BinaryType::SystemClass));
    out_.String(pair.name);
    // Records are referred to from their pairs and written after the array.
    std::vector<std::pair<const void*, int32_t>> queued;
    if (records) queued.reserve(size);
    int32_t firstPair = 0;
    dict_.dictForEach(map, [&](const void* key, const void* value) {
      const int32_t id = -out_.ids.Take();
      if (firstPair) {
        out_.ClassWithId(id, firstPair);
      } else {
        firstPair = id;
        out_.ClassRecord(pair, id);
      }
      Member(key_, key);
      if (records) {
        const int32_t recordId = out_.ids.Take();
        queued.emplace_back(value, recordId);
        out_.Reference(recordId);
      } else {
        Member(value_, value);
      }
    });
    if (records) Records(queued);
    out_.End();
    return out_.Take();
  }

 private:
  // The text at p (t is a text type), or none when it is missing.
  static std::optional<std::string_view> TextOf(const ValueType& t, const void* p) {
    if (t.packed) {
      const auto& text = *static_cast<const reflect::PackedText*>(p);
      if (!text) return std::nullopt;
      return std::string_view(*text);
    }
    if (!t.optional) return std::string_view(*static_cast<const std::string*>(p));
    const auto& text = *static_cast<const std::optional<std::string>*>(p);
    if (!text) return std::nullopt;
    return std::string_view(*text);
  }

  // A plain value as a member declared with its own type: numbers as their
  // bits, enums as their value type written in place, texts as a string
  // record, a reference to the one empty text, or null. Kept small: it runs
  // for every member; enums and errors are out of line.
  void Member(const ValueType& t, const void* p) {
    switch (t.kind) {
      case Kind::Bool: out_.U8(*static_cast<const bool*>(p) ? 1 : 0); return;
      case Kind::Int32:
      case Kind::Float: out_.Bytes(p, 4); return;
      case Kind::Int64:
      case Kind::Double: out_.Bytes(p, 8); return;
      case Kind::Enum: EnumMember(t, p); return;
      case Kind::Text: TextMember(TextOf(t, p)); return;
      default: NotPlain(t);
    }
  }

  void TextMember(std::optional<std::string_view> text) {
    if (!text) {
      out_.Null();
    } else if (text->empty() && emptyText_) {
      out_.TextAgain(emptyText_);
    } else {
      const int32_t id = out_.Text(*text);
      if (text->empty()) emptyText_ = id;
    }
  }

  [[gnu::noinline]] void EnumMember(const ValueType& t, const void* p) {
    const int32_t id = -out_.ids.Take();
    if (int32_t first = FirstOf(t)) {
      out_.ClassWithId(id, first);
    } else {
      layouts_.emplace_back(&t, id);
      out_.ClassRecord(LayoutOf(t), id);
    }
    out_.I32(static_cast<int32_t>(t.getEnum(p)));
  }

  [[noreturn, gnu::noinline]] static void NotPlain(const ValueType& t) {
    throw FormatError("cannot store a value of type " + t.shortName + " this way");
  }

  // How each field of the record type is written, looked up once.
  struct FieldPlan {
    const ValueType* type;
    size_t offset;
    Kind kind;
    bool optional;
  };

  void Records(const std::vector<std::pair<const void*, int32_t>>& queued) {
    const reflect::TypeInfo& info = value_.Record();
    const ClassMeta layout = LayoutOf(value_);
    const std::vector<size_t> offsets = FieldOffsets(info);
    std::vector<FieldPlan> plan;
    if (!offsets.empty()) {
      plan.reserve(offsets.size());
      for (size_t i = 0; i < offsets.size(); ++i) {
        const ValueType& t = *info.fields[i].type;
        plan.push_back({&t, offsets[i], t.kind, t.optional});
      }
    }
    int32_t first = 0;
    for (const auto& [record, id] : queued) {
      if (first) {
        out_.ClassWithId(id, first);
      } else {
        first = id;
        out_.ClassRecord(layout, id);
      }
      if (offsets.empty()) {
        for (const reflect::Field& f : info.fields) Member(*f.type, f.Ptr(record));
        continue;
      }
      const char* base = static_cast<const char*>(record);
      for (const FieldPlan& f : plan) {
        const void* at = base + f.offset;
        if (f.kind == Kind::Text) {
          TextMember(TextOf(*f.type, at));
        } else if (f.kind == Kind::Int32) {
          out_.Bytes(at, 4);
        } else {
          Member(*f.type, at);
        }
      }
    }
  }

  // The id of the first object written with t's layout, or 0. Another
  // description of the same type shares it, as the graph writer shares
  // layouts by name.
  int32_t FirstOf(const ValueType& t) {
    for (const auto& [type, id] : layouts_)
      if (type == &t) return id;
    const std::string name = BinarySerializer::TypeName(t);
    for (const auto& [type, id] : layouts_) {
      if (BinarySerializer::TypeName(*type) == name) {
        layouts_.emplace_back(&t, id);
        return id;
      }
    }
    return 0;
  }

  const ValueType& dict_;
  const ValueType& key_;
  const ValueType& value_;
  StreamWriter out_;
  int32_t emptyText_ = 0;
  std::vector<std::pair<const ValueType*, int32_t>> layouts_;
};

}  // namespace

bool CanWriteDirect(const ValueType& type) { return IsPlainDictionary(type); }

std::vector<uint8_t> WriteDirect(const ValueType& type, const void* value) {
  if (!CanWriteDirect(type)) throw FormatError("cannot store a value of type " + type.shortName + " this way");
  return DirectWriter(type).Run(value);
}

}  // namespace engine::nrbf
