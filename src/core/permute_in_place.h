// Reorders a vector in place by a permutation, each element moved once.
//
// The first load of a large catalogue puts a million records of a few
// hundred bytes in id order this way. Such a vector is far larger than the
// caches, so each move waits on memory: the places of every cycle are
// listed first (walking the small array of places alone), the moves then
// follow the list with the elements a few moves ahead fetched meanwhile, and
// a large vector is split into stretches of that list moved side by side on
// a few threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace MyFramework {

namespace permute_detail {

constexpr uint32_t kLast = uint32_t(1) << 31;  // marks the last place of a cycle

// The places of every cycle of `from` longer than one, cycle after cycle,
// the last place of each marked with kLast: the place at i takes the
// element of the place at i + 1, the last one that of its cycle's first.
std::vector<uint32_t> CyclePath(const std::vector<uint32_t>& from);

// A stretch [begin, end) of the path, moved by one thread.
struct Stretch {
  size_t begin = 0, end = 0;
  // The index of the last cycle end in the stretch, or SIZE_MAX.
  size_t lastEnd = SIZE_MAX;
  // The cycle open at `begin`, begun in an earlier stretch, ends in this one:
  // its first place, whose element is set aside before the moves start.
  std::optional<size_t> openStart;
  // The stretch begins inside a cycle: the element at its first place is set
  // aside for the stretch before, whose last move takes it.
  bool continues = false;
};

// Asks for every cache line of *at. The lines are named one by one: GCC
// drops prefetches issued from a loop over the lines in some of the places
// this is used.
template <size_t... Line>
inline void PrefetchLines(const char* at, std::index_sequence<Line...>) {
  (__builtin_prefetch(at + 64 * Line), ...);
}
template <typename T>
inline void PrefetchWhole(const T* at) {
  PrefetchLines(reinterpret_cast<const char*>(at), std::make_index_sequence<(sizeof(T) + 63) / 64>{});
}

std::vector<Stretch> Stretches(const std::vector<uint32_t>& path, size_t count);

// How many stretches for `count` elements of `bytes` each: one where the
// vector fits in the caches or the machine has one core.
size_t StretchCount(size_t count, size_t bytes);

}  // namespace permute_detail

// items[j] becomes what items[from[j]] was, for every j; `from` is a
// permutation of 0 .. items.size() - 1 (fewer than 2^31 places). `stretches`
// of 0 lets the size of the vector decide how many threads share the moves.
template <typename T>
void PermuteInPlace(std::vector<T>& items, const std::vector<uint32_t>& from, size_t stretches = 0) {
  using namespace permute_detail;
  const std::vector<uint32_t> path = CyclePath(from);
  if (path.empty()) return;
  // A move that could throw would leave a thread with nowhere to report it.
  if (!std::is_nothrow_move_assignable_v<T> || !std::is_nothrow_move_constructible_v<T>) stretches = 1;
  if (stretches == 0) stretches = StretchCount(items.size(), sizeof(T));
  const std::vector<Stretch> parts = Stretches(path, stretches);

  // Set aside the elements a stretch reads after another one has moved
  // over them: the first place of a stretch that begins inside a cycle (for
  // the stretch before), and the first place of a cycle ending in a later
  // stretch than it began (for that stretch).
  std::vector<std::optional<T>> continued(parts.size() + 1), opened(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    if (parts[k].continues) continued[k].emplace(std::move(items[path[parts[k].begin] & ~kLast]));
    if (parts[k].openStart) opened[k].emplace(std::move(items[path[*parts[k].openStart] & ~kLast]));
  }

  auto move = [&](size_t k) {
    const Stretch& part = parts[k];
    constexpr size_t kAhead = 16;
    for (size_t i = part.begin; i < part.begin + kAhead && i < part.end; ++i) PrefetchWhole(&items[path[i] & ~kLast]);
    std::optional<T> held;  // the first element of a cycle begun and ended here
    for (size_t i = part.begin; i < part.end; ++i) {
      if (i + kAhead < part.end) PrefetchWhole(&items[path[i + kAhead] & ~kLast]);
      const size_t to = path[i] & ~kLast;
      const bool begins = i == 0 || (path[i - 1] & kLast);
      if (begins && part.lastEnd != SIZE_MAX && i <= part.lastEnd) held.emplace(std::move(items[to]));
      if (path[i] & kLast) {
        items[to] = std::move(held ? *held : *opened[k]);
        held.reset();
      } else if (i + 1 == part.end) {
        items[to] = std::move(*continued[k + 1]);
      } else {
        items[to] = std::move(items[path[i + 1] & ~kLast]);
      }
    }
  };

  std::vector<std::thread> threads;
  std::vector<size_t> unthreaded;
  for (size_t k = 1; k < parts.size(); ++k) {
    try {
      threads.emplace_back(move, k);
    } catch (const std::system_error&) {
      unthreaded.push_back(k);  // no thread to be had: moved here instead
    }
  }
  move(0);
  for (size_t k : unthreaded) move(k);
  for (auto& thread : threads) thread.join();
}

}  // namespace MyFramework
