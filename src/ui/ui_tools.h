// Small helpers of the UI: an icon loaded into an image by asset path, and
// the width of a text in a label's font.
#pragma once

#include <string>

#include "engine/widgets/image.h"
#include "engine/widgets/text.h"

namespace MyFramework {

class UITools {
 public:
  // An empty path clears the image's sprite at once. Otherwise the sprite at
  // `path` ("package/asset") loads asynchronously and the image shows it
  // when it arrives (none when the package lacks it); a load that fails in
  // the loader never arrives and the image keeps its sprite. Two calls in a
  // row: the load that completes last wins. An image destroyed before its
  // load completes is left alone.
  static void SetIcon(engine::Image* img, const std::string& path);
  // The width in pixels of `content` in `txt`'s font at its size: the sum of
  // each UTF-16 unit's whole-pixel advance; 0 without a font.
  static float GetTextWidth(const engine::TextBase* txt, const std::string& content);
};

}  // namespace MyFramework
