/*
 * Draws one camera picture over a whole target in a command buffer of its own. A draw first
 * refreshes the crop coordinates, then hands the images it needs to a run and encodes one
 * four-vertex strip. The semaphore in inFlight_ is shared by the runs and waitUntilDrawn, which is
 * how a caller can block until the GPU has finished.
 */
#include "effects/stylise/KPCameraPass.h"

#include <array>

#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"

namespace {

// Clip-space x and y in the same corner order as the texture coordinates. As a strip the four
// corners make two triangles that cover the whole target; reordering one table alone would twist
// the picture.
constexpr KPCameraPass::Coordinates kPositions{-1, 1, 1, 1, -1, -1, 1, -1};
constexpr KPCameraPass::Coordinates kDrawnOnCoordinates{0, 0, 1, 0, 0, 1, 1, 1};
constexpr const char* kLabel = "KPCameraPass";

}  // namespace

KPCameraPass::KPCameraPass(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)), inFlight_(std::make_shared<plat::Semaphore>(1)) {
  if (!context_ || !context_->device()) return;
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(
      *context_, {kLabel, "camera_fill_vertex_shader", "camera_fill_fragment_shader"}, error);
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  sampler_ = kppass::makeLinearClampSampler(*context_, kLabel);
}

KPCameraPass::~KPCameraPass() = default;

void KPCameraPass::drawMetalTexture(const Draw& draw) {
  if (!context_ || !context_->device() || !draw.camera || !draw.target || !draw.drawnOn) return;
  const plat::Size targetSize = draw.target->size();
  // A live draw without a case changes nothing here: the first one uses kInitialCoordinates, a
  // later one whatever the last still or live draw left.
  if (draw.isStill) {
    coordinates_ = KPCameraFitting::still(targetSize, draw.cameraSize, draw.position);
  } else if (draw.liveCase) {
    coordinates_ = KPCameraFitting::live(targetSize, draw.cameraSize, draw.position, *draw.liveCase);
  }
  const auto& drawnOn = draw.drawnOn;
  kppass::OwnRun run{kLabel, inFlight_, nullptr, nullptr, false};
  // The run co-owns the three images, so they stay alive while it holds them even if the caller
  // drops its own pointers.
  run.keepAlive = std::make_shared<std::array<std::shared_ptr<KPMetalImage>, 3>>(
      std::array<std::shared_ptr<KPMetalImage>, 3>{draw.camera, drawnOn, draw.target});
  const Coordinates coordinates = coordinates_;
  kppass::runOnOwnCommandBuffer(*context_, std::move(run), [&](const auto& commandBuffer) {
    if (!kppass::pipelineBuilt(pipeline_ != nullptr, kLabel)) return;
    plat::gpu::RenderPassDescriptor pass;
    pass.colorAttachment.texture = draw.target->texture();
    pass.colorAttachment.loadAction = plat::gpu::LoadAction::Clear;
    auto encoder = commandBuffer->renderCommandEncoder(pass);
    if (!encoder) return;
    encoder->setLabel(kLabel);
    encoder->setRenderPipelineState(pipeline_);
    encoder->setVertexBytes(kPositions.data(), sizeof(kPositions), 0);
    encoder->setVertexBytes(kDrawnOnCoordinates.data(), sizeof(kDrawnOnCoordinates), 1);
    encoder->setVertexBytes(coordinates.data(), sizeof(coordinates), 2);
    // The stylise functions' common block; the camera pass reads none of it.
    const std::array<float, 6> common{1, 0, float(targetSize.width), float(targetSize.height), 0, 0};
    encoder->setFragmentBytes(common.data(), sizeof(common), 0);
    encoder->setFragmentTexture(drawnOn->texture(), 0);
    encoder->setFragmentTexture(draw.camera->texture(), 1);
    encoder->setFragmentSamplerState(sampler_, 0);
    encoder->setFragmentSamplerState(sampler_, 1);
    encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
    encoder->endEncoding();
  });
}

// Takes the single permit and gives it straight back; without the signal the next draw would block
// for good.
void KPCameraPass::waitUntilDrawn() {
  inFlight_->wait();
  inFlight_->signal();
}
