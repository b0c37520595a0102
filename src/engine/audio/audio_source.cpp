/*
 * Keeps the volume, loop and mute settings here and copies them into a voice while one exists, so
 * they can be set before or during playback; progress is computed from frame-loop time since Play,
 * not asked of the device.
 */
#include "engine/audio/audio_source.h"

#include <cmath>

#include "engine/loop/frame_loop.h"

namespace engine {

void AudioSource::SetVolume(float v) {
  volume_ = v;
  if (voice_) voice_->volume = v;
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_) voice_->loop = loop;
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (voice_) voice_->mute = mute;
}

void AudioSource::Play() {
  Stop();
  if (!clip) return;
  voice_ = std::make_shared<Voice>();
  voice_->clip = clip;
  voice_->volume = volume_;
  voice_->loop = loop_;
  voice_->mute = mute_;
  startTime_ = FrameLoop::Main().Time();
  AudioDevice::Current().Start(voice_);
}

void AudioSource::Stop() {
  if (!voice_) return;
  AudioDevice::Current().Stop(voice_);
  voice_.reset();
}

bool AudioSource::IsPlaying() const {
  if (!voice_ || !clip) return false;
  if (loop_) return true;
  return FrameLoop::Main().Time() - startTime_ < clip->Length();
}

double AudioSource::Time() const {
  if (!voice_ || !clip || clip->Length() <= 0) return 0;
  double t = FrameLoop::Main().Time() - startTime_;
  // A 2-second clip started 5 seconds ago is at fmod(5, 2) = 1 when looping and stays at 2
  // otherwise.
  return loop_ ? std::fmod(t, clip->Length()) : std::min(t, clip->Length());
}

}  // namespace engine
