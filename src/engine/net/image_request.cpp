// The image request on its own, so only a program that fetches images links
// the image codecs it decodes with.
#include "engine/image/texture_io.h"
#include "engine/net/web_request.h"

namespace engine {

std::shared_ptr<WebRequest> WebRequest::Image(std::string url) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), Method::Get, &DecodeImage));
}

}  // namespace engine
