// The engine's web requests against loopback servers.
#include "engine/net/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/image/texture_io.h"
#include "sim/content/content_server.h"
#include "support/engine_test.h"
#include "support/nginx_server.h"
#include "support/scripted_http_server.h"
#include "support/silent_server.h"
#include "support/test_images.h"

namespace skyloft::testing {
namespace {

using engine::WebRequest;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// Waits in real time for the network thread; requests do not need frames.
bool WaitDone(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!r->IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string Random(size_t n) {
  std::mt19937 gen(11);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

class WebRequestTest : public EngineTest {};

TEST_F(WebRequestTest, GetAndHeadAgainstTheContentServer) {
  std::string root = MakeTempDir("skyloft-net");
  std::ofstream(root + "/hello.txt") << "hello, headset";
  sim::ContentServerOptions options;
  options.root = root;
  sim::ContentServer server(options);
  server.Start();

  auto get = WebRequest::Get(server.BaseUrl() + "/hello.txt");
  EXPECT_FALSE(get->IsDone());
  get->Send();
  ASSERT_TRUE(WaitDone(get));
  EXPECT_EQ(get->Error(), "");
  EXPECT_EQ(get->ResponseCode(), 200);
  EXPECT_EQ(get->Text(), "hello, headset");
  EXPECT_EQ(get->GetResponseHeader("content-length"), "14");
  EXPECT_EQ(get->GetResponseHeader("CONTENT-LENGTH"), "14");
  EXPECT_EQ(get->GetResponseHeader("X-Not-There"), std::nullopt);

  auto head = WebRequest::Head(server.BaseUrl() + "/hello.txt");
  head->Send();
  ASSERT_TRUE(WaitDone(head));
  EXPECT_EQ(head->Error(), "");
  EXPECT_EQ(head->GetResponseHeader("Content-Length"), "14");
  EXPECT_EQ(head->BodyLength(), 0);

  auto ranged = WebRequest::Get(server.BaseUrl() + "/hello.txt");
  ranged->SetRequestHeader("Range", "bytes=7-14");
  ranged->Send();
  ASSERT_TRUE(WaitDone(ranged));
  EXPECT_EQ(ranged->ResponseCode(), 206);
  EXPECT_EQ(ranged->Text(), "headset");
  server.Stop();
  RemoveTree(root);
}

TEST_F(WebRequestTest, ErrorTextsArePlainAndStable) {
  ScriptedHttpServer server([](const Request& r) {
    if (r.path == "/teapot") {
      return Reply{StatusHead("HTTP/1.1 418 I'm a teapot", {"Content-Length: 5"}), "short"};
    }
    return Reply{StatusHead("HTTP/1.1 404 Not Found", {"Content-Length: 9"}), "not found"};
  });
  struct Case {
    std::string url;
    std::string error;
  };
  int closedPort;
  {
    ScriptedHttpServer closed([](const Request&) { return Reply{}; });
    closedPort = closed.Port();
  }
  for (const Case& c : {Case{server.Url("/missing"), "HTTP/1.1 404 Not Found"},
                        Case{server.Url("/teapot"), "HTTP/1.1 418 I'm a teapot"},
                        Case{"http://127.0.0.1:" + std::to_string(closedPort) + "/x",
                             "cannot connect to 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused"},
                        Case{"ftp://127.0.0.1/x", "Unsupported protocol"}}) {
    SCOPED_TRACE(c.url);
    auto r = WebRequest::Get(c.url);
    r->Send();
    ASSERT_TRUE(WaitDone(r));
    EXPECT_EQ(r->Error().substr(0, c.error.size()), c.error);
    // The body of an error response is not offered as the body asked for.
    EXPECT_EQ(r->BodyLength(), 0);
  }
}

// The program's User-Agent goes with every request that sets none itself.
TEST_F(WebRequestTest, RequestsCarryTheDefaultUserAgent) {
  ScriptedHttpServer server([](const Request&) { return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: 0"}), ""}; });
  WebRequest::SetDefaultUserAgent("skyloft-installer/9.9");
  auto plain = WebRequest::Head(server.Url("/a"));
  auto own = WebRequest::Get(server.Url("/b"));
  own->SetRequestHeader("User-Agent", "other/1");
  plain->Send();
  own->Send();
  const bool done = WaitDone(plain) && WaitDone(own);
  WebRequest::SetDefaultUserAgent("");
  ASSERT_TRUE(done);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.Header("user-agent"), r.path == "/a" ? "skyloft-installer/9.9" : "other/1") << r.path;
  }
}

TEST_F(WebRequestTest, RedirectsAreFollowedAtMostFiveTimes) {
  ScriptedHttpServer server([](const Request& r) {
    int n = std::stoi(r.path.substr(1));
    if (n > 0) {
      return Reply{StatusHead("HTTP/1.1 302 Found", {"Location: /" + std::to_string(n - 1), "Content-Length: 4"}),
                   "away"};
    }
    return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: 4", "X-Final: yes"}), "here"};
  });
  auto five = WebRequest::Get(server.Url("/5"));
  five->Send();
  ASSERT_TRUE(WaitDone(five));
  EXPECT_EQ(five->Error(), "");
  EXPECT_EQ(five->Text(), "here");
  EXPECT_EQ(five->GetResponseHeader("X-Final"), "yes");
  EXPECT_EQ(five->GetResponseHeader("Location"), std::nullopt);

  auto six = WebRequest::Get(server.Url("/6"));
  six->Send();
  ASSERT_TRUE(WaitDone(six));
  EXPECT_EQ(six->Error(), "Number of redirects hit maximum amount");
}

TEST_F(WebRequestTest, BodyArrivesWhileTheTransferRuns) {
  const std::string body = Random(100000);
  ScriptedHttpServer server([&](const Request&) {
    Reply reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())}), body};
    reply.holdAfter = 40000;
    return reply;
  });
  auto r = WebRequest::Get(server.Url("/f"));
  r->Send();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r->BodyLength() < 40000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(r->IsDone());
  EXPECT_EQ(r->Error(), "");
  engine::ReceivedBody partial = r->Body();
  EXPECT_EQ(partial.Length(), 40000);
  EXPECT_EQ(partial.CopyFrom(0), std::vector<uint8_t>(body.begin(), body.begin() + 40000));
  server.Release();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r->Text(), body);
  // The snapshot taken earlier still shows what it showed.
  EXPECT_EQ(partial.Length(), 40000);
}

TEST_F(WebRequestTest, DroppedBytesBoundTheMemoryOfALargeBody) {
  // 48 MiB through nginx, read the way a download task reads it: take what
  // arrived, drop it. The request never holds much more than its limit.
  const size_t size = 48u << 20;
  const size_t limit = 4u << 20;
  std::string root = MakeTempDir("skyloft-net");
  const std::string body = Random(size);
  std::ofstream(root + "/big.bin", std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
  NginxServer nginx(root);
  nginx.Start();

  auto r = WebRequest::Get(nginx.BaseUrl() + "/big.bin");
  r->SetHeldBodyLimit(limit);
  r->Send();
  std::string got;
  int64_t taken = 0;
  int64_t maxHeld = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool done = r->IsDone();
    engine::ReceivedBody b = r->Body();
    maxHeld = std::max(maxHeld, b.Length() - b.HeldFrom());
    b.ForEachFrom(taken, [&](const uint8_t* p, size_t n) { got.append(reinterpret_cast<const char*>(p), n); });
    taken = b.Length();
    r->DropBodyBefore(taken);
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(r->IsDone());
  EXPECT_EQ(r->Error(), "");
  EXPECT_EQ(got.size(), size);
  EXPECT_TRUE(got == body);
  // The limit, plus at most one block and one libcurl buffer beyond it.
  EXPECT_LE(maxHeld, static_cast<int64_t>(limit + engine::BodyBlock::kCapacity + (512 << 10)));
  EXPECT_THROW(r->BodyBytes(), std::logic_error);
  nginx.Stop();
  RemoveTree(root);
}

TEST_F(WebRequestTest, AbortStopsATransferAndKeepsWhatArrived) {
  const std::string body = Random(10000);
  ScriptedHttpServer server([&](const Request&) {
    Reply reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())}), body};
    reply.holdAfter = 1000;
    return reply;
  });
  auto r = WebRequest::Get(server.Url("/f"));
  r->Send();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r->BodyLength() < 1000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  r->Abort();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_EQ(r->Error(), "the request was stopped");
  EXPECT_EQ(r->BodyLength(), 1000);
  server.Release();
}

// Requests made inside get a short idle limit; the default comes back after.
class IdleLimitTest : public WebRequestTest {
 protected:
  void SetUp() override {
    WebRequestTest::SetUp();
    WebRequest::SetDefaultIdleTimeout(0.3);
  }
  void TearDown() override {
    WebRequest::SetDefaultIdleTimeout(WebRequest::kDefaultIdleTimeout);
    WebRequestTest::TearDown();
  }
};

TEST_F(IdleLimitTest, ASilentNetworkFailsTheRequestNamingTheHost) {
  SilentServer silent;
  const std::string body = Random(5000);
  ScriptedHttpServer stalling([&](const Request&) {
    Reply reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())}), body};
    reply.holdAfter = 1000;
    return reply;
  });
  struct Case {
    std::string name;
    std::shared_ptr<WebRequest> request;
    std::string address;
    int64_t bodyKept;
  };
  std::vector<Case> cases = {
      {"no reply at all", WebRequest::Get(silent.Url("/f")), silent.Address(), 0},
      {"HEAD with no reply", WebRequest::Head(silent.Url("/f")), silent.Address(), 0},
      {"body stops halfway", WebRequest::Get(stalling.Url("/f")),
       "127.0.0.1:" + std::to_string(stalling.Port()), 1000},
  };
  for (auto& c : cases) c.request->Send();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WaitDone(c.request));
    EXPECT_EQ(c.request->Error(), "no data from " + c.address + " for 0.3 s");
    EXPECT_EQ(c.request->BodyLength(), c.bodyKept);
  }
  stalling.Release();
}

TEST_F(IdleLimitTest, SlowTransfersAndReadersThatHoldBackAreNotCut) {
  std::string root = MakeTempDir("skyloft-net");
  const std::string body = Random(3 << 20);
  std::ofstream(root + "/slow.bin") << body.substr(0, 40);
  std::ofstream(root + "/big.bin", std::ios::binary) << body;
  sim::ContentServerOptions slowOptions;
  slowOptions.root = root;
  slowOptions.rate = 40;  // a byte every 25 ms: a whole second, never 0.3 s silent
  sim::ContentServer slowServer(slowOptions);
  slowServer.Start();
  sim::ContentServerOptions fastOptions;
  fastOptions.root = root;
  sim::ContentServer fastServer(fastOptions);
  fastServer.Start();

  auto slow = WebRequest::Get(slowServer.BaseUrl() + "/slow.bin");
  slow->Send();
  // The reader lets the transfer hold one block, then takes nothing for
  // three times the limit: the transfer waits for it, not for the network.
  auto held = WebRequest::Get(fastServer.BaseUrl() + "/big.bin");
  held->SetHeldBodyLimit(1);
  held->Send();
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  EXPECT_FALSE(held->IsDone()) << held->Error();
  std::string received;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool done = held->IsDone();
    auto bytes = held->Body().CopyFrom(static_cast<int64_t>(received.size()));
    received.append(bytes.begin(), bytes.end());
    held->DropBodyBefore(static_cast<int64_t>(received.size()));
    if (done) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(held->Error(), "");
  EXPECT_TRUE(received == body);

  ASSERT_TRUE(WaitDone(slow));
  EXPECT_EQ(slow->Error(), "");
  EXPECT_EQ(slow->Text(), body.substr(0, 40));
  slowServer.Stop();
  fastServer.Stop();
  RemoveTree(root);
}

TEST_F(WebRequestTest, RequestHeadersCannotCarryLineBreaks) {
  auto r = WebRequest::Get("http://127.0.0.1:1/");
  EXPECT_THROW(r->SetRequestHeader("Range", "bytes=0-\r\nX-Evil: 1"), std::invalid_argument);
  EXPECT_THROW(r->SetRequestHeader("X\r\nEvil", "1"), std::invalid_argument);
}

TEST_F(WebRequestTest, ImageRequestsDecodePngAndJpeg) {
  std::string png = MakePng(5, 3);
  std::string jpeg = MakeJpeg(8, 4, 200, 40, 10);
  ScriptedHttpServer server([&](const Request& r) {
    const std::string& b = r.path == "/a.png" ? png : r.path == "/a.jpg" ? jpeg : std::string("not an image");
    return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(b.size())}), b};
  });
  auto p = WebRequest::Image(server.Url("/a.png"));
  p->Send();
  ASSERT_TRUE(WaitDone(p));
  ASSERT_EQ(p->Error(), "");
  auto tex = p->GetTexture();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->width, 5);
  EXPECT_EQ(tex->height, 3);
  EXPECT_EQ(tex->pixels.size(), 5u * 3u * 4u);
  EXPECT_EQ(tex->PixelAt(2, 1), 0x201080FFu);
  EXPECT_EQ(p->BodyBytes().size(), png.size());

  auto j = WebRequest::Image(server.Url("/a.jpg"));
  j->Send();
  ASSERT_TRUE(WaitDone(j));
  ASSERT_EQ(j->Error(), "");
  auto jt = j->GetTexture();
  ASSERT_TRUE(jt);
  EXPECT_EQ(jt->width, 8);
  EXPECT_EQ(jt->height, 4);
  uint32_t px = jt->PixelAt(3, 2);
  EXPECT_NEAR(static_cast<int>(px >> 24), 200, 4);
  EXPECT_NEAR(static_cast<int>((px >> 16) & 0xFF), 40, 4);
  EXPECT_EQ(px & 0xFF, 0xFFu);

  auto bad = WebRequest::Image(server.Url("/a.txt"));
  bad->Send();
  ASSERT_TRUE(WaitDone(bad));
  EXPECT_EQ(bad->Error(), "cannot decode the image: neither PNG nor JPEG");
  EXPECT_EQ(bad->GetTexture(), nullptr);
}

TEST(ImageDecoderTest, DamagedImagesAreRefusedWithAReason) {
  std::string png = MakePng(4, 4);
  std::string jpeg = MakeJpeg(4, 4, 1, 2, 3);
  for (const std::string& cut : {png.substr(0, 40), jpeg.substr(0, 30)}) {
    EXPECT_THROW(engine::DecodeImage(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()), std::runtime_error);
  }
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

TEST(WebRequestTlsTest, CertificatesAreVerified) {
  // A self-signed certificate: a client that verifies refuses the server.
  std::string dir = MakeTempDir("skyloft-tls");
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + dir +
                          "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl (from ca-certificates) makes the test certificate";
  std::filesystem::create_directories(dir + "/root");
  std::ofstream(dir + "/root/a.txt") << "secret";
  NginxServer nginx(dir + "/root");
  nginx.UseTls(dir + "/cert.pem", dir + "/key.pem");
  nginx.Start();
  auto r = WebRequest::Get(nginx.BaseUrl() + "/a.txt");
  r->Send();
  ASSERT_TRUE(WaitDone(r));
  // The certificate's reason, in the words of the TLS library.
  EXPECT_EQ(r->Error(), "the certificate of " + nginx.BaseUrl().substr(8) + " is refused: self-signed certificate");
  EXPECT_EQ(r->BodyLength(), 0);
  nginx.Stop();
  RemoveTree(dir);
}

}  // namespace
}  // namespace skyloft::testing
