#include "installer/installer_data_stream.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "core/dense_id_bits.h"
#include "engine/memory/pages_ahead.h"
#include "engine/reflect/json_value.h"
#include "installer/walked_index_release.h"

namespace skyloft::catalogue_stream {
namespace {

namespace od = simdjson::ondemand;
using Json = nlohmann::ordered_json;
using engine::reflect::Kind;
using MyFramework::DenseIdBits;

// Thrown where the pass leaves the text to the thorough reader.
struct Unsure {};
// Thrown where a kind repeats a key: the pass starts again, looking up each
// key as it goes.
struct RepeatedKey {};

// A catalogue nests four levels, a skipped member a few more; anything
// deeper is left to the thorough reader, which has the depth limit.
constexpr int kMaxDepth = 32;

template <typename T>
T Take(simdjson::simdjson_result<T>&& result) {
  T value;
  if (std::move(result).get(value) != simdjson::SUCCESS) throw Unsure{};
  return value;
}

// A member's name. A name without escapes (every name a catalogue has) is
// used where it stands in the text.
std::string_view NameOf(od::field& member) {
  const char* start = member.key().raw();
  const char* end = start;
  // The index of the text vouches for the closing quote.
  while (*end != '"' && *end != '\\') ++end;
  if (*end == '"') return {start, static_cast<size_t>(end - start)};
  return Take(member.unescaped_key());
}

// A string value: its characters in the text when they hold no escape,
// unescaped otherwise. The value is consumed either way: a value left
// unread would be skipped by the iteration, which at depth only counts
// brackets and so would let through text that is not JSON ("a":"":}).
std::string_view TextOf(od::value& value) {
  std::string_view raw = value.raw_json_token();
  // The token runs up to the next structural character.
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
    raw.remove_suffix(1);
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') throw Unsure{};
  const std::string_view inner = raw.substr(1, raw.size() - 2);
  if (std::memchr(inner.data(), '\\', inner.size()) != nullptr) return Take(value.get_string());
  // Moves past the string without copying it anywhere.
  Take(value.get_raw_json_string());
  return inner;
}

int32_t DecimalKey(std::string_view text) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    throw Unsure{};
  return static_cast<int32_t>(v);
}

Json NumberJson(od::number n) {
  switch (n.get_number_type()) {
    case od::number_type::signed_integer: return Json(n.get_int64());
    case od::number_type::unsigned_integer: return Json(n.get_uint64());
    case od::number_type::floating_point_number: return Json(n.get_double());
  }
  throw Unsure{};
}

// A value read whole (and so checked whole), as the field descriptions read
// it; also how a skipped member is checked.
Json ToJson(od::value value, int depth) {
  if (depth > kMaxDepth) throw Unsure{};
  switch (Take(value.type())) {
    case od::json_type::array: {
      Json out = Json::array();
      for (auto element : Take(value.get_array())) out.push_back(ToJson(Take(std::move(element)), depth + 1));
      return out;
    }
    case od::json_type::object: {
      Json out = Json::object();
      for (auto entry : Take(value.get_object())) {
        od::field member = Take(std::move(entry));
        std::string name(NameOf(member));
        out[name] = ToJson(member.value(), depth + 1);
      }
      return out;
    }
    case od::json_type::number: return NumberJson(Take(value.get_number()));
    case od::json_type::string: return Json(std::string(Take(value.get_string())));
    case od::json_type::boolean: return Json(Take(value.get_bool()));
    case od::json_type::null:
      if (!Take(value.is_null())) throw Unsure{};
      return Json(nullptr);
  }
  throw Unsure{};
}

// The record's fields as the pass writes them: by their place in the record.
struct FastField {
  std::string_view name;
  Kind kind;
  bool optional;
  bool packed;
  size_t offset;
};
constexpr size_t kMaxFields = 32;

const std::vector<FastField>& Fields() {
  static const std::vector<FastField> fields = [] {
    std::vector<FastField> out;
    InfoForInstaller probe;
    const char* base = reinterpret_cast<const char*>(&probe);
    for (const auto& field : engine::reflect::InfoOf<InfoForInstaller>().fields) {
      const char* at = static_cast<const char*>(field.Ptr(static_cast<const void*>(&probe)));
      out.push_back({field.name, field.type->kind, field.type->optional, field.type->packed, static_cast<size_t>(at - base)});
    }
    return out;
  }();
  return fields;
}

// The field of that name, or -1. The search starts at `from`: records list
// their members in the order of the fields, so the field after the last one
// found is most often the one.
int FieldIndex(const std::vector<FastField>& fields, std::string_view name, size_t from) {
  const size_t count = fields.size();
  for (size_t step = 0; step < count; ++step) {
    const size_t i = from + step < count ? from + step : from + step - count;
    if (fields[i].name.size() == name.size() && std::memcmp(fields[i].name.data(), name.data(), name.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// Fills `info` from the record's members. The last member of a name counts.
// A record of kind 0 whose last "id" the caller knows keeps no texts (they
// are still checked): its texts are noted while the members go by and
// copied at the end, once the id is certain. Returns whether the record is
// such a known one.
bool ReadRecord(od::object record, const InstallerData::KnownId& known, InfoForInstaller& info, int depth) {
  const auto& fields = Fields();
  if (fields.size() > kMaxFields) throw Unsure{};
  const auto& type = engine::reflect::InfoOf<InfoForInstaller>();
  char* base = reinterpret_cast<char*>(&info);
  // Where each noted text lies; read only where noted[] says so, and left
  // unset otherwise (setting all of them for each record is a cost seen in
  // profiles of a large catalogue).
  struct Slice {
    const char* data;
    size_t size;
  };
  Slice texts[kMaxFields];
  bool noted[kMaxFields] = {};
  // The last "id" member, when it is a whole number within 32 bits.
  bool hasId = false;
  int32_t lastId = 0;
  size_t next = 0;
  for (auto entry : record) {
    od::field member = Take(std::move(entry));
    const std::string_view name = NameOf(member);
    od::value value = member.value();
    const bool isId = name == "id";
    if (isId) hasId = false;
    const int index = FieldIndex(fields, name, next);
    if (index < 0) {  // unknown members are skipped, once checked
      ToJson(value, depth + 1);
      continue;
    }
    next = static_cast<size_t>(index) + 1 < fields.size() ? static_cast<size_t>(index) + 1 : 0;
    const FastField& field = fields[static_cast<size_t>(index)];
    const od::json_type valueType = Take(value.type());
    if (valueType == od::json_type::string && field.kind == Kind::Text && field.optional) {
      const std::string_view text = TextOf(value);
      texts[index] = {text.data(), text.size()};
      noted[index] = true;
      continue;
    }
    Json json;
    if (valueType == od::json_type::number) {
      const od::number n = Take(value.get_number());
      if (n.is_int64()) {
        const int64_t v = n.get_int64();
        const bool in32 = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
        if (isId && in32) {
          hasId = true;
          lastId = static_cast<int32_t>(v);
        }
        if (field.kind == Kind::Int32 && in32) {
          *reinterpret_cast<int32_t*>(base + field.offset) = static_cast<int32_t>(v);
          continue;
        }
      }
      // simdjson's on-demand parse of a decimal with many digits can be
      // wrong (104445555555555.4444 comes out as 0), and a whole decimal
      // such as 5.0 is a valid integer: such a value is left to the
      // thorough reader, whose parse is exact.
      if (n.get_number_type() == od::number_type::floating_point_number) throw Unsure{};
      json = NumberJson(n);
    } else {
      json = ToJson(value, depth + 1);
    }
    // Everything else goes the general way, replacing a text noted before.
    noted[index] = false;
    engine::reflect::SetFieldFromJson(type, &info, name, json);
  }
  if (known && hasId && known(lastId)) return true;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!noted[i]) continue;
    const std::string_view text(texts[i].data, texts[i].size);
    if (fields[i].packed) {
      reinterpret_cast<engine::reflect::PackedText*>(base + fields[i].offset)->emplace(text);
    } else {
      reinterpret_cast<std::optional<std::string>*>(base + fields[i].offset)->emplace(text);
    }
  }
  return false;
}

// Whether any of the keys repeats: told by one bit per key where the keys
// are mostly dense, else by the sorted keys.
bool AnyRepeats(std::vector<int32_t> keys) {
  if (keys.size() < 2) return false;
  const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
  if (DenseIdBits::WorthIt(*low, *high, keys.size())) {
    DenseIdBits seen(*low, *high);
    for (int32_t key : keys) {
      if (!seen.Insert(key)) return true;
    }
    return false;
  }
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// The room for records of a kind once `count` of them, the first of which
// starts at `first`, fill what there is: what the text from `at` to `end`
// would hold at the size of those, and a quarter more. Until there are
// enough to tell their size, the room doubles.
constexpr size_t kRoomStep = 1024;
size_t RoomFor(size_t count, const char* first, const char* at, const char* end) {
  if (count < kRoomStep) return count < 16 ? 16 : 2 * count;
  const double bytesEach = static_cast<double>(at - first) / static_cast<double>(count);
  const double rest = bytesEach > 0 ? static_cast<double>(end - at) / bytesEach : 0;
  const size_t room = count + static_cast<size_t>(1.25 * rest) + kRoomStep;
  return room > count + count / 4 ? room : count + count / 4;
}

// The room of records appended as they come, sized by RoomFor: counting
// the members first would be one more walk over the whole kind. Room not
// filled is never touched, so costs no memory; a large room's pages are made
// by a worker a little ahead of the records.
class RecordRoom {
 public:
  RecordRoom(InstallerData::Records& out, const char* textEnd) : out_(out), textEnd_(textEnd) {}

  // Before the record of `value` is appended.
  void Before(od::value& value) {
    if (!first_ || out_.size() == out_.capacity()) Grow(value.raw_json_token().data());
    if (ahead_) ahead_->Filled(Bytes(out_.size() - start_));
  }

  // Once every record is in: the worker stops, and room far too large is
  // given back.
  void Finish() {
    ahead_.reset();
    if (out_.capacity() > 2 * out_.size() + kRoomStep) out_.ShrinkUnindexed();
  }

 private:
  static size_t Bytes(size_t records) { return records * sizeof(InstallerData::Records::value_type); }

  // `at`: where the next record starts in the text.
  void Grow(const char* at) {
    if (!first_) first_ = at;
    if (out_.size() < out_.capacity()) return;
    ahead_.reset();  // the room moves
    out_.ReserveUnindexed(RoomFor(out_.size(), first_, at, textEnd_));
    const size_t rest = Bytes(out_.capacity() - out_.size());
    if (!engine::PagesAhead::WorthIt(rest)) return;
    start_ = out_.size();
    ahead_.emplace(reinterpret_cast<char*>(&*out_.begin()) + Bytes(start_), rest);
  }

  InstallerData::Records& out_;
  const char* textEnd_;
  const char* first_ = nullptr;  // where the first record starts
  size_t start_ = 0;             // the records before the worker's part of the room
  std::optional<engine::PagesAhead> ahead_;
};

// Reads the records of one kind into `out`. With `leftOut`, a known record
// (see ReadRecord) is not kept at all but counted there; a kind whose keys
// repeat is then not read this way (RepeatedKey), as which record a key
// ends with depends on the ones left out.
void ReadKind(od::value records, const InstallerData::KnownId& known, InstallerData::Records& out, int depth,
              bool careful, size_t* leftOut, WalkedIndexRelease& release, const char* textEnd) {
  const od::json_type type = Take(records.type());
  if (type == od::json_type::null) {
    if (!Take(records.is_null())) throw Unsure{};
    return;
  }
  if (type != od::json_type::object) throw Unsure{};
  od::object entries = Take(records.get_object());
  // Where records may be left out, most often most of them are (a reload):
  // room is made as records are kept, and the count of all is not needed.
  // Keys mostly do not repeat: then the records are appended as they come
  // and indexed once at the end, in one pass that does not wait on each
  // lookup. A repeated key empties the map; the kind is then read again
  // looking each key up.
  const bool appending = !careful && out.empty();
  const bool leaving = appending && leftOut && known;
  // Appended records get room as they come (RecordRoom).
  if (!appending) out.reserve(out.size() + Take(entries.count_fields()));
  RecordRoom room(out, textEnd);
  std::vector<int32_t> keys;  // every key, where records are appended
  InfoForInstaller scratch;
  for (auto item : entries) {
    release.Passed();
    od::field entry = Take(std::move(item));
    int32_t key = DecimalKey(NameOf(entry));
    od::value value = entry.value();
    if (Take(value.type()) != od::json_type::object) throw Unsure{};
    if (appending) {
      keys.push_back(key);
      if (!leaving) room.Before(value);
    }
    od::object record = Take(value.get_object());
    if (leaving) {
      scratch = InfoForInstaller{};
      if (ReadRecord(record, known, scratch, depth + 1)) {
        ++*leftOut;
      } else {
        out.AppendUnindexed(std::move(key)) = std::move(scratch);
      }
      continue;
    }
    if (appending) {
      ReadRecord(record, known, out.AppendUnindexed(std::move(key)), depth + 1);
      continue;
    }
    // A repeated key keeps the last record at the first one's place.
    auto [at, added] = out.emplace(key, InfoForInstaller{});
    if (added) {
      ReadRecord(record, known, at->second, depth + 1);
    } else {
      InfoForInstaller info;
      ReadRecord(record, known, info, depth + 1);
      at->second = std::move(info);
    }
  }
  if (leaving && AnyRepeats(std::move(keys))) throw RepeatedKey{};
  if (leaving && !out.IndexAppended()) throw RepeatedKey{};
  if (appending && !leaving) {
    if (!out.IndexAppended(keys)) throw RepeatedKey{};
    room.Finish();
  }
}

// The parser of the last load, kept for the next one while its buffers are
// those of a catalogue of moderate size: a reload then finds them mapped
// and in the cache. A larger one is given back to the system at once.
constexpr size_t kKeptParserBytes = size_t(32) << 20;

class ParserLease {
 public:
  ParserLease() : parser_(std::move(Kept())) {
    if (!parser_) parser_ = std::make_unique<od::parser>();
  }
  ~ParserLease() {
    if (parser_->capacity() <= kKeptParserBytes) Kept() = std::move(parser_);
  }
  od::parser& operator*() { return *parser_; }

 private:
  static std::unique_ptr<od::parser>& Kept() {
    thread_local std::unique_ptr<od::parser> kept;
    return kept;
  }
  std::unique_ptr<od::parser> parser_;
};

}  // namespace

namespace {

// One pass over the text; false, or a throw, where the text is to be read
// the thorough way.
bool ReadPass(const char* text, size_t size, size_t allocated, const InstallerData::KnownId& known, bool careful,
              size_t* leftOut, std::optional<InstallerData>& out) {
  size_t leftOutOfKindZero = 0;
  ParserLease lease;
  od::parser& parser = *lease;
  od::document doc;
  if (parser.iterate(text, size, allocated).get(doc) != simdjson::SUCCESS) return false;
  if (Take(doc.type()) != od::json_type::object) return false;
  // The index of a text too large for the parser to be kept is given back
  // behind the walk; a kept one stays whole for the next load.
  WalkedIndexRelease release(doc, parser.capacity() > kKeptParserBytes);
  InstallerData data;
  for (auto entry : Take(doc.get_object())) {
    od::field member = Take(std::move(entry));
    const std::string_view name = NameOf(member);
    od::value value = member.value();
    if (name != "installDic") {
      ToJson(value, 2);
      continue;
    }
    // A repeated "installDic" replaces the earlier one.
    data.installDic.clear();
    leftOutOfKindZero = 0;
    const od::json_type type = Take(value.type());
    if (type == od::json_type::null) {
      if (!Take(value.is_null())) return false;
      continue;
    }
    if (type != od::json_type::object) return false;
    for (auto kindEntry : Take(value.get_object())) {
      od::field kindMember = Take(std::move(kindEntry));
      const int32_t kind = DecimalKey(NameOf(kindMember));
      // A repeated kind replaces the earlier one, keeping its place.
      InstallerData::Records& records = data.installDic[kind];
      records.clear();
      if (kind != 0) {
        ReadKind(kindMember.value(), InstallerData::KnownId(), records, 3, careful, nullptr, release, text + size);
        continue;
      }
      leftOutOfKindZero = 0;
      ReadKind(kindMember.value(), known, records, 3, careful, leftOut ? &leftOutOfKindZero : nullptr, release, text + size);
    }
  }
  // Nothing may follow the object: at the end the iterator has no place.
  const char* rest = nullptr;
  if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) return false;
  out = std::move(data);
  if (leftOut) *leftOut = leftOutOfKindZero;
  return true;
}

}  // namespace

bool Read(const char* text, size_t size, size_t allocated, const InstallerData::KnownId& known,
          std::optional<InstallerData>& out, size_t* leftOut) {
  if (leftOut) *leftOut = 0;
  for (bool careful : {false, true}) {
    try {
      // A kind whose keys repeat is read again looking each key up, its
      // known records kept bare.
      return ReadPass(text, size, allocated, known, careful, careful ? nullptr : leftOut, out);
    } catch (const RepeatedKey&) {
      continue;
    } catch (const Unsure&) {
      return false;
    } catch (const simdjson::simdjson_error&) {
      return false;
    } catch (const engine::reflect::JsonValueError&) {
      return false;
    }
  }
  return false;
}

}  // namespace skyloft::catalogue_stream
