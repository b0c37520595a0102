#include "startup/memory_policy.h"

#include <malloc.h>

namespace skyloft::startup {

void UseMemoryPolicy() {
  constexpr int kMapAbove = 32 << 20;
  constexpr int kKeepFree = 64 << 20;
  // Setting either also stops the C library from moving the thresholds on its
  // own; a failure leaves its defaults, which are only slower.
  ::mallopt(M_MMAP_THRESHOLD, kMapAbove);
  ::mallopt(M_TRIM_THRESHOLD, kKeepFree);
}

}  // namespace skyloft::startup
