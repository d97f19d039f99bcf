/*
 * Packs a focus shape's settings into the block of floats that the blur shaders read.
 */
#include "effects/blur/FocusShapeBlock.h"

namespace focusshape {

FocusShapeFSBuffer makeBlock(const Values& values) {
  FocusShapeFSBuffer block{};
  // With aspect 2, a centerX of 0.75 becomes 0.25 x 2 + 0.5 = 1.0, while 0.5 stays put.
  block.centreX = (values.centerX - 0.5f) * values.aspect + 0.5f;
  block.centreY = values.centerY;
  block.outerRadius = values.outerRadius;
  block.innerRadius = values.innerRadius;
  block.invInnerRadius = 1.0f / values.innerRadius;
  block.aspect = values.aspect;
  block.angle = values.angle;
  block.isForeground = values.isForeground ? 1.0f : 0.0f;
  return block;
}

}  // namespace focusshape
