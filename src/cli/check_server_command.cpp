// `check-server URL`: checks what the installer needs of a content server
// and says what is wrong in plain words, one line per check.
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/launch_options.h"
#include "cli/server_check.h"
#include "engine/io/console.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"

namespace skyloft::cli {

namespace {

int CheckServerMain(const ParsedCommand& args) {
  const std::vector<std::string>& positional = args.Arguments();
  if (positional.empty()) throw UsageError("needs the server's address");
  if (positional.size() > 1) throw UsageError("unexpected argument \"" + positional[1] + "\" (one address only)");
  const std::string url = positional[0];
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    throw UsageError("the address must start with http:// or https://: " + url);
  }
  std::optional<std::string> catalogue = args.Get("catalogue");
  if (catalogue && !engine::fs::FileExists(*catalogue)) {
    std::fprintf(stderr, "skyloft-installer check-server: %s: no such file\n", catalogue->c_str());
    return kExitFailed;
  }
  if (auto t = args.Get("timeout")) engine::WebRequest::SetDefaultIdleTimeout(ParseTimeout(*t));
  engine::Console::SetEcho(false);

  ServerCheck check(url, args.Flag("dev"), stdout);
  check.CheckUpdateFiles();
  if (catalogue) check.CheckCatalogue(*catalogue);
  if (check.Failures() == 0) {
    std::printf("all %d checks hold\n", check.Checks());
    return kExitDone;
  }
  std::printf("%d of %d checks fail\n", check.Failures(), check.Checks());
  return kExitFailed;
}

CommandSpec CheckServerSpec() {
  CommandSpec spec{
      .name = "check-server",
      .summary = "check that a content server gives the installer what it needs",
      .forms = {{{.name = "URL",
                  .kind = ValueKind::Url,
                  .help = "the server's base address, the one given to run --server"}}},
      .description =
          "Checks assets/package_installer/Version.json (JSON with a text versionID), the installer build it "
          "names and UpdateContent.txt; with --catalogue, every package of the catalogue as well. For each file "
          "the installer downloads: HEAD gives its length, a range request gets 206 with the right "
          "Content-Range, the reply names its version by a strong ETag or Last-Modified and honours If-Range, "
          "and no Content-Encoding is forced. Redirects and a refused HEAD are said; the installer copes with "
          "them.\n\n"
          "Each line starts with ok, FAIL or note and names the file, the check and what the server answered; "
          "the last line counts the checks.",
      .exitStatuses = {{0, "every check holds"}, {1, "a check fails (its line says which and why)"}}};
  spec.options = {{.name = "catalogue",
                   .kind = ValueKind::File,
                   .valueName = "FILE",
                   .help = "also check every package of this catalogue (the main app's catalogue.json)"},
                  {.name = "dev", .help = "check assets/package_installer/dev/ and its development build instead"},
                  TimeoutOptionSpec()};
  return spec;
}

Registration reg({CheckServerSpec(), CheckServerMain});

}  // namespace
}  // namespace skyloft::cli
