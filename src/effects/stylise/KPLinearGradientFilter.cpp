/*
 * Turns two points, an aspect and an opacity into the uniform block of the linear ramp. For each
 * run resolve gathers the values, makeBlock computes a short segment across the gradient at each
 * point and packs everything, and the encoder gets the ramp and the block.
 */
#include "effects/stylise/KPLinearGradientFilter.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"

namespace {
constexpr float kNudge = 0.001f;
constexpr float kHalfSegment = 0.1f;
}  // namespace

KPLinearGradientFilter::KPLinearGradientFilter(std::shared_ptr<KPMetalContext> context)
    : KPGradientFillFilter("gradientL", "linear_gradient_template", sizeof(LinearGradientFilterFSUniform),
                           std::move(context)) {}

plat::Point KPLinearGradientFilter::nudgedPoint2(plat::Point p1, plat::Point p2) {
  // Points (0.5, 0.2) and (0.5, 0.8) move the second x to about 0.501. Coinciding points are moved
  // on both axes, so the line always has a length and a direction.
  if (p2.x == p1.x) p2.x += kNudge;
  if (p2.y == p1.y) p2.y += kNudge;
  return p2;
}

KPLinearGradientFilter::Resolved KPLinearGradientFilter::resolve(plat::Size inputSize) const {
  const auto store = oZAppData::getAppData()->featureSettings();
  Resolved r;
  r.point1 = pairFor("Point1X", "Point1Y").value_or(store->gradientPoint1());
  // Nudged against the resolved point 1, which may come from the dictionary while point 2 comes
  // from the store.
  r.point2 = nudgedPoint2(r.point1, pairFor("Point2X", "Point2Y").value_or(store->gradientPoint2()));
  r.alpha = opacity();
  r.aspect = aspectFor(inputSize);
  r.blendMode = drawnBlendMode();
  return r;
}

void KPLinearGradientFilter::computeGLParallenLinesPoint1Point2Aspect(plat::Point p1, plat::Point p2,
                                                                      float aspect) {
  const float dy = float(p2.y - p1.y), dx = float(p2.x - p1.x);
  float angle = 0;
  // The squared aspect makes the segment perpendicular in pixels rather than in fractions. For
  // (0.2, 0.2) to (0.6, 0.6) at aspect 2 the tangent is 0.4 / (0.4 * 4) = 0.25, so h is about
  // 0.024 and l about 0.097.
  if (dy != 0) angle = p1.x != p2.x ? std::atan(dy / (dx * aspect * aspect)) : std::numbers::pi_v<float> / 2;
  const float h = kHalfSegment * std::sin(angle);
  const float l = kHalfSegment * std::cos(angle);
  const auto segment = [&](plat::Point p) -> std::array<float, 4> {
    const float x = float(p.x), y = float(p.y);
    // atan gives the same angle for a line and its reverse, so the x order of the points decides
    // which end comes first. Both segments use the same test and therefore face the same way.
    if (p1.x < p2.x) return {x + h, y - l, x - h, y + l};
    return {x - h, y + l, x + h, y - l};
  };
  mParallelLine1 = segment(p1);
  mParallelLine2 = segment(p2);
}

LinearGradientFilterFSUniform KPLinearGradientFilter::makeBlock(const Resolved& r) {
  computeGLParallenLinesPoint1Point2Aspect(r.point1, r.point2, r.aspect);
  LinearGradientFilterFSUniform block{};
  block.point1[0] = float(r.point1.x);
  block.point1[1] = float(r.point1.y);
  block.point2[0] = float(r.point2.x);
  block.point2[1] = float(r.point2.y);
  std::memcpy(block.preLine1, mParallelLine1.data(), sizeof(block.preLine1));
  std::memcpy(block.preLine2, mParallelLine2.data(), sizeof(block.preLine2));
  block.aspect = r.aspect;
  block.gradientAlpha = r.alpha;
  return block;
}

void KPLinearGradientFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                           const KPFilterProjectorInput& input) {
  LinearGradientFilterFSUniform block = makeBlock(resolve(input.inputImage->size()));
  // Without a ramp texture 1 holds the layer itself; zero opacity keeps it from being blended in.
  if (!bindRamp(encoder, input)) block.gradientAlpha = 0;
  bindBlock(encoder, &block, sizeof(block));
}
