// Starts and ends the installer.
#pragma once

#include "core/single_base.h"

namespace skyloft {

class GameMgr : public MyFramework::SingleBase<GameMgr> {
 public:
  // Starts the installer once the update check lets it.
  void Start();
  // Ends the run: saves the installer's files, deletes the package files and
  // asks the engine to quit. The only path that saves anything.
  void Quit();

  bool running = false;

 private:
  friend class MyFramework::SingleBase<GameMgr>;
  GameMgr() = default;
};

}  // namespace skyloft
