// How long a GET to the content server takes while N connections sit open
// and send nothing (lower is better; the goal is well under a second with
// 500 of them). Each iteration is one request over a fresh connection; each
// count of idle connections runs five times, and the median with 500 of them
// goes to the table of figures (median_reporter.h).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "sim/content/content_server.h"

namespace {

int Connect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    throw std::runtime_error("cannot connect to the content server");
  }
  return s;
}

// One GET of a small file; returns the bytes received.
size_t Get(int port) {
  int s = Connect(port);
  const std::string request = "GET /file.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  size_t total = 0;
  char buf[16384];
  ssize_t n;
  while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) total += static_cast<size_t>(n);
  ::close(s);
  return total;
}

void BM_GetWhileIdleConnectionsWait(benchmark::State& state) {
  const std::string root = std::filesystem::temp_directory_path() / ("skyloft-bench-idle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root + "/file.bin", std::ios::binary) << std::string(4096, 'x');
  skyloft::sim::ContentServerOptions options;
  options.root = root;
  skyloft::sim::ContentServer server(options);
  server.Start();

  std::vector<int> idle;
  for (int64_t i = 0; i < state.range(0); ++i) idle.push_back(Connect(server.Port()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(Get(server.Port()));
  }
  for (int s : idle) ::close(s);
  server.Stop();
  std::filesystem::remove_all(root);
}

}  // namespace

// A few iterations only: the server drops an idle connection after its short
// read timeout, and the requests are to be measured while they still wait.
BENCHMARK(BM_GetWhileIdleConnectionsWait)
    ->Arg(0)
    ->Arg(50)
    ->Arg(500)
    ->Iterations(20)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  auto runs = skyloft::bench::RunBenchmarks(argc, argv);
  if (!runs) return 1;
  skyloft::bench::ReportMedianTime(*runs, "BM_GetWhileIdleConnectionsWait/500", "a GET with 500 idle connections open",
                                   1000, "< 1 s", 3, /*strictly=*/true);
  return 0;
}
