/*
 * Draws scaled sprites from a cache of ready-made tiles. Draw turns the matrix and the rectangle
 * into a key, walks the tiles under the clip and gets each from TileFor, which finds it in tiles_
 * or has ScaleSpriteArea make it. Each kept tile holds two references, one on its own surface and
 * one on its source, and counts towards pixels_; whatever removes an entry must undo all three.
 * EndFrame advances frame_, the clock that tells which tiles are in use.
 */
#include "engine/render/scaled_sprites.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace engine {

namespace {

// Tiles not drawn for this many frames are let go.
constexpr uint64_t kKeepFrames = 120;
// The largest side of an image surface.
constexpr double kMaxSide = 32767;

}  // namespace

cairo_surface_t* SetScaledAreaSource(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh,
                                     double x, double y, double w, double h) {
  cairo_translate(cr, x, y);
  // Translated first, so x and y are not scaled. From here one unit is one source pixel: an area
  // 32 wide drawn 48 wide gets a factor of 1.5.
  cairo_scale(cr, w / sw, h / sh);
  cairo_surface_t* area = cairo_surface_create_for_rectangle(source, sx, sy, sw, sh);
  cairo_set_source_surface(cr, area, 0, 0);
  // Filter and extend belong to the pattern that cairo_set_source_surface has just made, so they
  // must be set after it. Without the padding, the filter would mix transparent pixels into the
  // area's edges.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  return area;
}

cairo_surface_t* ScaleSpriteArea(cairo_surface_t* source, double sx, double sy, double sw, double sh, int width,
                                 int height, double x, double y, double w, double h) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(out);
  cairo_surface_t* area = SetScaledAreaSource(cr, source, sx, sy, sw, sh, x, y, w, h);
  // Writes the pixels as they are instead of blending them. The padded source has no end, so the
  // paint fills the whole image.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(area);
  cairo_surface_flush(out);
  return out;
}

ScaledSprites::~ScaledSprites() { Clear(); }

void ScaledSprites::Clear() {
  for (auto& [key, tile] : tiles_) {
    cairo_surface_destroy(tile.surface);
    cairo_surface_destroy(key.source);
  }
  tiles_.clear();
  pixels_ = 0;
}

void ScaledSprites::EndFrame() {
  // Sweeps on every 120th frame only. A tile last drawn in frame 1 is 119 frames old at frame 120
  // and stays; the sweep at frame 240 drops it.
  if (++frame_ % kKeepFrames != 0) return;
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    bool stale = frame_ - it->second.lastFrame > kKeepFrames;
    bool orphaned = cairo_surface_get_reference_count(it->first.source) <= 1;
    // Taken before Forget, which erases the entry and so invalidates its iterator.
    auto next = std::next(it);
    if (stale || orphaned) Forget(it);
    it = next;
  }
}

// Undoes what TileFor did when it kept the tile. The erase comes last because the other steps read
// through the iterator.
void ScaledSprites::Forget(std::map<Key, Tile>::iterator it) {
  pixels_ -= it->second.pixels;
  cairo_surface_destroy(it->second.surface);
  cairo_surface_destroy(it->first.source);
  tiles_.erase(it);
}

cairo_surface_t* ScaledSprites::TileFor(const Key& key, int width, int height, bool& kept) {
  auto it = tiles_.find(key);
  if (it != tiles_.end()) {
    // Marks the tile as used in this frame, which also keeps it from being dropped to make room
    // until the frame ends.
    it->second.lastFrame = frame_;
    kept = true;
    return it->second.surface;
  }
  // The tile shows the copy from its own corner on.
  double x = static_cast<double>(key.phaseX) / kPhases - static_cast<double>(key.column) * kTile;
  // Row 1 at phase 32 gives 32 / 64 - 256 = -255.5, so what lies above this tile falls outside its
  // image.
  double y = static_cast<double>(key.phaseY) / kPhases - static_cast<double>(key.row) * kTile;
  cairo_surface_t* surface =
      ScaleSpriteArea(key.source, key.sx, key.sy, key.sw, key.sh, width, height, x, y, key.w, key.h);
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The budget is 4194304 pixels and a full tile has 65536, so exactly 64 full tiles fit.
  if (pixels_ + pixels > kBudgetPixels) {
    // Room is made from tiles not drawn in this frame; when what this
    // frame draws does not fit, the rest is made for each draw.
    for (auto old = tiles_.begin(); old != tiles_.end() && pixels_ + pixels > kBudgetPixels;) {
      auto next = std::next(old);
      // Tiles go in key order, not oldest first, and only until the new one fits.
      if (old->second.lastFrame != frame_) Forget(old);
      old = next;
    }
    if (pixels_ + pixels > kBudgetPixels) {
      kept = false;
      return surface;
    }
  }
  // The source is held while its tiles are kept, so its address names it.
  cairo_surface_reference(key.source);
  pixels_ += pixels;
  // The map stores its own copy of the key, so Draw can go on changing column and row in the one
  // it passed.
  tiles_.emplace(key, Tile{surface, pixels, frame_});
  kept = true;
  return surface;
}

bool ScaledSprites::Draw(cairo_t* cr, cairo_surface_t* source, double sx, double sy, double sw, double sh, double x,
                         double y, double w, double h, double alpha) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  // The area's corner in device pixels, placed to a phase between pixels.
  double left = std::round((m.x0 + x * m.xx) * kPhases), top = std::round((m.y0 + y * m.yy) * kPhases);
  // A start at 10.3 becomes 659 phases: pixel 10, phase 19. Rounding down keeps the phase from 0
  // to 63 for negative starts too: -0.25 is -16 phases, which gives pixel -1, phase 48.
  double pixelX = std::floor(left / kPhases), pixelY = std::floor(top / kPhases);
  Key key{source, sx, sy, sw, sh, w * m.xx, h * m.yy, static_cast<int>(left - pixelX * kPhases),
          static_cast<int>(top - pixelY * kPhases), 0, 0};
  if (!(key.w > 0 && key.h > 0) || !(std::abs(pixelX) < kMaxSide && std::abs(pixelY) < kMaxSide)) return false;
  // The phase adds to the extent: 100 pixels from phase 19 end at about 100.3, so the copy is 101
  // wide. The limit is checked on the doubles, before they are cast to int.
  double copyW = std::ceil(static_cast<double>(key.phaseX) / kPhases + key.w);
  double copyH = std::ceil(static_cast<double>(key.phaseY) / kPhases + key.h);
  if (copyW > kMaxSide || copyH > kMaxSide) return false;
  // An area drawn at its own size on whole pixels is a plain copy already.
  if (key.w == sw && key.h == sh && key.phaseX == 0 && key.phaseY == 0) return false;
  int width = static_cast<int>(copyW), height = static_cast<int>(copyH);

  cairo_save(cr);
  // The rectangle is in user space, so the clip must be set before the matrix is reset. After
  // that, coordinates are device pixels and the clip stays where it was.
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_identity_matrix(cr);
  // Only the tiles under the clip are drawn (made, if need be).
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // Rounded up: a copy 300 wide has two columns, the second 44 wide.
  int columns = (width + kTile - 1) / kTile, rows = (height + kTile - 1) / kTile;
  auto tileIndex = [](double pixel) { return static_cast<int>(std::floor(pixel / kTile)); };
  // The clip's right edge is exclusive, hence the - 1: with pixelX 0, a clip ending at 256 has 255
  // as its last pixel and needs column 0 only.
  int c0 = std::max(0, tileIndex(std::floor(x0) - pixelX)), c1 = std::min(columns - 1, tileIndex(std::ceil(x1) - 1 - pixelX));
  int r0 = std::max(0, tileIndex(std::floor(y0) - pixelY)), r1 = std::min(rows - 1, tileIndex(std::ceil(y1) - 1 - pixelY));
  for (int row = r0; row <= r1; ++row) {
    for (int column = c0; column <= c1; ++column) {
      key.column = column;
      key.row = row;
      int tileW = std::min(kTile, width - column * kTile), tileH = std::min(kTile, height - row * kTile);
      bool kept = false;
      cairo_surface_t* tile = TileFor(key, tileW, tileH, kept);
      // Tiles land on whole device pixels under the identity matrix, so they are copied without
      // being resampled.
      cairo_set_source_surface(cr, tile, pixelX + column * kTile, pixelY + row * kTile);
      cairo_paint_with_alpha(cr, alpha);
      // The context holds its own reference on its source, so a tile that was not kept can be
      // released here. A kept one belongs to tiles_.
      if (!kept) cairo_surface_destroy(tile);
    }
  }
  cairo_restore(cr);
  return true;
}

}  // namespace engine
