// The engine's console: every message of the app and the engine goes through
// here, is printed to standard error and is handed to the listeners that
// registered for the per-message notification (the app's log file, tests).
// Listeners get the message as written, rich-text markup and all; the echo
// shows it as a terminal can: its colours on a terminal, plain text without
// the tags anywhere else.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/text_markup.h"

namespace engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

const char* LogTypeName(LogType type);

class Console {
 public:
  // condition: the message text; trace: its stack trace text (may be empty).
  using Listener = std::function<void(const std::string& condition, const std::string& trace, LogType type)>;

  static void Info(const std::string& msg, const std::string& trace = {}) { Write(LogType::Log, msg, trace); }
  static void Warning(const std::string& msg, const std::string& trace = {}) { Write(LogType::Warning, msg, trace); }
  static void Error(const std::string& msg, const std::string& trace = {}) { Write(LogType::Error, msg, trace); }
  static void Assert(const std::string& msg, const std::string& trace = {}) { Write(LogType::Assert, msg, trace); }
  static void Exception(const std::string& msg, const std::string& trace = {}) { Write(LogType::Exception, msg, trace); }

  // Prints the message and notifies every listener in the order they were
  // added. A message raised while the listeners are being notified (a
  // listener that logs, or fails and is reported) is printed but not handed
  // to the listeners again, so a failing listener can never feed itself.
  static void Write(LogType type, const std::string& msg, const std::string& trace = {});

  // Returns an id for RemoveListener.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
  static void ClearListeners();

  // Printing to standard error can be turned off (tests that check output
  // themselves, tools that print their own).
  static void SetEcho(bool echo);

  // How the echo shows colour, worked out once from standard error: no
  // colour unless it is a terminal, none either with NO_COLOR set or
  // TERM=dumb, 24-bit colour where COLORTERM says so, else the 256-colour
  // palette.
  static TerminalColours EchoColours();
  // The echo of one message: "[info] text\n", the trace indented below it.
  static std::string EchoText(LogType type, const std::string& msg, const std::string& trace,
                              TerminalColours colours);
};

}  // namespace engine
