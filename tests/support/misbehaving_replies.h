// Content servers that misbehave the way real ones do (a network's login
// page, a CDN that ignores If-Range, an object store that refuses HEAD, a
// proxy that compresses), as one table of scripted cases over a file of the
// test's choosing, each with the end state a download of it must reach: the
// server's bytes, or a failure whose reason says what came. The download
// task's tests and the installer's run the same table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_http_server.h"

namespace skyloft::testing {

struct MisbehavingReplyCase {
  std::string name;
  // The reply to a request; `heads` and `gets` count the requests of that
  // method answered before this one.
  std::function<ScriptedHttpServer::Reply(const ScriptedHttpServer::Request&, int heads, int gets)> script;
  // Bytes on disk before the first run, with the validator of the server's
  // first version stored beside them; none: no file.
  std::optional<std::string> partial;
  // The reasons of the runs that fail, in order (a part of each text); a
  // run follows each, and the last run completes unless `finalError` is set.
  std::vector<std::string> failures;
  // The last run's failure: the download never gets the file.
  std::string finalError;
  // The bytes the file holds once the last run has completed.
  std::string result;
  // The installer fails a package the server calls empty, or one served as
  // a web page, though the task (and fetch) makes that file or fails
  // otherwise; its reason then.
  std::string installerError;
};

// The validators the cases' servers name their file's two versions by.
inline const std::string kFirstVersion = "\"v1\"";
inline const std::string kSecondVersion = "\"v2\"";

// The table over `file`, served at any path, and `changed`, the version the
// file changes into in the cases where it changes.
std::vector<MisbehavingReplyCase> MisbehavingReplyCases(const std::string& file, const std::string& changed,
                                                        const std::string& name);

// A body in chunks of Transfer-Encoding: chunked.
std::string ChunkedBody(const std::string& body, size_t chunk = 100);

// Wraps a case's script with its request counts, for a ScriptedHttpServer.
ScriptedHttpServer::Script CountingScript(
    std::function<ScriptedHttpServer::Reply(const ScriptedHttpServer::Request&, int, int)> script);

}  // namespace skyloft::testing
