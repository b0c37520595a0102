// ALSA's own diagnostics while the audio device is opened.
#pragma once

namespace engine {

// While one lives, alsa-lib's messages go nowhere. Opening audio on a machine
// without a sound card makes alsa-lib print a dozen lines to stderr before
// SDL reports the failure, which the app logs once in its own words. Once it
// is gone, alsa-lib prints as before. Without alsa-lib it does nothing.
class QuietAlsaMessages {
 public:
  QuietAlsaMessages();
  ~QuietAlsaMessages();
  QuietAlsaMessages(const QuietAlsaMessages&) = delete;
  QuietAlsaMessages& operator=(const QuietAlsaMessages&) = delete;

 private:
  void* library_ = nullptr;
};

}  // namespace engine
