// Scripts for `run --script FILE`: one action per line, for tests, demos and
// people checking a build. Blank lines and lines starting with "#" are
// skipped.
//
//   tap NAME                   click the button named NAME on the topmost
//                              panel that has one
//   tap-row LIST INDEX NAME    click button NAME in row INDEX of list LIST,
//                              scrolled into view first
//   scroll LIST PIXELS         scroll LIST (positive: towards later rows)
//   wait SECONDS               let SECONDS of frame-loop time pass
//   wait-for NAME [SECONDS]    wait until a control named NAME shows on a
//                              panel; gives up after SECONDS (30)
//   wait-until ID STATE [SECONDS]
//                              wait for package ID to reach STATE (a name
//                              of StateType); gives up after SECONDS (300)
//   back                       the user comes back from the main app now
//   pause-app / resume-app     the app loses / regains the foreground
//   screenshot FILE.png        save what the canvas shows
//   quit                       the quit button's quit: the app saves, deletes
//                              its downloaded package files and ends
//   close                      end the run as the system closes an app:
//                              nothing is saved and no file is deleted
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace skyloft::cli {

enum class ScriptActionKind {
  Tap,
  TapRow,
  Scroll,
  Wait,
  WaitFor,
  WaitUntil,
  Back,
  PauseApp,
  ResumeApp,
  Screenshot,
  Quit,
  Close,
};

struct ScriptAction {
  ScriptActionKind kind = ScriptActionKind::Wait;
  int line = 0;          // 1-based line number in the script
  std::string text;      // the line as written, for messages
  std::string name;      // Tap, TapRow: the button; WaitFor: the control
  std::string list;      // TapRow, Scroll: the list's object name
  int index = 0;         // TapRow: the row index
  int32_t packageId = 0; // WaitUntil
  int state = 0;         // WaitUntil: the StateType value
  double seconds = 0;    // Wait; WaitFor, WaitUntil: the limit
  double pixels = 0;     // Scroll
  std::string file;      // Screenshot
};

// A script line that cannot be read; the message starts with "line N: ".
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& reason)
      : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// A script that cannot be played: every problem found in it, each "line N:
// reason" (or, for a file that cannot be read, the reason alone), in order.
class BadScript : public std::runtime_error {
 public:
  explicit BadScript(std::vector<std::string> problems);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

inline constexpr double kDefaultWaitUntilSeconds = 300;
inline constexpr double kDefaultWaitForSeconds = 30;

// Reads a whole script; throws BadScript naming every bad line.
std::vector<ScriptAction> ParseScript(const std::string& text);
// Reads a script file; throws BadScript when it cannot be read or has bad
// lines.
std::vector<ScriptAction> LoadScript(const std::string& path);

// The StateType value of a state name ("Downloading" -> 2); -1 for none.
int StateValueOf(const std::string& name);
// The name of a StateType value; "state N" for values without one.
std::string StateNameOf(int value);

}  // namespace skyloft::cli
