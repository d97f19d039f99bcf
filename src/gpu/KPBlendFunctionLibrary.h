#pragma once

// The 18 blend modes as shader functions, written once in
// src/shaders/compositor.glsl: their names, and the shared text that programs
// generated at run time copy in so that every compositing pass blends alike.

#include <cstdint>
#include <string>

class KPBlendFunctionLibrary {
 public:
  static constexpr int kModeCount = 18;

  // "blendPixels" followed by the mode's key ("blendPixelsColorDodge"); empty
  // outside 0..17.
  static std::string functionName(int32_t mode);
  // The image blender's fragment function of the mode
  // ("blender_color_dodge_fragment_shader"); empty outside 0..17.
  static std::string imageBlenderFragmentName(int32_t mode);
  // The YIQ constants, colour conversions and the 18 functions.
  static const std::string& text();
};
