// The main app missing: the store message at start and on the way to the
// main app, and nothing recorded for it.
#include <gtest/gtest.h>

#include "screens_app_run.h"

namespace skyloft {
namespace {

class ScreensStoreMessageTest : public testing::AppRunTest {};

TEST_F(ScreensStoreMessageTest, WithoutTheMainAppTheStoreIsOfferedEachTime) {
  WriteDevice({{"mainApp", false}, {"storeApp", true}}, Catalogue(2));
  Result r = Run(R"(wait-for BtnTurnToSidequest 30
tap BtnTurnToSidequest
wait 0.6
tap BtnTurnToMain
wait-for BtnTurnToSidequest 10
tap BtnClose
wait 0.6
quit
)");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(HostCalls("turnToStore").size(), 1u);
  EXPECT_TRUE(HostCalls("turnToMainApp").empty());
  EXPECT_EQ(Events(), std::vector<std::string>{"installer_applab"});
  // Neither button records the store message as seen.
  EXPECT_FALSE(engine::fs::FileExists(dataDir + "/User/DontAgain.data"));
  const auto logs = engine::fs::ListFiles(dataDir + "/Log");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(engine::fs::ReadAllText(logs[0]).find("main app doesn't exsist"), std::string::npos);
}

}  // namespace
}  // namespace skyloft
