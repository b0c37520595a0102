#include "installer/installer_data.h"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "engine/reflect/json_value.h"
#include "installer/installer_data_stream.h"

namespace skyloft {
namespace {

using Json = nlohmann::ordered_json;

// Catalogues nest four levels; anything far deeper is not one, and stopping
// early keeps a hostile text from costing more than its length.
constexpr int kMaxDepth = 64;

int32_t DecimalKey(std::string_view text, const char* what) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw CatalogueError(std::string("catalogue ") + what + " \"" + std::string(text) + "\" is not a decimal integer");
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw CatalogueError(std::string("catalogue ") + what + " \"" + std::string(text) + "\" is outside 32 bits");
  return static_cast<int32_t>(v);
}

using Element = simdjson::dom::element;

const char* TypeName(const Element& v) {
  switch (v.type()) {
    case simdjson::dom::element_type::ARRAY: return "array";
    case simdjson::dom::element_type::OBJECT: return "object";
    case simdjson::dom::element_type::STRING: return "string";
    case simdjson::dom::element_type::BOOL: return "boolean";
    case simdjson::dom::element_type::NULL_VALUE: return "null";
    default: return "number";
  }
}

// A member value as the field descriptions read it.
Json ToJson(const Element& v) {
  switch (v.type()) {
    case simdjson::dom::element_type::INT64: return Json(int64_t(v));
    case simdjson::dom::element_type::UINT64: return Json(uint64_t(v));
    case simdjson::dom::element_type::DOUBLE: return Json(double(v));
    case simdjson::dom::element_type::STRING: return Json(std::string(std::string_view(v)));
    case simdjson::dom::element_type::BOOL: return Json(bool(v));
    case simdjson::dom::element_type::NULL_VALUE: return Json(nullptr);
    case simdjson::dom::element_type::ARRAY: {
      Json out = Json::array();
      for (Element e : simdjson::dom::array(v)) out.push_back(ToJson(e));
      return out;
    }
    case simdjson::dom::element_type::OBJECT: {
      Json out = Json::object();
      for (auto field : simdjson::dom::object(v)) out[std::string(field.key)] = ToJson(field.value);
      return out;
    }
  }
  return Json();
}

// The id that reading the record would give when its last "id" member is a
// whole number within 32 bits; none otherwise (then the full read decides).
std::optional<int32_t> PlainId(const simdjson::dom::object& record) {
  std::optional<int32_t> id;
  for (auto member : record) {
    if (member.key != "id") continue;
    id.reset();
    if (!member.value.is_int64()) continue;
    const int64_t n = int64_t(member.value);
    if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) id = static_cast<int32_t>(n);
  }
  return id;
}

InfoForInstaller ReadRecord(const simdjson::dom::object& record, std::string_view keyText, std::string_view kindText,
                            const InstallerData::KnownId& known) {
  InfoForInstaller info;
  // A record the caller knows already: every member is still checked, but
  // no text is kept.
  bool textsUnused = false;
  if (known) {
    const std::optional<int32_t> id = PlainId(record);
    textsUnused = id && known(*id);
  }
  const auto& type = engine::reflect::InfoOf<InfoForInstaller>();
  for (auto member : record) {
    const engine::reflect::Field* field = type.FindField(member.key);
    if (!field) continue;  // unknown members are skipped
    // The common cases straight into the field: a text into a text that can
    // be missing, a whole number within 32 bits into an Int32. Everything
    // else (and every error) goes the general way.
    const auto& vt = *field->type;
    if (vt.kind == engine::reflect::Kind::Text && vt.optional && member.value.is_string()) {
      if (textsUnused) continue;
      vt.SetText(field->Ptr(&info), std::string(std::string_view(member.value)));
      continue;
    }
    if (vt.kind == engine::reflect::Kind::Int32 && member.value.is_int64()) {
      int64_t n = int64_t(member.value);
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        field->Set<int32_t>(&info, static_cast<int32_t>(n));
        continue;
      }
    }
    try {
      engine::reflect::SetFieldFromJson(type, &info, member.key, ToJson(member.value));
    } catch (const engine::reflect::JsonValueError& e) {
      throw CatalogueError("record \"" + std::string(keyText) + "\" of kind \"" + std::string(kindText) +
                           "\": " + e.what());
    }
  }
  return info;
}

void ReadKind(const Element& records, std::string_view kindText, InstallerData::Records& out,
              const InstallerData::KnownId& known) {
  if (records.is_null()) return;
  if (!records.is_object())
    throw CatalogueError("kind \"" + std::string(kindText) + "\" is a JSON " + TypeName(records) + ", not an object");
  const simdjson::dom::object entries(records);
  out.reserve(out.size() + entries.size());
  for (auto entry : entries) {
    int32_t key = DecimalKey(entry.key, "key");
    if (!entry.value.is_object()) {
      throw CatalogueError("record \"" + std::string(entry.key) + "\" of kind \"" + std::string(kindText) +
                           "\" is a JSON " + TypeName(entry.value) + ", not an object");
    }
    // A repeated key keeps the last record at the first one's place.
    InfoForInstaller info = ReadRecord(simdjson::dom::object(entry.value), entry.key, kindText, known);
    auto [at, added] = out.emplace(key, std::move(info));
    if (!added) at->second = std::move(info);
  }
}

// Parses `size` bytes of `text`, whose storage reaches the reader's padding
// past them.
Element Parse(simdjson::dom::parser& parser, const char* text, size_t size) {
  if (parser.allocate(size, kMaxDepth) != simdjson::SUCCESS) {
    throw CatalogueError("the catalogue is too large to read");
  }
  Element doc;
  if (auto error = parser.parse(text, size, false).get(doc); error) {
    if (error == simdjson::DEPTH_ERROR)
      throw CatalogueError("the catalogue nests deeper than " + std::to_string(kMaxDepth) + " levels");
    throw CatalogueError(std::string("the catalogue is not JSON: ") + simdjson::error_message(error));
  }
  return doc;
}

// The document read member by member into the records through their field
// descriptions.
std::optional<InstallerData> ReadDocument(const Element& doc, const InstallerData::KnownId& known) {
  using KnownId = InstallerData::KnownId;
  if (doc.is_null()) return std::nullopt;
  if (!doc.is_object()) throw CatalogueError(std::string("the catalogue is a JSON ") + TypeName(doc) + ", not an object");

  InstallerData data;
  for (auto member : simdjson::dom::object(doc)) {
    if (member.key != "installDic") continue;
    // A repeated "installDic" replaces the earlier one, as a document would.
    data.installDic.clear();
    if (member.value.is_null()) continue;
    if (!member.value.is_object())
      throw CatalogueError(std::string("\"installDic\" is a JSON ") + TypeName(member.value) + ", not an object");
    for (auto kindEntry : simdjson::dom::object(member.value)) {
      int32_t kind = DecimalKey(kindEntry.key, "kind");
      // A repeated kind replaces the earlier one, keeping its place.
      InstallerData::Records& out = data.installDic[kind];
      out.clear();
      ReadKind(kindEntry.value, kindEntry.key, out, kind == 0 ? known : KnownId());
    }
  }
  return data;
}

}  // namespace

// A plain catalogue is read in one pass without a document tree; anything
// else (and every error) is read the thorough way: the whole text parsed
// with simdjson's DOM, whose objects keep the members in text order
// (repeated names included), then read member by member.
std::optional<InstallerData> InstallerData::FromJson(std::string_view text, const KnownId& known) {
  simdjson::padded_string padded(text);
  std::optional<InstallerData> data;
  if (catalogue_stream::Read(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, known, data))
    return data;
  simdjson::dom::parser parser;
  return ReadDocument(Parse(parser, padded.data(), padded.size()), known);
}

std::optional<InstallerData> InstallerData::FromJsonDocument(std::string_view text, const KnownId& known) {
  simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  return ReadDocument(Parse(parser, padded.data(), padded.size()), known);
}

std::optional<InstallerData> InstallerData::FromJsonInPlace(std::string& text, const KnownId& known) {
  size_t unused = 0;
  return FromJsonInPlace(text, known, unused, false);
}

std::optional<InstallerData> InstallerData::FromJsonInPlace(std::string& text, const KnownId& known, size_t& leftOut) {
  return FromJsonInPlace(text, known, leftOut, true);
}

std::optional<InstallerData> InstallerData::FromJsonInPlace(std::string& text, const KnownId& known, size_t& leftOut,
                                                            bool leaveOutKnown) {
  // A text handed over with room to spare (as the device hands it) is not
  // copied: the reserve then changes nothing.
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  leftOut = 0;
  std::optional<InstallerData> data;
  if (catalogue_stream::Read(text.data(), text.size(), text.capacity(), known, data, leaveOutKnown ? &leftOut : nullptr))
    return data;
  simdjson::dom::parser parser;
  return ReadDocument(Parse(parser, text.data(), text.size()), known);
}

}  // namespace skyloft
