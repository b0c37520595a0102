/*
 * Checks music and sounds whose clips are loaded from a package while the game runs. A play call
 * makes its player at once, and the clip arrives in a later frame; only then does playback start
 * and a sound join soundsList. Music keeps one player, while each sound has its own, which is
 * released in a frame after it ends. PlayerCount and soundsList are therefore compared before and
 * after stepping frames, to catch players that stay too long or go too early.
 */
#include "res/audio_mgr.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/io/file_system.h"
#include "engine/loop/frame_loop.h"
#include "support/asset_fixture.h"
#include "support/engine_test.h"

namespace {

using MyFramework::AudioMgr;

std::string Wav(double seconds) {
  // One channel at 8000 samples per second, so 0.1 s is 800 samples. The constant value does not
  // matter, since only the length is tested.
  std::vector<int16_t> samples(static_cast<size_t>(seconds * 8000), 1000);
  auto bytes = engine::EncodeWav16(samples, 1, 8000);
  return std::string(bytes.begin(), bytes.end());
}

// Clips of 0.1 s ("Click"), 0.5 s ("Theme", "Other") and a damaged one, on
// the silent audio device, which keeps time like a real one.
class AudioMgrTest : public skyloft::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    assets = std::make_unique<skyloft::testing::AssetFolder>();
    assets->AddPackage("audio", {{"Click.wav", Wav(0.1)},
                                 {"Theme.wav", Wav(0.5)},
                                 {"Other.wav", Wav(0.5)},
                                 {"Broken.wav", "RIFF nonsense"}});
    assets->WriteManifest();
  }
  std::unique_ptr<skyloft::testing::AssetFolder> assets;
  AudioMgr& audio() { return *AudioMgr::Instance(); }
};

TEST_F(AudioMgrTest, MusicCallsBeforeAnyMusicCreateNoPlayerAndTheVolumeWaits) {
  audio().StartMusic();
  audio().StopMusic();
  audio().SetMusicVolume(0.3f);
  EXPECT_EQ(audio().music, nullptr);
  EXPECT_EQ(audio().PlayerCount(), 0u);
  // The volume set while there was no player is held by the manager and given to the music once it
  // plays.
  audio().PlayMusic("audio/Theme");
  ASSERT_NE(audio().music, nullptr);
  EXPECT_FALSE(audio().music->IsPlaying());  // until the clip arrives
  Frames(1);
  EXPECT_TRUE(audio().music->IsPlaying());
  EXPECT_TRUE(audio().music->Loop());
  EXPECT_FLOAT_EQ(audio().music->Volume(), 0.3f);
  // Two seconds are four lengths of the 0.5 s clip, so music that did not loop would have stopped.
  engine::FrameLoop::Main().RunFor(2.0);
  EXPECT_TRUE(audio().music->IsPlaying());  // it loops
  audio().StopMusic();
  EXPECT_FALSE(audio().music->IsPlaying());
}

TEST_F(AudioMgrTest, TheMusicThatArrivesLastPlays) {
  audio().PlayMusic("audio/Theme");
  audio().PlayMusic("audio/Other");
  Frames(1);
  ASSERT_TRUE(audio().music->clip);
  EXPECT_EQ(audio().music->clip->name, "Other");
  // Both requests share one player, so the later clip replaces the earlier instead of sounding
  // beside it.
  EXPECT_EQ(audio().PlayerCount(), 1u);
}

TEST_F(AudioMgrTest, OneShotSoundGoesInTheFrameAfterItEndsLoopingOneStays) {
  audio().PlaySound("audio/Click", false);
  audio().PlaySound("audio/Click", true);
  EXPECT_EQ(audio().PlayerCount(), 2u);
  EXPECT_TRUE(audio().soundsList.empty());  // not before the clips arrive
  Frames(1);
  ASSERT_EQ(audio().soundsList.size(), 2u);
  EXPECT_FALSE(audio().soundsList[0]->Loop());
  EXPECT_TRUE(audio().soundsList[1]->Loop());
  // 0.1 s is a little over seven frames at 72 per second.
  Frames(7);
  EXPECT_EQ(audio().soundsList.size(), 2u);
  // Seven frames are 7 / 72 = 0.097 s, just short of the end. Two more make 9 / 72 = 0.125 s,
  // which leaves a frame to notice the end and release the player.
  Frames(2);
  ASSERT_EQ(audio().soundsList.size(), 1u);
  EXPECT_TRUE(audio().soundsList[0]->Loop());
  EXPECT_EQ(audio().PlayerCount(), 1u);
  engine::FrameLoop::Main().RunFor(3.0);
  EXPECT_EQ(audio().soundsList.size(), 1u);
}

TEST_F(AudioMgrTest, MutedSoundsKeepPlayingAndNewSoundsAreNotMuted) {
  audio().PlaySound("audio/Theme", false);
  Frames(1);
  // Muting leaves the play position running. The 0.5 s clip is used because it is still playing
  // after the two frames of this test.
  audio().StopSound();
  EXPECT_TRUE(audio().soundsList[0]->Mute());
  EXPECT_TRUE(audio().soundsList[0]->IsPlaying());
  audio().PlaySound("audio/Click", false);
  Frames(1);
  ASSERT_EQ(audio().soundsList.size(), 2u);
  EXPECT_FALSE(audio().soundsList[1]->Mute());
  audio().StartSound();
  EXPECT_FALSE(audio().soundsList[0]->Mute());
}

TEST_F(AudioMgrTest, VolumeSetDuringAPendingSoundIsUsedWhenItArrives) {
  audio().PlaySound("audio/Theme", false);
  audio().SetSoundVolume(0.2f);
  Frames(1);
  ASSERT_EQ(audio().soundsList.size(), 1u);
  // The volume is taken when the clip arrives, not when the sound was asked for. The later change
  // reaches a listed sound at once, without a frame.
  EXPECT_FLOAT_EQ(audio().soundsList[0]->Volume(), 0.2f);
  audio().SetSoundVolume(0.7f);
  EXPECT_FLOAT_EQ(audio().soundsList[0]->Volume(), 0.7f);
}

TEST_F(AudioMgrTest, MissingClipJoinsTheListAndGoesNextFrame) {
  audio().PlaySound("audio/Nothing", false);
  Frames(1);
  // A missing asset is no error here: the load gives none, and the player is listed without a
  // clip. As it is not playing, the next frame clears it like a sound that has ended.
  EXPECT_EQ(audio().soundsList.size(), 1u);
  EXPECT_FALSE(audio().soundsList[0]->clip);
  Frames(1);
  EXPECT_TRUE(audio().soundsList.empty());
  EXPECT_EQ(audio().PlayerCount(), 0u);
}

TEST_F(AudioMgrTest, FailedLoadsReleaseTheirPlayers) {
  skyloft::testing::ConsoleCapture console;
  audio().PlaySound("audio/Broken", false);    // fails when the clip is read
  audio().PlaySound("nopackage/Click", false);  // fails when the package opens
  audio().PlaySound("NoSlash", false);          // fails at once
  Frames(2);
  EXPECT_TRUE(audio().soundsList.empty());
  // Each load fails at a different stage, and none may leave a player behind, because one that
  // never reaches soundsList would not be cleared with the ended sounds.
  EXPECT_EQ(audio().PlayerCount(), 0u);
  EXPECT_GE(console.Count(engine::LogType::Exception), 3u);
}

}  // namespace
