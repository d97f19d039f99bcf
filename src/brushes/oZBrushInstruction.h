#pragma once

// One recorded step of the selection brush: a drawn segment (its two ends as
// fractions of the render target, y downward, and the brush in force) or the
// clearing of the selection. The replay of the selection brush redraws the
// image from these records alone.

#include <array>
#include <cstdint>

#include "platform/graphics/Geometry.h"

struct oZBrushInstruction {
  plat::Point strokePoint1;
  plat::Point strokePoint2;
  bool isEndStroke = false;
  float brushSize = 0;
  float brushSmoothness = 0;
  bool brushIsSoft = false;
  // Kept with the record; the replay does not read it.
  float brushPressure = 0;
  // Dab diameter in render-target pixels.
  float pointSize = 0;
  // Kept with the record; the replay does not read it.
  std::array<uint8_t, 4> brushColor{};
  bool isErase = false;
  float fgAspect = 0;
  // A clear carries nothing else.
  bool clearCanvas = false;

  friend bool operator==(const oZBrushInstruction&, const oZBrushInstruction&) = default;
};
