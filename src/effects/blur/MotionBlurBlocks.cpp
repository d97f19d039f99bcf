/*
 * Computes the parameter blocks for the linear and radial blur shaders from plain values, with no
 * state kept between calls.
 */
#include "effects/blur/MotionBlurBlocks.h"

#include <cmath>

namespace motionblocks {

MotionLinearFSBuffer makeLinear(float stepX, float stepY, bool isForeground) {
  MotionLinearFSBuffer block{};
  block.step[0] = stepX / 3;
  block.step[1] = stepY / 3;
  block.isForeground = isForeground ? 1.0f : 0.0f;
  return block;
}

MotionRadialFSBuffer makeRadial(const RadialValues& values, double inputWidth, double inputHeight) {
  MotionRadialFSBuffer block{};
  block.centre[0] = values.centerX;
  block.centre[1] = values.centerY;
  block.sampleDist = values.sampleDist;
  block.zoomScale = float(double(values.strength) * 0.6 + 0.02);
  // A strength of 0.9 gives t = 0.01, so the 40 angles run from -0.2 to about 0.19 radians. The
  // 0.1 keeps the steps apart at strength 0.
  const auto t = float((double(values.strength) + 0.1) / 100);
  float angle = -20 * t;
  for (int i = 0; i < MotionRadialFSBuffer::kAngles; ++i) {
    block.spinCos[i] = std::cos(angle);
    block.spinSin[i] = std::sin(angle);
    angle += t;
  }
  // The input height must not be zero.
  block.aspect = float(inputWidth / inputHeight);
  block.invAspect = 1 / block.aspect;
  block.sampleStep = values.isSpin ? 1.0f / 40 : 1.0f / 80;
  // The weight counts one sample more than the steps: 40 steps go with 1/41, 80 with 1/81.
  block.sampleWeight = values.isSpin ? 1.0f / 41 : 1.0f / 81;
  block.isSpin = values.isSpin ? 1 : 0;
  block.isForeground = values.isForeground ? 1.0f : 0.0f;
  return block;
}

}  // namespace motionblocks
