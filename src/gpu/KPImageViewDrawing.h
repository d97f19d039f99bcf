#pragma once

// What the two canvas views draw alike: the fitted-image rectangle, the
// scale matrix of a scaling mode, the four-vertex buffer, the "Screen"
// pipeline and the one textured draw.

#include <array>
#include <memory>
#include <optional>

#include "gpu/KPMetalContext.h"
#include "platform/gpu/Forward.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/graphics/Geometry.h"

namespace kpimageview {

// Column-major 2 x 2 floats, as the vertex stage reads it.
using ScaleMatrix = std::array<float, 4>;

ScaleMatrix scaleMatrixForScalingMode(int32_t mode, plat::Size textureSize, plat::Size viewSize);
// The pixels of a `drawableWidth` x `drawableHeight` drawable that a texture
// of `textureSize` drawn by encodeTextureDraw with `matrix` can change where
// `texels` of it change (clipped to the drawable, possibly empty); none when
// the matrix turns the texture.
std::optional<plat::gpu::Region> drawableRegionOfTexels(const plat::gpu::Region& texels,
                                                        plat::gpu::Size2D textureSize,
                                                        const ScaleMatrix& matrix,
                                                        plat::gpu::Size2D drawableSize);
// The rectangle an image of w x h takes when fitted into `viewBounds`.
plat::Rect fittedImageRect(double width, double height, const plat::Rect& viewBounds);

struct Resources {
  std::shared_ptr<plat::gpu::Buffer> vertexBuffer;
  std::shared_ptr<plat::gpu::RenderPipelineState> pipelineState;
  // The same drawing, written as it is instead of blended.
  std::shared_ptr<plat::gpu::RenderPipelineState> replacePipelineState;
  std::shared_ptr<plat::gpu::SamplerState> sampler;
};

// Whatever can be made (each null without a device or on failure; a failed
// pipeline is logged).
Resources makeResources(const KPMetalContext& context, plat::gpu::PixelFormat pixelFormat);

// Encodes the strip with the texture; nothing when something is missing.
void encodeTextureDraw(plat::gpu::RenderCommandEncoder& encoder, const Resources& resources,
                       const ScaleMatrix& matrix, const std::shared_ptr<plat::gpu::Texture>& texture);
// Writes the one texel of `texel` over the whole target (within its scissor
// rectangle), as clearing the target to that texel's colour does.
void encodeTexelFill(plat::gpu::RenderCommandEncoder& encoder, const Resources& resources,
                     const std::shared_ptr<plat::gpu::Texture>& texel);

}  // namespace kpimageview
