// A script's screenshot line: the save runs beside the frames, and the next
// line waits until the file is whole; a save that fails stops the script.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <stdexcept>

#include "cli/script_parser.h"
#include "cli/script_player.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

using skyloft::cli::ParseScript;
using skyloft::cli::ScriptPlayer;
using skyloft::cli::ScriptServices;

class ScriptScreenshotTest : public EngineTest {
 protected:
  // Saves that end when the test says so.
  std::map<std::string, std::promise<void>> saves;

  ScriptServices Services() {
    ScriptServices services;
    services.screenshot = [this](const std::string& path) { return saves[path].get_future().share(); };
    return services;
  }
};

TEST_F(ScriptScreenshotTest, TheNextLineWaitsUntilTheFileIsWhole) {
  ScriptPlayer player(ParseScript("screenshot a.png\nscreenshot b.png\n"), Services());
  player.Start();
  Frames(5);
  // The first save is under way over several frames; the second has not begun.
  ASSERT_EQ(saves.count("a.png"), 1u);
  EXPECT_EQ(saves.count("b.png"), 0u);
  EXPECT_TRUE(player.Screenshots().empty());
  EXPECT_FALSE(player.Finished());
  saves["a.png"].set_value();
  Frames(2);
  EXPECT_EQ(player.Screenshots(), std::vector<std::string>{"a.png"});
  ASSERT_EQ(saves.count("b.png"), 1u);
  saves["b.png"].set_value();
  Frames(2);
  EXPECT_TRUE(player.Finished());
  EXPECT_FALSE(player.Failed());
  player.Stop();
}

TEST_F(ScriptScreenshotTest, ASaveThatFailsStopsTheScriptAtItsLine) {
  ScriptPlayer player(ParseScript("wait 0\nscreenshot /no/such/folder/a.png\nscreenshot b.png\n"), Services());
  player.Start();
  Frames(3);
  saves["/no/such/folder/a.png"].set_exception(std::make_exception_ptr(std::runtime_error("cannot write the file")));
  Frames(2);
  ASSERT_TRUE(player.Failed());
  EXPECT_NE(player.Failure().find("line 2: cannot write the file"), std::string::npos) << player.Failure();
  EXPECT_EQ(saves.count("b.png"), 0u);
  EXPECT_TRUE(player.Screenshots().empty());
  player.Stop();
}

}  // namespace
}  // namespace skyloft::testing
