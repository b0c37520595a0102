#include "installer/installer_data.h"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/reflect/json_value.h"

namespace skyloft {
namespace {

using Json = nlohmann::ordered_json;

// Catalogues nest four levels; anything far deeper is not one, and stopping
// early keeps a hostile text from costing more than its length.
constexpr int kMaxDepth = 64;

struct TooDeep {};

int32_t DecimalKey(const std::string& text, const char* what) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw CatalogueError(std::string("catalogue ") + what + " \"" + text + "\" is not a decimal integer");
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw CatalogueError(std::string("catalogue ") + what + " \"" + text + "\" is outside 32 bits");
  return static_cast<int32_t>(v);
}

// Reads the catalogue straight from the parser's events, without building a
// document: records are filled field by field through their description as
// their members arrive. Only a member whose value is an array or an object
// (no package member is one) is assembled as JSON before it is set. This keeps
// a load linear in the text and free of per-record documents.
class CatalogueReader : public nlohmann::json_sax<Json> {
 public:
  explicit CatalogueReader(InstallerData& data) : data_(data) {}

  bool IsNullDocument() const { return nullDocument_; }

  bool null() override { return Scalar(Json(nullptr)); }
  bool boolean(bool v) override { return Scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return Scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return Scalar(Json(v)); }
  bool string(string_t& v) override { return Scalar(Json(std::move(v))); }
  bool binary(binary_t&) override { throw CatalogueError("the catalogue holds binary data"); }

  bool start_object(std::size_t) override { return Open(Json::object()); }
  bool start_array(std::size_t) override { return Open(Json::array()); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& key) override {
    if (!building_.empty()) {
      buildKeys_.back() = key;
      return true;
    }
    stack_.back().key = key;
    if (stack_.size() == 1) {
      atInstallDic_ = stack_[0].isObject && key == "installDic";
      // A repeated "installDic" replaces the earlier one, as a document would.
      if (atInstallDic_) data_.installDic.clear();
    } else if (InInstallDic(2)) {
      kind_ = DecimalKey(key, "kind");
      kindText_ = key;
      // A repeated kind replaces the earlier one, keeping its place.
      data_.installDic[kind_].clear();
    } else if (InKind(3)) {
      keyText_ = key;
      key_ = DecimalKey(key, "key");
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    throw CatalogueError(std::string("the catalogue is not JSON: ") + ex.what());
  }

 private:
  struct Frame {
    bool isObject;
    std::string key;
    std::string error;  // raised when the container ends
  };

  // The innermost open container is the one at `size` levels, on the path
  // document -> "installDic" -> kind -> record.
  bool InInstallDic(size_t size) const {
    return stack_.size() == size && size >= 2 && atInstallDic_ &&
           stack_[1].isObject;
  }
  bool InKind(size_t size) const { return InInstallDic(size) && size >= 3 && stack_[2].isObject; }
  bool InRecord() const { return InKind(4) && stack_[3].isObject; }

  static const char* TypeName(const Json& v) { return v.type_name(); }

  // What is wrong with a value at the current place, if the catalogue needs
  // an object there; empty when nothing is.
  std::string ShapeError(const Json& v) {
    bool isObject = v.is_object();
    if (stack_.empty()) {
      if (v.is_null()) nullDocument_ = true;
      else if (!isObject) return std::string("the catalogue is a JSON ") + TypeName(v) + ", not an object";
    } else if (stack_.size() == 1 && atInstallDic_) {
      if (!isObject && !v.is_null()) return std::string("\"installDic\" is a JSON ") + TypeName(v) + ", not an object";
    } else if (InInstallDic(2)) {
      if (!isObject && !v.is_null()) return "kind \"" + kindText_ + "\" is a JSON " + TypeName(v) + ", not an object";
    } else if (InKind(3)) {
      if (!isObject) {
        return "record \"" + keyText_ + "\" of kind \"" + kindText_ + "\" is a JSON " + TypeName(v) +
               ", not an object";
      }
    }
    return {};
  }

  [[noreturn]] static void Fail(const std::string& message) { throw CatalogueError(message); }

  bool Scalar(Json v) {
    if (!building_.empty()) {
      Append(std::move(v));
      return true;
    }
    if (InRecord()) {
      SetMember(v);
      return true;
    }
    if (auto error = ShapeError(v); !error.empty()) Fail(error);
    return true;
  }

  bool Open(Json container) {
    if (stack_.size() + building_.size() >= static_cast<size_t>(kMaxDepth)) throw TooDeep{};
    if (!building_.empty() || InRecord()) {
      // A structured member value: assembled, then set as a whole.
      Json* slot = building_.empty() ? &member_ : Append(std::move(container));
      if (building_.empty()) member_ = std::move(container);
      building_.push_back(slot);
      buildKeys_.emplace_back();
      return true;
    }
    // A misplaced array is reported when it ends, so that a deeply nested
    // text is reported as such.
    std::string error = ShapeError(container);
    if (InKind(3)) record_ = InfoForInstaller{};
    stack_.push_back({container.is_object(), {}, std::move(error)});
    return true;
  }

  bool Close() {
    if (!building_.empty()) {
      building_.pop_back();
      buildKeys_.pop_back();
      if (building_.empty()) SetMember(member_);
      return true;
    }
    bool wasRecord = InRecord();
    if (!stack_.back().error.empty()) Fail(stack_.back().error);
    stack_.pop_back();
    if (wasRecord) {
      // A repeated key keeps the last record at the first one's place.
      data_.installDic[kind_][key_] = std::move(record_);
    }
    return true;
  }

  Json* Append(Json v) {
    Json& parent = *building_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(v));
      return &parent.back();
    }
    Json& slot = parent[buildKeys_.back()];
    slot = std::move(v);
    return &slot;
  }

  void SetMember(const Json& value) {
    try {
      engine::reflect::SetFieldFromJson(engine::reflect::InfoOf<InfoForInstaller>(), &record_, stack_[3].key, value);
    } catch (const engine::reflect::JsonValueError& e) {
      Fail("record \"" + keyText_ + "\" of kind \"" + kindText_ + "\": " + e.what());
    }
  }

  InstallerData& data_;
  std::vector<Frame> stack_;
  std::vector<Json*> building_;
  std::vector<std::string> buildKeys_;
  Json member_;
  InfoForInstaller record_;
  int32_t kind_ = 0;
  int32_t key_ = 0;
  std::string kindText_;
  std::string keyText_;
  bool nullDocument_ = false;
  // The member being read in the document is "installDic".
  bool atInstallDic_ = false;
};

}  // namespace

std::optional<InstallerData> InstallerData::FromJson(std::string_view text) {
  InstallerData data;
  CatalogueReader reader(data);
  try {
    Json::sax_parse(text, &reader);
  } catch (const TooDeep&) {
    throw CatalogueError("the catalogue nests deeper than " + std::to_string(kMaxDepth) + " levels");
  } catch (const Json::exception& e) {
    throw CatalogueError(std::string("the catalogue is not JSON: ") + e.what());
  }
  if (reader.IsNullDocument()) return std::nullopt;
  return data;
}

}  // namespace skyloft
