#pragma once

// Draws the light textures of the "Lights" effect (light leaks, lens flares,
// auroras and bokeh fields, all light on black) and their strip icons. Every
// picture comes from a generator seeded with its category and index, so the
// same build draws the same bytes each time.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace effectassets {

enum class LightCategory { Leak = 0, Flare = 1, Aurora = 2, Bokeh = 3 };

struct LightAsset {
  std::string fileName;          // "light_leak7.jpg"
  std::filesystem::path folder;  // relative to resources/
  std::vector<std::uint8_t> bytes;
};

class LightTexturePainter {
 public:
  static constexpr int kTextureWidth = 768;
  static constexpr int kTextureHeight = 512;
  static constexpr int kIconWidth = 96;
  static constexpr int kIconHeight = 64;
  // Textures 1 to kBuiltInCount of each category ship with the program; the
  // others form the "light_textures" pack.
  static constexpr int kBuiltInCount = 5;

  static int textureCount(LightCategory category);
  static std::string textureWord(LightCategory category);  // "light_leak"
  static std::string iconWord(LightCategory category);     // "lightLeakIcon"

  // index counts from 0: the texture "<word><index + 1>.jpg" and its icon.
  static LightAsset texture(LightCategory category, int index);
  static LightAsset icon(LightCategory category, int index);
  static std::vector<LightAsset> all();
};

}  // namespace effectassets
