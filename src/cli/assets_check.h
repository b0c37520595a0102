// Whether an assets folder is one the app can start from, checked before
// any window or frame loop opens.
#pragma once

#include <string>

namespace skyloft::cli {

// Throws std::runtime_error naming the folder and what is missing when
// `dir` is not an assets folder the app can start from: a readable folder
// with the main asset package and every package its manifest names.
void CheckAssetsDir(const std::string& dir);

}  // namespace skyloft::cli
