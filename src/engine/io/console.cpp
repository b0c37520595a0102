#include "engine/io/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace engine {

namespace {
struct ListenerEntry {
  int id;
  Console::Listener fn;
};
struct ConsoleState {
  std::vector<ListenerEntry> listeners;
  int nextId = 1;
  bool dispatching = false;
  bool echo = true;
  std::optional<TerminalColours> colours;  // worked out at first use
};
ConsoleState& State() {
  static ConsoleState state;
  return state;
}
}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "info";
    case LogType::Warning: return "warning";
    case LogType::Error: return "error";
    case LogType::Assert: return "assert";
    case LogType::Exception: return "exception";
  }
  // Reached only by a value outside the enumerators.
  return "info";
}

void Console::Write(LogType type, const std::string& msg, const std::string& trace) {
  auto& s = State();
  if (s.echo) std::fputs(EchoText(type, msg, trace, EchoColours()).c_str(), stderr);
  if (s.dispatching) return;
  s.dispatching = true;
  // Walk a copy: a listener may add or remove listeners.
  auto listeners = s.listeners;
  for (auto& l : listeners) {
    try {
      l.fn(msg, trace, type);
    } catch (const std::exception& ex) {
      if (s.echo) std::fprintf(stderr, "[exception] console listener failed: %s\n", ex.what());
    } catch (...) {
      if (s.echo) std::fprintf(stderr, "[exception] console listener failed\n");
    }
  }
  // Exceptions from listeners are caught in the loop, so this line is still reached; if the flag
  // stayed set, later messages would go to no listener.
  s.dispatching = false;
}

int Console::AddListener(Listener listener) {
  auto& s = State();
  // Ids count up and are not handed out again on removal: after listener 1 is removed the next one
  // gets 2, so a stale id cannot remove a newer listener.
  int id = s.nextId++;
  s.listeners.push_back({id, std::move(listener)});
  return id;
}

void Console::RemoveListener(int id) {
  auto& l = State().listeners;
  for (auto it = l.begin(); it != l.end(); ++it) {
    if (it->id == id) {
      l.erase(it);
      return;
    }
  }
}

void Console::ClearListeners() { State().listeners.clear(); }
void Console::SetEcho(bool echo) { State().echo = echo; }

TerminalColours Console::EchoColours() {
  auto& s = State();
  if (!s.colours) {
    auto env = [](const char* name) {
      // getenv returns null for an unset variable, and a std::string must not be built from null.
      const char* v = std::getenv(name);
      return std::string(v ? v : "");
    };
    if (::isatty(2) != 1 || !env("NO_COLOR").empty() || env("TERM") == "dumb") {
      s.colours = TerminalColours::None;
    } else if (env("COLORTERM") == "truecolor" || env("COLORTERM") == "24bit") {
      s.colours = TerminalColours::TrueColour;
    } else {
      s.colours = TerminalColours::Palette256;
    }
  }
  return *s.colours;
}

std::string Console::EchoText(LogType type, const std::string& msg, const std::string& trace,
                              TerminalColours colours) {
  // Only the message goes through the markup conversion; the trace is added as it stands.
  std::string out = std::string("[") + LogTypeName(type) + "] " + RichTextForTerminal(msg, colours) + "\n";
  if (!trace.empty()) out += "  " + trace + "\n";
  return out;
}

}  // namespace engine
