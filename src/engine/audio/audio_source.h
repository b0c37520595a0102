// An audio player attached to a scene object: a clip, a volume from 0 to 1,
// loop and mute flags, play and stop, and whether it is playing. A muted
// player keeps playing (silently); a one-shot one stops playing once its
// clip's length of frame-loop time has passed; a looping one never stops by
// itself. Destroying the player stops its sound.
#pragma once

#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/scene/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& o)
      : Component(o), clip(o.clip), volume_(o.volume_), loop_(o.loop_), mute_(o.mute_) {}

  std::shared_ptr<const AudioClip> clip;

  float Volume() const { return volume_; }
  void SetVolume(float v);
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);
  bool Mute() const { return mute_; }
  void SetMute(bool mute);

  // Plays the clip from its start (nothing without a clip).
  void Play();
  void Stop();
  bool IsPlaying() const;
  // Seconds into the clip.
  double Time() const;

  void OnDestroy() override { Stop(); }

  std::string TypeName() const override { return "AudioSource"; }
  std::shared_ptr<Component> Clone() const override { return std::make_shared<AudioSource>(*this); }

 private:
  float volume_ = 1;
  bool loop_ = false;
  bool mute_ = false;
  std::shared_ptr<Voice> voice_;
  double startTime_ = 0;
};

}  // namespace engine
