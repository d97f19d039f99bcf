#pragma once

// A quadrilateral over the current layer: its corners TL, TR, BR, BL
// (clockwise) in fractions of the layer as placed and in canvas-view points,
// and as the free transform's corners in the layer's clip coordinates.
// Main thread only (it reads the canvas placement).

#include <array>

#include "effects/blur/KPFreeTransformParams.h"
#include "platform/graphics/Geometry.h"

class KPLayerQuad {
 public:
  using Corners = std::array<plat::Point, 4>;
  static constexpr Corners kRestCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

  // Layer fractions to view points, and back; a corner the canvas cannot
  // place keeps its previous value.
  void convertToViewVertices();
  void convertToTextureVertices();
  // The corners in clip coordinates, x = 2u - 1 and y = 2v - 1.
  KPFreeTransformParams clipParams() const;

  Corners coordinates = kRestCorners;
  Corners vertices{};
};
