// libFuzzer target for the catalogue's two readers: the one-pass reader may
// give up on any text, but a text it accepts must give exactly what the
// thorough reader gives, and a text the thorough reader refuses must never
// be accepted. Each input is tried with no known ids, with known ids, and
// with known records left out and counted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <simdjson.h>

#include "installer/installer_data.h"
#include "installer/installer_data_stream.h"

namespace {

using skyloft::InstallerData;

// Ids whose lowest bit is set count as known: about half of any catalogue.
bool Odd(int32_t id) { return (id & 1) != 0; }

std::optional<std::optional<InstallerData>> Thorough(const std::string& text, const InstallerData::KnownId& known) {
  try {
    return InstallerData::FromJsonDocument(text, known);
  } catch (const skyloft::CatalogueError&) {
    return std::nullopt;
  }
}

// Whether `fast`, which lacks the known records of kind 0 and counts them in
// `leftOut`, is `full` less those records.
bool SameLessLeftOut(const InstallerData& fast, const InstallerData& full, size_t leftOut) {
  if (fast.installDic.size() != full.installDic.size()) return false;
  auto f = fast.installDic.begin();
  for (auto g = full.installDic.begin(); g != full.installDic.end(); ++g, ++f) {
    if (f->first != g->first) return false;
    if (g->first != 0) {
      if (!(f->second == g->second)) return false;
      continue;
    }
    size_t skipped = 0;
    auto kept = f->second.begin();
    for (const auto& [key, info] : g->second) {
      if (kept != f->second.end() && kept->first == key && kept->second == info) {
        ++kept;
      } else if (Odd(info.id)) {
        ++skipped;
      } else {
        return false;
      }
    }
    if (kept != f->second.end() || skipped != leftOut) return false;
  }
  return true;
}

void Compare(const std::string& text, bool withKnown, bool leaveOut) {
  const InstallerData::KnownId known = withKnown ? InstallerData::KnownId(Odd) : InstallerData::KnownId();
  std::string padded = text;
  padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  std::optional<InstallerData> fast;
  size_t leftOut = 0;
  if (!skyloft::catalogue_stream::Read(padded.data(), padded.size(), padded.capacity(), known, fast,
                                       leaveOut ? &leftOut : nullptr))
    return;  // left to the thorough reader
  const auto full = Thorough(text, known);
  if (!full) __builtin_trap();  // accepted what the thorough reader refuses
  if (fast.has_value() != full->has_value()) __builtin_trap();
  if (!fast) return;
  if (leaveOut) {
    if (!SameLessLeftOut(*fast, **full, leftOut)) __builtin_trap();
  } else if (leftOut != 0 || !(fast->installDic == (*full)->installDic)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Compare(text, false, false);
  Compare(text, true, false);
  Compare(text, true, true);
  return 0;
}
