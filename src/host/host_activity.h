// The host activity as the app sees it: the operations it calls through
// JavaMsgHandler::CallJava, with their arguments and results, and the
// messages the host sends back to the object "JavaMsgHandler".
#pragma once

namespace skyloft {

enum class HostResult { None, Bool, Text, TextArray };

struct HostOperation {
  const char* name;
  int textArguments;
  HostResult result;
  const char* meaning;
};

inline constexpr HostOperation kHostOperations[] = {
    {"onWexaCall", 1, HostResult::None, "the bridge greets the host (\"I am Wexa\") on its first frame"},
    {"mainAppExists", 0, HostResult::Bool, "the main app is installed"},
    {"sidequestExists", 0, HostResult::Bool, "the Sidequest store app is installed"},
    {"getSceneList", 0, HostResult::Text, "the main app's catalogue JSON; none or empty when there is none"},
    {"getInstalledApplications", 0, HostResult::TextArray, "ids of all installed apps; never none"},
    {"installApk", 1, HostResult::None, "installs the package file at that path; one OnInstallDone follows"},
    {"installSelf", 1, HostResult::None, "installs a new build of this app; OnSelfUpdateDone follows"},
    {"turnToMainApp", 0, HostResult::None, "brings the main app to the front; OnBackFromMainApp on return"},
    {"turnToStore", 0, HostResult::None, "opens the Sidequest store"},
    {"turnToUnSources", 0, HostResult::None, "opens the setting that allows unknown sources"},
    {"turnToEnvList", 0, HostResult::None, "opens the main app's environment list"},
};

// Each takes one text: "true"/"false", "false"/any other text, any text
// (ignored), a line for the app's log.
inline constexpr const char* kHostMessages[] = {"OnInstallDone", "OnSelfUpdateDone", "OnBackFromMainApp",
                                                "JavaLog"};

}  // namespace skyloft
