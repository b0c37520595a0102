#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromWav(const uint8_t* data, size_t size, std::string name) {
  if (!data || size == 0) throw std::runtime_error("not a WAV file: no data");
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) throw std::runtime_error(std::string("cannot read WAV data: ") + SDL_GetError());
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) {
    throw std::runtime_error(std::string("not a readable WAV file: ") + SDL_GetError());
  }
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, kChannels, kFrequency) < 0) {
    SDL_FreeWAV(buf);
    throw std::runtime_error(std::string("unsupported WAV format: ") + SDL_GetError());
  }
  std::vector<uint8_t> work(static_cast<size_t>(len) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
  if (len > 0) std::memcpy(work.data(), buf, len);
  SDL_FreeWAV(buf);
  cvt.len = static_cast<int>(len);
  cvt.buf = work.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    throw std::runtime_error(std::string("cannot convert WAV samples: ") + SDL_GetError());
  }
  size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->samples.resize(bytes / sizeof(float) / kChannels * kChannels);
  if (!clip->samples.empty()) std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(float));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silence(double seconds, std::string name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  // Truncates to whole frames before multiplying by the channels: 0.5 s gives 24000 frames, 48000
  // floats.
  clip->samples.assign(static_cast<size_t>(seconds * kFrequency) * kChannels, 0.0f);
  return clip;
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int channels, int frequency) {
  std::vector<uint8_t> out;
  // Shifting bytes out one by one gives WAV's little-endian order on any host.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
  // for the data header make 36.
  put32(36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(static_cast<uint16_t>(channels));
  put32(static_cast<uint32_t>(frequency));
  put32(static_cast<uint32_t>(frequency * channels * 2));
  put16(static_cast<uint16_t>(channels * 2));
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(dataBytes);
  for (int16_t s : samples) put16(static_cast<uint16_t>(s));
  return out;
}

}  // namespace engine
