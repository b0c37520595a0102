/*
 * Keeps the one current audio device and mixes playing voices into the sound card through SDL.
 * Start and Stop edit the voice list on the caller's thread while SDL's audio thread reads it in
 * Mix, so mutex_ guards the list. The mixer counts silent frames, and a frame-loop hook reads that
 * count to close the card; the next Start opens it again.
 */
#include "engine/audio/audio_device.h"

#include "engine/audio/alsa_messages.h"
#include "engine/io/console.h"
#include "engine/loop/frame_loop.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
std::unique_ptr<AudioDevice>& Slot() {
  static std::unique_ptr<AudioDevice> device = std::make_unique<SilentAudioDevice>();
  return device;
}
}  // namespace

AudioDevice& AudioDevice::Current() { return *Slot(); }

// Null puts the silent device back, so Current() always has an object to return.
void AudioDevice::Use(std::unique_ptr<AudioDevice> device) {
  Slot() = device ? std::move(device) : std::make_unique<SilentAudioDevice>();
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::TryOpen(std::string& why) {
  QuietAlsaMessages quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("no audio: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
  if (!d->OpenCard(why)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  d->driver_ = driver ? driver : "?";
  d->CloseCard();
  // A valid hook_ also marks the device as holding the audio subsystem. The failure path above has
  // already quit it, and the destructor then sees -1 and does not quit it twice. The hook keeps a
  // raw pointer, so the destructor must remove it.
  d->hook_ = FrameLoop::Main().AddHook(FramePhase::Late, [raw = d.get()] { raw->CloseWhenSilent(); });
  return d;
}

bool SdlAudioDevice::OpenCard(std::string& why) {
  SDL_AudioSpec want{}, have{};
  want.freq = AudioClip::kFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = AudioClip::kChannels;
  want.samples = 1024;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  silentFrames_ = 0;
  // The last 0 allows no format changes, so SDL converts if needed and Mix can rely on stereo
  // floats at 48 kHz.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    why = std::string("no audio device: ") + SDL_GetError();
    return false;
  }
  // SDL opens devices paused; without this the callback would never run.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::CloseCard() {
  if (device_ == 0) return;
  // Joins the mixing thread; mutex_ must not be held, the mixer takes it.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlAudioDevice::CloseWhenSilent() {
  if (device_ == 0 || silentFrames_.load(std::memory_order_relaxed) < kSilenceBeforeClose) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!voices_.empty()) return;
  }
  // Voices start on this thread only, so none can come in between.
  CloseCard();
}

SdlAudioDevice::~SdlAudioDevice() {
  CloseCard();
  // Only a device that TryOpen handed out holds the audio subsystem.
  if (hook_ >= 0) {
    FrameLoop::Main().RemoveHook(hook_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

std::string SdlAudioDevice::Describe() const { return "SDL audio (" + driver_ + ")"; }

void SdlAudioDevice::Start(std::shared_ptr<Voice> voice) {
  {
    // The voice is queued before the card opens, so the first buffer can already contain it. The
    // lock ends before OpenCard.
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.push_back(std::move(voice));
  }
  silentFrames_ = 0;
  if (device_ != 0) return;
  std::string why;
  QuietAlsaMessages quiet;
  if (!OpenCard(why) && !warnedNoCard_) {
    // The card went away since start-up; sounds keep their time unheard.
    warnedNoCard_ = true;
    Console::Warning("engine: playing no sound (" + why + ")");
  }
}

void SdlAudioDevice::Stop(const std::shared_ptr<Voice>& voice) {
  // The flag is set before waiting for the lock; once the erase is done, the mixer no longer sees
  // the voice.
  voice->stopped = true;
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void SdlAudioDevice::Callback(void* self, unsigned char* stream, int len) {
  // Mix adds to the buffer, so it has to start at zero.
  std::memset(stream, 0, static_cast<size_t>(len));
  static_cast<SdlAudioDevice*>(self)->Mix(reinterpret_cast<float*>(stream),
                                          len / static_cast<int>(sizeof(float) * AudioClip::kChannels));
}

void SdlAudioDevice::Mix(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = **it;
    const AudioClip* clip = v.clip.get();
    size_t total = clip ? clip->FrameCount() : 0;
    if (v.stopped || total == 0) {
      it = voices_.erase(it);
      continue;
    }
    float gain = v.mute ? 0.0f : std::clamp(v.volume.load(), 0.0f, 1.0f);
    bool ended = false;
    // A looping voice wraps inside the buffer: a 1000-frame clip fills 1024 frames with its whole
    // length plus its first 24 frames.
    for (int f = 0; f < frames; ++f) {
      if (v.cursor >= total) {
        if (!v.loop) {
          ended = true;
          break;
        }
        v.cursor = 0;
      }
      for (int c = 0; c < AudioClip::kChannels; ++c) {
        out[f * AudioClip::kChannels + c] += clip->samples[v.cursor * AudioClip::kChannels + c] * gain;
      }
      ++v.cursor;
    }
    it = ended ? voices_.erase(it) : it + 1;
  }
  if (voices_.empty()) {
    silentFrames_.fetch_add(frames, std::memory_order_relaxed);
  } else {
    silentFrames_.store(0, std::memory_order_relaxed);
  }
  // Clamped after summing, since voices can add up past full scale: 0.8 + 0.7 becomes 1.0.
  for (int i = 0; i < frames * AudioClip::kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
