// Plays a script (script_parser.h) inside the frame loop of a run: one action
// per frame at most, waits spanning as many frames as they take. Taps are real
// pointer clicks at the centre of the control, delivered through the event
// system, so a control that is covered, inactive or not interactable reacts
// exactly as it would to a person.
//
// A line that cannot be carried out (no such control, a wait that runs out)
// stops the script; the run then ends with the line number and the reason.
#pragma once

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "cli/script_parser.h"

namespace engine {
class SceneObject;
}

namespace skyloft::cli {

// What the player needs from the run around it.
struct ScriptServices {
  // Starts saving what the canvas shows now as a PNG file; the future is
  // ready once the file is whole, and its get() throws when the save failed.
  // The script's next line waits for it; the frames go on meanwhile.
  std::function<std::shared_future<void>(const std::string& path)> screenshot;
  // The user comes back from the main app now.
  std::function<void()> back;
};

class ScriptPlayer {
 public:
  // Seconds a tap waits for its control to appear (a panel still loading).
  static constexpr double kControlWaitSeconds = 10;

  ScriptPlayer(std::vector<ScriptAction> actions, ScriptServices services);
  ~ScriptPlayer();
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  // Hooks the player into the main frame loop; it starts on the next frame.
  void Start();
  void Stop();

  // Every action has been carried out (the last one may have been "quit").
  bool Finished() const { return finished_; }
  bool Failed() const { return !failure_.empty(); }
  // "line N: reason" of the line that stopped the script.
  const std::string& Failure() const { return failure_; }
  // The screenshots saved so far, in order.
  const std::vector<std::string>& Screenshots() const { return screenshots_; }

  // Runs one frame's share of the script (the frame hook).
  void Step();

 private:
  // Carries out or continues the current action; true once it is done.
  bool Run(const ScriptAction& action);
  bool Tap(const ScriptAction& action);
  bool TapRow(const ScriptAction& action);
  // Whether a click at the button's centre reaches it; while another panel
  // covers it the tap waits, and fails once it has waited too long.
  bool Reachable(const ScriptAction& action, engine::SceneObject* button);
  bool Scroll(const ScriptAction& action);
  bool WaitFor(const ScriptAction& action);
  bool WaitUntil(const ScriptAction& action);
  bool Screenshot(const ScriptAction& action);
  void Fail(const ScriptAction& action, const std::string& reason);
  double Elapsed() const;

  std::vector<ScriptAction> actions_;
  ScriptServices services_;
  size_t next_ = 0;
  bool started_ = false;  // the current action has begun
  double startTime_ = 0;  // frame-loop time at which it began
  int phase_ = 0;         // progress inside a multi-frame action
  bool finished_ = false;
  std::string failure_;
  std::vector<std::string> screenshots_;
  std::shared_future<void> saving_;  // the screenshot being saved
  int hook_ = 0;
};

}  // namespace skyloft::cli
