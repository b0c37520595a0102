// `data`: the stored ".data" files as JSON and back.
//   data dump FILE.data
//       prints the stored dictionary as {"entries": [[key, value], ...]} in
//       stored order (any other graph as {"root": ...});
//   data write scenes|states|dontagain OUT.data
//       reads that JSON on standard input and writes the file as the app
//       would.
// A bad file or bad JSON gives a one-line error and exit status 1.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "data/stored_file_json.h"
#include "engine/io/file_system.h"
#include "engine/nrbf/nrbf_reader.h"
#include "engine/reflect/type_of.h"
#include "installer/install_mgr_types.h"

namespace skyloft::cli {
namespace {

// Errors are one line each.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "skyloft-installer data: %s\n", OneLine(message).c_str());
  return 1;
}

int Dump(const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    bytes = engine::fs::ReadAllBytes(path);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  try {
    auto read = engine::nrbf::Read(bytes);
    nlohmann::ordered_json json = MyFramework::StoredGraphToJson(read.graph);
    std::string text = json.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::printf("%s\n", text.c_str());
    return 0;
  } catch (const std::exception& e) {
    return Fail(path + ": " + e.what());
  }
}

// The dictionaries the app stores, by the kind names the tool takes.
const engine::reflect::ValueType* StoredFileType(const std::string& kindName) {
  if (kindName == "scenes") return &engine::reflect::TypeOf<StoredSceneMap>();
  if (kindName == "states") return &engine::reflect::TypeOf<StoredStateMap>();
  if (kindName == "dontagain") return &engine::reflect::TypeOf<DontShowAgainMap>();
  return nullptr;
}

int Write(const std::string& kindName, const std::string& path) {
  const engine::reflect::ValueType* type = StoredFileType(kindName);
  if (!type) throw UsageError("unknown file kind \"" + kindName + "\" (scenes, states or dontagain)");
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  nlohmann::ordered_json json;
  try {
    json = nlohmann::ordered_json::parse(input);
  } catch (const std::exception& e) {
    return Fail(std::string("standard input is not JSON: ") + e.what());
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = MyFramework::StoredFileFromJson(*type, json);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  // Errors name the file the user gave, not the temporary one written
  // first beside it.
  const std::string folder = engine::fs::DirectoryName(path);
  if (!folder.empty() && !engine::fs::DirectoryExists(folder)) {
    return Fail(path + ": the folder " + folder + " does not exist");
  }
  if (engine::fs::DirectoryExists(path)) return Fail(path + ": is a folder; give a file name");
  try {
    engine::fs::WriteAllBytesAtomic(path, bytes.data(), bytes.size());
  } catch (const std::exception& e) {
    std::string reason = e.what();
    if (auto colon = reason.rfind(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    return Fail("cannot write " + path + ": " + reason);
  }
  return 0;
}

int DataMain(const ParsedCommand& parsed) {
  const std::vector<std::string>& args = parsed.Arguments();
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 3 && args[0] == "write") return Write(args[1], args[2]);
  throw UsageError("expected \"dump FILE.data\" or \"write scenes|states|dontagain OUT.data\"");
}

CommandSpec DataSpec() {
  return {.name = "data",
          .summary = "print a stored .data file as JSON, or write one from JSON on standard input",
          .forms = {{{.name = "dump", .keyword = true,
                      .help = "prints the stored file as JSON: {\"entries\": [[key, value], ...]} in stored "
                              "order (a file that holds another kind of graph: {\"root\": ...})"},
                     {.name = "FILE.data", .kind = ValueKind::File}},
                    {{.name = "write", .keyword = true,
                      .help = "reads that JSON on standard input and writes OUT.data exactly as the app would"},
                     {.name = "KIND",
                      .kind = ValueKind::Choice,
                      .choices = {"scenes", "states", "dontagain"},
                      .help = "scenes: User/SceneDic.data, the package records by id; states: User/StateDic.data, "
                              "the package states by id; dontagain: User/DontAgain.data, the \"do not show again\" "
                              "choices"},
                     {.name = "OUT.data", .kind = ValueKind::File}}},
          .description = "docs/formats.md shows the JSON of each kind."};
}

Registration reg({DataSpec(), DataMain});

}  // namespace
}  // namespace skyloft::cli
