// The app's record of writes to its data folder that failed (a full disk, a
// folder where a stored file should be). Whoever's write fails reports it
// here and goes on; the app tells the user once per run from what is noted.
// The first failure of the run is kept; each report also reaches the
// listener, so a screen already shown can say so at once.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {

class WriteFailures {
 public:
  // `message` names the path and the reason ("cannot replace PATH: No space
  // left on device").
  using Listener = std::function<void(const std::string& message)>;

  // Logs `message` as an error and notes it.
  static void Report(const std::string& message);
  // Notes it without logging: for the log file's own writer, whose console
  // message would come straight back to it.
  static void Note(const std::string& message);

  // The first failure noted in this run; none while every write succeeded.
  static std::optional<std::string> First();
  // Replaces the listener (empty: none).
  static void SetListener(Listener listener);

  static void ResetForTests();
};

}  // namespace engine
