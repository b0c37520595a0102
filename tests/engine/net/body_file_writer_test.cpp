// Writing a request's body into a file on the writer's own thread.
#include "engine/net/body_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/io/write_locked_file.h"
#include "engine/net/web_request.h"
#include "support/engine_test.h"
#include "support/nginx_server.h"
#include "support/scripted_http_server.h"

namespace skyloft::testing {
namespace {

using engine::BodyFileWriter;
using engine::WebRequest;

std::string Random(size_t n) {
  std::mt19937 gen(23);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Polls in real time: the writer and the network need no frames.
template <typename F>
bool WaitFor(F&& condition, double seconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class BodyFileWriterTest : public EngineTest {};

TEST_F(BodyFileWriterTest, WritesTheWholeBodyAtTheFilePositionWithinTheHeldLimit) {
  // Many times the held limit: the transfer only finishes because the writer
  // lets each written byte go, with nobody reading on the main thread.
  const size_t size = 24u << 20;
  const size_t limit = 1u << 20;
  std::string root = MakeTempDir("skyloft-body-writer");
  const std::string body = Random(size);
  std::ofstream(root + "/big.bin", std::ios::binary).write(body.data(), static_cast<std::streamsize>(body.size()));
  const std::string path = root + "/out.bin";
  std::ofstream(path, std::ios::binary) << "0123456789";
  NginxServer nginx(root);
  nginx.Start();

  engine::WriteLockedFile file;
  file.Open(path);
  file.Seek(4);
  auto r = WebRequest::Get(nginx.BaseUrl() + "/big.bin");
  r->SetHeldBodyLimit(limit);
  r->Send();
  BodyFileWriter writer;
  writer.Start(r, file, 0);
  int64_t maxHeld = 0;
  ASSERT_TRUE(WaitFor([&] {
    maxHeld = std::max(maxHeld, r->BodyLength() - r->Body().HeldFrom());
    return writer.Finished();
  }));
  writer.Stop();
  file.Close();
  EXPECT_EQ(writer.Error(), "");
  EXPECT_EQ(writer.WrittenTo(), static_cast<int64_t>(size));
  EXPECT_TRUE(Slurp(path) == "0123" + body);
  // The limit, plus at most one block and one libcurl buffer beyond it.
  EXPECT_LE(maxHeld, static_cast<int64_t>(limit + engine::BodyBlock::kCapacity + (512 << 10)));
  nginx.Stop();
  RemoveTree(root);
}

TEST_F(BodyFileWriterTest, ASlowTailIsWrittenBeforeTheTransferEndsAndNothingAfterStop) {
  const std::string body = Random(1 << 20);
  const size_t held = 300000;  // less than the writer's batch
  ScriptedHttpServer server([&](const ScriptedHttpServer::Request&) {
    ScriptedHttpServer::Reply reply;
    reply.head = StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())});
    reply.body = body;
    reply.holdAfter = held;
    return reply;
  });
  std::string root = MakeTempDir("skyloft-body-writer");
  const std::string path = root + "/out.bin";
  engine::WriteLockedFile file;
  file.Open(path);
  auto r = WebRequest::Get(server.Url("/slow.bin"));
  r->Send();
  BodyFileWriter writer;
  writer.Start(r, file, 0);
  ASSERT_TRUE(WaitFor([&] { return writer.WrittenTo() == static_cast<int64_t>(held); }));
  EXPECT_FALSE(writer.Finished());
  writer.Stop();
  server.Release();
  ASSERT_TRUE(WaitFor([&] { return r->IsDone(); }));
  EXPECT_EQ(r->BodyLength(), static_cast<int64_t>(body.size()));
  file.Close();
  EXPECT_EQ(writer.WrittenTo(), static_cast<int64_t>(held));
  EXPECT_TRUE(Slurp(path) == body.substr(0, held));
  RemoveTree(root);
}

TEST_F(BodyFileWriterTest, AWriteFailureIsKeptAndEndsTheWriter) {
  const std::string body = Random(200000);
  ScriptedHttpServer server([&](const ScriptedHttpServer::Request&) {
    ScriptedHttpServer::Reply reply;
    reply.head = StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())});
    reply.body = body;
    return reply;
  });
  engine::WriteLockedFile full;
  full.Open("/dev/full");  // every write fails: no space left
  auto r = WebRequest::Get(server.Url("/x.bin"));
  r->Send();
  BodyFileWriter writer;
  writer.Start(r, full, 0);
  ASSERT_TRUE(WaitFor([&] { return writer.Finished(); }));
  EXPECT_NE(writer.Error().find("/dev/full"), std::string::npos) << writer.Error();
  EXPECT_EQ(writer.WrittenTo(), 0);
  writer.Stop();
}

}  // namespace
}  // namespace skyloft::testing
