// Resumable downloads against servers that misbehave, the frame semantics of
// a run on the manual clock, and the files a run cannot make or write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "download/download_recorder.h"
#include "engine/io/file_system.h"
#include "support/engine_test.h"
#include "support/scripted_http_server.h"
#include "support/silent_server.h"
#include "engine/net/web_request.h"

namespace skyloft::testing {
namespace {

using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// Runs download tasks against local servers scripted to cut, hold, shorten or mislabel their
// replies. A run asks for the length with HEAD, then requests the bytes missing from the file on
// disk, and ends through its error, pause or completion handler. Because frames advance only when
// a test runs them, a test can decide what has arrived before the task takes its next step. The
// file on disk carries progress from one run to the next, so most checks compare it with a prefix
// of these 1000 seeded bytes.
const std::string kFile = RandomBytes(1000, 3);

// Parses "bytes=A-B" of a request.
std::pair<int64_t, int64_t> RangeOf(const Request& r) {
  // The number starts after the six characters of "bytes=". For "bytes=400-1000" the dash is at
  // index 9, so substr(6, 3) gives 400 and the rest gives 1000. Both ends must be present, since
  // stoll throws on empty text.
  std::string v = r.Header("range");
  auto dash = v.find('-');
  return {std::stoll(v.substr(6, dash - 6)), std::stoll(v.substr(dash + 1))};
}

// The version of kFile the scripted servers name.
const std::string kETag = "\"v1\"";

Reply HeadReply(size_t length) {
  return {StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(length), "ETag: " + kETag}), ""};
}

// The start of kFile as an earlier run left it: with the validator of the
// reply that wrote it, so a run resumes it.
void WritePartial(const std::string& path, const std::string& bytes) {
  WriteFile(path, bytes);
  WriteFile(path + ".validator", kETag);
}

// A well-behaved reply for kFile: 206 with the asked range, end clamped.
// `validators`: the headers that name its version.
Reply RangeReply(const Request& r, std::vector<std::string> validators = {"ETag: " + kETag}) {
  auto [first, last] = RangeOf(r);
  last = std::min<int64_t>(last, static_cast<int64_t>(kFile.size()) - 1);
  std::string body = kFile.substr(first, last - first + 1);
  std::vector<std::string> headers = std::move(validators);
  headers.push_back("Content-Length: " + std::to_string(body.size()));
  headers.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                    std::to_string(kFile.size()));
  return {StatusHead("HTTP/1.1 206 Partial Content", headers), body};
}

// The recorder lives as long as the test, so its counts add up over several runs. Tests that loop
// over separate cases make a recorder for each case, so that every case starts from zero.
class DownloadTaskFaultTest : public EngineTest {
 protected:
  std::string Path(const std::string& name = "pkg.apk") const { return dataDir + "/" + name; }
  DownloadRecorder rec;
};

TEST_F(DownloadTaskFaultTest, AsksForTheRestUpToTheTotalLength) {
  ScriptedHttpServer server([](const Request& r) { return r.method == "HEAD" ? HeadReply(kFile.size()) : RangeReply(r); });
  WritePartial(Path(), kFile.substr(0, 400));
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  ASSERT_EQ(server.CountOf("GET"), 1u);
  EXPECT_EQ(server.Requests()[1].Header("range"), "bytes=400-1000");
  EXPECT_EQ(ReadFile(Path()), kFile);
}

TEST_F(DownloadTaskFaultTest, ConnectionDroppedMidBodyKeepsTheBytesAndResumes) {
  ConsoleCapture console;
  bool cut = true;
  // The flag is captured by reference, so one server can break the first run and serve the second
  // in full.
  ScriptedHttpServer server([&](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    Reply reply = RangeReply(r);
    if (cut) reply.cutAfter = 300;
    return reply;
  });
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "Transferred a partial file");
  EXPECT_TRUE(console.Contains("Transferred a partial file " + server.Url("/pkg.apk"), engine::LogType::Error));
  const std::string kept = ReadFile(Path());
  // The exact count is left open. What matters is that the kept bytes are a true prefix, because
  // the next run asks from the end of them.
  EXPECT_LE(kept.size(), 300u);
  EXPECT_EQ(kept, kFile.substr(0, kept.size()));

  cut = false;
  // The same task is started again after its failure; it works out afresh from the file how much
  // is left.
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.completions == 1; }));
  EXPECT_EQ(ReadFile(Path()), kFile);
}

TEST_F(DownloadTaskFaultTest, WholeFileReplyToARangeRequestIsWrittenFromTheStart) {
  ScriptedHttpServer server([](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(kFile.size())}), kFile};
  });
  // Bytes on disk that differ from the server's: the reply replaces them.
  WritePartial(Path(), std::string(300, 'x'));
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(ReadFile(Path()), kFile);
}

TEST_F(DownloadTaskFaultTest, PartialReplyStartingElsewhere) {
  struct Case {
    const char* name;
    int64_t start;  // where the server's reply begins; the file holds 500 bytes
    bool completes;
  };
  for (const Case& c : {Case{"block-aligned, inside the bytes on disk", 256, true},
                        Case{"at byte 0", 0, true}, Case{"past the bytes on disk", 512, false}}) {
    SCOPED_TRACE(c.name);
    DownloadRecorder r;
    ScriptedHttpServer server([&](const Request& req) {
      if (req.method == "HEAD") return HeadReply(kFile.size());
      std::string body = kFile.substr(c.start);
      return Reply{StatusHead("HTTP/1.1 206 Partial Content",
                              {"Content-Length: " + std::to_string(body.size()),
                               "Content-Range: bytes " + std::to_string(c.start) + "-999/1000"}),
                   body};
    });
    const std::string path = Path(std::to_string(c.start) + ".apk");
    WritePartial(path, kFile.substr(0, 500));
    auto task = r.Make(server.Url("/pkg.apk"), path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    Frames(2);
    EXPECT_EQ(r.Outcomes(), 1);
    if (c.completes) {
      EXPECT_EQ(r.completions, 1);
      EXPECT_EQ(ReadFile(path), kFile);
    } else {
      ASSERT_EQ(r.errors.size(), 1u);
      EXPECT_NE(r.errors[0].find("from byte 512, past the 500 bytes on disk"), std::string::npos) << r.errors[0];
      EXPECT_EQ(ReadFile(path), kFile.substr(0, 500));
    }
  }
}

TEST_F(DownloadTaskFaultTest, ShortBodyEndsTheRunAndTheNextRunResumes) {
  bool shortReply = true;
  ScriptedHttpServer server([&](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    if (!shortReply) return RangeReply(r);
    // Announces and sends only 300 of the 600 bytes asked for.
    auto [first, last] = RangeOf(r);
    (void)last;
    std::string body = kFile.substr(first, 300);
    return Reply{StatusHead("HTTP/1.1 206 Partial Content",
                            {"Content-Length: 300", "Content-Range: bytes " + std::to_string(first) + "-" +
                                                        std::to_string(first + 299) + "/1000"}),
                 body};
  });
  WritePartial(Path(), kFile.substr(0, 400));
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }, 10));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "the download of " + server.Url("/pkg.apk") + " ended after 700 of 1000 bytes");
  EXPECT_EQ(ReadFile(Path()), kFile.substr(0, 700));

  shortReply = false;
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.completions == 1; }));
  EXPECT_EQ(server.Requests().back().Header("range"), "bytes=700-1000");
  EXPECT_EQ(ReadFile(Path()), kFile);
}

TEST_F(DownloadTaskFaultTest, UnusableContentLengthIsReportedWithoutTouchingTheFile) {
  struct Case {
    std::string header;
    std::string expected;
  };
  // libcurl itself refuses some lengths as a weird reply; the rest reach the
  // task's own check.
  for (const Case& c : {Case{"", "the server gave no Content-Length for"},
                        Case{"Content-Length: 12x", "unusable Content-Length \"12x\""},
                        Case{"Content-Length: abc", "Weird server reply"},
                        Case{"Content-Length: -5", "Weird server reply"}}) {
    const std::string& header = c.header;
    SCOPED_TRACE(header);
    ConsoleCapture console;
    DownloadRecorder r;
    ScriptedHttpServer server([&](const Request&) {
      std::vector<std::string> headers;
      if (!header.empty()) headers.push_back(header);
      // Without a length, the reply ends with the connection.
      headers.push_back("Connection: close");
      return Reply{StatusHead("HTTP/1.1 200 OK", headers), ""};
    });
    // The folder does not exist yet, so it can show whether the run touched the disk before it had
    // a usable length.
    const std::string path = dataDir + "/sub/pkg.apk";
    auto task = r.Make(server.Url("/pkg.apk"), path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    Frames(2);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.Outcomes(), 1);
    EXPECT_NE(r.errors[0].find(c.expected), std::string::npos) << r.errors[0];
    EXPECT_TRUE(console.Contains(r.errors[0], engine::LogType::Error));
    EXPECT_FALSE(engine::fs::DirectoryExists(dataDir + "/sub"));
    EXPECT_FALSE(task->IsRunning());
  }
}

TEST_F(DownloadTaskFaultTest, FileThatCannotBeMadeOpenedOrWrittenIsReported) {
  ScriptedHttpServer server([](const Request& r) { return r.method == "HEAD" ? HeadReply(kFile.size()) : RangeReply(r); });
  WriteFile(dataDir + "/plain", "a file where a folder should be");
  std::filesystem::create_directories(dataDir + "/folder.apk");
  struct Case {
    std::string path;
    std::string expected;
  };
  // Each path fails at a later stage than the one before: making the folder below a plain file,
  // opening a path that is itself a folder, and writing to a device that opens but has no space.
  for (const Case& c : {Case{dataDir + "/plain/sub/pkg.apk", "cannot create folder"},
                        Case{dataDir + "/folder.apk", "cannot open " + dataDir + "/folder.apk"},
                        Case{"/dev/full", "cannot write /dev/full: No space left on device"}}) {
    SCOPED_TRACE(c.path);
    ConsoleCapture console;
    DownloadRecorder r;
    auto task = r.Make(server.Url("/pkg.apk"), c.path);
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    Frames(2);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.Outcomes(), 1);
    EXPECT_NE(r.errors[0].find(c.expected), std::string::npos) << r.errors[0];
    EXPECT_TRUE(console.Contains(c.expected, engine::LogType::Error));
    EXPECT_FALSE(task->IsRunning());
  }
}

TEST_F(DownloadTaskFaultTest, SecondTaskOnAFileBeingWrittenIsRefusedWhileSeparateFilesAreIndependent) {
  ScriptedHttpServer server([](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    Reply reply = RangeReply(r);
    // The range replies stay open after 100 bytes, so the task that got the file is still writing
    // when the other one tries. Without the hold it could finish first, and both would succeed.
    reply.holdAfter = 100;
    return reply;
  });
  DownloadRecorder other, third;
  auto first = rec.Make(server.Url("/pkg.apk"), Path());
  auto second = other.Make(server.Url("/pkg.apk"), Path());
  auto separate = third.Make(server.Url("/pkg.apk"), Path("separate.apk"));
  first->Start();
  second->Start();
  separate->Start();
  // Whichever of the two on one file opens it first holds it; the other is
  // refused.
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended() || other.Ended(); }));
  // The holder cannot end before Release, so whichever recorder has ended here belongs to the
  // refused task.
  DownloadRecorder& refused = rec.Ended() ? rec : other;
  DownloadRecorder& holder = rec.Ended() ? other : rec;
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_NE(refused.errors[0].find("being written by another download"), std::string::npos) << refused.errors[0];
  server.Release();
  // The separate file is waited for only now, because its reply was held in the same way.
  ASSERT_TRUE(RunFramesUntil([&] { return holder.Ended() && third.Ended(); }));
  EXPECT_EQ(holder.completions, 1);
  EXPECT_EQ(third.completions, 1);
  EXPECT_EQ(ReadFile(Path()), kFile);
  EXPECT_EQ(ReadFile(Path("separate.apk")), kFile);
}

// --- Frame semantics on the manual clock -----------------------------------

TEST_F(DownloadTaskFaultTest, NoHandlerRunsInsideStart) {
  // Nothing listens on this port: the HEAD request fails at once.
  int port;
  {
    ScriptedHttpServer closed([](const Request&) { return Reply{}; });
    port = closed.Port();
  }
  auto task = rec.Make("http://127.0.0.1:" + std::to_string(port) + "/pkg.apk", Path());
  task->Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(rec.Outcomes(), 0);
  EXPECT_TRUE(task->IsRunning());
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0], "cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(DownloadTaskFaultTest, FirstReportComesInTheStepThatSendsTheRangeRequest) {
  ScriptedHttpServer server([](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    Reply reply = RangeReply(r);
    reply.holdAfter = 0;  // nothing of the body until released
    return reply;
  });
  WritePartial(Path(), kFile.substr(0, 250));
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  // Let the HEAD reply arrive and complete before the first frame (a
  // generous wait: libcurl needs well under a millisecond for it).
  ASSERT_TRUE(server.WaitForReplies(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Frames(1);
  ASSERT_EQ(rec.progress.size(), 1u);
  EXPECT_EQ(rec.progress[0].frame, 1);
  EXPECT_EQ(rec.progress[0].value, 0.25f);
  // Then one report per frame, the same while nothing arrives.
  Frames(3);
  ASSERT_EQ(rec.progress.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rec.progress[i].frame, i + 1);
    EXPECT_EQ(rec.progress[i].value, 0.25f);
  }
  server.Release();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  for (auto& p : rec.progress) EXPECT_LT(p.value, 1.0f);
}

TEST_F(DownloadTaskFaultTest, OneByteShortOfALargeFileIsNotReportedAsOne) {
  // 2^25 bytes: with one byte missing, the float division rounds to 1.
  const int64_t total = int64_t(1) << 25;
  ScriptedHttpServer server([&](const Request& r) {
    if (r.method == "HEAD") return HeadReply(static_cast<size_t>(total));
    return Reply{StatusHead("HTTP/1.1 206 Partial Content",
                            {"Content-Length: 1", "Content-Range: bytes " + std::to_string(total - 1) + "-" +
                                                      std::to_string(total - 1) + "/" + std::to_string(total)}),
                 "z", std::string::npos, 0};
  });
  std::filesystem::resize_file((WritePartial(Path(), ""), Path()), total - 1);
  ASSERT_EQ(static_cast<float>(total - 1) / static_cast<float>(total), 1.0f);
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.progress.size() >= 3; }));
  for (auto& p : rec.progress) EXPECT_EQ(p.value, std::nextafter(1.0f, 0.0f));
  server.Release();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(engine::fs::FileLength(Path()), total);
}

TEST_F(DownloadTaskFaultTest, PauseDuringHead) {
  ScriptedHttpServer server([](const Request& r) { return r.method == "HEAD" ? HeadReply(kFile.size()) : RangeReply(r); });
  {
    SCOPED_TRACE("file incomplete: the range request is sent, then the pause ends the run unreported");
    auto task = rec.Make(server.Url("/pkg.apk"), Path());
    task->Start();
    // No frame has run since Start, so the pause is requested before the task has handled the HEAD
    // reply.
    task->Pause();
    ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
    Frames(2);
    EXPECT_EQ(rec.pauses, 1);
    EXPECT_EQ(rec.Outcomes(), 1);
    // The pause is noticed before the first report would be made.
    EXPECT_TRUE(rec.progress.empty());
    // The run went past the HEAD request: the file was made.
    EXPECT_TRUE(std::filesystem::exists(Path()));
  }
  {
    SCOPED_TRACE("file complete: the run ends with the callback");
    DownloadRecorder r;
    // With all 1000 bytes present there is no body to fetch, so the run completes before it would
    // look at the pause.
    WriteFile(Path("done.apk"), kFile);
    auto task = r.Make(server.Url("/pkg.apk"), Path("done.apk"));
    task->Start();
    task->Pause();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.Outcomes(), 1);
  }
}

TEST_F(DownloadTaskFaultTest, ContinueBeforeThePauseIsNoticedKeepsOneRun) {
  ScriptedHttpServer server([](const Request& r) { return r.method == "HEAD" ? HeadReply(kFile.size()) : RangeReply(r); });
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  task->Pause();
  task->Continue();  // the first run has not polled yet: it goes on
  EXPECT_FALSE(task->IsPausing());
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  Frames(3);
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(rec.Outcomes(), 1);
  // A second HEAD would mean that Continue had started another run beside the first.
  EXPECT_EQ(server.CountOf("HEAD"), 1u);
  EXPECT_EQ(ReadFile(Path()), kFile);
  EXPECT_FALSE(task->IsRunning());

  // Once a run has ended, Start begins a fresh one.
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.completions == 2; }));
  // The count grows by one: the new run asks for the length again and does not reuse the earlier
  // answer.
  EXPECT_EQ(server.CountOf("HEAD"), 2u);
}

// A link that cuts every transfer delivers its bytes and its failure in the
// same step: the bytes are written before the failure is handled, so every
// rerun gets further.
TEST_F(DownloadTaskFaultTest, BytesThatArriveWithTheFailureAreWritten) {
  // The file grows to 300, 600 and 900 bytes over three cut runs. The fourth needs 100 bytes,
  // fewer than the cut allows, and completes.
  for (size_t run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Each range reply waits until released, then sends 300 bytes and cuts
    // the connection.
    ScriptedHttpServer server([](const Request& r) {
      if (r.method == "HEAD") return HeadReply(kFile.size());
      Reply reply = RangeReply(r);
      reply.holdAfter = 0;
      reply.cutAfter = 300;
      return reply;
    });
    // Server and task are new in each run, so the only thing carried over is the file on disk.
    auto task = rec.Make(server.Url("/pkg.apk"), Path());
    task->Start();
    // Waits for the range request to be sent, which takes frames. The second condition stops the
    // wait if the run ends early, instead of using up the whole time limit.
    ASSERT_TRUE(RunFramesUntil([&] { return server.CountOf("GET") == 1 || rec.Outcomes() == static_cast<int>(run); }));
    if (run < 4) {
      // No frame runs until the cut reply has arrived and the connection
      // is closed: its bytes and its failure land in one step.
      server.Release();
      // The two replies are the one to HEAD and the cut one to the range request.
      ASSERT_TRUE(server.WaitForReplies(2));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
      // Nothing is cut in this run, so there is no failure whose timing has to be arranged.
      server.Release();
    }
    ASSERT_TRUE(RunFramesUntil([&] { return rec.Outcomes() == static_cast<int>(run); }));
    // The min covers the last run, where 300 * 4 would exceed the 1000 bytes of the file.
    EXPECT_EQ(ReadFile(Path()), kFile.substr(0, std::min<size_t>(300 * run, kFile.size())));
  }
  EXPECT_EQ(rec.errors.size(), 3u);
  EXPECT_EQ(rec.completions, 1);
}

// A body longer than its range (and the file) ends the run at the announced
// length.
TEST_F(DownloadTaskFaultTest, NothingPastTheAnnouncedLengthIsWritten) {
  const std::string longer = kFile + std::string(200, 'z');
  ScriptedHttpServer server([&](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    return Reply{StatusHead("HTTP/1.1 206 Partial Content",
                            {"Content-Length: " + std::to_string(longer.size() - 400),
                             "Content-Range: bytes 400-999/1000"}),
                 longer.substr(400)};
  });
  WritePartial(Path(), kFile.substr(0, 400));
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  EXPECT_EQ(rec.completions, 1);
  EXPECT_EQ(ReadFile(Path()), kFile);
}

// The validator of the HEAD reply goes with the range request in If-Range
// and is stored beside the file; a weak ETag is no validator.
TEST_F(DownloadTaskFaultTest, ValidatorOfTheHeadReplyIsSentAndStored) {
  const std::string date = "Wed, 21 Oct 2026 07:28:00 GMT";
  struct Case {
    std::string name;
    std::vector<std::string> headers;
    std::string validator;  // empty: none sent, none stored
  };
  for (const Case& c : {Case{"strong ETag", {"ETag: \"v1\"", "Last-Modified: " + date}, "\"v1\""},
                        Case{"weak ETag", {"ETag: W/\"v1\"", "Last-Modified: " + date}, date},
                        Case{"Last-Modified alone", {"Last-Modified: " + date}, date},
                        Case{"neither", {}, ""}}) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server([&](const Request& r) {
      if (r.method == "HEAD") {
        std::vector<std::string> headers = c.headers;
        headers.push_back("Content-Length: " + std::to_string(kFile.size()));
        return Reply{StatusHead("HTTP/1.1 200 OK", headers), ""};
      }
      return RangeReply(r, c.headers);
    });
    // A validator of earlier bytes, when the server names none, goes.
    WriteFile(Path() + ".validator", "\"old\"");
    WriteFile(Path(), "");
    DownloadRecorder r;
    auto task = r.Make(server.Url("/pkg.apk"), Path());
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    ASSERT_EQ(server.CountOf("GET"), 1u);
    EXPECT_EQ(server.Requests()[1].Header("if-range"), c.validator);
    EXPECT_EQ(server.Requests()[1].Header("range"), "bytes=0-1000");
    if (c.validator.empty()) {
      EXPECT_FALSE(std::filesystem::exists(Path() + ".validator"));
    } else {
      EXPECT_EQ(ReadFile(Path() + ".validator"), c.validator);
    }
  }
}

TEST_F(DownloadTaskFaultTest, AFailedHeadRequestLogsTheAddress) {
  ConsoleCapture console;
  ScriptedHttpServer server([](const Request&) {
    return Reply{StatusHead("HTTP/1.1 404 Not Found", {"Content-Length: 0"}), ""};
  });
  auto task = rec.Make(server.Url("/pkg.apk"), Path());
  task->Start();
  ASSERT_TRUE(RunFramesUntil([&] { return rec.Ended(); }));
  ASSERT_EQ(rec.errors.size(), 1u);
  // The handler gets the status line alone; the address is added in the log entry.
  EXPECT_EQ(rec.errors[0], "HTTP/1.1 404 Not Found");
  EXPECT_TRUE(console.Contains("HTTP/1.1 404 Not Found " + server.Url("/pkg.apk"), engine::LogType::Error));
}

// A network that goes silent ends the run through errorHandler, naming the
// host; the bytes that came before stay for the next run.
TEST_F(DownloadTaskFaultTest, ASilentNetworkEndsTheRunWithAnError) {
  // This default applies beyond a single task, so it is set before any task starts and put back at
  // the end for later tests. The expected messages below contain the same 0.2 s.
  engine::WebRequest::SetDefaultIdleTimeout(0.2);
  SilentServer silent;
  ScriptedHttpServer stalling([](const Request& r) {
    if (r.method == "HEAD") return HeadReply(kFile.size());
    Reply reply = RangeReply(r);
    // After 250 bytes the connection stays open but silent, so the task sees neither an end nor a
    // broken transfer, and only the idle limit can stop it.
    reply.holdAfter = 250;
    return reply;
  });
  struct Case {
    std::string name;
    std::string url;
    std::string address;
    size_t kept;
  };
  for (const Case& c : {Case{"silent before the HEAD reply", silent.Url("/pkg.apk"), silent.Address(), 0},
                        Case{"silent in the body", stalling.Url("/pkg.apk"),
                             "127.0.0.1:" + std::to_string(stalling.Port()), 250}}) {
    SCOPED_TRACE(c.name);
    // Each case starts without a file, so the size checked below comes from its own run.
    std::filesystem::remove(Path());
    DownloadRecorder r;
    auto task = r.Make(c.url, Path());
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }, 10));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "no data from " + c.address + " for 0.2 s");
    // A run that fails during HEAD makes no file, hence the existence test; the stalled body
    // leaves its 250 bytes.
    EXPECT_EQ(engine::fs::FileExists(Path()) ? ReadFile(Path()).size() : 0u, c.kept);
  }
  // Lets the held reply go before the server is destroyed at the end of the test.
  stalling.Release();
  engine::WebRequest::SetDefaultIdleTimeout(engine::WebRequest::kDefaultIdleTimeout);
}

}  // namespace
}  // namespace skyloft::testing

namespace skyloft::testing {
namespace {

// What each resume rule keeps of the bytes on disk: the request for the
// rest starts where the kept bytes end, and no request is sent for a file
// taken as complete. The file ends as the server's in every case.
TEST_F(DownloadTaskFaultTest, EachResumeRuleKeepsWhatItTrusts) {
  using Rule = MyFramework::DownloadTask::ResumeRule;
  struct Case {
    std::string name;
    Rule rule;
    std::string onDisk;
    std::optional<std::string> stored;
    std::optional<std::string> range;  // none: no GET
  };
  const std::string start = kFile.substr(0, 400);
  for (const Case& c : {
           Case{"validated: as long, none stored", Rule::Validated, kFile, std::nullopt, std::nullopt},
           Case{"validated: partial, none stored", Rule::Validated, start, std::nullopt, "bytes=0-1000"},
           Case{"validated only: as long, none stored", Rule::ValidatedOnly, kFile, std::nullopt, "bytes=0-1000"},
           Case{"validated only: partial, the server's stored", Rule::ValidatedOnly, start, kETag, "bytes=400-1000"},
           Case{"by length: partial, none stored", Rule::ByLength, start, std::nullopt, "bytes=400-1000"},
           Case{"by length: partial, another version stored", Rule::ByLength, start, "\"v0\"", "bytes=0-1000"},
           Case{"by length: as long, none stored", Rule::ByLength, kFile, std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server([](const Request& r) { return r.method == "HEAD" ? HeadReply(kFile.size()) : RangeReply(r); });
    WriteFile(Path(), c.onDisk);
    if (c.stored) WriteFile(Path() + ".validator", *c.stored);
    else std::filesystem::remove(Path() + ".validator");
    DownloadRecorder r;
    auto task = r.Make(server.Url("/pkg.apk"), Path());
    task->resumeRule = c.rule;
    task->Start();
    ASSERT_TRUE(RunFramesUntil([&] { return r.Ended(); }));
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(server.CountOf("GET"), c.range ? 1u : 0u);
    if (c.range) EXPECT_EQ(server.Requests().back().Header("range"), *c.range);
    EXPECT_EQ(ReadFile(Path()), kFile);
  }
}

}  // namespace
}  // namespace skyloft::testing
