// The keyboard focus ring: a 2-unit ring in the accent colour, 3 units
// outside the rounded edge of the control the event system has selected,
// drawn over everything else of the frame.
#pragma once

#include <cairo.h>

#include <optional>

#include "engine/scene/geometry.h"

namespace engine {

// Colour and shape of the ring.
struct FocusRingStyle {
  static constexpr unsigned kColor = 0x3DA9FCFF;  // the accent
  static constexpr double kWidth = 2;
  static constexpr double kGap = 3;
  static constexpr double kCornerRadius = 8;  // the controls' rounded edge
};

// Draws the ring round a rectangle given in canvas coordinates, on a cairo
// context set up in canvas units with y down from the canvas' top-left.
void DrawFocusRingAround(cairo_t* cr, const Rect& canvasRect);
// Draws the ring round the selected control, when one is selected and shown.
void DrawFocusRing(cairo_t* cr);
// The canvas area (y up, origin at the canvas centre) that the ring of the
// selected control covers, or none when no ring shows: what the renderer
// draws again when the ring moves, appears or goes.
std::optional<Rect> FocusRingBounds();
bool SameRect(const std::optional<Rect>& a, const std::optional<Rect>& b);

}  // namespace engine
