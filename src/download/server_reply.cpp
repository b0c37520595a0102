#include "download/server_reply.h"

#include <charconv>

#include "download/byte_size.h"
#include "engine/net/web_request.h"
#include "engine/text/plain_text.h"

namespace MyFramework {

namespace {

using engine::EqualsIgnoreCase;
using engine::Trim;

// A whole, non-negative decimal number and nothing else.
std::optional<int64_t> ParseLength(std::string_view s) {
  s = Trim(s);
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// "bytes FIRST-LAST/TOTAL"; TOTAL may be "*" (unknown, no value here).
struct ContentRange {
  int64_t first = 0;
  std::optional<int64_t> total;
};

std::optional<ContentRange> ParseContentRange(std::string_view s) {
  s = Trim(s);
  if (s.substr(0, 6) != "bytes ") return std::nullopt;
  s.remove_prefix(6);
  const auto dash = s.find('-');
  const auto slash = s.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
  auto first = ParseLength(s.substr(0, dash));
  auto last = ParseLength(s.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, std::nullopt};
  if (std::string_view total = Trim(s.substr(slash + 1)); total != "*") {
    range.total = ParseLength(total);
    if (!range.total) return std::nullopt;
  }
  return range;
}

// A Content-Encoding other than none: the body is not the file's bytes. No
// request of a download asks for one.
std::optional<std::string> ForcedEncoding(const engine::WebRequest& reply) {
  auto encoding = reply.GetResponseHeader("Content-Encoding");
  if (!encoding || Trim(*encoding).empty() || EqualsIgnoreCase(Trim(*encoding), "identity")) return std::nullopt;
  return std::string(Trim(*encoding));
}

std::string EncodingReason(const std::string& encoding, const std::string& url) {
  return "the server sent " + FileNameOf(url) + " with Content-Encoding: " + encoding + ", which was not asked for";
}

// A status of success that is not the one asked for: its line, or the code.
std::string StatusReason(const engine::WebRequest& reply) {
  std::string line = reply.StatusLine();
  return line.empty() ? "HTTP status " + std::to_string(reply.ResponseCode()) : line;
}

std::string LengthOrUnusable(const engine::WebRequest& reply, const std::string& url, int64_t& length) {
  auto header = reply.GetResponseHeader("Content-Length");
  auto parsed = header ? ParseLength(*header) : std::nullopt;
  if (!parsed) {
    return header ? "the server gave an unusable Content-Length \"" + *header + "\" for " + url
                  : "the server gave no Content-Length for " + url;
  }
  length = *parsed;
  return {};
}

ReplyVerdict Refuse(std::string reason) {
  ReplyVerdict v;
  v.kind = ReplyVerdict::Kind::Refuse;
  v.reason = std::move(reason);
  return v;
}

ReplyVerdict Changed(std::string reason) {
  ReplyVerdict v;
  v.kind = ReplyVerdict::Kind::Changed;
  v.reason = std::move(reason);
  return v;
}

// Two validators name different versions only when both are there.
bool Differ(const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a != b; }

}  // namespace

std::string ValidatorOf(const engine::WebRequest& reply) {
  if (auto etag = reply.GetResponseHeader("ETag"); etag && !etag->empty() && etag->rfind("W/", 0) != 0) return *etag;
  if (auto modified = reply.GetResponseHeader("Last-Modified"); modified && !modified->empty()) return *modified;
  return {};
}

std::string FileNameOf(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  auto slash = url.rfind('/');
  if (slash == std::string_view::npos) return std::string(url);
  return std::string(url.substr(slash + 1));
}

bool RefusesHead(const engine::WebRequest& head) {
  return head.ResponseCode() == 403 || head.ResponseCode() == 405;
}

std::variant<ServerFile, std::string> AnnouncedFile(const engine::WebRequest& reply, const std::string& url) {
  const long code = reply.ResponseCode();
  // The first byte of an empty file cannot be had: a 416 that gives the
  // length as 0 announces an empty file.
  if (code == 416) {
    auto range = reply.GetResponseHeader("Content-Range");
    if (range && Trim(*range) == "bytes */0") return ServerFile{0, ValidatorOf(reply)};
  }
  if (std::string error = reply.Error(); !error.empty()) return error;
  if (auto encoding = ForcedEncoding(reply)) return EncodingReason(*encoding, url);
  ServerFile file;
  file.validator = ValidatorOf(reply);
  if (code == 206) {
    auto header = reply.GetResponseHeader("Content-Range");
    auto range = header ? ParseContentRange(*header) : std::nullopt;
    if (!range || range->first != 0 || !range->total) {
      return "the server answered the request for the first byte of " + url + " with an unusable Content-Range \"" +
             header.value_or("") + "\"";
    }
    file.length = *range->total;
    return file;
  }
  if (code != 200) return StatusReason(reply);
  if (std::string problem = LengthOrUnusable(reply, url, file.length); !problem.empty()) return problem;
  return file;
}

ReplyVerdict CheckRangeReply(const engine::WebRequest& reply, const ServerFile& file, int64_t from,
                             const std::string& url) {
  if (auto encoding = ForcedEncoding(reply)) return Refuse(EncodingReason(*encoding, url));
  const long code = reply.ResponseCode();
  const std::string validator = ValidatorOf(reply);
  const std::string name = FileNameOf(url);
  if (code == 206) {
    auto header = reply.GetResponseHeader("Content-Range");
    auto range = header ? ParseContentRange(*header) : std::nullopt;
    if (!range) {
      return Refuse("the server answered the range request for " + url + " with an unusable Content-Range \"" +
                    header.value_or("") + "\"");
    }
    if (range->total != file.length) {
      return Changed("the range reply gives " + name + " as " +
                     (range->total ? std::to_string(*range->total) + " bytes" : std::string("of unknown length")) +
                     " where the first reply gave " + std::to_string(file.length));
    }
    if (Differ(validator, file.validator)) {
      return Changed("the range reply is of version " + validator + " of " + name + " where the first reply named " +
                     file.validator);
    }
    if (range->first > from) {
      return Refuse("the server answered the range request for " + url + " from byte " + std::to_string(range->first) +
                    ", past the " + std::to_string(from) + " bytes on disk");
    }
    ReplyVerdict v;
    v.kind = ReplyVerdict::Kind::Take;
    v.start = range->first;
    v.validator = file.validator.empty() ? validator : file.validator;
    return v;
  }
  if (code == 200) {
    // The whole file, whatever was asked: from byte 0, as long as announced.
    if (Differ(validator, file.validator)) {
      return Changed("the whole-file reply is of version " + validator + " of " + name + " where the first reply named " +
                     file.validator);
    }
    ReplyVerdict v;
    v.kind = ReplyVerdict::Kind::Take;
    v.whole = true;
    v.validator = validator;
    auto length = reply.GetResponseHeader("Content-Length");
    auto bytes = length ? ParseLength(*length) : std::nullopt;
    v.lengthKnown = bytes.has_value();
    if (bytes && *bytes != file.length) return Refuse(WrongLengthReason(reply, *bytes, file, url));
    return v;
  }
  return Refuse(StatusReason(reply));
}

std::string WebPageReason(const engine::WebRequest& reply, const std::string& url) {
  auto header = reply.GetResponseHeader("Content-Type");
  if (!header) return {};
  std::string_view type = Trim(*header);
  type = Trim(type.substr(0, type.find(';')));
  if (!EqualsIgnoreCase(type, "text/html")) return {};
  return "a text/html page (a login page?) came instead of " + FileNameOf(url);
}

std::string WrongLengthReason(const engine::WebRequest& reply, int64_t bytes, const ServerFile& file,
                              const std::string& url, bool more) {
  std::string type;
  if (auto header = reply.GetResponseHeader("Content-Type")) {
    std::string_view t = Trim(*header);
    t = Trim(t.substr(0, t.find(';')));
    if (!t.empty()) type = " of " + std::string(t);
  }
  return "the server answered " + std::to_string(reply.ResponseCode()) + " with " + (more ? "more than " : "") + std::to_string(bytes) + " bytes" +
         type + " where " + FileNameOf(url) + " has " + ByteSize(static_cast<double>(file.length));
}

}  // namespace MyFramework
