// What a fleet run decides for one headset, and how its table fits a
// terminal: no adb, no server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fleet/fleet_plan.h"
#include "installer/installer_world.h"

namespace skyloft::fleet {
namespace {

using testing::CatalogueRecord;
using testing::CatalogueText;

const std::string kFolder = "http://127.0.0.1:9/packages/environmentapks/";

std::vector<int32_t> Ids(const std::vector<FleetPackage>& packages) {
  std::vector<int32_t> ids;
  for (const auto& p : packages) ids.push_back(p.id);
  return ids;
}

TEST(FleetPlanTest, AsTheListDecidesIt) {
  const std::vector<std::string> installed = {"com.corvel.skyloft", "com.environment.lake", "com.other.forest"};
  struct Case {
    const char* name;
    std::string catalogue;
    std::set<int32_t> only;
    std::vector<int32_t> toInstall;
    std::vector<int32_t> there;
  };
  const Case cases[] = {
      {"kind 0: the installed one is left out",
       CatalogueText({{0, {{12, "forest.apk", "com.environment.forest"}, {13, "lake.apk", "com.environment.lake"}}}}),
       {}, {12}, {13}},
      {"kind 1 replaces kind 0",
       CatalogueText({{0, {{12, "forest.apk", "com.environment.forest"}}}, {1, {{20, "sky.apk", "com.environment.sky"}}}}),
       {}, {20}, {}},
      {"an empty kind 1 leaves kind 0",
       CatalogueText({{1, {}}, {0, {{12, "forest.apk", "com.environment.forest"}}}}), {}, {12}, {}},
      {"other types are not the server's packages",
       CatalogueText({{0, {{12, "forest.apk", "com.environment.forest"}, {14, "x.apk", "com.environment.x", 1}}}}), {},
       {12}, {}},
      // As the list counts: only ids holding "com.environment" are installed.
      {"an installed id without com.environment does not count",
       CatalogueText({{0, {{15, "forest2.apk", "com.other.forest"}}}}), {}, {15}, {}},
      {"--only narrows",
       CatalogueText({{0, {{12, "forest.apk", "com.environment.forest"}, {16, "sea.apk", "com.environment.sea"},
                           {13, "lake.apk", "com.environment.lake"}}}}),
       {16, 13}, {16}, {13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadsetPlan plan = PlanHeadset(c.catalogue, installed, c.only, kFolder);
    EXPECT_EQ(plan.catalogueProblem, "");
    EXPECT_EQ(Ids(plan.toInstall), c.toInstall);
    EXPECT_EQ(Ids(plan.there), c.there);
  }
}

TEST(FleetPlanTest, NamesFromTheCatalogueNeverMakeAPathOrAnAddress) {
  HeadsetPlan plan = PlanHeadset(
      CatalogueText({{0,
                      {{12, "../../.bashrc.apk", "com.environment.a"},
                       {13, "installer.apk", "com.environment.b"},
                       {14, "lake?x=1#y.apk", "com.environment.c"},
                       {15, "a b.apk", "com.environment.d;reboot"}}}}),
      {}, {}, kFolder);
  ASSERT_EQ(plan.toInstall.size(), 4u);
  EXPECT_NE(plan.toInstall[0].refusal.find("is not a plain file name"), std::string::npos);
  EXPECT_NE(plan.toInstall[1].refusal.find("installer's own file"), std::string::npos);
  EXPECT_EQ(plan.toInstall[2].refusal, "");
  EXPECT_EQ(plan.toInstall[2].url, kFolder + "lake%3Fx%3D1%23y.apk");
  EXPECT_EQ(plan.toInstall[3].url, kFolder + "a%20b.apk");
}

TEST(FleetPlanTest, NoUsableCatalogueSaysWhy) {
  struct Case {
    std::optional<std::string> catalogue;
    const char* says;
  };
  const Case cases[] = {
      {std::nullopt, "has no catalogue"},
      {"", "has no catalogue"},
      {"{not json", "cannot be read"},
      {R"({"installDic": {}})", "lists no packages"},
      {"null", "lists no packages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalogue.value_or("(none)"));
    HeadsetPlan plan = PlanHeadset(c.catalogue, {}, {}, kFolder);
    EXPECT_NE(plan.catalogueProblem.find(c.says), std::string::npos) << plan.catalogueProblem;
    EXPECT_TRUE(plan.toInstall.empty());
  }
}

}  // namespace
}  // namespace skyloft::fleet
