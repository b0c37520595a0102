/*
 * Holds one list of reset callbacks for the whole program.
 */
#include "core/singleton_registry.h"

namespace MyFramework {

namespace {
std::vector<std::function<void()>>& Resets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}
}  // namespace

void SingletonRegistry::Register(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void SingletonRegistry::ResetAll() {
  // Taken out before the walk, so a reset that registers again adds to the emptied list, not the
  // one being iterated.
  auto resets = std::move(Resets());
  Resets().clear();
  for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace MyFramework
