#include "support/misbehaving_replies.h"

#include <algorithm>
#include <cstdio>

namespace skyloft::testing {

namespace {

using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// "bytes=A-B" of a request.
std::pair<int64_t, int64_t> RangeOf(const Request& r) {
  std::string v = r.Header("range");
  auto dash = v.find('-');
  return {std::stoll(v.substr(6, dash - 6)), std::stoll(v.substr(dash + 1))};
}

Reply HeadOf(int64_t length, const std::string& etag) {
  std::vector<std::string> headers = {"Content-Length: " + std::to_string(length)};
  if (!etag.empty()) headers.push_back("ETag: " + etag);
  return {StatusHead("HTTP/1.1 200 OK", headers), ""};
}

// A 206 of the range asked for, its end clamped to the file; `total`: the
// length its Content-Range gives (the file's, unless told otherwise).
Reply RangeOfFile(const Request& r, const std::string& file, const std::string& etag, bool chunked = false,
                  std::vector<std::string> extra = {}, int64_t total = -1) {
  auto [first, last] = RangeOf(r);
  last = std::min<int64_t>(last, static_cast<int64_t>(file.size()) - 1);
  std::string body = file.substr(first, last - first + 1);
  std::vector<std::string> headers = std::move(extra);
  headers.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                    std::to_string(total < 0 ? static_cast<int64_t>(file.size()) : total));
  if (!etag.empty()) headers.push_back("ETag: " + etag);
  if (chunked) {
    headers.push_back("Transfer-Encoding: chunked");
    return {StatusHead("HTTP/1.1 206 Partial Content", headers), ChunkedBody(body)};
  }
  headers.push_back("Content-Length: " + std::to_string(body.size()));
  return {StatusHead("HTTP/1.1 206 Partial Content", headers), body};
}

Reply WholeFile(const std::string& file, const std::string& etag, bool chunked) {
  std::vector<std::string> headers = {"Content-Type: application/vnd.android.package-archive"};
  if (!etag.empty()) headers.push_back("ETag: " + etag);
  if (chunked) {
    headers.push_back("Transfer-Encoding: chunked");
    return {StatusHead("HTTP/1.1 200 OK", headers), ChunkedBody(file)};
  }
  headers.push_back("Content-Length: " + std::to_string(file.size()));
  return {StatusHead("HTTP/1.1 200 OK", headers), file};
}

Reply FoundWithoutLocation() {
  return {StatusHead("HTTP/1.1 302 Found", {"Content-Length: 5"}), "Found"};
}

// A network's login page in place of the file: 54 bytes of HTML.
const std::string kLoginPage = "<html><body><a href=/login>Sign in</a></body></html>\r\n";

Reply LoginPage(bool chunked) {
  const std::string& page = kLoginPage;
  std::vector<std::string> headers = {"Content-Type: text/html; charset=utf-8"};
  if (chunked) {
    headers.push_back("Transfer-Encoding: chunked");
    return {StatusHead("HTTP/1.1 200 OK", headers), ChunkedBody(page, 20)};
  }
  headers.push_back("Content-Length: " + std::to_string(page.size()));
  return {StatusHead("HTTP/1.1 200 OK", headers), page};
}

}  // namespace

std::string ChunkedBody(const std::string& body, size_t chunk) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += chunk) {
    const size_t n = std::min(chunk, body.size() - at);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", n);
    out += size + body.substr(at, n) + "\r\n";
  }
  return out + "0\r\n\r\n";
}

ScriptedHttpServer::Script CountingScript(std::function<Reply(const Request&, int, int)> script) {
  auto heads = std::make_shared<int>(0), gets = std::make_shared<int>(0);
  return [script = std::move(script), heads, gets](const Request& r) {
    const bool head = r.method == "HEAD";
    Reply reply = script(r, *heads, *gets);
    ++*(head ? heads : gets);
    return reply;
  };
}

std::vector<MisbehavingReplyCase> MisbehavingReplyCases(const std::string& file, const std::string& changed,
                                                        const std::string& name) {
  const int64_t length = static_cast<int64_t>(file.size());
  const std::string v1 = kFirstVersion, v2 = kSecondVersion;
  const std::string start = file.substr(0, file.size() / 3);
  // The file changes into `changed` after the first HEAD reply.
  auto changesAfterHead = [=](bool chunked, bool honoursIfRange) {
    return [=](const Request& r, int heads, int) {
      if (r.method == "HEAD") return heads == 0 ? HeadOf(length, v1) : HeadOf(static_cast<int64_t>(changed.size()), v2);
      if (honoursIfRange && r.Header("if-range") != v2) return WholeFile(changed, v2, chunked);
      return RangeOfFile(r, changed, v2, chunked);
    };
  };
  const std::string pageReason =
      "a text/html page (a login page?) came instead of " + name;
  std::vector<MisbehavingReplyCase> cases;
  cases.push_back({"redirect without Location",
                   [=](const Request& r, int, int) { return r.method == "HEAD" ? HeadOf(length, v1) : FoundWithoutLocation(); },
                   std::nullopt, {}, "HTTP/1.1 302 Found", "", ""});
  for (bool chunked : {false, true}) {
    cases.push_back({std::string("short HTML page with status 200") + (chunked ? ", chunked" : ""),
                     [=](const Request& r, int, int) { return r.method == "HEAD" ? HeadOf(length, v1) : LoginPage(chunked); },
                     std::nullopt, {}, "the server answered 200 with 54 bytes of text/html where " + name + " has", "",
                     // A chunked page's length is known only at its end;
                     // the installer refuses it as a page before that.
                     chunked ? pageReason : ""});
  }
  // A captive portal answers HEAD and GET alike with its page, so its
  // length is the one announced.
  cases.push_back({"login page announced by HEAD too",
                   [=](const Request& r, int, int) {
                     if (r.method != "HEAD") return LoginPage(false);
                     return Reply{StatusHead("HTTP/1.1 200 OK", {"Content-Type: text/html; charset=utf-8",
                                                                 "Content-Length: " + std::to_string(kLoginPage.size())}),
                                  ""};
                   },
                   std::nullopt, {}, "", kLoginPage, pageReason});
  cases.push_back({"first GET a redirect without Location, then good ones",
                   [=](const Request& r, int, int gets) {
                     if (r.method == "HEAD") return HeadOf(length, v1);
                     return gets == 0 ? FoundWithoutLocation() : RangeOfFile(r, file, v1);
                   },
                   std::nullopt, {"HTTP/1.1 302 Found"}, "", file, ""});
  for (int64_t wrong : {int64_t{-10}, int64_t{10}}) {
    cases.push_back({std::string("HEAD length ") + (wrong < 0 ? "short" : "long"),
                     [=](const Request& r, int, int) {
                       return r.method == "HEAD" ? HeadOf(length + wrong, v1) : RangeOfFile(r, file, v1);
                     },
                     std::nullopt, {}, name + " keeps changing on the server", "", ""});
  }
  cases.push_back({"HEAD of 0 bytes",
                   [=](const Request& r, int, int) { return r.method == "HEAD" ? HeadOf(0, v1) : RangeOfFile(r, file, v1); },
                   std::nullopt, {}, "", "", "the server says " + name + " is empty"});
  cases.push_back({"206 whose total differs, once",
                   [=](const Request& r, int, int gets) {
                     if (r.method == "HEAD") return HeadOf(length, v1);
                     return RangeOfFile(r, file, v1, false, {}, gets == 0 ? length + 7 : -1);
                   },
                   std::nullopt, {}, "", file, ""});
  for (bool chunked : {false, true}) {
    cases.push_back({std::string("ignores If-Range after the file changed") + (chunked ? ", chunked" : ""),
                     changesAfterHead(chunked, false), start, {}, "", changed, ""});
  }
  cases.push_back({"honours If-Range after the file changed: the new file whole, chunked",
                   changesAfterHead(true, true), start, {}, "", changed, ""});
  cases.push_back({"unasked gzip body",
                   [=](const Request& r, int, int) {
                     if (r.method == "HEAD") return HeadOf(length, v1);
                     return RangeOfFile(r, file, v1, false, {"Content-Encoding: gzip"});
                   },
                   std::nullopt, {}, "with Content-Encoding: gzip, which was not asked for", "", ""});
  cases.push_back({"refuses HEAD",
                   [=](const Request& r, int, int) {
                     if (r.method == "HEAD") return Reply{StatusHead("HTTP/1.1 403 Forbidden", {"Content-Length: 0"}), ""};
                     return RangeOfFile(r, file, v1);
                   },
                   std::nullopt, {}, "", file, ""});
  return cases;
}

}  // namespace skyloft::testing
