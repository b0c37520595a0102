#include "engine/io/console.h"

#include <cstdio>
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
  return "info";
}

void Console::Write(LogType type, const std::string& msg, const std::string& trace) {
  auto& s = State();
  if (s.echo) {
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), msg.c_str());
    if (!trace.empty()) std::fprintf(stderr, "  %s\n", trace.c_str());
  }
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
  s.dispatching = false;
}

int Console::AddListener(Listener listener) {
  auto& s = State();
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
bool Console::Echo() { return State().echo; }

}  // namespace engine
