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

  // The hint line's text when the data folder could not be written, followed
  // by the first failure's reason and then what it could not write.
  static constexpr const char* kWriteFailureHint = "Cannot save: ";
  // What follows kWriteFailureHint for a failure noted as `message` ("cannot
  // replace PATH: REASON"): the reason first, so that a line too short for
  // the path still says why ("REASON (cannot replace PATH)").
  static std::string ReasonFirst(const std::string& message);

 private:
  friend class MyFramework::SingleBase<GameMgr>;
  GameMgr() = default;
  // Puts the first failed write of this run on the install panel's hint
  // line, once per run; nothing while the panel is not shown yet.
  void TellWriteFailure();
  bool writeFailureTold_ = false;
};

}  // namespace skyloft
