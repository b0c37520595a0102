// The content server: ranges, errors, the folder boundary, the rate limit and
// the serve command.
#include "sim/content/content_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/command_run.h"
#include "support/engine_test.h"

namespace skyloft::testing {
namespace {

using sim::ByteRange;
using sim::ParseRangeHeader;

TEST(ParseRangeHeaderTest, Table) {
  struct Case {
    std::string header;
    int64_t length;
    ByteRange::Kind kind;
    int64_t first, last;
  };
  const auto Whole = ByteRange::Kind::Whole, Part = ByteRange::Kind::Part, None = ByteRange::Kind::Unsatisfiable;
  for (const Case& c : std::vector<Case>{
           {"bytes=0-99", 1000, Part, 0, 99},
           {"bytes=400-1000", 1000, Part, 400, 999},  // the installer's form: end clamped
           {"bytes=999-1000", 1000, Part, 999, 999},
           {"bytes=500-", 1000, Part, 500, 999},
           {"bytes=-100", 1000, Part, 900, 999},
           {"bytes=-5000", 1000, Part, 0, 999},
           {"bytes=1000-2000", 1000, None, 0, 0},
           {"bytes=0-", 0, None, 0, 0},
           {"bytes=0-1,5-6", 1000, Whole, 0, 0},
           {"items=0-5", 1000, Whole, 0, 0},
           {"bytes=x-5", 1000, Whole, 0, 0},
       }) {
    SCOPED_TRACE(c.header + " of " + std::to_string(c.length));
    ByteRange r = ParseRangeHeader(c.header, c.length);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == Part) {
      EXPECT_EQ(r.first, c.first);
      EXPECT_EQ(r.last, c.last);
    }
  }
}

struct RawResponse {
  std::string statusLine;
  std::map<std::string, std::string> headers;
  std::string body;
};

// One request over a fresh connection, exactly as written (no client
// normalises the path on the way).
RawResponse Raw(int port, const std::string& request) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("no server");
  ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char buf[65536];
  ssize_t n;
  while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n));
  ::close(s);
  RawResponse r;
  size_t headEnd = all.find("\r\n\r\n");
  std::string head = all.substr(0, headEnd);
  r.body = headEnd == std::string::npos ? "" : all.substr(headEnd + 4);
  size_t pos = head.find("\r\n");
  r.statusLine = head.substr(0, pos);
  while (pos != std::string::npos && pos < head.size()) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    auto colon = line.find(':');
    if (colon != std::string::npos) r.headers[line.substr(0, colon)] = line.substr(colon + 2);
    pos = next;
  }
  return r;
}

std::string Get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Connection: close\r\n\r\n";
}

class ContentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = MakeTempDir("skyloft-content");
    root = base + "/served";
    std::filesystem::create_directories(root + "/packages");
    for (int i = 0; i < 1000; ++i) file += static_cast<char>('a' + i % 26);
    std::ofstream(root + "/packages/env.apk", std::ios::binary) << file;
    std::ofstream(base + "/secret.txt") << "outside";
    std::filesystem::create_symlink(base + "/secret.txt", root + "/link.txt");
    sim::ContentServerOptions options;
    options.root = root;
    options.log = [this](const std::string& line) {
      std::lock_guard lock(mu);
      log.push_back(line);
    };
    server = std::make_unique<sim::ContentServer>(options);
    server->Start();
  }
  void TearDown() override {
    server.reset();
    RemoveTree(base);
  }
  std::string base, root, file;
  std::unique_ptr<sim::ContentServer> server;
  std::mutex mu;
  std::vector<std::string> log;
};

TEST_F(ContentServerTest, HeadAndGetCarryTheLength) {
  auto head = Raw(server->Port(), "HEAD /packages/env.apk HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(head.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(head.headers["Content-Length"], "1000");
  EXPECT_EQ(head.body, "");
  auto get = Raw(server->Port(), Get("/packages/env.apk"));
  EXPECT_EQ(get.statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(get.body, file);
}

TEST_F(ContentServerTest, SingleRanges) {
  auto part = Raw(server->Port(), Get("/packages/env.apk", "Range: bytes=400-1000\r\n"));
  EXPECT_EQ(part.statusLine, "HTTP/1.1 206 Partial Content");
  EXPECT_EQ(part.headers["Content-Range"], "bytes 400-999/1000");
  EXPECT_EQ(part.headers["Content-Length"], "600");
  EXPECT_EQ(part.body, file.substr(400));

  auto past = Raw(server->Port(), Get("/packages/env.apk", "Range: bytes=1000-2000\r\n"));
  EXPECT_EQ(past.statusLine, "HTTP/1.1 416 Range Not Satisfiable");
  EXPECT_EQ(past.headers["Content-Range"], "bytes */1000");
}

// A Range header the server cannot use is ignored: the whole file, 200.
TEST_F(ContentServerTest, MalformedRangesAreIgnored) {
  for (const std::string range : {"bytes=5-1", "items=0-5", "bytes=5", "bytes=a-b", "bytes=1-2,4-5"}) {
    SCOPED_TRACE(range);
    auto r = Raw(server->Port(), Get("/packages/env.apk", "Range: " + range + "\r\n"));
    EXPECT_EQ(r.statusLine, "HTTP/1.1 200 OK");
    EXPECT_EQ(r.headers["Content-Length"], "1000");
    EXPECT_EQ(r.body, file);
  }
}

// Each reply names the file's version; a range holds only for the version
// the client names in If-Range, any other gets the whole file.
TEST_F(ContentServerTest, ValidatorsAndIfRange) {
  auto head = Raw(server->Port(), "HEAD /packages/env.apk HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string etag = head.headers["ETag"];
  const std::string modified = head.headers["Last-Modified"];
  ASSERT_FALSE(etag.empty());
  EXPECT_EQ(etag.front(), '"');  // strong: no W/
  ASSERT_FALSE(modified.empty());
  EXPECT_EQ(modified.substr(modified.size() - 4), " GMT");
  struct Case {
    std::string ifRange;
    std::string status;
    std::string body;
  };
  for (const Case& c : {Case{etag, "HTTP/1.1 206 Partial Content", file.substr(900)},
                        Case{modified, "HTTP/1.1 206 Partial Content", file.substr(900)},
                        Case{"\"another-version\"", "HTTP/1.1 200 OK", file},
                        Case{"W/" + etag, "HTTP/1.1 200 OK", file}}) {
    SCOPED_TRACE(c.ifRange);
    auto r = Raw(server->Port(), Get("/packages/env.apk", "Range: bytes=900-\r\nIf-Range: " + c.ifRange + "\r\n"));
    EXPECT_EQ(r.statusLine, c.status);
    EXPECT_EQ(r.headers["ETag"], etag);
    EXPECT_TRUE(r.body == c.body);
  }
  // A changed file is another version.
  std::ofstream(root + "/packages/env.apk", std::ios::binary | std::ios::app) << "more";
  auto changed = Raw(server->Port(), Get("/packages/env.apk", "Range: bytes=900-\r\nIf-Range: " + etag + "\r\n"));
  EXPECT_EQ(changed.statusLine, "HTTP/1.1 200 OK");
  EXPECT_NE(changed.headers["ETag"], etag);
  EXPECT_EQ(changed.body, file + "more");
}

// Connections that never send a request do not keep a real one waiting.
TEST_F(ContentServerTest, IdleConnectionsDoNotStarveARequest) {
  std::vector<int> idle;
  for (int i = 0; i < 500; ++i) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(server->Port()));
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    idle.push_back(s);
  }
  const auto start = std::chrono::steady_clock::now();
  auto r = Raw(server->Port(), Get("/packages/env.apk"));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.body, file);
  // A generous guard: before, 500 idle connections held the request for
  // minutes. How fast it is exactly is the benchmark's business.
  EXPECT_LT(seconds, 10.0);
  for (int s : idle) ::close(s);
}

TEST_F(ContentServerTest, NothingOutsideTheFolderIsServed) {
  for (const std::string path : {"/packages/missing.apk", "/../secret.txt", "/packages/../../secret.txt",
                                 "/%2e%2e/secret.txt", "/link.txt", "/packages", "/"}) {
    SCOPED_TRACE(path);
    auto r = Raw(server->Port(), Get(path));
    EXPECT_EQ(r.statusLine, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r.body.find("outside"), std::string::npos);
  }
}

TEST_F(ContentServerTest, LogsOneLinePerRequest) {
  Raw(server->Port(), Get("/packages/env.apk", "Range: bytes=10-20\r\n"));
  Raw(server->Port(), Get("/nothing"));
  std::lock_guard lock(mu);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "GET /packages/env.apk 206 (Range: bytes=10-20) 11 bytes");
  EXPECT_EQ(log[1].substr(0, 17), "GET /nothing 404 ");
}

TEST_F(ContentServerTest, ControlCharactersInLogLinesAreEscaped) {
  Raw(server->Port(), Get("/a%0aGET%20/packages/env.apk%20200%00"));
  std::lock_guard lock(mu);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("GET /a\\x0aGET /packages/env.apk 200\\x00 404 ", 0), 0u) << log[0];
}

TEST(ContentServerStartTest, APortInUseIsRefused) {
  std::string root = MakeTempDir("skyloft-port");
  sim::ContentServerOptions options;
  options.root = root;
  sim::ContentServer first(options);
  first.Start();
  options.port = first.Port();
  sim::ContentServer second(options);
  EXPECT_THROW(second.Start(), std::runtime_error);

  // Bounded: a serve that wrongly starts would wait for Ctrl-C.
  auto result = RunCommand("timeout 10 " + InstallerCommand() + " serve " + root + " --port " +
                           std::to_string(first.Port()) + " 2>&1");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("cannot listen on 127.0.0.1 port " + std::to_string(first.Port())), std::string::npos)
      << result.output;
  RemoveTree(root);
}

TEST(ContentServerRateTest, HoldsATransferToItsRate) {
  std::string root = MakeTempDir("skyloft-content");
  std::ofstream(root + "/f.bin", std::ios::binary) << std::string(200000, 'r');
  sim::ContentServerOptions options;
  options.root = root;
  options.rate = 400000;  // bytes per second: half a second for the file
  sim::ContentServer server(options);
  server.Start();
  auto start = std::chrono::steady_clock::now();
  auto r = Raw(server.Port(), Get("/f.bin"));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.body.size(), 200000u);
  // A lower bound only: the limit must hold the transfer back.
  EXPECT_GE(seconds, 0.4);
  server.Stop();
  RemoveTree(root);
}

TEST(ContentServerStartTest, AFolderThatIsMissingOrAFileIsAClearError) {
  const std::string file = MakeTempDir("skyloft-serve-file") + "/a.txt";
  std::ofstream(file) << "not a folder";
  for (const auto& [root, says] : std::vector<std::pair<std::string, std::string>>{
           {"/nonexistent/skyloft-folder", "cannot serve /nonexistent/skyloft-folder: no such folder"},
           {file, "cannot serve " + file + ": it is a file, not a folder"}}) {
    sim::ContentServerOptions options;
    options.root = root;
    sim::ContentServer server(options);
    try {
      server.Start();
      ADD_FAILURE() << "started on " << root;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), says);
    }
  }
  RemoveTree(file.substr(0, file.rfind('/')));
}

// The exit statuses serve --help lists are the ones it has: Ctrl-C is how it
// is meant to end, with 0.
TEST(ServeCommandTest, HelpListsTheExitStatusesItHas) {
  auto help = RunCommand(InstallerCommand() + " serve --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("  0    stopped by Ctrl-C or a termination signal"), std::string::npos) << help.output;
  EXPECT_EQ(help.output.find("130"), std::string::npos) << help.output;
}

TEST(ServeCommandTest, PrintsWhereItServesAndStopsOnCtrlC) {
  std::string root = MakeTempDir("skyloft-serve");
  std::ofstream(root + "/a.txt") << "served";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::string exe = std::string(SKYLOFT_BUILD_DIR) + "/skyloft-installer";
    ::execl(exe.c_str(), exe.c_str(), "serve", root.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* in = ::fdopen(out[0], "r");
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  std::string first = line;
  const std::string prefix = "serving " + root + " on http://127.0.0.1:";
  ASSERT_EQ(first.substr(0, prefix.size()), prefix);
  int port = std::stoi(first.substr(prefix.size()));
  EXPECT_EQ(Raw(port, Get("/a.txt")).body, "served");
  ASSERT_NE(std::fgets(line, sizeof line, in), nullptr);
  EXPECT_EQ(std::string(line), "GET /a.txt 200 6 bytes\n");
  ::kill(pid, SIGINT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::fclose(in);
  RemoveTree(root);
}

}  // namespace
}  // namespace skyloft::testing
