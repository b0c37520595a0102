// A clean engine for every test: an empty scene, no singletons, a fresh
// manual clock at frame 0, no console listeners, and a temporary persistent
// data folder that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/console.h"

namespace skyloft::testing {

// Every console message raised while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  struct Message {
    std::string text;
    std::string trace;
    engine::LogType type;
  };
  const std::vector<Message>& Messages() const { return messages_; }
  bool Contains(const std::string& fragment, engine::LogType type) const;
  size_t Count(engine::LogType type) const;

 private:
  int id_;
  std::vector<Message> messages_;
};

void ResetEngine();

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs frames; frame numbers and time follow the manual clock.
  void Frames(int n);
  std::string dataDir;
};

// A fresh temporary folder, removed by RemoveTree.
std::string MakeTempDir(const std::string& prefix = "skyloft-test");
void RemoveTree(const std::string& path);

}  // namespace skyloft::testing
