// `check-server` against the servers people host content on: the program's
// own `serve`, nginx with its defaults, Python's http.server (no Range
// support), and scripted servers that misbehave one way each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "download/download_recorder.h"
#include "sim/content/content_server.h"
#include "support/command_run.h"
#include "support/engine_test.h"
#include "support/nginx_server.h"
#include "support/scripted_http_server.h"

namespace skyloft::testing {
namespace {

// Whether something accepts connections on the loopback port.
bool Accepts(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(s);
  return ok;
}

const char* kBuild = "assets/package_installer/skyloft_installer_release_2.0.0.apk";
const char* kPackage = "packages/environmentapks/forest.apk";

class CheckServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTempDir("skyloft-check-server");
    root = dir + "/server";
    files = {{"assets/package_installer/Version.json", R"({"versionID": "2.0.0"})"},
             {kBuild, RandomBytes(5000, 1)},
             {"assets/package_installer/UpdateContent.txt", "What is new"},
             {kPackage, RandomBytes(7000, 2)}};
    for (const auto& [path, bytes] : files) {
      std::filesystem::create_directories(std::filesystem::path(root + "/" + path).parent_path());
      WriteFile(root + "/" + path, bytes);
    }
    catalogue = dir + "/catalogue.json";
    WriteFile(catalogue, R"({"installDic": {"0": {"7": {"type": 0, "id": 7, "name": "Forest", )"
                         R"("apkName": "forest.apk", "packageName": "com.environment.forest"}}}})");
  }
  void TearDown() override { RemoveTree(dir); }

  CommandResult Check(const std::string& base, const std::string& extra = "") {
    return RunCommand(InstallerCommand() + " check-server " + base + " --catalogue '" + catalogue + "' " + extra +
                      " 2>&1");
  }

  std::string dir, root, catalogue;
  std::map<std::string, std::string> files;
};

TEST_F(CheckServerTest, ServeAndNginxPass) {
  sim::ContentServerOptions options;
  options.root = root;
  sim::ContentServer serve(options);
  serve.Start();
  NginxServer nginx(root);
  nginx.Start();
  for (const std::string& base : {serve.BaseUrl(), nginx.BaseUrl()}) {
    SCOPED_TRACE(base);
    auto r = Check(base);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("FAIL"), std::string::npos) << r.output;
    // Each file the installer downloads is checked in full.
    for (const std::string name : {kBuild, kPackage}) {
      for (const std::string check : {"length", "validator", "range request (Range: bytes=1-2)", "If-Range"}) {
        EXPECT_NE(r.output.find("ok    " + name + ": " + check + ": "), std::string::npos) << name << " " << check;
      }
    }
    EXPECT_NE(r.output.find("all 10 checks hold"), std::string::npos) << r.output;
  }
}

TEST_F(CheckServerTest, PythonsHttpServerFailsForWantOfRanges) {
  int port;
  {
    ScriptedHttpServer probe([](const ScriptedHttpServer::Request&) { return ScriptedHttpServer::Reply{}; });
    port = probe.Port();
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    const std::string portText = std::to_string(port);
    ::execlp("python3", "python3", "-m", "http.server", portText.c_str(), "--bind", "127.0.0.1", "--directory",
             root.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  bool up = false;
  for (int i = 0; i < 500 && !up; ++i) {
    up = Accepts(port);
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(up) << "python3 -m http.server does not answer";
  auto r = Check(base);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(std::string("FAIL  ") + kPackage +
                          ": range request (Range: bytes=1-2): 200 OK with the whole file: the server has no Range "
                          "support"),
            std::string::npos)
      << r.output;
}

// A server whose replies are written here, right but for one fault.
enum class Fault { IgnoresIfRange, ForcesGzip, RefusesHead, NoValidator, Redirects, RedirectsNowhere, VersionNotJson };

ScriptedHttpServer::Script FaultyServer(const std::map<std::string, std::string>& files, Fault fault) {
  return [files, fault](const ScriptedHttpServer::Request& r) {
    using Reply = ScriptedHttpServer::Reply;
    std::string path = r.path.substr(1);
    const bool version = path == "assets/package_installer/Version.json";
    if (version && fault == Fault::RedirectsNowhere) return Reply{StatusHead("HTTP/1.1 302 Found", {"Content-Length: 0"}), ""};
    if (fault == Fault::Redirects && path.rfind("moved/", 0) != 0) {
      return Reply{StatusHead("HTTP/1.1 301 Moved Permanently", {"Location: /moved/" + path, "Content-Length: 0"}), ""};
    }
    if (path.rfind("moved/", 0) == 0) path = path.substr(6);
    auto it = files.find(path);
    if (it == files.end()) return Reply{StatusHead("HTTP/1.1 404 Not Found", {"Content-Length: 0"}), ""};
    const std::string body = version && fault == Fault::VersionNotJson ? "<html>" : it->second;
    std::vector<std::string> headers;
    if (fault != Fault::NoValidator) headers.push_back("ETag: \"e1\"");
    if (fault == Fault::ForcesGzip && !version) headers.push_back("Content-Encoding: gzip");
    if (r.method == "HEAD") {
      if (fault == Fault::RefusesHead) return Reply{StatusHead("HTTP/1.1 405 Method Not Allowed", {"Content-Length: 0"}), ""};
      headers.push_back("Content-Length: " + std::to_string(body.size()));
      return Reply{StatusHead("HTTP/1.1 200 OK", headers), ""};
    }
    const std::string range = r.Header("range");
    const std::string ifRange = r.Header("if-range");
    const bool whole = range.empty() || (!ifRange.empty() && ifRange != "\"e1\"" && fault != Fault::IgnoresIfRange);
    if (whole) {
      headers.push_back("Content-Length: " + std::to_string(body.size()));
      return Reply{StatusHead("HTTP/1.1 200 OK", headers), body};
    }
    const auto dash = range.find('-');
    const int64_t first = std::stoll(range.substr(6, dash - 6));
    const int64_t last = std::min<int64_t>(std::stoll(range.substr(dash + 1)), static_cast<int64_t>(body.size()) - 1);
    headers.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(body.size()));
    headers.push_back("Content-Length: " + std::to_string(last - first + 1));
    return Reply{StatusHead("HTTP/1.1 206 Partial Content", headers), body.substr(first, last - first + 1)};
  };
}

TEST_F(CheckServerTest, EachFaultIsSaidInPlainWords) {
  struct Case {
    std::string name;
    Fault fault;
    int status;
    std::string line;
  };
  const std::string package = kPackage;
  for (const Case& c : {
           Case{"ignores If-Range", Fault::IgnoresIfRange, 1,
                "FAIL  " + package + ": If-Range: ignored: another version's validator still gives 206"},
           Case{"forces gzip", Fault::ForcesGzip, 1,
                "FAIL  " + package + ": length: the server sent forest.apk with Content-Encoding: gzip"},
           Case{"refuses HEAD", Fault::RefusesHead, 0,
                "note  " + package + ": HEAD: refused (405 Method Not Allowed); the installer asks for the first "
                                     "byte instead"},
           Case{"no validator", Fault::NoValidator, 1,
                "FAIL  " + package + ": validator: no ETag and no Last-Modified: a paused or cut download starts "
                                     "again from byte 0"},
           Case{"redirects", Fault::Redirects, 0,
                "note  " + package + ": HEAD: redirects to /moved/" + package + " (301 Moved Permanently)"},
           Case{"redirects nowhere", Fault::RedirectsNowhere, 1,
                "FAIL  assets/package_installer/Version.json: GET: 302 Found without a Location"},
           Case{"Version.json is not JSON", Fault::VersionNotJson, 1,
                "FAIL  assets/package_installer/Version.json: content: "},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server(FaultyServer(files, c.fault));
    auto r = Check(server.Url(""));
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
  }
}

TEST_F(CheckServerTest, ATlsFailureGivesTheCertificatesReason) {
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
                          "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  NginxServer nginx(root);
  nginx.UseTls(dir + "/cert.pem", dir + "/key.pem");
  nginx.Start();
  auto r = Check(nginx.BaseUrl());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("FAIL  assets/package_installer/Version.json: GET: the certificate of 127.0.0.1:" +
                          std::to_string(nginx.Port()) + " is refused: self-signed certificate"),
            std::string::npos)
      << r.output;
}

TEST_F(CheckServerTest, DevChecksTheDevelopmentFolder) {
  sim::ContentServerOptions options;
  options.root = root;
  sim::ContentServer serve(options);
  serve.Start();
  auto r = RunCommand(InstallerCommand() + " check-server " + serve.BaseUrl() + " --dev 2>&1");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("FAIL  assets/package_installer/dev/Version.json: GET: 404 Not Found"), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace skyloft::testing
