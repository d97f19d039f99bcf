#pragma once

// The fragment blocks of the motion and zoom blur passes and how their
// values are formed, apart from the passes so that their layouts and
// roundings are fixed by themselves.

#include <cstddef>
#include <cstdint>

struct MotionLinearFSBuffer {
  // The blur step over 3, in texture coordinates.
  float step[2];
  float isForeground;
  float padding;
};
static_assert(sizeof(MotionLinearFSBuffer) == 16);
static_assert(offsetof(MotionLinearFSBuffer, isForeground) == 8);

struct MotionRadialFSBuffer {
  static constexpr int kAngles = 40;
  // Fractions of the layer.
  float centre[2];
  float sampleDist;
  float zoomScale;
  float spinCos[kAngles];
  float spinSin[kAngles];
  float aspect;
  float invAspect;
  float sampleStep;
  float sampleWeight;
  int32_t isSpin;
  float isForeground;
};
static_assert(sizeof(MotionRadialFSBuffer) == 360);
static_assert(offsetof(MotionRadialFSBuffer, sampleDist) == 8);
static_assert(offsetof(MotionRadialFSBuffer, zoomScale) == 12);
static_assert(offsetof(MotionRadialFSBuffer, spinCos) == 16);
static_assert(offsetof(MotionRadialFSBuffer, spinSin) == 176);
static_assert(offsetof(MotionRadialFSBuffer, aspect) == 336);
static_assert(offsetof(MotionRadialFSBuffer, invAspect) == 340);
static_assert(offsetof(MotionRadialFSBuffer, sampleStep) == 344);
static_assert(offsetof(MotionRadialFSBuffer, sampleWeight) == 348);
static_assert(offsetof(MotionRadialFSBuffer, isSpin) == 352);
static_assert(offsetof(MotionRadialFSBuffer, isForeground) == 356);

namespace motionblocks {

MotionLinearFSBuffer makeLinear(float stepX, float stepY, bool isForeground);

struct RadialValues {
  float centerX = 0.5f;
  float centerY = 0.5f;
  float sampleDist = 0.1f;
  float strength = 0.5f;
  bool isSpin = false;
  bool isForeground = true;
};
// The block for an input of inputWidth x inputHeight pixels. The angles run
// from -20t to +19t in steps of t = (strength + 0.1) / 100, accumulated in
// single precision.
MotionRadialFSBuffer makeRadial(const RadialValues& values, double inputWidth, double inputHeight);

}  // namespace motionblocks
