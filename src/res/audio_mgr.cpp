/*
 * Plays one music track and overlapping sounds through audio sources added to its own scene
 * object, with clips loaded by ABMgr routines. Music keeps a single player for reuse, while each
 * sound gets its own, which joins soundsList when its clip arrives and is released by the update
 * sweep after it stops.
 */
#include "res/audio_mgr.h"

#include "core/mono_mgr.h"
#include "engine/scene/scene_object.h"
#include "res/ab_mgr.h"

namespace MyFramework {

namespace {
// Lives as long as the load's callback: when the load ends without the clip
// having arrived (the loader failed), the waiting player is released.
struct PendingSound {
  engine::AudioSource* player = nullptr;
  std::weak_ptr<void> alive;
  bool arrived = false;
  ~PendingSound() {
    // The token is tested first because player is a raw pointer and may no longer be valid.
    if (!arrived && !alive.expired()) {
      if (engine::SceneObject* obj = player->GetSceneObject(); obj && !obj->IsDestroyed()) obj->DestroyComponent(player);
    }
  }
};
}  // namespace

void AudioMgr::Start() { MonoMgr::Instance()->AddUpdateEvent(MonoMgr::Action::Bind<&AudioMgr::SweepSounds>(this)); }

void AudioMgr::OnDestroy() {
  if (MonoMgr::HasInstance()) {
    MonoMgr::Instance()->RemoveUpdateEvent(MonoMgr::Action::Bind<&AudioMgr::SweepSounds>(this));
  }
}

void AudioMgr::SweepSounds() {
  // Runs backwards so that an erase shifts only entries already checked: with three sounds, i
  // takes 2, 1, 0.
  for (size_t i = soundsList.size(); i-- > 0;) {
    if (!soundsList[i]->IsPlaying()) {
      Release(soundsList[i]);
      soundsList.erase(soundsList.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void AudioMgr::Release(engine::AudioSource* player) { GetSceneObject()->DestroyComponent(player); }

size_t AudioMgr::PlayerCount() const { return GetSceneObject()->GetComponents<engine::AudioSource>().size(); }

void AudioMgr::PlayMusic(const std::string& musicPath) {
  if (!music) music = GetSceneObject()->AddComponent<engine::AudioSource>();
  std::weak_ptr<void> alive = music->AliveToken();
  engine::AudioSource* player = music;
  ABMgr::Instance().LoadResAsync<engine::AudioClip>(
      musicPath, [this, player, alive](std::shared_ptr<engine::AudioClip> clip) {
        if (alive.expired()) return;
        player->clip = std::move(clip);
        player->SetVolume(musicVolume);
        player->SetLoop(true);
        player->Play();
      });
}

void AudioMgr::PlaySound(const std::string& soundPath, bool isLoop) {
  auto* player = GetSceneObject()->AddComponent<engine::AudioSource>();
  // Copies of the callback share this one record, so its destructor runs only when the last copy
  // is gone.
  auto pending = std::make_shared<PendingSound>();
  pending->player = player;
  pending->alive = player->AliveToken();
  ABMgr::Instance().LoadResAsync<engine::AudioClip>(
      soundPath, [this, pending, isLoop](std::shared_ptr<engine::AudioClip> clip) {
        // From here on the destructor leaves the player alone.
        pending->arrived = true;
        if (pending->alive.expired()) return;
        engine::AudioSource* p = pending->player;
        p->clip = std::move(clip);
        p->SetLoop(isLoop);
        // Volume is read on arrival, so a change made during loading still applies.
        p->SetVolume(soundVolume);
        p->Play();
        // Listed only now: the sweep would release a player still waiting for its clip, as it is
        // not playing.
        soundsList.push_back(p);
      });
}

void AudioMgr::StartMusic() {
  if (music) music->Play();
}

void AudioMgr::StopMusic() {
  if (music) music->Stop();
}

void AudioMgr::StopSound() {
  // Muted players keep running; stopped ones would be released by the next sweep, leaving
  // StartSound nothing to bring back.
  for (auto* s : soundsList) s->SetMute(true);
}

void AudioMgr::StartSound() {
  for (auto* s : soundsList) s->SetMute(false);
}

void AudioMgr::SetMusicVolume(float value) {
  musicVolume = value;
  if (music) music->SetVolume(value);
}

void AudioMgr::SetSoundVolume(float value) {
  soundVolume = value;
  for (auto* s : soundsList) s->SetVolume(value);
}

}  // namespace MyFramework
