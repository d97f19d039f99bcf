#include "effects/blur/KPCircleDistortFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gpu/KPFilterProjectorInput.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPTexelAlignedInput.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/SamplerState.h"

namespace {

// A pixel column bound, clamped to [0, limit] before it becomes an integer
// (the circle may reach far past the target, or infinitely far).
uint32_t clampedColumn(double x, int limit) {
  return uint32_t(std::clamp(x, 0.0, double(limit)));
}

}  // namespace

KPCircleDistortFilter::KPCircleDistortFilter(std::string shader, Keys keys,
                                             std::shared_ptr<KPMetalContext> context)
    : KPEraserProgramFilter(sizeof(CircleDistortFSBuffer), std::move(context)),
      mShader(std::move(shader)),
      mKeys(keys) {}

CircleDistortFSBuffer KPCircleDistortFilter::makeBlock(plat::Size inputSize) const {
  const double shorter = std::min(inputSize.width, inputSize.height);
  float radius = 0;
  if (const auto published = paramValue(mKeys.radius))
    radius = *published;
  else
    radius = float(double(storeValue(mKeys.radius)) * shorter);
  if (!(radius >= kMinRadiusPixels)) {
    plat::logInfo("{}: radius {} pixels raised to {}", passName(), radius, kMinRadiusPixels);
    radius = kMinRadiusPixels;
  }
  CircleDistortFSBuffer block{};
  block.amount = paramOrStore(mKeys.amount);
  block.centre[0] = float(double(paramValue(mKeys.centreX).value_or(0.5f)) * inputSize.width);
  block.centre[1] = float(double(paramValue(mKeys.centreY).value_or(0.5f)) * inputSize.height);
  block.radius = radius;
  block.invRadius = 1.0f / radius;
  return block;
}

std::vector<KPCircleDistortFilter::Draw> KPCircleDistortFilter::planDraws(
    int width, int height, const CircleDistortFSBuffer& block) {
  const double cx = block.centre[0];
  const double cy = block.centre[1];
  if (width <= 0 || height <= 0 || !std::isfinite(cx) || !std::isfinite(cy) || !(block.invRadius >= 0) ||
      !(block.radius >= 0))
    return {};
  // The fragment moves a pixel while |d| x invRadius < 1; a pixel beyond the
  // larger of the two radii by more than a pixel is surely left alone.
  const double reach = block.invRadius > 0 ? std::max(1.0 / double(block.invRadius), double(block.radius)) + 1
                                           : std::numeric_limits<double>::infinity();
  // Each band's moving columns [first, last): the widest row's, widened by a
  // pixel on either side and then to whole tiles; first == last when the
  // circle misses the band.
  struct Band {
    int top, bottom;
    uint32_t first, last;
  };
  std::vector<Band> bands;
  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    const double nearest = std::clamp(cy, top + 0.5, bottom - 0.5) - cy;
    Band band{top, bottom, 0, 0};
    if (std::abs(nearest) < reach) {
      const double half = std::sqrt(reach * reach - nearest * nearest);
      // Widened out to whole tiles: a tile split between two draws is drawn
      // pixel by pixel under each, slower than one whole tile.
      const uint32_t first = clampedColumn(std::floor(cx - half) - 1, width);
      const uint32_t last = clampedColumn(std::ceil(cx + half) + 1, width);
      if (last > first) {
        band.first = first / kTileColumns * kTileColumns;
        band.last = std::min(uint32_t(width), (last + kTileColumns - 1) / kTileColumns * kTileColumns);
      }
    }
    if (!bands.empty() && bands.back().first == band.first && bands.back().last == band.last)
      bands.back().bottom = bottom;
    else
      bands.push_back(band);
  }
  std::vector<Draw> moving;
  std::vector<Draw> unmoved;
  const auto w = uint32_t(width);
  for (const Band& band : bands) {
    const auto y = uint32_t(band.top);
    const auto rows = uint32_t(band.bottom - band.top);
    if (band.last > band.first) moving.push_back({{band.first, y, band.last - band.first, rows}, true});
    if (band.first > 0) unmoved.push_back({{0, y, band.first, rows}, false});
    if (band.last < w && band.last > band.first)
      unmoved.push_back({{band.last, y, w - band.last, rows}, false});
    if (band.last == band.first && band.first == 0) unmoved.push_back({{0, y, w, rows}, false});
  }
  moving.insert(moving.end(), unmoved.begin(), unmoved.end());
  return moving;
}

bool KPCircleDistortFilter::canSplit(const KPFilterProjectorInput& input) {
  if (!mSplitsDraws || readsSelection() || imageVertices() != kCanvasQuad || !input.target ||
      !KPTexelAlignedInput::mapsTexelForTexel(input.inputImage->size(), input.target->size(),
                                              input.blendInfo))
    return false;
  if (!mUnmovedPipeline && !mUnmovedFailed && metalContext()) {
    std::string error;
    mUnmovedPipeline = kppass::makeRenderPipeline(
        *metalContext(), {"MTLFlt: " + passName() + " unmoved", getVertexShader(), kUnmovedShader}, error);
    plat::gpu::SamplerDescriptor unfiltered;  // nearest, clamped to the edge
    unfiltered.label = "MTLFlt: " + passName() + " unmoved";
    mUnmovedSampler =
        metalContext()->device() ? metalContext()->device()->newSamplerState(unfiltered) : nullptr;
    if (!mUnmovedPipeline || !mUnmovedSampler) {
      // The whole quad drawn at once writes the same pixels, only slower.
      plat::logError("{}: no unmoved {}, drawing whole quads: {}", passName(),
                     mUnmovedPipeline ? "sampler" : "pipeline", error);
      mUnmovedPipeline.reset();
      mUnmovedSampler.reset();
      mUnmovedFailed = true;
    }
  }
  return mUnmovedPipeline != nullptr;
}

void KPCircleDistortFilter::encodeSplitDraws(plat::gpu::RenderCommandEncoder& encoder,
                                             const std::vector<Draw>& draws) {
  bool moving = true;  // the base pass has set the distortion's pipeline
  for (size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].moves != moving) {
      if (draws[i].moves) {
        // planDraws puts every moving draw first; the distortion's pipeline
        // is not set again here.
        plat::logError("{}: a moving draw after an unmoved one, at {}", passName(), i);
        return;
      }
      encoder.setRenderPipelineState(mUnmovedPipeline);
      encoder.setFragmentSamplerState(mUnmovedSampler, 0);
      moving = false;
    }
    encoder.setScissorRect(draws[i].rect);
    if (i + 1 < draws.size()) encoder.drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
  }
}

void KPCircleDistortFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                          const KPFilterProjectorInput& input) {
  mLastDraws.clear();
  if (!input.inputImage) return;
  const CircleDistortFSBuffer block = makeBlock(input.inputImage->size());
  bindBlock(encoder, &block, sizeof(block));
  if (!canSplit(input)) return;
  const plat::Size size = input.target->size();
  std::vector<Draw> draws = planDraws(int(size.width), int(size.height), block);
  // The base pass draws the last one.
  encodeSplitDraws(encoder, draws);
  mLastDraws = std::move(draws);
}
