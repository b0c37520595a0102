/*
 * Isolates tests from one another. ResetEngine clears the engine's global state, and EngineTest
 * calls it both before and after a test, around a temporary data folder of the test's own.
 * ConsoleCapture records messages for as long as it lives.
 */
#include "support/engine_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/singleton_registry.h"
#include "engine/analytics/analytics_client.h"
#include "engine/android/android_bridge.h"
#include "engine/io/paths.h"
#include "engine/io/write_failures.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene.h"
#include "engine/widgets/event_system.h"

namespace skyloft::testing {

ConsoleCapture::ConsoleCapture() {
  // The lambda keeps a pointer to this object, so the destructor has to take the listener away
  // before messages_ is gone.
  id_ = engine::Console::AddListener([this](const std::string& c, const std::string& t, engine::LogType type) {
    messages_.push_back({c, t, type});
  });
}
ConsoleCapture::~ConsoleCapture() { engine::Console::RemoveListener(id_); }

bool ConsoleCapture::Contains(const std::string& fragment, engine::LogType type) const {
  for (auto& m : messages_) {
    if (m.type == type && m.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

size_t ConsoleCapture::Count(engine::LogType type) const {
  size_t n = 0;
  for (auto& m : messages_) n += m.type == type;
  return n;
}

void ResetEngine() {
  engine::Scene::Current().Clear();
  MyFramework::SingletonRegistry::ResetAll();
  engine::FrameLoop::Main().ResetForTests();
  // Listeners go only after the scene, the singletons and the frame loop, so a message raised
  // during those steps can still reach them.
  engine::Console::ClearListeners();
  // Platform state of the last test: its device and its analytics file.
  engine::android::Player::SetCurrentActivity(nullptr);
  engine::AnalyticsClient::ResetForTests();
  engine::WriteFailures::ResetForTests();
  engine::EventSystem::Current().Reset();
}

std::string MakeTempDir(const std::string& prefix) {
  // mkdtemp overwrites the six X characters in place, so the template has to be a writable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  return made;
}

void RemoveTree(const std::string& path) {
  // With an error code passed in, a path that is missing or cannot be removed does not raise a
  // filesystem exception.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void EngineTest::SetUp() {
  ResetEngine();
  engine::Console::SetEcho(std::getenv("SKYLOFT_TEST_ECHO") != nullptr);
  dataDir = MakeTempDir();
  engine::Paths::SetPersistentDataPath(dataDir);
}

void EngineTest::TearDown() {
  ResetEngine();
  RemoveTree(dataDir);
}

void EngineTest::Frames(int n) { engine::FrameLoop::Main().RunFrames(n); }

}  // namespace skyloft::testing
