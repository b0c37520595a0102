// Laid-out texts, kept per label while its text, settings and frame scale
// stay the same (shaping is the dearest part of drawing a label), and where
// a label's layout lands in its rectangle. All layouts share one text
// context, which the renderer sets for the frame's placement.
#pragma once

#include <pango/pango.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/damage_tracker.h"

namespace engine {

class TextBase;

class TextLayouts {
 public:
  struct Layout {
    std::weak_ptr<void> alive;
    std::string key;
    PangoLayout* layout = nullptr;
    PangoRectangle logical{};
    PangoRectangle ink{};
    int lines = 0;
  };
  // Where a label's layout lands, and the clip of a truncated label.
  struct Placement {
    Layout* layout = nullptr;
    double x = 0, y = 0;
    bool truncated = false;
    DestRect truncation;
  };

  TextLayouts();
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;
  ~TextLayouts();

  PangoContext* Context() const { return pango_; }
  // The label laid out into `d` at `frameScale` pixels per unit (the
  // scale moves the hinted metrics). The label must have text and a font.
  Placement Place(const TextBase& text, const DestRect& d, double frameScale);
  // Frees the layouts of labels that are gone.
  void Prune();

 private:
  Layout& LayoutFor(const TextBase& text, const DestRect& d, double frameScale, bool bounded, bool wrap, int column);

  PangoContext* pango_;
  std::unordered_map<const TextBase*, Layout> layouts_;
  std::string keyScratch_;  // the key of the label being looked up
};

}  // namespace engine
