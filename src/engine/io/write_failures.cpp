/*
 * Keeps the first failure message and the listener in one shared state. Report logs and then calls
 * Note, which stores the message only when none is held but passes each one to the listener.
 */
#include "engine/io/write_failures.h"

#include "engine/io/console.h"

namespace engine {

namespace {
struct State {
  std::optional<std::string> first;
  WriteFailures::Listener listener;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void WriteFailures::Report(const std::string& message) {
  Console::Error(message);
  Note(message);
}

void WriteFailures::Note(const std::string& message) {
  auto& s = S();
  if (!s.first) s.first = message;
  if (s.listener) {
    // A copy: the listener may replace itself.
    Listener listener = s.listener;
    listener(message);
  }
}

std::optional<std::string> WriteFailures::First() { return S().first; }

void WriteFailures::SetListener(Listener listener) { S().listener = std::move(listener); }

// Drops the listener as well as the message.
void WriteFailures::ResetForTests() { S() = State{}; }

}  // namespace engine
