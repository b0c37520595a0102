#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/io/file_system.h"
#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

using namespace engine;

class AudioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    AudioDevice::Use(std::make_unique<SilentAudioDevice>());
    host = SceneObject::Create("AudioHost");
  }
  SceneObject* host = nullptr;
};

TEST_F(AudioTest, WavIsDecodedToTheMixingFormat) {
  struct Case {
    int channels, frequency, frames;
  };
  const Case cases[] = {{1, 48000, 4800}, {2, 48000, 2400}, {1, 22050, 22050}, {2, 44100, 44100}};
  for (const auto& c : cases) {
    std::vector<int16_t> samples(static_cast<size_t>(c.frames) * c.channels);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(std::sin(i * 0.05) * 16000);
    auto bytes = EncodeWav16(samples, c.channels, c.frequency);
    auto clip = AudioClip::FromWav(bytes.data(), bytes.size(), "beep");
    double expected = static_cast<double>(c.frames) / c.frequency;
    EXPECT_NEAR(clip->Length(), expected, 0.01) << c.channels << "ch " << c.frequency;
    EXPECT_EQ(clip->name, "beep");
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 16000.0f / 32768, 0.05f);
  }
}

TEST_F(AudioTest, DamagedWavIsRejected) {
  std::vector<uint8_t> junk = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  EXPECT_THROW(AudioClip::FromWav(junk.data(), junk.size()), std::runtime_error);
  EXPECT_THROW(AudioClip::FromWav(nullptr, 0), std::runtime_error);
}

TEST_F(AudioTest, OneShotStopsPlayingAfterItsLengthOnTheSilentDevice) {
  auto* src = host->AddComponent<AudioSource>();
  src->clip = AudioClip::Silence(0.5);
  src->Play();
  EXPECT_TRUE(src->IsPlaying());
  Frames(30);  // 0.42 s
  EXPECT_TRUE(src->IsPlaying());
  Frames(10);  // 0.56 s
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioTest, LoopingAndMutedSoundsKeepPlaying) {
  auto* src = host->AddComponent<AudioSource>();
  src->clip = AudioClip::Silence(0.1);
  src->SetLoop(true);
  src->SetMute(true);
  src->Play();
  Frames(72);
  EXPECT_TRUE(src->IsPlaying());
  src->Stop();
  EXPECT_FALSE(src->IsPlaying());
}

TEST_F(AudioTest, PlayerWithoutClipDoesNotPlay) {
  auto* src = host->AddComponent<AudioSource>();
  src->Play();
  EXPECT_FALSE(src->IsPlaying());
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

using namespace engine;

// The real mixer, writing to a file through SDL's disk driver instead of a
// sound card: what it writes is what a speaker would get.
class SdlMixerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    out = dataDir + "/mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
  }
  void TearDown() override {
    AudioDevice::Use(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
    EngineTest::TearDown();
  }
  // The mixed samples once at least `n` have been written (waits for the
  // mixing thread, at most two seconds of wall time).
  std::vector<float> Mixed(size_t n) {
    for (int i = 0; i < 200; ++i) {
      if (fs::FileExists(out) && static_cast<size_t>(fs::FileLength(out)) >= n * sizeof(float)) break;
      SDL_Delay(10);
    }
    auto bytes = fs::ReadAllBytes(out);
    std::vector<float> samples(bytes.size() / sizeof(float));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
  }
  // Runs frames, with a little wall time between them for the mixing thread,
  // until `done` holds (at most about two seconds).
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      FrameLoop::Main().RunFrame();
      SDL_Delay(5);
    }
    return done();
  }
  static size_t NonZero(const std::vector<float>& samples) {
    return static_cast<size_t>(std::count_if(samples.begin(), samples.end(), [](float s) { return s != 0; }));
  }
  std::string out;
};

TEST_F(SdlMixerTest, PlayersAreMixedAtTheirVolumeAndMutedOnesAreSilent) {
  std::string why;
  auto device = SdlAudioDevice::TryOpen(why);
  if (!device) GTEST_SKIP() << "no SDL disk audio: " << why;
  AudioDevice::Use(std::move(device));
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(AudioClip::kFrequency * AudioClip::kChannels, 0.5f);  // one second at 0.5
  auto* host = SceneObject::Create("AudioHost");
  auto* loud = host->AddComponent<AudioSource>();
  loud->clip = clip;
  loud->SetVolume(0.5f);
  auto* muted = host->AddComponent<AudioSource>();
  muted->clip = clip;
  muted->SetMute(true);
  loud->Play();
  muted->Play();
  auto samples = Mixed(48000);
  ASSERT_GE(samples.size(), 48000u);
  // Somewhere after the start the mix holds the loud player alone: 0.5 * 0.5.
  size_t nonZero = 0;
  for (float s : samples) {
    if (s != 0) {
      EXPECT_NEAR(s, 0.25f, 1e-6f);
      ++nonZero;
    }
  }
  EXPECT_GT(nonZero, 1000u);
}

// An open SDL device keeps a thread waking for every buffer, so the card is
// held only from a voice's start until a second of silence has been mixed.
TEST_F(SdlMixerTest, TheCardIsHeldOnlyWhileSomethingPlays) {
  std::string why;
  auto opened = SdlAudioDevice::TryOpen(why);
  if (!opened) GTEST_SKIP() << "no SDL disk audio: " << why;
  SdlAudioDevice* device = opened.get();
  EXPECT_FALSE(device->IsOpen()) << "nothing plays yet";
  AudioDevice::Use(std::move(opened));
  auto blip = std::make_shared<AudioClip>();
  blip->samples.assign(AudioClip::kFrequency / 20 * AudioClip::kChannels, 0.5f);  // 50 ms
  auto* host = SceneObject::Create("AudioHost");
  auto* player = host->AddComponent<AudioSource>();
  player->clip = blip;

  player->Play();
  EXPECT_TRUE(device->IsOpen());
  ASSERT_TRUE(FramesUntil([&] { return !device->IsOpen(); })) << "a finished sound lets the card go";
  EXPECT_EQ(NonZero(Mixed(0)), blip->samples.size()) << "the whole sound was mixed before the card went";

  // The next sound takes the card again and is heard.
  player->Play();
  EXPECT_TRUE(device->IsOpen());
  EXPECT_TRUE(FramesUntil([&] { return NonZero(Mixed(0)) == blip->samples.size(); }));

  // A looping sound keeps it past a second of mixing; stopping it lets go.
  ASSERT_TRUE(FramesUntil([&] { return !device->IsOpen(); }));
  player->SetLoop(true);
  player->Play();
  const size_t twoSeconds = 2 * AudioClip::kFrequency * AudioClip::kChannels;
  ASSERT_TRUE(FramesUntil([&] { return Mixed(0).size() >= twoSeconds; }));
  FrameLoop::Main().RunFrame();
  EXPECT_TRUE(device->IsOpen()) << "a looping sound is still playing";
  player->Stop();
  EXPECT_TRUE(FramesUntil([&] { return !device->IsOpen(); }));
}

}  // namespace
}  // namespace skyloft::testing
