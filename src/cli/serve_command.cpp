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

int ServeMain(const std::vector<std::string>& args) {
  sim::ContentServerOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--port" || a == "--rate") {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      // The next argument is taken as the value even if it starts with "-", so "--port -5" is
      // reported as a bad value. A repeated option overrides the earlier one.
      const std::string& v = args[++i];
      if (a == "--port") options.port = static_cast<int>(ParseCount(a, v, 65535));
      else options.rate = ParseCount(a, v, INT64_MAX);
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else if (options.root.empty()) {
      options.root = a;
    } else {
      throw UsageError("one folder only: " + a);
    }
  }
  if (options.root.empty()) throw UsageError("which folder to serve?");

  // Static, so the lambda can use it without a capture. It keeps lines from different threads
  // whole.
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
  // Must come before Start, as threads take their mask when created. sigwait also needs the
  // signals blocked here, or Ctrl-C would end the process before Stop runs.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::ContentServer server(options);
  try {
    server.Start();
  } catch (const std::exception& ex) {
    std::cerr << "skyloft-installer serve: " << ex.what() << "\n";
    return 1;
  }
  {
    // Requests may already be logging once Start has returned, hence the lock. The address is read
    // only now because port 0 is settled by starting.
    std::lock_guard lock(outMu);
    std::cout << "serving " << options.root << " on " << server.BaseUrl() << std::endl;
  }
  int sig = 0;
  sigwait(&stopSignals, &sig);
  server.Stop();
  return 0;
}

Registration reg({"serve", "serve DIR [--port P] [--rate BYTES_PER_SECOND]",
                  "serve a folder over HTTP on 127.0.0.1 (port 0 picks a free one)", ServeMain,
                  "arguments:\n"
                  "  DIR        the folder to serve; its files are reached at /PATH below it\n"
                  "options:\n"
                  "  --port P   the port on 127.0.0.1 (default 0: a free one, named on the first line)\n"
                  "  --rate B   slow each transfer to B bytes a second (default 0: as fast as it goes)\n"
                  "\n"
                  "Byte ranges are served; one line is printed per request. Ctrl-C stops the server; as\n"
                  "that is how it is meant to end, the status is then 0.\n"});

}  // namespace
}  // namespace skyloft::cli
