#include "engine/audio/alsa_messages.h"

#include <dlfcn.h>

namespace engine {

namespace {

// alsa-lib's error hook: the C signature of snd_lib_error_set_handler's
// argument. A null hook puts alsa-lib's own printing back.
using AlsaErrorHook = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHook = int (*)(AlsaErrorHook);

void Discard(const char*, int, const char*, int, const char*, ...) {}

void SetHook(void* library, AlsaErrorHook hook) {
  if (!library) return;
  if (auto set = reinterpret_cast<SetAlsaErrorHook>(::dlsym(library, "snd_lib_error_set_handler"))) set(hook);
}

}  // namespace

// SDL loads alsa-lib itself when it tries that driver; loading it here first
// gives SDL the same library, with the hook already set.
QuietAlsaMessages::QuietAlsaMessages() : library_(::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
  SetHook(library_, &Discard);
}

QuietAlsaMessages::~QuietAlsaMessages() {
  SetHook(library_, nullptr);
  if (library_) ::dlclose(library_);
}

}  // namespace engine
