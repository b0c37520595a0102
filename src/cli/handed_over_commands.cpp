#include "cli/handed_over_commands.h"

#include "cli/launch_options.h"

namespace skyloft::cli {

CommandSpec RunSpec() {
  CommandSpec spec{.name = "run",
                   .summary = "start the installer and run it until it quits (or for N frames, or to the end of a "
                              "script)"};
  spec.options = LaunchOptionSpecs();
  spec.options.push_back({.name = "script",
                          .kind = ValueKind::File,
                          .valueName = "FILE",
                          .help = "play one action a line (tap NAME, tap-row LIST INDEX NAME, scroll, wait, "
                                  "wait-until, wait-for, back, pause-app, resume-app, screenshot FILE.png, quit: the "
                                  "quit button's quit, close: ended as the system closes an app). "
                                  "Headless the run ends with the script; in a window the window stays until it "
                                  "is closed. Every line that cannot be read is reported before the run starts "
                                  "(status 1)."});
  spec.options.push_back({.name = "screenshot",
                          .kind = ValueKind::File,
                          .valueName = "FILE.png",
                          .help = "save the last frame when the run ends"});
  for (auto& o : AdbOptionSpecs()) spec.options.push_back(std::move(o));
  spec.description = "Each option stands in for what the headset gives an app.";
  return spec;
}

CommandSpec DemoSpec() {
  CommandSpec spec{
      .name = "demo",
      .summary = "the installer on its sample content and a simulated headset (--update: start from an older "
                 "version)",
      .description = "Headless, the demo plays its script (dismiss the guidance, download all, pause and continue "
                     "one, wait for the installs) and quits. In a window it plays the same script, then leaves the "
                     "window to you until you close it."};
  spec.options = {
      {.name = "update",
       .help = "start the headset at an older app version: the update panel, its notes, the download and the "
               "self-install come first, then the app starts again at its new version"},
      {.name = "headless", .help = "no window even where a display exists"},
      {.name = "shots",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "save the screenshots into DIR (default: a new folder in the temporary folder, named at the end)"},
      {.name = "work",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "keep the demo's data, headset and scripts in DIR and leave them there (default: a new temporary "
               "folder, removed at the end but for the screenshots)"},
      {.name = "content",
       .kind = ValueKind::Folder,
       .valueName = "DIR",
       .help = "the sample content to serve (default: what was installed with the program)"},
  };
  return spec;
}

CommandSpec DemoContentSpec() {
  return {.name = "demo-content",
          .summary = "write the demo's sample content (the build does this)",
          .options = {{.name = "out",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "the folder to write into; content already written there for this "
                               "version is left as it is"}},
          .buildStep = true};
}

CommandSpec PackAssetsSpec() {
  return {.name = "pack-assets",
          .summary = "pack the asset source folders into package files and resources (a build step)",
          .options = {{.name = "source",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "the asset sources: one folder per package, Resources/ copied as it is"},
                      {.name = "generated",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "files made from the sources (PNG drawn from SVG), packed in their place"},
                      {.name = "out",
                       .kind = ValueKind::Folder,
                       .valueName = "DIR",
                       .help = "where the packages (Android/) and resources (Resources/) go"}},
          .buildStep = true};
}

CommandSpec DevicesSpec() {
  CommandSpec spec{.name = "devices",
                   .summary = "list the headsets connected over adb: serial, model, state, whether the main app is "
                              "installed, the installer's version on it"};
  spec.options = AdbOptionSpecs({"main-app", "installer-app", "adb-program"});
  for (auto& o : spec.options) o.section.clear();
  spec.options[0].help = "the main app's id to look for (default com.corvel.skyloft)";
  spec.options[1].help = "the installer's own id, whose version is shown (default com.corvel.skyloft.installer)";
  return spec;
}

}  // namespace skyloft::cli
