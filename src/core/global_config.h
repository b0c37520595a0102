// Configuration fixed in the build.
#pragma once

namespace skyloft {

class GlobalConfig {
 public:
  // The development switch: when true the update check and the package
  // downloads use the server's development folder and analytics send nothing.
  // False in this build; nothing sets it while the app runs (tests may).
  static inline bool dev_enable = false;
};

}  // namespace skyloft
