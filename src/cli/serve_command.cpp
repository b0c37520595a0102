// `serve`: the content server on loopback, until Ctrl-C.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <mutex>

#include "cli/command.h"
#include "sim/content/content_server.h"

namespace skyloft::cli {

namespace {

// Accepts a whole number from 0 to max. `used` is how many characters stoll read, so "80x" fails
// with 2 of 3 used. Text that is no number, or one too large for long long, makes stoll throw;
// `used` is then 0 and the same UsageError follows.
int64_t ParseCount(const std::string& option, const std::string& value, int64_t max) {
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != value.size() || v < 0 || v > max) throw UsageError("bad value for " + option + ": " + value);
  return v;
}

int ServeMain(const ParsedCommand& args) {
  sim::ContentServerOptions options;
  if (auto port = args.Get("port")) options.port = static_cast<int>(ParseCount("--port", *port, 65535));
  if (auto rate = args.Get("rate")) options.rate = ParseCount("--rate", *rate, INT64_MAX);
  if (args.Arguments().empty()) throw UsageError("which folder to serve?");
  if (args.Arguments().size() > 1) throw UsageError("one folder only: " + args.Arguments()[1]);
  options.root = args.Arguments().front();

  static std::mutex outMu;
  options.log = [](const std::string& line) {
    std::lock_guard lock(outMu);
    std::cout << line << std::endl;
  };

  // Ctrl-C and termination are waited for here; the server's threads inherit
  // the blocked mask and never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::ContentServer server(options);
  try {
    server.Start();
  } catch (const std::exception& ex) {
    std::cerr << "skyloft-installer serve: " << ex.what() << "\n";
    return 1;
  }
  {
    std::lock_guard lock(outMu);
    std::cout << "serving " << options.root << " on " << server.BaseUrl() << std::endl;
  }
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.Stop();
  return 0;
}

CommandSpec ServeSpec() {
  CommandSpec spec{.name = "serve",
                   .summary = "serve a folder over HTTP on 127.0.0.1 (port 0 picks a free one)",
                   .forms = {{{.name = "DIR",
                               .kind = ValueKind::Folder,
                               .help = "the folder to serve; its files are reached at /PATH below it"}}},
                   .description = "Byte ranges are served; one line is printed per request. Ctrl-C (or a "
                                  "termination signal) stops the server; as that is how it is meant to end, the "
                                  "status is then 0.",
                   .exitStatuses = {{0, "stopped by Ctrl-C or a termination signal"},
                                    {1, "cannot serve (the folder is missing or a file, the port is taken)"},
                                    {2, "wrong usage (a bad option or argument)"}},
                   .ownExitStatuses = true};
  OptionSpec port{.name = "port",
                  .kind = ValueKind::Number,
                  .valueName = "P",
                  .help = "the port on 127.0.0.1 (default 0: a free one, named on the first line)"};
  port.check = [](const std::string& v) { ParseCount("--port", v, 65535); };
  OptionSpec rate{.name = "rate",
                  .kind = ValueKind::Number,
                  .valueName = "BYTES_PER_SECOND",
                  .help = "slow each transfer to that many bytes a second (default 0: as fast as it goes)"};
  rate.check = [](const std::string& v) { ParseCount("--rate", v, INT64_MAX); };
  spec.options = {port, rate};
  return spec;
}

Registration reg({ServeSpec(), ServeMain});

}  // namespace
}  // namespace skyloft::cli
