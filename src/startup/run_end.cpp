#include "startup/run_end.h"

#include "core/singleton_registry.h"
#include "engine/android/android_bridge.h"
#include "engine/audio/audio_device.h"
#include "engine/loop/frame_loop.h"
#include "engine/net/network_thread.h"
#include "engine/scene/scene.h"

namespace skyloft::startup {

void EndRun() {
  auto& loop = engine::FrameLoop::Main();
  // Components first: their routines' hosts expire with them.
  engine::Scene::Current().Clear();
  // Routines hold asset requests, web requests and the managers' work.
  loop.DropRoutinesAndMessages();
  // The managers go while the engine they hold is still whole; what they
  // post or start as they go is dropped too.
  MyFramework::SingletonRegistry::ResetAll();
  loop.DropRoutinesAndMessages();
  // No transfer is left for a holder that is gone.
  engine::NetworkThread::ShutdownIfStarted();
  engine::AudioDevice::Use(nullptr);
  engine::android::Player::SetCurrentActivity(nullptr);
}

}  // namespace skyloft::startup
