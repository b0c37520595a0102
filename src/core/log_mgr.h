// The app's logging facade over the engine console.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

#include "engine/io/console.h"

namespace engine {
class SceneObject;
}

namespace MyFramework {

class LogMgr {
 public:
  // Whether anything is logged at all; always true in this build.
  static bool LogEnable() { return logEnable_; }

  template <typename T>
  static void Log(const T& msg, engine::SceneObject* context = nullptr) {
    if (logEnable_) Write(engine::LogType::Log, ToText(msg), context);
  }
  template <typename T>
  static void Warning(const T& msg, engine::SceneObject* context = nullptr) {
    if (logEnable_) Write(engine::LogType::Warning, ToText(msg), context);
  }
  template <typename T>
  static void Error(const T& msg, engine::SceneObject* context = nullptr) {
    if (logEnable_) Write(engine::LogType::Error, ToText(msg), context);
  }
  // A progress milestone, shown in green by the console.
  template <typename T>
  static void LogGreen(const T& msg, engine::SceneObject* context = nullptr) {
    if (logEnable_) Write(engine::LogType::Log, "<color=#2AFF00>" + ToText(msg) + "</color>", context);
  }

  template <typename T>
  static std::string ToText(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string>) {
      return std::string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      return value ? "True" : "False";
    } else {
      std::ostringstream out;
      out << value;
      return out.str();
    }
  }

 private:
  static void Write(engine::LogType type, const std::string& text, engine::SceneObject* context);
  static inline bool logEnable_ = true;
};

}  // namespace MyFramework
