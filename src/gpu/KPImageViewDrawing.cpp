/*
 * Turns an image size and a view size into a placement, then encodes a four-vertex strip that
 * draws the texture at that placement. The scale matrix ties the parts together:
 * scaleMatrixForScalingMode makes it, encodeTextureDraw hands it to the vertex stage, and
 * drawableRegionOfTexels applies the same scale on the CPU to find the pixels a change reaches.
 * makeResources has to run first, and both draws go through encodeStrip, which encodes nothing
 * while a pipeline, the vertex buffer or the texture is null.
 */
#include "gpu/KPImageViewDrawing.h"

#include <algorithm>
#include <cmath>

#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/ShaderLibrary.h"

namespace kpimageview {

namespace {

// Position x, y and texture coordinate u, v of each strip vertex.
constexpr std::array<float, 16> kVertices = {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0};

}  // namespace

// Only the diagonal is ever changed: m[0] scales x and m[3] scales y. Heights and the view's width
// are divided by, so they must not be zero.
ScaleMatrix scaleMatrixForScalingMode(int32_t mode, plat::Size textureSize, plat::Size viewSize) {
  ScaleMatrix m = {1, 0, 0, 1};
  const float textureAspect = static_cast<float>(textureSize.width) / static_cast<float>(textureSize.height);
  const float viewAspect = static_cast<float>(viewSize.width) / static_cast<float>(viewSize.height);
  switch (mode) {
    // Fits the whole texture inside the view by shrinking one axis. A 100 x 200 texture in a 200 x
    // 200 view has aspects 0.5 and 1, so m[0] becomes 0.5 and bands stay free left and right.
    case 0:
      if (textureAspect < viewAspect) {
        m[0] = textureAspect / viewAspect;
      } else {
        m[3] = viewAspect / textureAspect;
      }
      break;
    // Covers the whole view by enlarging one axis. A 400 x 200 texture in a 200 x 200 view gets
    // m[0] = 2, and what passes clip space is cut off.
    case 1:
      if (textureAspect > viewAspect) {
        m[0] = textureAspect / viewAspect;
      } else {
        m[3] = viewAspect / textureAspect;
      }
      break;
    // Draws one texel per view unit: a texture 100 wide in a view 400 wide gets m[0] = 0.25. Any
    // mode not listed keeps the identity, which stretches the texture over the view.
    case 3:
      m[0] = static_cast<float>(textureSize.width / viewSize.width);
      m[3] = static_cast<float>(textureSize.height / viewSize.height);
      break;
    default:
      break;
  }
  return m;
}

std::optional<plat::gpu::Region> drawableRegionOfTexels(const plat::gpu::Region& texels,
                                                        plat::gpu::Size2D textureSize,
                                                        const ScaleMatrix& matrix,
                                                        plat::gpu::Size2D drawableSize) {
  // Texels around the change that the linear sampler's reads take in.
  constexpr double kSampleReach = 2;
  // The mapping below treats x and y separately, which holds only without off-diagonal terms. No
  // value means the pixels are unknown, whereas an empty region means that no pixel changes.
  if (matrix[1] != 0 || matrix[2] != 0 || textureSize.width == 0 || textureSize.height == 0)
    return std::nullopt;
  if (texels.width == 0 || texels.height == 0) return plat::gpu::Region{};
  // The strip's texture coordinate u spans x from -m0 to m0 in clip space,
  // v spans y from m3 down to -m3; clip y = 1 is the drawable's row 0.
  const auto toPixels = [](double texel, uint32_t texture, float scale, uint32_t drawable) {
    // Texel to clip space to pixel. For a texture 64 wide, scale 0.5 and a drawable 128 wide,
    // texel 14 gives clip -0.28125 and pixel 46, and texel 34 gives pixel 66.
    const double clip = scale * (2 * texel / texture - 1);
    return (clip + 1) / 2 * drawable;
  };
  // The reach is a double, so a region starting at column 0 gives -2 here, which the clamping
  // later brings back to the drawable's edge.
  const double x0 = toPixels(texels.x - kSampleReach, textureSize.width, matrix[0], drawableSize.width);
  const double x1 =
      toPixels(texels.x + texels.width + kSampleReach, textureSize.width, matrix[0], drawableSize.width);
  const double y0 = toPixels(texels.y - kSampleReach, textureSize.height, matrix[3], drawableSize.height);
  const double y1 =
      toPixels(texels.y + texels.height + kSampleReach, textureSize.height, matrix[3], drawableSize.height);
  const auto clamped = [](double pixel, uint32_t limit) {
    // Clamping comes before the cast because converting a negative or too large double to uint32_t
    // is undefined.
    return uint32_t(std::clamp(pixel, 0.0, double(limit)));
  };
  // A pixel to spare on each side, for where its centre falls.
  const uint32_t left = clamped(std::floor(std::min(x0, x1)) - 1, drawableSize.width);
  // With the pixels 46 and 66 from above, left is 45 and right is 67, a width of 22. Taking the
  // smaller and larger end keeps the order right for a negative scale too.
  const uint32_t right = clamped(std::ceil(std::max(x0, x1)) + 1, drawableSize.width);
  const uint32_t top = clamped(std::floor(std::min(y0, y1)) - 1, drawableSize.height);
  const uint32_t bottom = clamped(std::ceil(std::max(y0, y1)) + 1, drawableSize.height);
  // A change wholly outside the drawable has both ends clamped to the same edge. Returning here
  // also keeps the unsigned subtractions below from wrapping.
  if (right <= left || bottom <= top) return plat::gpu::Region{};
  return plat::gpu::Region{left, top, right - left, bottom - top};
}

plat::Rect fittedImageRect(double width, double height, const plat::Rect& viewBounds) {
  const double viewWidth = viewBounds.width(), viewHeight = viewBounds.height();
  // An image flatter than the view takes the full width, any other the full height. A 400 x 200
  // image in a 100 x 100 view at the origin compares 0.5 with 1, so it becomes 100 x 50 at y = 25.
  if (static_cast<float>(height) / static_cast<float>(width) <
      static_cast<float>(viewHeight) / static_cast<float>(viewWidth)) {
    const double fittedHeight = viewWidth * height / width;
    return {viewBounds.x(), (viewHeight - fittedHeight) / 2, viewWidth, fittedHeight};
  }
  const double fittedWidth = viewHeight * width / height;
  return {(viewWidth - fittedWidth) / 2, viewBounds.y(), fittedWidth, viewHeight};
}

Resources makeResources(const KPMetalContext& context, plat::gpu::PixelFormat pixelFormat) {
  Resources resources;
  const auto& device = context.device();
  if (!device) return resources;
  resources.vertexBuffer = device->newBuffer(kVertices.data(), sizeof kVertices);
  resources.sampler = kppass::makeLinearClampSampler(context, "MTLIMGSampler");
  plat::gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "Screen";
  descriptor.vertexFunction = context.library()->makeFunction("vertex_reshape");
  descriptor.fragmentFunction = context.library()->makeFunction("fragment_texture");
  auto& attachment = descriptor.colorAttachment;
  attachment.pixelFormat = pixelFormat;
  attachment.blendingEnabled = true;
  attachment.rgbBlendOperation = plat::gpu::BlendOperation::Add;
  attachment.alphaBlendOperation = plat::gpu::BlendOperation::Add;
  // Colour is mixed by the source's alpha, while the target's alpha is simply replaced by it. A
  // source of 1.0 with alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625 and leaves alpha 0.25.
  attachment.sourceRGBBlendFactor = plat::gpu::BlendFactor::SourceAlpha;
  attachment.destinationRGBBlendFactor = plat::gpu::BlendFactor::OneMinusSourceAlpha;
  attachment.sourceAlphaBlendFactor = plat::gpu::BlendFactor::One;
  attachment.destinationAlphaBlendFactor = plat::gpu::BlendFactor::Zero;
  std::string error;
  resources.pipelineState = device->newRenderPipelineState(descriptor, error);
  if (!resources.pipelineState) plat::logError("Error occurred when making render pipeline state: {}", error);
  // The descriptor is reused, so the second pipeline differs only in its label and in blending
  // being off. Settings meant for both must be made before the first pipeline is built.
  attachment.blendingEnabled = false;
  descriptor.label = "ScreenReplace";
  resources.replacePipelineState = device->newRenderPipelineState(descriptor, error);
  if (!resources.replacePipelineState)
    plat::logError("Error occurred when making render pipeline state: {}", error);
  return resources;
}

namespace {

void encodeStrip(plat::gpu::RenderCommandEncoder& encoder, const Resources& resources,
                 const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline, const ScaleMatrix& matrix,
                 const std::shared_ptr<plat::gpu::Texture>& texture) {
  if (!kppass::pipelineBuilt(pipeline != nullptr, "KPImageViewDrawing")) return;
  if (!resources.vertexBuffer || !texture) return;
  encoder.setRenderPipelineState(pipeline);
  encoder.setVertexBuffer(resources.vertexBuffer, 0, 0);
  // The four floats go to vertex slot 1, beside the strip in slot 0. These slots must agree with
  // what vertex_reshape and fragment_texture declare.
  encoder.setVertexBytes(matrix.data(), sizeof(float) * matrix.size(), 1);
  encoder.setFragmentTexture(texture, 0);
  if (resources.sampler) encoder.setFragmentSamplerState(resources.sampler, 0);
  encoder.drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
}

}  // namespace

void encodeTextureDraw(plat::gpu::RenderCommandEncoder& encoder, const Resources& resources,
                       const ScaleMatrix& matrix, const std::shared_ptr<plat::gpu::Texture>& texture) {
  encodeStrip(encoder, resources, resources.pipelineState, matrix, texture);
}

void encodeTexelFill(plat::gpu::RenderCommandEncoder& encoder, const Resources& resources,
                     const std::shared_ptr<plat::gpu::Texture>& texel) {
  // The identity matrix makes the strip cover all of clip space. The pipeline without blending is
  // needed because a texel with alpha 0 would otherwise leave the old colour in place.
  encodeStrip(encoder, resources, resources.replacePipelineState, {1, 0, 0, 1}, texel);
}

}  // namespace kpimageview
