// What the replies of a content server say of the file a download asks for,
// and whether a reply to the range request is that file. A download writes
// only bytes that a reply shows to be of the file its first reply (HEAD, or
// the first byte where HEAD is refused) announced: the same length and, where
// both name one, the same validator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {
class WebRequest;
}

namespace MyFramework {

// The server's file as its first reply announced it.
struct ServerFile {
  int64_t length = 0;
  // A strong ETag, else Last-Modified as received; empty when it gave neither.
  std::string validator;
};

// The validator a reply names its version of the file by: a strong ETag,
// else Last-Modified exactly as received; empty when it has neither. A weak
// ETag does not promise the same bytes.
std::string ValidatorOf(const engine::WebRequest& reply);

// The last segment of the address's path, for the texts the user reads.
std::string FileNameOf(std::string_view url);

// Whether the server refused the HEAD request in the way object stores with
// presigned addresses do (403 or 405): the first byte is asked for instead.
bool RefusesHead(const engine::WebRequest& head);

// The file a HEAD reply, or the reply to a request for the first byte,
// announces; otherwise the reason it announces none.
std::variant<ServerFile, std::string> AnnouncedFile(const engine::WebRequest& reply, const std::string& url);

// What a reply to the range request is.
struct ReplyVerdict {
  enum class Kind {
    Take,     // the file's bytes: write them
    Changed,  // of another version of the file than the one announced
    Refuse,   // not the file at all
  };
  Kind kind = Kind::Refuse;
  // Take: the byte of the file the reply's body begins with.
  int64_t start = 0;
  // Take: the reply is the whole file (a 200) rather than a range.
  bool whole = false;
  // Take: whether the body's length is known before it arrives; a whole
  // file of unknown length counts only once it has ended at the announced
  // length.
  bool lengthKnown = true;
  // Take: the validator the bytes on disk go with from now on.
  std::string validator;
  // Changed and Refuse: what the user reads.
  std::string reason;
};

// Checks the reply to a request for the bytes from `from` of `file` on; its
// headers must have arrived.
ReplyVerdict CheckRangeReply(const engine::WebRequest& reply, const ServerFile& file, int64_t from,
                             const std::string& url);

// The reason a reply that is otherwise the file is a web page instead
// (Content-Type text/html: a network's login page that HEAD announces too);
// empty when it is not one. Downloads of packages refuse such a reply: no
// package is a web page.
std::string WebPageReason(const engine::WebRequest& reply, const std::string& url);

// The reason a whole-file reply of `bytes` bytes (more than that, with
// `more`) is not the file.
std::string WrongLengthReason(const engine::WebRequest& reply, int64_t bytes, const ServerFile& file,
                              const std::string& url, bool more = false);

}  // namespace MyFramework
