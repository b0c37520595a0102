// Where sounds go. The engine has one audio device at a time: the silent
// device (tests, headless runs), which plays nothing but keeps time like a
// real one, or the SDL device, which mixes every playing voice into the
// sound card. Either way a voice plays for its clip's length of frame-loop
// time (forever when it loops).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// One sound being played: what the mixer reads.
struct Voice {
  std::shared_ptr<const AudioClip> clip;
  std::atomic<float> volume{1};
  std::atomic<bool> loop{false};
  std::atomic<bool> mute{false};
  std::atomic<bool> stopped{false};
  size_t cursor = 0;  // next sample frame; touched by the mixer only
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::string Describe() const = 0;
  virtual void Start(std::shared_ptr<Voice> voice) = 0;
  virtual void Stop(const std::shared_ptr<Voice>& voice) = 0;

  // The device in use (the silent one until another is set).
  static AudioDevice& Current();
  static void Use(std::unique_ptr<AudioDevice> device);
};

class SilentAudioDevice : public AudioDevice {
 public:
  std::string Describe() const override { return "silent"; }
  void Start(std::shared_ptr<Voice>) override {}
  void Stop(const std::shared_ptr<Voice>&) override {}
};

class SdlAudioDevice : public AudioDevice {
 public:
  // None when no sound card can be opened; `why` then says why.
  static std::unique_ptr<SdlAudioDevice> TryOpen(std::string& why);
  ~SdlAudioDevice() override;

  std::string Describe() const override;
  void Start(std::shared_ptr<Voice> voice) override;
  void Stop(const std::shared_ptr<Voice>& voice) override;

 private:
  SdlAudioDevice() = default;
  static void Callback(void* self, unsigned char* stream, int len);
  void Mix(float* out, int frames);

  unsigned int device_ = 0;
  std::string driver_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Voice>> voices_;
};

}  // namespace engine
