// libFuzzer target for the stored-file reader: any bytes must give a graph or
// a FormatError, never a crash, a hang or a huge allocation; the typed and
// JSON views of whatever graph comes out must hold up too, and the short way of
// loading must agree with the general way.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>

#include "core/ordered_map.h"
#include "data/stored_file_json.h"
#include "engine/nrbf/binary_serializer.h"
#include "engine/nrbf/nrbf_direct_reader.h"
#include "engine/nrbf/nrbf_reader.h"
#include "engine/nrbf/nrbf_writer.h"
#include "installer/info_for_installer.h"
#include "installer/state_info.h"
#include "screens/msg_open_type.h"

namespace {

template <typename T>
void TryTyped(const engine::nrbf::Graph& graph) {
  const auto& type = engine::reflect::TypeOf<T>();
  if (!engine::BinarySerializer::RootIs(graph, type)) return;
  T value{};
  try {
    engine::BinarySerializer::FromGraph(graph, type, &value);
  } catch (const engine::nrbf::FormatError&) {
    return;
  }
  // What was read must write and read back.
  auto again = engine::BinarySerializer::Deserialize<T>(engine::BinarySerializer::Serialize(value));
  if (!again) __builtin_trap();
}

// The short way of loading must read what the general way reads, or give up.
template <typename T>
void TryDirect(std::span<const uint8_t> bytes) {
  const auto& type = engine::reflect::TypeOf<T>();
  T direct{};
  if (!engine::nrbf::ReadDirect(bytes, type, &direct)) return;
  T general{};
  try {
    engine::nrbf::ReadResult read = engine::nrbf::Read(bytes);
    if (!engine::BinarySerializer::RootIs(read.graph, type)) __builtin_trap();
    engine::BinarySerializer::FromGraph(read.graph, type, &general);
  } catch (const engine::nrbf::FormatError&) {
    __builtin_trap();
  }
  // Compared as written bytes, not with ==: a stored NaN progress reads the
  // same both ways but never equals itself.
  if (engine::BinarySerializer::Serialize(direct) != engine::BinarySerializer::Serialize(general)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TryDirect<std::map<int32_t, skyloft::InfoForInstaller>>(std::span<const uint8_t>(data, size));
  TryDirect<MyFramework::OrderedMap<int32_t, std::string>>(std::span<const uint8_t>(data, size));
  TryDirect<MyFramework::OrderedMap<int32_t, skyloft::StateInfo>>(std::span<const uint8_t>(data, size));
  TryDirect<MyFramework::OrderedMap<skyloft::MsgOpenType, bool>>(std::span<const uint8_t>(data, size));
  engine::nrbf::ReadResult read;
  try {
    read = engine::nrbf::Read(std::span<const uint8_t>(data, size));
  } catch (const engine::nrbf::FormatError&) {
    return 0;
  }
  if (read.bytesRead > size) __builtin_trap();
  TryTyped<std::map<int32_t, skyloft::InfoForInstaller>>(read.graph);
  TryTyped<MyFramework::OrderedMap<int32_t, skyloft::StateInfo>>(read.graph);
  try {
    (void)MyFramework::StoredGraphToJson(read.graph).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const std::runtime_error&) {
  }
  try {
    // A graph that was read writes out again (ids and layout the writer's own).
    (void)engine::nrbf::Write(read.graph);
  } catch (const engine::nrbf::FormatError&) {
  }
  return 0;
}
