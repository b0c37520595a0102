// Where sounds go. The engine has one audio device at a time: the silent
// device (tests, headless runs), which plays nothing but keeps time like a
// real one, or the SDL device, which mixes every playing voice into the
// sound card. Either way a voice plays for its clip's length of frame-loop
// time (forever when it loops).
//
// The SDL device holds the sound card only while something plays: an open
// SDL device runs its own thread that wakes for every buffer (about 47 times
// a second), paused or not, which would be most of what an idle window
// costs. It opens on the first voice and closes once it has mixed a second
// of nothing.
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
  // None when no sound card can be opened; `why` then says why. The card is
  // opened once to find that out and let go again until a voice starts.
  static std::unique_ptr<SdlAudioDevice> TryOpen(std::string& why);
  ~SdlAudioDevice() override;

  std::string Describe() const override;
  void Start(std::shared_ptr<Voice> voice) override;
  void Stop(const std::shared_ptr<Voice>& voice) override;

  // Whether the sound card is held (a voice plays, or did less than about a
  // second of mixing ago).
  bool IsOpen() const { return device_ != 0; }

  // Sample frames of silence mixed in a row before the card is let go.
  static constexpr int kSilenceBeforeClose = AudioClip::kFrequency;

 private:
  SdlAudioDevice() = default;
  // Opens the card and starts mixing; false (and `why`) when it cannot.
  bool OpenCard(std::string& why);
  void CloseCard();
  // Each frame: lets the card go once the mixer has had nothing to play for
  // long enough.
  void CloseWhenSilent();
  static void Callback(void* self, unsigned char* stream, int len);
  void Mix(float* out, int frames);

  // The card and the frame hook are touched on the main thread only.
  unsigned int device_ = 0;
  int hook_ = -1;
  bool warnedNoCard_ = false;
  std::atomic<int> silentFrames_{0};
  std::string driver_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Voice>> voices_;
};

}  // namespace engine
