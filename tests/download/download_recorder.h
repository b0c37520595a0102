// Helpers of the download tests: a recorder of what a task's handlers got,
// and a frame runner that waits for the network between frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "download/download_mgr.h"
#include "engine/loop/frame_loop.h"

namespace skyloft::testing {

struct DownloadRecorder {
  struct Report {
    int64_t frame;
    float value;
  };
  std::vector<Report> progress;
  std::vector<std::string> errors;
  int pauses = 0;
  int completions = 0;
  int64_t endFrame = -1;

  int Outcomes() const { return static_cast<int>(errors.size()) + pauses + completions; }
  bool Ended() const { return Outcomes() > 0; }

  MyFramework::DownloadTaskPtr Make(const std::string& url, const std::string& path) {
    return MyFramework::DownloadMgr::CreateDownloadTask(
        url, path, [this](float p) { progress.push_back({engine::FrameLoop::Main().FrameCount(), p}); },
        [this](const std::string& e) {
          errors.push_back(e);
          endFrame = engine::FrameLoop::Main().FrameCount();
        },
        [this] {
          ++pauses;
          endFrame = engine::FrameLoop::Main().FrameCount();
        },
        [this] {
          ++completions;
          endFrame = engine::FrameLoop::Main().FrameCount();
        });
  }
};

// Runs frames on the manual clock until `done` holds, letting the network
// thread work between frames; gives up after `seconds` of wall time.
inline bool RunFramesUntil(const std::function<bool()>& done, double seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine::FrameLoop::Main().RunFrame();
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

inline std::string RandomBytes(size_t n, unsigned seed = 7) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace skyloft::testing
