#include "core/permute_in_place.h"

#include <algorithm>

namespace MyFramework::permute_detail {

std::vector<uint32_t> CyclePath(const std::vector<uint32_t>& from) {
  const size_t count = from.size();
  std::vector<uint32_t> path;
  std::vector<bool> placed(count);
  for (size_t start = 0; start < count; ++start) {
    if (placed[start] || from[start] == start) continue;
    if (path.empty()) path.reserve(count - start);
    size_t at = start;
    do {
      placed[at] = true;
      path.push_back(static_cast<uint32_t>(at));
      at = from[at];
    } while (at != start);
    path.back() |= kLast;
  }
  return path;
}

std::vector<Stretch> Stretches(const std::vector<uint32_t>& path, size_t count) {
  count = std::max<size_t>(1, std::min(count, path.size()));
  std::vector<Stretch> parts(count);
  size_t cycleStart = 0;  // where the cycle open at the current index began
  size_t i = 0;
  for (size_t k = 0; k < count; ++k) {
    Stretch& part = parts[k];
    part.begin = path.size() * k / count;
    part.end = path.size() * (k + 1) / count;
    part.continues = part.begin > 0 && !(path[part.begin - 1] & kLast);
    for (; i < part.end; ++i) {
      if (path[i] & kLast) {
        // The first end met in a stretch that began inside a cycle ends it.
        if (cycleStart < part.begin && !part.openStart) part.openStart = cycleStart;
        part.lastEnd = i;
        cycleStart = i + 1;
      }
    }
  }
  return parts;
}

size_t StretchCount(size_t count, size_t bytes) {
  // Below this the vector mostly sits in the caches, and threads cost more
  // than they give.
  constexpr size_t kThreadedFrom = size_t(16) << 20;
  constexpr size_t kMostThreads = 4;
  if (count * bytes < kThreadedFrom) return 1;
  const size_t cores = std::thread::hardware_concurrency();
  return std::max<size_t>(1, std::min(kMostThreads, cores));
}

}  // namespace MyFramework::permute_detail
