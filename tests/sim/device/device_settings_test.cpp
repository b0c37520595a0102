#include <gtest/gtest.h>

#include "sim/device/device_settings.h"

namespace skyloft::sim {
namespace {

TEST(DeviceSettings, LeftOutMembersAndNullTakeTheDefaults) {
  for (const char* doc : {"{}", R"({"versionName": null, "catalogue": null, "installed": null})"}) {
    DeviceSettings s = DeviceSettings::Parse(doc, "device.json");
    EXPECT_FALSE(s.versionName.has_value()) << doc;
    EXPECT_TRUE(s.mainApp);
    EXPECT_FALSE(s.storeApp);
    EXPECT_EQ(s.permission, PermissionAnswer::Granted);
    EXPECT_EQ(s.installSeconds, 1);
    EXPECT_EQ(s.backSeconds, 3);
    EXPECT_TRUE(s.installed.empty());
    EXPECT_FALSE(s.catalogue.has_value());
  }
}

TEST(DeviceSettings, ReadsEveryMember) {
  DeviceSettings s = DeviceSettings::Parse(R"({
    "versionName": "2.0", "mainApp": false, "storeApp": true, "permission": "grant-later",
    "installSeconds": 0.5, "backSeconds": 0, "installed": ["com.environment.a", "com.other"],
    "catalogue": "list.json"})",
                                           "device.json");
  EXPECT_EQ(s.versionName, "2.0");
  EXPECT_FALSE(s.mainApp);
  EXPECT_TRUE(s.storeApp);
  EXPECT_EQ(s.permission, PermissionAnswer::GrantLater);
  EXPECT_EQ(s.installSeconds, 0.5);
  EXPECT_EQ(s.backSeconds, 0);
  EXPECT_EQ(s.installed, (std::vector<std::string>{"com.environment.a", "com.other"}));
  EXPECT_EQ(s.catalogue, "list.json");
  EXPECT_EQ(DeviceSettings::Parse(R"({"permission": "refused"})", "f").permission, PermissionAnswer::Refused);
}

TEST(DeviceSettings, MalformedDocumentsNameTheFileAndTheProblem) {
  struct Case {
    const char* doc;
    const char* problem;
  } cases[] = {
      {"{\"mainApp\": tru}", "not valid JSON"},
      {"", "not valid JSON"},
      {R"({"installSeconds": 1e400})", "a number too large"},
      {"[1, 2]", "one JSON object"},
      {R"({"mainap": true})", "unknown member \"mainap\""},
      {R"({"versionName": 2})", "\"versionName\" must be a text"},
      {R"({"mainApp": "yes"})", "\"mainApp\" must be true or false"},
      {R"({"storeApp": 1})", "\"storeApp\" must be true or false"},
      {R"({"permission": "maybe"})", "\"permission\" must be"},
      {R"({"installSeconds": -1})", "\"installSeconds\" must be a number of seconds"},
      {R"({"backSeconds": "3"})", "\"backSeconds\" must be a number"},
      {R"({"installed": "com.environment.a"})", "\"installed\" must be a list"},
      {R"({"installed": ["a", 3]})", "\"installed\" must hold only texts"},
      {R"({"catalogue": "../list.json"})", "\"catalogue\" must be the name of a file"},
      {R"({"catalogue": ""})", "\"catalogue\" must be the name of a file"},
  };
  for (const auto& c : cases) {
    try {
      DeviceSettings::Parse(c.doc, "/x/device.json");
      ADD_FAILURE() << "accepted " << c.doc;
    } catch (const DeviceError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("/x/device.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.problem), std::string::npos) << c.doc << " -> " << what;
    }
  }
}

TEST(DeviceSettings, FreshDocumentLeavesTheVersionToTheBuild) {
  auto doc = DeviceSettings::FreshDocument();
  EXPECT_FALSE(doc.contains("versionName"));
  EXPECT_FALSE(doc.contains("catalogue"));
  DeviceSettings s = DeviceSettings::FromJson(doc, "f");
  EXPECT_TRUE(s.mainApp);
  EXPECT_EQ(s.installSeconds, 1);
}

}  // namespace
}  // namespace skyloft::sim
