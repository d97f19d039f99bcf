#pragma once

// A long draw handed to the driver in pieces. The software rasteriser sets up
// and bins a draw's primitives on the calling thread, and its rasteriser
// threads start on binned work only once it is flushed to them; a draw given
// in pieces, each flushed before the next is issued, lets them draw one piece
// while the next is set up. The pieces hold the draw's primitives in their
// order and with their vertex order, so they draw the same pixels.

#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

struct DrawPiece {
  uint32_t vertexStart = 0;
  uint32_t vertexCount = 0;
  bool operator==(const DrawPiece&) const = default;
};

// Vertices of one piece at most.
inline constexpr uint32_t kDrawPieceVertices = 1u << 15;

// The pieces of a draw of `vertexCount` vertices from `vertexStart`: the draw
// whole unless it draws triangles (lists or strips) and holds more than
// `pieceVertices` vertices. A list's pieces hold whole triangles; a strip's
// piece starts on an even vertex of the draw and begins with the two vertices
// before it, so each triangle is drawn once with its winding.
std::vector<DrawPiece> drawPieces(PrimitiveType type, uint32_t vertexStart, uint32_t vertexCount,
                                  uint32_t pieceVertices = kDrawPieceVertices);

}  // namespace plat::gpu
