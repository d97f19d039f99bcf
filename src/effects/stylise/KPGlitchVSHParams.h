#pragma once

// One of the nine VSH glitch presets: the overlay picture, two distortion
// profiles with their weights, and how much the channels shake and slide.
// `textureAlpha` is kept with the preset but no pass reads it; the shader
// learns of `textureBlendMode` only whether it is 3 (screen) or not.

#include <array>
#include <string>

struct KPGlitchVSHParams {
  std::string textureName;
  float textureAlpha = 0;
  std::string distortName1;
  std::string distortName2;
  float weight1 = 0;
  float weight2 = 0;
  float channelShake = 0;
  float vShiftR = 0;
  float vShiftG = 0;
  float vShiftB = 0;
  float textureOpacity = 0;
  int textureBlendMode = 0;

  static std::array<KPGlitchVSHParams, 9> presets();
};
