/*
 * Computes how far an image must be enlarged to cover its frame after a turn, and draws the turned
 * image with one GPU pass. All the geometry rests on inscribedFactor: the inscribed rectangle is
 * the size times that factor, the enlargement is its inverse, and the transform matrix uses the
 * enlargement. These functions are static and need no device. The drawing methods use the pipeline
 * and buffers made in the constructor, and share one semaphore with waitUntilIdle.
 */
#include "transform/KPImageStraightner.h"

#include <cmath>
#include <numbers>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPPlacementMatrix.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

using namespace plat::gpu;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Into 0..π/2 with the same |sin| and |cos| as the angle modulo π.
float foldedAngle(float angle) {
  // Each step is applied once, without a loop, so the input should lie within one full turn of
  // zero. For example, 200° becomes −20° and then 20°, and 120° becomes 60°.
  if (angle > kPi) angle = kPi - angle;
  if (angle <= -kPi) angle += kPi;
  angle = std::fabs(angle);
  if (angle > kPi / 2) angle = kPi - angle;
  return angle;
}

// Gives the factor by which a rectangle must shrink so that, turned by the angle, it still fits
// inside its original outline. The shorter side sets the limit. For 400 by 300 at 30° the half
// sides are 200 and 150, so it is 150 / (200 · 0.5 + 150 · 0.866), about 0.652.
float inscribedFactor(plat::Size size, float angle) {
  const float theta = foldedAngle(angle);
  const auto a = static_cast<float>(size.width / 2);
  const auto b = static_cast<float>(size.height / 2);
  const float shorter = a <= b ? a : b;
  const float longer = a <= b ? b : a;
  const float denominator = longer * std::sin(theta) + shorter * std::cos(theta);
  // An empty size makes the denominator 0 and gets the neutral factor 1.
  return denominator > 0 ? shorter / denominator : 1.0f;
}

}  // namespace

KPImageStraightner::KPImageStraightner(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {
  // Without a device the GPU members stay null, while the static geometry functions still work.
  if (!context_ || !context_->device()) return;
  sampler_ = kppass::makeLinearClampSampler(*context_, "ImageStraightner");
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(
      *context_, {"ImageStraightner", "straightner_vertex_shader", "straightner_fragment_shader"}, error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  const auto& device = context_->device();
  vertexBuffer_ = device->newBuffer(kCorners.data(), sizeof(kCorners));
  textureBuffer_ = device->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
  invertedTextureBuffer_ = device->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
}

KPImageStraightner::~KPImageStraightner() = default;

plat::Rect KPImageStraightner::computeInscribedRectAndAngle(plat::Rect rect, float angle) {
  // Both sides shrink by the same factor around the rectangle's centre, so aspect and centre are
  // kept: 400 by 300 at 30° gives about 261 by 195.7.
  const float k = inscribedFactor(rect.size, angle);
  const double width = std::fabs(k * rect.size.width);
  const double height = std::fabs(k * rect.size.height);
  const double cx = rect.origin.x + rect.size.width / 2;
  const double cy = rect.origin.y + rect.size.height / 2;
  return {cx - width / 2, cy - height / 2, width, height};
}

float KPImageStraightner::getScaleForAngleWithInputSize(float angle, plat::Size size) {
  const auto inscribed = computeInscribedRectAndAngle({0, 0, size.width, size.height}, angle);
  if (inscribed.size.width <= 0) return 1.0f;
  // The inverse of the inscribed factor, about 1.53 for 400 by 300 at 30°. The lower bound keeps
  // rounding from taking it just under 1, which would uncover the edges.
  return std::max(1.0f, static_cast<float>(size.width / inscribed.size.width));
}

oZMatrix4x4 KPImageStraightner::computeTransformMatrixForAngle(plat::Size imageSize, float angle) {
  // The height must not be zero. The turn is done in a space as wide as the aspect, because
  // turning the −1 to 1 square directly would skew an image that isn't square.
  const auto aspect = static_cast<float>(imageSize.width / imageSize.height);
  const float s = getScaleForAngleWithInputSize(angle, imageSize);
  const float c = std::cos(angle);
  const float n = std::sin(angle);
  // Row-vector form: scale by (aspect·s, −s), then turn counter-clockwise.
  oZMatrix4x4 turn;
  float* m = turn.getMatrix();
  m[0] = aspect * s * c;
  m[1] = aspect * s * n;
  m[4] = s * n;
  m[5] = -s * c;
  m[10] = 1;
  m[15] = 1;
  oZMatrix4x4 projection;
  // Brings −aspect to aspect back to −1 to 1 after the turn. At angle 0 the corner (1, 1) becomes
  // (aspect, −1) and then (1, −1), so the matrix also flips the image vertically.
  projection.setOrthoLeftRightBottomTopNearFar(-aspect, aspect, -1, 1, -1, 1);
  oZMatrix4x4 result;
  result.MultiplyWith(turn, projection);
  return result;
}

void KPImageStraightner::convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out) {
  kpplacement::convertToGLMatrix(matrix, out);
}

void KPImageStraightner::straightenImageAtAngleOnTarget(const std::shared_ptr<KPMetalImage>& source,
                                                        float angle,
                                                        const std::shared_ptr<KPMetalImage>& target) {
  if (!context_ || !target || !target->texture()) return;
  kppass::runOnOwnCommandBuffer(*context_, {"ImageStraightner", inFlightSemaphore_, nullptr, nullptr, false},
                                [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
                                  // Leaving the callback at this check or the next one encodes no
                                  // draw, so the target is not filled.
                                  if (!kppass::pipelineBuilt(pipeline_ != nullptr, "KPImageStraightner"))
                                    return;
                                  if (!source || !source->texture()) return;
                                  const auto matrix =
                                      computeTransformMatrixForAngle(source->size(), angle).convertToMetal();
                                  RenderPassDescriptor pass;
                                  pass.colorAttachment.texture = target->texture();
                                  // Earlier content of the target is discarded, and pixels the
                                  // quad doesn't reach stay transparent.
                                  pass.colorAttachment.loadAction = LoadAction::Clear;
                                  pass.colorAttachment.clearColor = {0, 0, 0, 0};
                                  auto encoder = commandBuffer->renderCommandEncoder(pass);
                                  if (!encoder) return;
                                  encoder->setRenderPipelineState(pipeline_);
                                  // Slots 0, 1 and 2 carry corners, texture coordinates and
                                  // matrix, and have to match the vertex shader's arguments.
                                  encoder->setVertexBuffer(vertexBuffer_, 0, 0);
                                  encoder->setVertexBuffer(textureBuffer_, 0, 1);
                                  encoder->setVertexBytes(matrix.data(), sizeof(matrix), 2);
                                  encoder->setFragmentTexture(source->texture(), 0);
                                  encoder->setFragmentSamplerState(sampler_, 0);
                                  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
                                  encoder->endEncoding();
                                });
}

std::shared_ptr<KPMetalImage> KPImageStraightner::straightenImageAtAngle(
    const std::shared_ptr<KPMetalImage>& source, float angle) {
  if (!source) return nullptr;
  const auto size = source->size();
  const auto inscribed = computeInscribedRectAndAngle({0, 0, size.width, size.height}, angle);
  // Sizes are rounded down to whole pixels and kept at 1 or more, so 261 by 195.7 becomes 260 by
  // 195 if the exact width is just under 261.
  auto target = KPMetalImage::createWithSize(
      {std::max(1.0, std::floor(inscribed.size.width)), std::max(1.0, std::floor(inscribed.size.height))});
  straightenImageAtAngleOnTarget(source, angle, target);
  // Returned as soon as the pass is committed; call waitUntilIdle before reading its pixels on the
  // CPU.
  return target;
}

void KPImageStraightner::waitUntilIdle() {
  // The only permit is free once the last pass has finished. It is given back at once, or the next
  // pass would wait forever.
  inFlightSemaphore_->wait();
  inFlightSemaphore_->signal();
}
