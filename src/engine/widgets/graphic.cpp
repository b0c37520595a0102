#include "engine/widgets/graphic.h"

#include <algorithm>

#include "engine/loop/frame_loop.h"
#include "engine/scene/scene_object.h"

namespace engine {

void Graphic::Awake() { RequireRectTransform(GetSceneObject()); }

void Graphic::CrossFadeColor(Color target, float duration, bool /*ignoreTimeScale*/, bool useAlpha, bool useRGB) {
  if (!useRGB && !useAlpha) return;
  Color from = tint_;
  Color to = target;
  if (!useRGB) to = {from.r, from.g, from.b, target.a};
  if (!useAlpha) to.a = from.a;
  uint64_t generation = ++fadeGeneration_;
  auto* obj = GetSceneObject();
  if (duration <= 0 || !obj || !obj->ActiveInHierarchy() || IsDestroyed()) {
    fading_ = false;
    SetTintColor(to);
    return;
  }
  fading_ = true;
  StartRoutine(Fade(generation, from, to, duration));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  // The white is ignored, since useRGB is false and the current channels stay.
  CrossFadeColor(Color{1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

Routine Graphic::Fade(uint64_t generation, Color from, Color to, float duration) {
  float elapsed = 0;
  while (elapsed < duration) {
    if (generation != fadeGeneration_) co_return;
    elapsed += FrameLoop::Main().DeltaTime();
    SetTintColor(Color::Lerp(from, to, std::clamp(elapsed / duration, 0.0f, 1.0f)));
    co_yield NextFrame{};
  }
  if (generation != fadeGeneration_) co_return;
  SetTintColor(to);
  fading_ = false;
}

void Graphic::SetTintColor(Color c) {
  if (tint_ == c) return;
  tint_ = c;
  NoteChange();
}

bool Graphic::HitTest(Vector2 canvasPoint) const {
  auto* rt = GetRectTransform();
  return rt && rt->CanvasRect().Contains(canvasPoint);
}

}  // namespace engine
