/*
 * Loads image sprites through the asset manager and measures label text, answering 0 without a
 * label or font.
 */
#include "ui/ui_tools.h"

#include "engine/render/text_measure.h"
#include "res/ab_mgr.h"

namespace MyFramework {

void UITools::SetIcon(engine::Image* img, const std::string& path) {
  if (path.empty()) {
    img->sprite = nullptr;
    return;
  }
  // The load may outlast the image, so the callback checks this token before using img.
  std::weak_ptr<void> alive = img->AliveToken();
  ABMgr::Instance().LoadResAsync<engine::Sprite>(path, [img, alive](std::shared_ptr<engine::Sprite> sprite) {
    if (!alive.expired()) img->sprite = std::move(sprite);
  });
}

float UITools::GetTextWidth(const engine::TextBase* txt, const std::string& content) {
  if (!txt || !txt->font) return 0;
  return engine::GetTextWidth(*txt, content);
}

}  // namespace MyFramework
