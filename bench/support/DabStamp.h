#pragma once

// What the dab benchmarks share: for the CPU references, bilinear sampling
// of an RGBA8 image and the pixel box a dab record's quad covers; for the
// floors, the painter's instanced dab draw with a fragment that reads its
// tip once and writes it.

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brushes/BezierDabInstance.h"
#include "gpu/KPMetalContext.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"

namespace benchdab {

struct Texel {
  float r, g, b, a;
};

// Bilinear, clamped to the edge, texel centres at half-integers; 0 to 1.
inline Texel sample(const cv::Mat& image, float u, float v) {
  const float x = std::clamp(u * image.cols - 0.5f, 0.0f, image.cols - 1.0f);
  const float y = std::clamp(v * image.rows - 0.5f, 0.0f, image.rows - 1.0f);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = std::min(x0 + 1, image.cols - 1), y1 = std::min(y0 + 1, image.rows - 1);
  const float fx = x - x0, fy = y - y0;
  Texel result{};
  float* out = &result.r;
  for (int c = 0; c < 4; ++c) {
    const auto at = [&](int yy, int xx) { return static_cast<float>(image.ptr<uint8_t>(yy)[4 * xx + c]); };
    const float top = at(y0, x0) + (at(y0, x1) - at(y0, x0)) * fx;
    const float bottom = at(y1, x0) + (at(y1, x1) - at(y1, x0)) * fx;
    out[c] = (top + (bottom - top) * fy) / 255.0f;
  }
  return result;
}

// The pixels of a target of `size` that the dab's quad covers, clipped to it.
inline cv::Rect dabBox(const BezierDabInstance& dab, cv::Size size) {
  const float* m = dab.transform;
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const auto& [u, v] :
       {std::pair{-1.f, -1.f}, std::pair{1.f, -1.f}, std::pair{-1.f, 1.f}, std::pair{1.f, 1.f}}) {
    const float x = (m[0] * u + m[4] * v + m[12] + 1) / 2 * static_cast<float>(size.width);
    const float y = (1 - (m[1] * u + m[5] * v + m[13])) / 2 * static_cast<float>(size.height);
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
    bottom = std::max(bottom, y);
  }
  return cv::Rect(cv::Point(static_cast<int>(left), static_cast<int>(top)),
                  cv::Point(static_cast<int>(right) + 1, static_cast<int>(bottom) + 1)) &
         cv::Rect(0, 0, size.width, size.height);
}

// The painter's dab vertex stage with a fragment that reads its tip once and
// writes it; null with the reason in `error`.
inline std::shared_ptr<plat::gpu::RenderPipelineState> makeFloorDabPipeline(const KPMetalContext& context,
                                                                            std::string& error) {
  static constexpr const char* kFloorFragment = R"(
//! fragment dab_floor_fragment
layout(binding = 0) uniform sampler2D tip;
layout(location = 0) in vec2 tipCoord;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(tip, tipCoord); }
)";
  const auto library = context.device()->newLibraryWithSource(kFloorFragment, error);
  plat::gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "dab floor";
  descriptor.vertexFunction = context.library()->makeFunction("bezier_painter_vertex_shader");
  descriptor.fragmentFunction = library ? library->makeFunction("dab_floor_fragment") : nullptr;
  return context.device()->newRenderPipelineState(descriptor, error);
}

// One instanced draw of `dabs` into `target` on a command buffer of its own,
// committed, as the painter commits one per segment.
inline void drawFloorDabs(const KPMetalContext& context,
                          const std::shared_ptr<plat::gpu::RenderPipelineState>& pipeline,
                          const std::shared_ptr<plat::gpu::Texture>& target,
                          const std::shared_ptr<plat::gpu::Texture>& tip,
                          const std::vector<BezierDabInstance>& dabs) {
  static constexpr std::array<float, 8> kCorners{-1, 1, 1, 1, -1, -1, 1, -1};
  static constexpr std::array<float, 8> kTipCoordinates{0, 0, 1, 0, 0, 1, 1, 1};
  auto buffer = context.newCommandBuffer();
  plat::gpu::RenderPassDescriptor pass;
  pass.colorAttachment.texture = target;
  pass.colorAttachment.loadAction = plat::gpu::LoadAction::Load;
  auto encoder = buffer->renderCommandEncoder(pass);
  encoder->setRenderPipelineState(pipeline);
  encoder->setVertexBytes(kCorners.data(), sizeof(kCorners), 0);
  encoder->setVertexBytes(kTipCoordinates.data(), sizeof(kTipCoordinates), 1);
  encoder->setVertexBytes(dabs.data(), sizeof(BezierDabInstance) * dabs.size(), 2);
  encoder->setFragmentTexture(tip, 0);
  encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4, static_cast<uint32_t>(dabs.size()));
  encoder->endEncoding();
  buffer->commit();
}

}  // namespace benchdab
