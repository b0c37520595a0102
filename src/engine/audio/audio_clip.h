// A sound in memory, ready to play: 32-bit float samples at the mixing rate
// (48 kHz, two channels interleaved), whatever the source file had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  static constexpr int kFrequency = 48000;
  static constexpr int kChannels = 2;

  std::string name;
  std::vector<float> samples;  // interleaved, kChannels per frame

  size_t FrameCount() const { return samples.size() / kChannels; }
  double Length() const { return static_cast<double>(FrameCount()) / kFrequency; }

  // Decodes a WAV file's bytes (PCM or float, any rate and channel count).
  // Throws std::runtime_error with the reason when they are not a readable
  // WAV file.
  static std::shared_ptr<AudioClip> FromWav(const uint8_t* data, size_t size, std::string name = {});
  // Silence of the given length (tests, placeholders).
  static std::shared_ptr<AudioClip> Silence(double seconds, std::string name = {});
};

// A WAV file's bytes for 16-bit PCM samples (for tests and tools).
std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int channels, int frequency);

}  // namespace engine
