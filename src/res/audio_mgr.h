// Plays one looping music track and any number of sound effects, with one
// volume for the music and one for all sounds, and frees each sound's player
// in the first frame after it has finished. Clips come from asset packages
// ("package/asset"). The players are audio sources on the manager's own
// object. Nothing is stored: both volumes start at 0.5 in every run.
//
// A sound whose clip load fails in the loader (a package that cannot be
// opened, a damaged clip) never starts; its player is released as soon as
// the load has ended, so failed sounds leave nothing behind.
#pragma once

#include <string>
#include <vector>

#include "core/mono_auto_single.h"
#include "engine/audio/audio_source.h"

namespace MyFramework {

class AudioMgr : public MonoAutoSingle<AudioMgr> {
 public:
  engine::AudioSource* music = nullptr;
  float musicVolume = 0.5f;
  float soundVolume = 0.5f;
  // The players of the sounds that have started, in the order they started.
  std::vector<engine::AudioSource*> soundsList;

  // The music changes when the clip has loaded; of two overlapping loads the
  // clip that arrives last plays.
  void PlayMusic(const std::string& musicPath);
  // The sound starts when its clip has loaded, at the sound volume of then.
  void PlaySound(const std::string& soundPath, bool isLoop);
  void StartMusic();
  void StopMusic();
  // Mute or unmute every started sound (they keep playing).
  void StopSound();
  void StartSound();
  void SetMusicVolume(float value);
  void SetSoundVolume(float value);

  // Players attached to the host now, music and loading sounds included.
  size_t PlayerCount() const;

  void Start() override;
  void OnDestroy() override;

 private:
  // Destroys the players of sounds that are no longer playing, last first.
  void SweepSounds();
  void Release(engine::AudioSource* player);
};

}  // namespace MyFramework
