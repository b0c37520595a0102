// The common base of everything drawn on a canvas (images, text labels).
//
// A graphic has its own colour (set in the template) and a tint that colour
// cross-fades move over time (what buttons change with their state); it is
// drawn in their product. Pointer hits land only on graphics that are raycast
// targets.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/image/color.h"
#include "engine/widgets/material.h"
#include "engine/widgets/ui_behaviour.h"

namespace engine {

class Graphic : public UIBehaviour {
 public:
  Graphic() = default;

  Noted<Color> color{this, Color::White()};
  Noted<bool> raycastTarget{this, true};
  std::shared_ptr<Material> material;

  const Color& GetColor() const { return color; }
  void SetColor(Color c) { color = c; }
  // The tint moved by the cross-fades (white at start).
  Color TintColor() const { return tint_; }
  void SetTintColor(Color c);
  // What is drawn: the colour times the tint.
  Color DisplayColor() const { return color * tint_; }

  // Moves the tint to `target` over `duration` seconds of frame-loop time
  // (at once for 0, or when the object is inactive). With useAlpha false
  // the tint keeps its alpha; with useRGB false it keeps its colour. A new
  // cross-fade replaces one under way.
  void CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
  void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
  bool IsCrossFading() const { return fading_; }

  // Whether a canvas point lies on this graphic (inside its rectangle).
  virtual bool HitTest(Vector2 canvasPoint) const;

  void Awake() override;

 protected:
  Graphic(const Graphic& o)
      : UIBehaviour(o), color(o.color), raycastTarget(o.raycastTarget), material(o.material), tint_(o.tint_) {}

 private:
  Routine Fade(uint64_t generation, Color from, Color to, float duration);

  Color tint_ = Color::White();
  uint64_t fadeGeneration_ = 0;
  bool fading_ = false;
};

}  // namespace engine
