// Text from outside (a request line, what another program printed) made
// safe to show on a terminal or write into a log: control characters and
// the backslash are written as \xNN, so nothing in it can start a line of
// its own, move the cursor, retitle the terminal or hide bytes.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::string EscapeControls(std::string_view text);

}  // namespace engine
