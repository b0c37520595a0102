// The picture of a device notice (Window::ShowNotice): the text in white on
// a dark rounded box, at a size for a window `scale` times the canvas's
// reference size. The window draws it over the frame, never into it.
#pragma once

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace engine {

// A new ARGB image surface (premultiplied) the size of the box; the caller
// destroys it.
cairo_surface_t* PaintDeviceNotice(const std::string& text, double scale);

}  // namespace engine
