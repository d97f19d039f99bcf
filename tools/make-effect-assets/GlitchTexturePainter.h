#pragma once

// Draws the glitch effect's pictures: the nine overlays "textureVSH1.jpg" to
// "textureVSH9.jpg" (scan lines, noise blocks and tinted streaks on black,
// 512 x 512) and the ten distortion profiles "GlitchType<n>.png" (a dark
// trace on white, 256 wide and 1024 tall, one trace pixel or more in every
// row, its column the row's displacement). Seeded per picture, so the same
// build draws the same bytes.

#include <vector>

#include "LightTexturePainter.h"

namespace effectassets {

class GlitchTexturePainter {
 public:
  static constexpr int kOverlaySide = 512;
  static constexpr int kProfileWidth = 256;
  static constexpr int kProfileHeight = 1024;
  static constexpr const char* kFolder = "glitch";

  // The numbers n of the "GlitchType<n>" profiles.
  static std::vector<int> profileNumbers();
  static LightAsset overlay(int number);  // 1 to 9
  static LightAsset profile(int number);
  static std::vector<LightAsset> all();
};

}  // namespace effectassets
