// Android package names (and intent actions, which have the same form): at
// least two parts separated by ".", each a letter followed by letters, digits
// or "_". Anything that reaches the headset's shell is a fixed text or a
// name checked by this first, so a name can never add a word or a shell sign
// to a command.
#pragma once

#include <string_view>

namespace skyloft::adb {

bool IsPlainAndroidName(std::string_view name);

// A device path the installer itself builds ("/storage/emulated/0/..."):
// absolute, of letters, digits and "/._-" only, without "..".
bool IsPlainDevicePath(std::string_view path);

}  // namespace skyloft::adb
