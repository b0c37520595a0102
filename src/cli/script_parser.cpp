#include "cli/script_parser.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/io/file_system.h"

namespace skyloft::cli {

namespace {

// The package states by their stored value.
constexpr std::array<const char*, 11> kStateNames = {
    "None",           "WaitForDownload", "Downloading", "DownloadPausing", "DownloadError", "DownloadDone",
    "Install",        "WaitForInstall",  "Installing",  "InstallError",    "InstallDone",
};

// Splits on runs of whitespace and knows no quoting, so a name with a space in it becomes two
// words. It never yields an empty word.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// errno is cleared first because strtod sets it on a range error but does not reset it on success.
// The isfinite test refuses "inf" and "nan", which strtod accepts as numbers.
double Number(int line, const std::string& word, const std::string& what) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
    throw ScriptError(line, what + " must be a number, not \"" + word + "\"");
  }
  return v;
}

double Seconds(int line, const std::string& word) {
  double v = Number(line, word, "seconds");
  if (v < 0) throw ScriptError(line, "seconds cannot be negative: " + word);
  return v;
}

// The bounds let callers narrow the result without loss: with a maximum of INT32_MAX, "3000000000"
// is refused before the cast to int. Only base 10 is read, so "0x10" stops at the x and is
// refused.
long long Integer(int line, const std::string& word, const std::string& what, long long min, long long max) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || errno == ERANGE || v < min || v > max) {
    throw ScriptError(line, what + " must be a whole number from " + std::to_string(min) + " to " +
                                std::to_string(max) + ", not \"" + word + "\"");
  }
  return v;
}

// Both limits count the verb itself, so 2 to 3 words means one required argument and one optional.
void Expect(int line, const std::vector<std::string>& w, size_t min, size_t max, const std::string& usage) {
  if (w.size() < min || w.size() > max) throw ScriptError(line, "expected \"" + usage + "\"");
}

ScriptAction ParseLine(int line, const std::string& text, const std::vector<std::string>& w) {
  ScriptAction a;
  a.line = line;
  a.text = text;
  const std::string& verb = w[0];
  if (verb == "tap") {
    Expect(line, w, 2, 2, "tap NAME");
    a.kind = ScriptActionKind::Tap;
    a.name = w[1];
  } else if (verb == "tap-row") {
    Expect(line, w, 4, 4, "tap-row LIST INDEX NAME");
    a.kind = ScriptActionKind::TapRow;
    a.list = w[1];
    a.index = static_cast<int>(Integer(line, w[2], "the row index", 0, INT32_MAX));
    a.name = w[3];
  } else if (verb == "scroll") {
    Expect(line, w, 3, 3, "scroll LIST PIXELS");
    a.kind = ScriptActionKind::Scroll;
    a.list = w[1];
    a.pixels = Number(line, w[2], "the pixels");
  } else if (verb == "wait") {
    Expect(line, w, 2, 2, "wait SECONDS");
    a.kind = ScriptActionKind::Wait;
    a.seconds = Seconds(line, w[1]);
  } else if (verb == "wait-for") {
    Expect(line, w, 2, 3, "wait-for NAME [SECONDS]");
    a.kind = ScriptActionKind::WaitFor;
    a.name = w[1];
    a.seconds = w.size() == 3 ? Seconds(line, w[2]) : kDefaultWaitForSeconds;
  } else if (verb == "wait-until") {
    Expect(line, w, 3, 4, "wait-until ID STATE [SECONDS]");
    a.kind = ScriptActionKind::WaitUntil;
    a.packageId = static_cast<int32_t>(Integer(line, w[1], "the package id", INT32_MIN, INT32_MAX));
    a.state = StateValueOf(w[2]);
    if (a.state < 0) {
      std::string names;
      for (const char* n : kStateNames) names += std::string(names.empty() ? "" : ", ") + n;
      throw ScriptError(line, "no package state is named \"" + w[2] + "\" (states: " + names + ")");
    }
    a.seconds = w.size() == 4 ? Seconds(line, w[3]) : kDefaultWaitUntilSeconds;
  } else if (verb == "back" || verb == "pause-app" || verb == "resume-app" || verb == "quit" || verb == "close") {
    Expect(line, w, 1, 1, verb);
    a.kind = verb == "back"         ? ScriptActionKind::Back
             : verb == "pause-app"  ? ScriptActionKind::PauseApp
             : verb == "resume-app" ? ScriptActionKind::ResumeApp
             : verb == "quit"       ? ScriptActionKind::Quit
                                    : ScriptActionKind::Close;
  } else if (verb == "screenshot") {
    Expect(line, w, 2, 2, "screenshot FILE.png");
    const std::string& f = w[1];
    if (f.size() < 5 || f.compare(f.size() - 4, 4, ".png") != 0) {
      throw ScriptError(line, "a screenshot is saved as a .png file, not \"" + f + "\"");
    }
    a.kind = ScriptActionKind::Screenshot;
    a.file = f;
  } else {
    throw ScriptError(line, "unknown action \"" + verb +
                                "\" (actions: tap, tap-row, scroll, wait, wait-for, wait-until, back, pause-app, resume-app, "
                                "screenshot, quit, close)");
  }
  return a;
}

}  // namespace

// The base class is initialised before problems_, so the joined message is built from the
// parameter before it is moved away.
BadScript::BadScript(std::vector<std::string> problems)
    : std::runtime_error([&] {
        std::string all;
        for (const auto& p : problems) all += (all.empty() ? "" : "\n") + p;
        return all;
      }()),
      problems_(std::move(problems)) {}

std::vector<ScriptAction> ParseScript(const std::string& text) {
  std::vector<ScriptAction> actions;
  std::vector<std::string> problems;
  std::istringstream in(text);
  int line = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Blank and comment lines count too, so reported numbers match what an editor shows.
    ++line;
    // getline leaves the carriage return of a CRLF ending, which would otherwise stay in the
    // action's text.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    auto w = Words(raw);
    // A # opens a comment only at the start of the first word: "tap #1" is still an action.
    if (w.empty() || w[0][0] == '#') continue;
    size_t start = raw.find_first_not_of(" \t");
    try {
      actions.push_back(ParseLine(line, raw.substr(start), w));
    } catch (const ScriptError& e) {
      // Reading goes on after a bad line so that one run reports them all.
      problems.push_back(e.what());
    }
  }
  if (!problems.empty()) throw BadScript(std::move(problems));
  return actions;
}

std::vector<ScriptAction> LoadScript(const std::string& path) {
  // File problems use the same exception as bad lines, so callers report both in one way.
  if (engine::fs::DirectoryExists(path)) throw BadScript({"it is a folder, not a script file"});
  if (!engine::fs::FileExists(path)) throw BadScript({"no such file"});
  std::string text;
  try {
    text = engine::fs::ReadAllText(path);
  } catch (const std::exception& e) {
    throw BadScript({std::string("cannot be read: ") + e.what()});
  }
  return ParseScript(text);
}

int StateValueOf(const std::string& name) {
  for (size_t i = 0; i < kStateNames.size(); ++i) {
    if (name == kStateNames[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string StateNameOf(int value) {
  if (value >= 0 && value < static_cast<int>(kStateNames.size())) return kStateNames[value];
  return "state " + std::to_string(value);
}

}  // namespace skyloft::cli
