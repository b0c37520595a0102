// The formats page (docs/formats.md) says what the installer reads and
// writes. Each of its examples is read from the page, by the name of its
// fenced block, and fed to the installer's own reader here.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "data/stored_file_json.h"
#include "engine/io/file_system.h"
#include "engine/io/zip_archive.h"
#include "engine/nrbf/nrbf_reader.h"
#include "engine/text/text_markup.h"
#include "installer/install_mgr.h"
#include "installer/installer_data.h"
#include "installer/installer_world.h"
#include "sim/demo/sample_content.h"
#include "sim/device/device_settings.h"
#include "sim/device/package_file.h"
#include "update/version.h"

namespace skyloft {
namespace {

// The page's fenced blocks by name: ```LANG NAME ... ```.
const std::map<std::string, std::string>& Examples() {
  // Filled by the first call and kept for the whole process, so the page is read and matched once
  // however many examples the tests ask for.
  static const std::map<std::string, std::string> examples = [] {
    std::map<std::string, std::string> out;
    const std::string page = engine::fs::ReadAllText(SKYLOFT_SOURCE_DIR "/docs/formats.md");
    // The block's text is matched with [\s\S] because a dot does not match a newline in this regex
    // grammar. The match is lazy, so it ends at the next fence and does not run on to the last one
    // of the page. A block with a language but no name is not collected.
    std::regex block("```[a-z]+ ([a-z-]+)\n([\\s\\S]*?)```");
    for (std::sregex_iterator it(page.begin(), page.end(), block), end; it != end; ++it) {
      // If two blocks carry the same name, the later one replaces the earlier.
      out[(*it)[1]] = (*it)[2];
    }
    return out;
  }();
  return examples;
}

// A missing example is recorded as a failure, and the caller goes on with an empty text.
// ADD_FAILURE is used because the ASSERT macros can only return from a function that returns void.
std::string Example(const std::string& name) {
  auto it = Examples().find(name);
  if (it == Examples().end()) {
    ADD_FAILURE() << "docs/formats.md has no example named " << name;
    return {};
  }
  return it->second;
}

// Empty lines are dropped, so callers can treat each entry as a record of the example. In the
// server layout, for instance, an empty line would otherwise be checked as the path of the folder
// itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

TEST(FormatsPage, TheCatalogueVersionAndNotesReadAsThePageSays) {
  auto catalogue = InstallerData::FromJson(Example("catalogue"));
  ASSERT_TRUE(catalogue.has_value());
  const auto& kind1 = catalogue->installDic.at(1);
  ASSERT_EQ(kind1.size(), 2u);
  EXPECT_EQ(kind1.at(101).packageName, "com.environment.alpinelake");
  EXPECT_EQ(kind1.at(102).type, 1);
  EXPECT_EQ(kind1.at(102).url, "http://127.0.0.1:8080/extra/desert_dunes.apk");

  // One member name that is not a whole number makes the whole catalogue
  // unreadable.
  try {
    InstallerData::FromJson(Example("catalogue-bad-name"));
    ADD_FAILURE() << "the catalogue with a member named \"a\" was read";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(std::string(e.what()), "catalogue key \"a\" is not a decimal integer");
  }

  Version version = Version::FromJson(Example("version"));
  EXPECT_EQ(version.versionID, "1.2.0");
  EXPECT_FALSE(version.forceUpdate);

  // Every tag of the notes takes effect: none is left in what the reader sees.
  for (const auto& line : Lines(Example("update-notes"))) {
    EXPECT_EQ(engine::StripRichText(line).find('<'), std::string::npos) << line;
  }
}

TEST(FormatsPage, TheServerLayoutAndBuildNameAreWhatTheSampleContentServes) {
  // The demo's content, which the update and install tests run the real app
  // against, written for the page's version.
  const std::string dir = testing::MakeTempDir("skyloft-formats");
  // One member name that is not a whole number makes the whole catalogue
  // unreadable.
  try {
    InstallerData::FromJson(Example("catalogue-bad-name"));
    ADD_FAILURE() << "the catalogue with a member named \"a\" was read";
  } catch (const CatalogueError& e) {
    EXPECT_EQ(std::string(e.what()), "catalogue key \"a\" is not a decimal integer");
  }

  Version version = Version::FromJson(Example("version"));
  sim::demo::WriteSampleContent(dir, version.versionID);
  for (auto line : Lines(Example("server-layout"))) {
    line = std::regex_replace(line, std::regex("VERSION"), version.versionID);
    line = std::regex_replace(line, std::regex("APKNAME"), sim::demo::SamplePackages()[0].apkName);
    EXPECT_TRUE(engine::fs::FileExists(dir + "/server/" + line)) << line;
  }
  const auto names = Lines(Example("installer-build-name"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(engine::fs::FileExists(dir + "/server/assets/package_installer/" + names[0])) << names[0];
  testing::RemoveTree(dir);
}

TEST(FormatsPage, ThePackageManifestAndDeviceSettingsAreAccepted) {
  const std::string dir = testing::MakeTempDir("skyloft-formats");
  {
    // The inner scope ends the writer's life before the package is read, so the reader meets a
    // finished archive.
    engine::ZipWriter zip(dir + "/forest.apk");
    zip.Add("package.json", Example("package-manifest"));
    zip.Close();
  }
  auto package = sim::ReadPackageFile(dir + "/forest.apk");
  // The manifest is dereferenced below, so a package that was refused has to end the test here,
  // with its reason shown.
  ASSERT_TRUE(package) << package.problem;
  EXPECT_EQ(package.manifest->packageId, "com.environment.forest");
  EXPECT_EQ(package.manifest->versionName, "1.0");
  testing::RemoveTree(dir);

  auto device = sim::DeviceSettings::Parse(Example("device"), "device.json");
  EXPECT_EQ(device.versionName, "1.0.0");
  EXPECT_EQ(device.installed, std::vector<std::string>{"com.environment.desertdunes"});
  EXPECT_EQ(device.catalogue, "catalogue.json");
  EXPECT_DOUBLE_EQ(device.installSeconds, 1.5);
}

TEST(FormatsPage, DataWriteTakesEachKindsJsonAndDumpGivesItBack) {
  // The types behind the kind names that `data write` takes.
  for (const auto& [name, type] : std::map<std::string, const engine::reflect::ValueType*>{
           {"data-scenes", &engine::reflect::TypeOf<skyloft::StoredSceneMap>()},
           {"data-states", &engine::reflect::TypeOf<skyloft::StoredStateMap>()},
           {"data-dontagain", &engine::reflect::TypeOf<skyloft::DontShowAgainMap>()}}) {
    // The ordered JSON type keeps members in the order they are written, and its comparison takes
    // that order into account. The round trip must therefore give back the same order as well as
    // the same values.
    auto json = nlohmann::ordered_json::parse(Example(name));
    // The type is needed only on the way in, to turn untyped JSON into the stored form. The way
    // back works from the graph read out of the bytes.
    auto bytes = MyFramework::StoredFileFromJson(*type, json);
    auto dumped = MyFramework::StoredGraphToJson(engine::nrbf::Read(bytes).graph);
    EXPECT_EQ(dumped, json) << name;
  }
}

TEST(FormatsPage, TheScriptControlsAreThoseOfThePanelTemplates) {
  // Each template's control names (Btn, Img, List) by panel.
  std::map<std::string, std::set<std::string>> controls;
  for (const char* panel : {"UpdatePanel", "InstallPanel", "MessagePanel", "GuidenceMainPanel"}) {
    auto doc = nlohmann::json::parse(engine::fs::ReadAllText(SKYLOFT_SOURCE_DIR "/assets/ui/" + std::string(panel) + ".json"));
    // Held in a std::function so that the lambda can call itself by name. It goes through all
    // nested objects and arrays, since a control may sit at any depth of the template.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (node.is_object()) {
        // Collects every string called "name", whatever kind of object holds it, so the set may
        // contain more than the controls a script can use. That is why the check back to the page
        // below looks only at the buttons.
        if (auto n = node.find("name"); n != node.end() && n->is_string()) controls[panel].insert(n->get<std::string>());
        for (const auto& [key, value] : node.items()) walk(value);
      } else if (node.is_array()) {
        for (const auto& value : node) walk(value);
      }
    };
    walk(doc);
  }
  std::map<std::string, std::set<std::string>> listed;
  for (const auto& line : Lines(Example("script-controls"))) {
    auto colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    // The panel's name ends at the first space or colon, so a remark may stand between it and the
    // colon. The names after the colon are split at white space.
    std::string panel = line.substr(0, line.find_first_of(" :"));
    std::istringstream names(line.substr(colon + 1));
    for (std::string name; names >> name;) {
      // A panel that has no template gets an empty set from [], so each of its names is reported
      // here instead of ending the test with an exception.
      EXPECT_TRUE(controls[panel].count(name)) << name << " is not a control of " << panel;
      listed[panel].insert(name);
    }
  }
  // And every button of a template is on the page.
  for (const auto& [panel, names] : controls) {
    for (const auto& name : names) {
      // rfind with position 0 can match only at the start, so this asks whether the name begins
      // with "Btn".
      if (name.rfind("Btn", 0) == 0) {
        EXPECT_TRUE(listed[panel].count(name)) << panel << " " << name << " is not listed";
      }
    }
  }
}

class FormatsPageLoading : public testing::InstallerWorld {};

TEST_F(FormatsPageLoading, TheEnvironmentRuleDecidesWhichInstalledPackagesShowAsInstalled) {
  std::vector<testing::CatalogueRecord> records;
  std::vector<std::string> installed;
  std::map<int, bool> expected;
  int id = 1;
  // Each line of the example holds a package name and then yes or no. The ids are given out from 1
  // in the order of the lines.
  for (const auto& line : Lines(Example("environment-rule"))) {
    std::istringstream words(line);
    std::string packageId, counts;
    words >> packageId >> counts;
    ASSERT_TRUE(counts == "yes" || counts == "no") << line;
    records.push_back({id, "p" + std::to_string(id) + ".apk", packageId, 0});
    installed.push_back(packageId);
    // The id moves on only here, after the record was made with it, so the record and its
    // expectation share one id.
    expected[id++] = counts == "yes";
  }
  // Every package of the example is in the catalogue and also on the device. Only the rule can
  // then make one show as installed and another not.
  OpenDevice({{"installed", installed}}, testing::CatalogueText({{1, records}}));
  InstallMgr::Instance().InitData();
  for (const auto& [packageId, counts] : expected) {
    // The key here is the catalogue id. Ids start at 1 and the records were added in that order,
    // so the record of id 1 is at index 0.
    EXPECT_EQ(InstallMgr::Instance().stateDic.at(packageId).stateType == StateType::InstallDone, counts)
        << records[packageId - 1].packageName;
  }
}

}  // namespace
}  // namespace skyloft
