#pragma once

// The records the dab painter hands to the GPU. Both are read by the shaders
// of src/shaders/brushes.glsl as std430 blocks, so their byte layouts are
// fixed here and checked at compile time.

#include <cstddef>
#include <cstdint>

// One dab, one instance of the painter's instanced draw (vertex buffer 2).
struct BezierDabInstance {
  float opacity = 0;
  float padding0[3] = {};
  // Red, green, blue, alpha in 0 to 1.
  float color[4] = {};
  // Maps the unit quad to normalised device coordinates of the target; column
  // by column.
  float transform[16] = {};
  int32_t tipIndex = 0;
  // std430 aligns the block's members as written above; without this word
  // pickOffsetX would land at 100.
  int32_t padding1 = 0;
  float pickOffsetX = 0;
  float pickOffsetY = 0;
};

static_assert(sizeof(BezierDabInstance) == 112);
static_assert(offsetof(BezierDabInstance, opacity) == 0);
static_assert(offsetof(BezierDabInstance, color) == 16);
static_assert(offsetof(BezierDabInstance, transform) == 32);
static_assert(offsetof(BezierDabInstance, tipIndex) == 96);
static_assert(offsetof(BezierDabInstance, pickOffsetX) == 104);
static_assert(offsetof(BezierDabInstance, pickOffsetY) == 108);

// Fragment buffer 0 of every dab draw.
struct BezierPainterUniforms {
  float cloneDelta[2] = {};
  float clonePoint[2] = {};
  float useDabColor = 0;
  float flipH = 1;
  float flipV = 1;
  float padding = 0;
};

static_assert(sizeof(BezierPainterUniforms) == 32);
static_assert(offsetof(BezierPainterUniforms, cloneDelta) == 0);
static_assert(offsetof(BezierPainterUniforms, clonePoint) == 8);
static_assert(offsetof(BezierPainterUniforms, useDabColor) == 16);
static_assert(offsetof(BezierPainterUniforms, flipH) == 20);
static_assert(offsetof(BezierPainterUniforms, flipV) == 24);
