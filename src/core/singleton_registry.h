// Lets tests start from a clean slate: every singleton registers how to drop
// its instance. The app never calls ResetAll; its singletons live for the run.
#pragma once

#include <functional>
#include <vector>

namespace MyFramework {

class SingletonRegistry {
 public:
  static void Register(std::function<void()> reset);
  // Drops every instance, the most recently created first.
  static void ResetAll();
};

}  // namespace MyFramework
