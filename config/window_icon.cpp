#include <algorithm>
#include <cmath>

#include "config/app_config.h"

namespace wispane::config {

namespace {

constexpr int kSize = 32;
constexpr int kSamples = 4;  // per axis, for smooth edges

struct Rgb {
  double r, g, b;
};
constexpr Rgb kTile{0x06, 0x27, 0x1B};
constexpr Rgb kMark{0x76, 0xE3, 0xB1};

bool in_round_rect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  const double cx = std::clamp(x, x0 + radius, x1 - radius);
  const double cy = std::clamp(y, y0 + radius, y1 - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The brand mark: a screen outline holding an eye, a short bar under it.
bool in_mark(double x, double y) {
  const bool screen = in_round_rect(x, y, 6, 6.5, 26, 21.5, 2.5) && !in_round_rect(x, y, 8, 8.5, 24, 19.5, 1);
  const bool eye = in_ellipse(x, y, 16, 14, 6, 3.6) && !in_ellipse(x, y, 16, 14, 4.6, 2.3);
  const bool pupil = in_ellipse(x, y, 16, 14, 1.6, 1.6);
  const bool bar = in_round_rect(x, y, 11.5, 23.5, 20.5, 25.5, 1);
  return screen || eye || pupil || bar;
}

}  // namespace

WindowIcon default_window_icon() {
  WindowIcon icon;
  icon.width = kSize;
  icon.height = kSize;
  icon.rgba.resize(kSize * kSize * 4);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      int tile = 0, mark = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = px + (sx + 0.5) / kSamples, y = py + (sy + 0.5) / kSamples;
          if (!in_round_rect(x, y, 0, 0, kSize, kSize, 7)) continue;
          ++tile;
          if (in_mark(x, y)) ++mark;
        }
      }
      uint8_t* out = &icon.rgba[(py * kSize + px) * 4];
      if (tile == 0) continue;  // transparent outside the tile
      const double m = static_cast<double>(mark) / tile;
      out[0] = static_cast<uint8_t>(std::lround(kTile.r + (kMark.r - kTile.r) * m));
      out[1] = static_cast<uint8_t>(std::lround(kTile.g + (kMark.g - kTile.g) * m));
      out[2] = static_cast<uint8_t>(std::lround(kTile.b + (kMark.b - kTile.b) * m));
      out[3] = static_cast<uint8_t>(std::lround(255.0 * tile / (kSamples * kSamples)));
    }
  }
  return icon;
}

}  // namespace wispane::config
