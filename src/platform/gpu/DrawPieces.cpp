#include "platform/gpu/DrawPieces.h"

#include <algorithm>

namespace plat::gpu {

std::vector<DrawPiece> drawPieces(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                                  uint32_t pieceVertices) {
  std::vector<DrawPiece> pieces;
  if (type == PrimitiveType::Triangle && pieceVertices >= 3 && vertexCount > pieceVertices) {
    const uint32_t step = pieceVertices / 3 * 3;
    for (uint32_t done = 0; done < vertexCount; done += std::min(step, vertexCount - done))
      pieces.push_back({vertexStart + done, std::min(step, vertexCount - done)});
    return pieces;
  }
  if (type == PrimitiveType::TriangleStrip && pieceVertices >= 4 && vertexCount > pieceVertices) {
    // A piece of n vertices draws n - 2 triangles; an even number keeps the
    // next piece's first triangle on the parity it has in the whole strip.
    const uint32_t triangles = (pieceVertices - 2) & ~1u;
    for (uint32_t first = 0; first + 2 < vertexCount; first += triangles)
      pieces.push_back({vertexStart + first, std::min(triangles + 2, vertexCount - first)});
    return pieces;
  }
  pieces.push_back({vertexStart, vertexCount});
  return pieces;
}

}  // namespace plat::gpu
