#pragma once

// The uniform blocks every projector shader receives, laid out for std430
// (vec2 on 8-byte boundaries) and matching src/shaders/projector.glsl.

#include <cstddef>

struct KPProjectorVertexUniforms {
  // (base width x scale width) / (base height x scale height).
  float aspect = 1;
  // Minus the placement's angle.
  float angle = 0;
  // offset + scale - 1, x then y.
  float shift[2] = {0, 0};
  // 1 / scale, x then y.
  float inverseScale[2] = {1, 1};
};
static_assert(sizeof(KPProjectorVertexUniforms) == 24);
static_assert(offsetof(KPProjectorVertexUniforms, angle) == 4);
static_assert(offsetof(KPProjectorVertexUniforms, shift) == 8);
static_assert(offsetof(KPProjectorVertexUniforms, inverseScale) == 16);

struct KPProjectorFragmentUniforms {
  float alpha = 1;
  float reserved = 0;
  // Input image size in pixels, and its reciprocal.
  float size[2] = {0, 0};
  float inverseSize[2] = {0, 0};
};
static_assert(sizeof(KPProjectorFragmentUniforms) == 24);
static_assert(offsetof(KPProjectorFragmentUniforms, size) == 8);
static_assert(offsetof(KPProjectorFragmentUniforms, inverseSize) == 16);
