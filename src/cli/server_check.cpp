#include "cli/server_check.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "download/byte_size.h"
#include "download/server_reply.h"
#include "engine/io/file_system.h"
#include "engine/net/web_request.h"
#include "installer/installer_data.h"
#include "installer/package_address.h"
#include "update/version.h"

namespace skyloft::cli {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;
using Request = std::shared_ptr<engine::WebRequest>;

// Sends a request and waits for its reply: until it has ended, or, with a
// `bodyLimit`, until that much of its body has come (then the rest is not
// read). Redirects are not followed: they are the reply.
Request Ask(bool head, const std::string& url, const Headers& headers = {}, size_t bodyLimit = 0) {
  Request r = head ? engine::WebRequest::Head(url) : engine::WebRequest::Get(url);
  for (const auto& [name, value] : headers) r->SetRequestHeader(name, value);
  r->SetFollowRedirects(false);
  if (bodyLimit > 0) r->SetHeldBodyLimit(bodyLimit);
  r->Send();
  while (!r->IsDone()) {
    if (bodyLimit > 0 && r->BodyLength() >= static_cast<int64_t>(bodyLimit)) {
      r->Abort();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r;
}

// Only the headers matter: the body is left after its first bytes.
Request AskForHeaders(bool head, const std::string& url, const Headers& headers = {}) {
  return Ask(head, url, headers, 1);
}

bool IsRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// A Location, made absolute against the address it came from.
std::string Resolve(const std::string& from, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const size_t scheme = from.find("://");
  const size_t pathStart = scheme == std::string::npos ? std::string::npos : from.find('/', scheme + 3);
  const std::string origin = pathStart == std::string::npos ? from : from.substr(0, pathStart);
  if (location.rfind("//", 0) == 0) return from.substr(0, scheme + 1) + location;
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string dir = from.substr(0, from.find_first_of("?#"));
  return dir.substr(0, dir.rfind('/') + 1) + location;
}

std::string StatusOf(const engine::WebRequest& r) {
  std::string line = r.StatusLine();
  if (line.empty()) return "status " + std::to_string(r.ResponseCode());
  // "HTTP/1.1 206 Partial Content" -> "206 Partial Content"
  auto space = line.find(' ');
  return space == std::string::npos ? line : line.substr(space + 1);
}

std::optional<std::string> Header(const engine::WebRequest& r, const char* name) {
  auto v = r.GetResponseHeader(name);
  if (v && v->empty()) return std::nullopt;
  return v;
}

}  // namespace

ServerCheck::ServerCheck(std::string base, bool dev, std::FILE* out) : base_(std::move(base)), dev_(dev), out_(out) {
  while (!base_.empty() && base_.back() == '/') base_.pop_back();
  folder_ = dev ? "assets/package_installer/dev/" : "assets/package_installer/";
}

void ServerCheck::Pass(const std::string& name, const std::string& check, const std::string& answer) {
  ++checks_;
  std::fprintf(out_, "ok    %s: %s: %s\n", name.c_str(), check.c_str(), answer.c_str());
}

void ServerCheck::Fail(const std::string& name, const std::string& check, const std::string& answer) {
  ++checks_;
  ++failures_;
  std::fprintf(out_, "FAIL  %s: %s: %s\n", name.c_str(), check.c_str(), answer.c_str());
}

void ServerCheck::Note(const std::string& name, const std::string& check, const std::string& answer) {
  std::fprintf(out_, "note  %s: %s: %s\n", name.c_str(), check.c_str(), answer.c_str());
}

bool ServerCheck::FetchText(const std::string& name, const std::string& url, std::string& text) {
  std::string at = url;
  for (int hop = 0;; ++hop) {
    Request r = Ask(false, at, {}, 4u << 20);
    const long code = r->ResponseCode();
    if (IsRedirect(code) && hop < 5) {
      auto location = Header(*r, "Location");
      if (!location) {
        Fail(name, "GET", StatusOf(*r) + " without a Location: the installer cannot follow it");
        return false;
      }
      Note(name, "GET", "redirects to " + *location + " (" + StatusOf(*r) + "); the installer follows up to 5 redirects");
      at = Resolve(at, *location);
      continue;
    }
    if (!r->IsDone()) {
      Fail(name, "GET", "more than 4 MiB; the installer reads this file whole");
      return false;
    }
    if (std::string error = r->Error(); !error.empty()) {
      Fail(name, "GET", code >= 400 ? StatusOf(*r) + ": the installer cannot read it" : error);
      return false;
    }
    if (code != 200) {
      Fail(name, "GET", StatusOf(*r) + " where the installer needs 200 OK with the file");
      return false;
    }
    if (auto encoding = Header(*r, "Content-Encoding")) {
      Fail(name, "GET", "sent with Content-Encoding: " + *encoding + ", which the installer does not ask for");
      return false;
    }
    text = r->Text();
    return true;
  }
}

void ServerCheck::CheckUpdateFiles() {
  const std::string versionName = folder_ + "Version.json";
  std::string text;
  if (FetchText(versionName, base_ + "/" + versionName, text)) {
    try {
      Version version = Version::FromJson(text);
      Pass(versionName, "content", "JSON with versionID \"" + version.versionID + "\"");
      const std::string build = folder_ + (dev_ ? "skyloft_installer_dev_" : "skyloft_installer_release_") +
                                version.versionID + ".apk";
      CheckDownload(build, base_ + "/" + build);
    } catch (const std::exception& ex) {
      Fail(versionName, "content", std::string(ex.what()) + "; the installer offers no update");
    }
  }
  const std::string notesName = folder_ + "UpdateContent.txt";
  if (FetchText(notesName, base_ + "/" + notesName, text)) {
    Pass(notesName, "GET", "there (" + MyFramework::ByteSize(static_cast<double>(text.size())) + ")");
  }
}

void ServerCheck::CheckCatalogue(const std::string& path) {
  std::optional<InstallerData> data;
  try {
    data = InstallerData::FromJson(engine::fs::ReadAllText(path));
  } catch (const std::exception& ex) {
    Fail(path, "catalogue", ex.what());
    return;
  }
  if (!data) {
    Fail(path, "catalogue", "the catalogue is null: it lists no package");
    return;
  }
  const std::string packages = base_ + "/packages/environmentapks/";
  for (const auto& [kind, records] : data->installDic) {
    for (const auto& [id, info] : records) {
      if (info.type == 0) {
        if (!info.apkName || info.apkName->empty()) {
          Fail(path, "package " + std::to_string(id), "it has no apkName, so it has no file on the server");
          continue;
        }
        CheckDownload("packages/environmentapks/" + *info.apkName, PackageAddress(packages, info));
      } else if (!info.url || info.url->empty()) {
        Fail(path, "package " + std::to_string(id), "of type " + std::to_string(info.type) + " without a url");
      } else {
        CheckDownload(*info.url, *info.url);
      }
    }
  }
}

void ServerCheck::CheckDownload(const std::string& name, const std::string& startUrl) {
  // HEAD, following redirects as the installer does, each one said.
  std::string url = startUrl;
  Request head;
  for (int hop = 0;; ++hop) {
    head = AskForHeaders(true, url);
    if (!IsRedirect(head->ResponseCode()) || hop >= 5) break;
    auto location = Header(*head, "Location");
    if (!location) {
      Fail(name, "HEAD", StatusOf(*head) + " without a Location: the installer cannot follow it");
      return;
    }
    Note(name, "HEAD", "redirects to " + *location + " (" + StatusOf(*head) + "); the installer follows up to 5 redirects");
    url = Resolve(url, *location);
  }
  const long headCode = head->ResponseCode();
  if (headCode == 0) {
    Fail(name, "HEAD", head->Error());
    return;
  }
  MyFramework::ServerFile file;
  if (MyFramework::RefusesHead(*head)) {
    Note(name, "HEAD", "refused (" + StatusOf(*head) + "); the installer asks for the first byte instead");
    head = AskForHeaders(false, url, {{"Range", "bytes=0-0"}});
  }
  auto announced = MyFramework::AnnouncedFile(*head, url);
  if (auto* reason = std::get_if<std::string>(&announced)) {
    const long code = head->ResponseCode();
    Fail(name, "length", code >= 400 ? StatusOf(*head) + ": the file is not there" : *reason);
    return;
  }
  file = std::get<MyFramework::ServerFile>(announced);
  if (file.length == 0) {
    Fail(name, "length", "0 bytes: the installer takes an empty package for a failed download");
    return;
  }
  Pass(name, "length", std::to_string(file.length) + " bytes (" + MyFramework::ByteSize(static_cast<double>(file.length)) + ")");

  if (!file.validator.empty()) {
    const bool etag = head->GetResponseHeader("ETag") == file.validator;
    Pass(name, "validator", (etag ? "ETag " : "Last-Modified ") + file.validator);
  } else {
    auto weak = Header(*head, "ETag");
    Fail(name, "validator",
         std::string(weak ? "only a weak ETag " + *weak : "no ETag") +
             " and no Last-Modified: a paused or cut download starts again from byte 0");
  }

  // A range in the middle of the file, as a resume asks for it.
  const int64_t first = file.length > 1 ? 1 : 0;
  const int64_t last = std::min<int64_t>(file.length - 1, first + 1);
  const std::string asked = "bytes=" + std::to_string(first) + "-" + std::to_string(last);
  const std::string expected = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(file.length);
  Request range = AskForHeaders(false, url, {{"Range", asked}});
  const long code = range->ResponseCode();
  const std::string rangeCheck = "range request (Range: " + asked + ")";
  if (code == 0) {
    Fail(name, rangeCheck, range->Error());
    return;
  }
  if (auto encoding = Header(*range, "Content-Encoding")) {
    Fail(name, rangeCheck, "sent with Content-Encoding: " + *encoding +
                               " that was not asked for: the installer refuses such a reply");
    return;
  }
  if (code == 200) {
    Fail(name, rangeCheck, "200 OK with the whole file: the server has no Range support, so a paused or cut "
                           "download starts again from byte 0");
    return;
  }
  if (code != 206) {
    Fail(name, rangeCheck, StatusOf(*range) + " where 206 Partial Content was needed");
    return;
  }
  const std::string contentRange = Header(*range, "Content-Range").value_or("");
  if (contentRange != expected) {
    Fail(name, rangeCheck, "206 with Content-Range \"" + contentRange + "\" where \"" + expected + "\" was needed");
    return;
  }
  Pass(name, rangeCheck, "206 Partial Content, Content-Range " + contentRange);

  if (file.validator.empty()) return;
  // A resume of the same version gets the range; one of another version
  // gets the whole file.
  Request same = AskForHeaders(false, url, {{"Range", asked}, {"If-Range", file.validator}});
  const bool byETag = file.validator.front() == '"';
  const std::string other = byETag ? "\"skyloft-check-another-version\"" : "Thu, 01 Jan 1970 00:00:00 GMT";
  Request changed = AskForHeaders(false, url, {{"Range", asked}, {"If-Range", other}});
  if (same->ResponseCode() != 206) {
    Fail(name, "If-Range", "the file's own validator gives " + StatusOf(*same) +
                               " where 206 was needed: every resume starts again from byte 0");
  } else if (changed->ResponseCode() == 206) {
    Fail(name, "If-Range", "ignored: another version's validator still gives 206, so a file that changed on the "
                           "server would be resumed with bytes of its old version");
  } else if (changed->ResponseCode() != 200) {
    Fail(name, "If-Range", "another version's validator gives " + StatusOf(*changed) + " where 200 was needed");
  } else {
    Pass(name, "If-Range", "honoured (206 for this version, 200 for another)");
  }
}

}  // namespace skyloft::cli
