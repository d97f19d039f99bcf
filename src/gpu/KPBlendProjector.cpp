/*
 * Draws one layer image as a quad over a target, combining it with a bottom image and an optional
 * mask in a program generated for the blend mode. Each draw first drops programs that no longer
 * fit, then finds which inputs sit on the target's pixel grid, fills the uniforms and, where
 * possible, a channel lookup table, and only then picks the program, because the table and the
 * mask decide its text. The render pass is opened last, so a draw that fails earlier leaves the
 * target untouched. The form without a command buffer wraps the other one in a buffer of its own.
 */
#include "gpu/KPBlendProjector.h"

#include <fmt/format.h>

#include "gpu/KPChannelTable.h"
#include "gpu/KPCompositorTemplates.h"
#include "gpu/KPLayerAdjust.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMultiLayerBlender.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPPixelGrid.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;
using kpcompositor::replaceAll;

namespace {
// One (u, v) pair per strip vertex, in the order of the quad's corners. With kFullTargetCorners
// the first corner (-1, -1) gets (0, 1) and the third (-1, 1) gets (0, 0), so v runs against the y
// axis.
constexpr float kTextureCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

bool validMode(int32_t mode) {
  return mode >= 0 && mode < KPBlendFunctionLibrary::kModeCount;
}
}  // namespace

// The channel table is built from context_, not from the parameter, which has already been moved
// from; this relies on context_ being declared before channelTable_. Without a device the samplers
// and buffers stay null, and the draw method returns on the same condition before using them.
KPBlendProjector::KPBlendProjector(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)),
      inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)),
      channelTable_(std::make_unique<KPChannelTable>(context_)) {
  if (!context_ || !context_->device()) return;
  mSampleState_ = kppass::makeLinearClampSampler(*context_, "BlendProjector");
  SamplerDescriptor nearest;
  nearest.label = "BlendProjectorOnPixels";
  mNearestSampleState_ = context_->device()->newSamplerState(nearest);
  mTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mInvertedTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
}

KPBlendProjector::~KPBlendProjector() = default;

// Must run before pipelineForMode: a program's slot is keyed by mode and input bits alone, so a
// program made for another adjustment kind or merge choice would otherwise be reused. No
// adjustment counts as type 0. Clearing attempted_ as well gives modes that failed to build
// another try.
void KPBlendProjector::initPipelines(const std::shared_ptr<KPLayerAdjust>& layerAdjust) {
  const uint64_t type = layerAdjust ? layerAdjust->type() : 0;
  if (pipelinesIntitialized_ && compiledForMerge_ == useForMerge_ && type == lastLayerAdjustType_) return;
  pipelinesIntitialized_ = true;
  compiledForMerge_ = useForMerge_;
  lastLayerAdjustType_ = type;
  mPipelineState_ = {};
  attempted_ = {};
}

std::string KPBlendProjector::programForBlendMode(int32_t mode,
                                                  const std::shared_ptr<KPLayerAdjust>& layerAdjust,
                                                  unsigned onPixels) const {
  // Each step replaces a marker in the template, and the order matters. The adjustment text goes
  // in first because it contains markers of its own, such as BLEND_PIXELS_NORMAL, which the later
  // steps must still find.
  std::string text = kpcompositor::blendProjectorTemplate();
  // An input on the pixel grid is read through the nearest sampler bound at
  // its unit: the texel under a texel centre, as the filtered read gives it.
  replaceAll(text, "TOP_FETCH", "texture");
  replaceAll(text, "BOTTOM_FETCH", "texture");
  // Without a mask every pixel passes: the factor is 1, and nothing is read.
  replaceAll(text, "MASK_PIXEL",
             (onPixels & kUnmasked) ? "vec4(1.0)" : "texture(maskTexture, texCoordinateRotated)");
  const uint64_t type = layerAdjust ? layerAdjust->type() : 0;
  // Only types 1 to 17 bring shader code; for the rest both markers are emptied and the top pixel
  // is blended as it is.
  if (type >= 1 && type <= 17) {
    const bool tabled = (onPixels & kChannelTable) != 0;
    // Binding 3 is the unit at which the draw binds the table's texture; the two must change
    // together.
    std::string definition =
        tabled ? "layout(binding = 3) uniform sampler2D channelTable;\n" + KPChannelTable::lookupFunction()
               : layerAdjust->getAdjustFunctionDefinition();
    replaceAll(definition, "MLBlenderFSBuffer", "BlendProjectorFSBuffer");
    replaceAll(text, "ADJUST_FUNCTION_IF_NEEDED", definition);
    // As on screen: the adjusted colour is blended once, by the layer's
    // alpha; unless it is taken outright the composite keeps the alpha below.
    std::string apply =
        tabled ? "vec4 adjustedPixel = vec4(lookUpEachChannel(channelTable, pixelBot.rgb), pixelBot.a);\n"
               : fmt::format("vec4 adjustedPixel = {}(pixelTop, pixelBot, topTexture, 0);\n",
                             layerAdjust->getAdjustFunctionName());
    // The first form replaces the top colour and lets the program go on to the layer's blend mode.
    // The second writes the final colour and returns, so the code after the marker is not reached.
    apply +=
        layerAdjust->ignoreAlpha()
            ? "  pixelTop = adjustedPixel;"
            : "  fragColor = vec4(BLEND_PIXELS_NORMAL(adjustedPixel, pixelBot, alpha).rgb, pixelBot.a);\n"
              "  return;";
    replaceAll(text, "ADJUST_TOP_PIXEL_IF_NEEDED", apply);
  } else {
    replaceAll(text, "ADJUST_FUNCTION_IF_NEEDED", "");
    replaceAll(text, "ADJUST_TOP_PIXEL_IF_NEEDED", "");
  }
  replaceAll(text, "ADJUST_SPECIFIC_CODE", "");
  // Renames the chosen blend to the name the program calls. In the normal case this also renames
  // the call in the adjustment text inserted above, so that it still finds its function; in the
  // merge case that call keeps the normal blend's name.
  replaceAll(text, (useSpecialBlender_ || compiledForMerge_) ? "BLEND_PIXELS_SPECIAL" : "BLEND_PIXELS_NORMAL",
             "blendPixels");
  replaceAll(text, "THE_BLEND_FUNC", KPBlendFunctionLibrary::functionName(mode));
  return KPMultiLayerBlender::kProgramHeader + text;
}

std::shared_ptr<RenderPipelineState> KPBlendProjector::pipelineForMode(
    int32_t mode, const std::shared_ptr<KPLayerAdjust>& layerAdjust, unsigned onPixels) {
  // Grid bits only choose samplers, so they are dropped here to avoid compiling the same text
  // twice. Of the 32 slots per mode just 0, 8, 16 and 24 are used. The mode indexes the arrays
  // directly and must already have passed validMode.
  onPixels &= kChannelTable | kUnmasked;
  auto& pipeline = mPipelineState_[size_t(mode)][onPixels];
  if (attempted_[size_t(mode)][onPixels]) return pipeline;
  // Set before compiling, so a program that fails is not compiled and logged again on every draw;
  // its empty slot is returned until initPipelines clears it.
  attempted_[size_t(mode)][onPixels] = true;
  ++compileCount_;
  std::string error;
  auto library =
      context_->device()->newLibraryWithSource(programForBlendMode(mode, layerAdjust, onPixels), error);
  if (library) {
    RenderPipelineDescriptor descriptor;
    descriptor.label = fmt::format("BL_PR_{}", mode);
    descriptor.vertexFunction = library->makeFunction("blend_projector_vertex_shader");
    descriptor.fragmentFunction = library->makeFunction("blend_pojector_fragment_shader");
    descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
    pipeline = context_->device()->newRenderPipelineState(descriptor, error);
  }
  if (!pipeline) plat::logError("KPBlendProjector: no program for blend mode {}: {}", mode, error);
  return pipeline;
}

namespace {

// Which of the pass's inputs lie on the target's pixel grid, and whether it
// has a mask at all (a null one is none). The bottom is read at
// (quad coordinate - 0.5) * scale + centre.
unsigned inputsOnPixels(const oZBlendInfo& b, const KPBlendProjector::Quad& vertices, plat::Size target,
                        const KPMetalImage& image, const KPMetalImage& onImage, const KPMetalImage* mask,
                        plat::Point centre, plat::Size scale) {
  unsigned onPixels = 0;
  if (KPPixelGrid::entryOnPixels(b, vertices, target, image.size()))
    onPixels |= KPBlendProjector::kTopOnPixels;
  if (!mask)
    onPixels |= KPBlendProjector::kUnmasked;
  else if (KPPixelGrid::entryOnPixels(b, vertices, target, mask->size()))
    onPixels |= KPBlendProjector::kMaskOnPixels;
  // The bottom's lookup is rewritten as (q + offset) / size, with offset = centre / scale - 0.5
  // and size = 1 / scale. For centre 0.5 and scale 0.5 that is offset 0.5 and size 2, and q = 0
  // reads 0.25 in both forms. The test before it keeps the divisions valid; a zero or negative
  // scale simply leaves the bottom on the linear sampler.
  if (scale.width > 0 && scale.height > 0 &&
      KPPixelGrid::placedOnPixels(vertices, target,
                                  {centre.x / scale.width - 0.5, centre.y / scale.height - 0.5},
                                  {1 / scale.width, 1 / scale.height}, onImage.size()))
    onPixels |= KPBlendProjector::kBottomOnPixels;
  return onPixels;
}

// A colour fetched from these comes in whole levels, k / 255.
bool wholeLevels(PixelFormat format) {
  return format == PixelFormat::RGBA8Unorm || format == PixelFormat::BGRA8Unorm;
}

}  // namespace

void KPBlendProjector::
    projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
        const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
        const oZBlendInfo& b, const std::shared_ptr<KPLayerAdjust>& layerAdjust,
        const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
        plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
        const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!context_ || !context_->device() || !commandBuffer) return;
  if (!validMode(b.blendMode)) {
    plat::logError("KPBlendProjector: blend mode {} is not one of the 18", b.blendMode);
    return;
  }
  for (const auto* picture : {&image, &onImage, &target})
    if (!*picture || !(*picture)->texture()) return;
  // A null mask means unmasked, but a mask that lacks a texture stops the draw: treating it as
  // none would let the layer cover pixels it should have been cut from.
  if (mask && !mask->texture()) {
    plat::logError("KPBlendProjector: the mask has no texture; nothing is drawn");
    return;
  }
  initPipelines(layerAdjust);
  unsigned onPixels =
      inputsOnPixels(b, vertices, target->size(), *image, *onImage, mask.get(), centerPoint, scale);

  // A layer with scale 1 and offset 0 gives offset 0 and scale 1. With scale 0.5 and offset 0.2
  // the values sent are 0.2 - (1 - 0.5) = -0.3 and 1 / 0.5 = 2.
  const BlendProjectorVSBuffer placement{
      float(b.scale.width * baseAspect / b.scale.height),
      -b.angle,
      {float(b.offset.x - (1 - b.scale.width)), float(b.offset.y - (1 - b.scale.height))},
      {float(1 / b.scale.width), float(1 / b.scale.height)}};
  BlendProjectorFSBuffer uniforms{b.alpha,
                                  b.blendMode,
                                  clearBeforeBlend_ ? 1.0f : 0.0f,
                                  negative ? 1.0f : 0.0f,
                                  {float(centerPoint.x), float(centerPoint.y)},
                                  {float(scale.width), float(scale.height)},
                                  {}};
  // Has to come before the table is encoded, since the table is computed from these parameters.
  if (layerAdjust) layerAdjust->fillParamsIntoStartIndex(uniforms.adjustParams, 0);
  // The table holds answers for whole 8-bit levels, so it fits only a bottom read texel by texel
  // from an 8-bit format; filtering would give values between levels. The tests short-circuit, so
  // the table's work is encoded only when it will be used, and the bit is set only if that
  // succeeded.
  if (layerAdjust && layerAdjust->looksUpEachChannel() && (onPixels & kBottomOnPixels) &&
      wholeLevels(onImage->pixelFormat()) &&
      channelTable_->encode(*commandBuffer, *layerAdjust, image, mSampleState_, uniforms.adjustParams))
    onPixels |= kChannelTable;
  auto pipeline = pipelineForMode(b.blendMode, layerAdjust, onPixels);
  if (!pipeline && (onPixels & kChannelTable)) {
    // Logged by pipelineForMode; the kind's own function still serves.
    onPixels &= ~unsigned(kChannelTable);
    // The cleared bit also steers the bindings below: texture 3 stays unbound and the layer's
    // image goes back to the linear sampler.
    pipeline = pipelineForMode(b.blendMode, layerAdjust, onPixels);
  }
  if (!kppass::pipelineBuilt(pipeline != nullptr, "KPBlendProjector")) return;

  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // Keeps the target's pixels outside the quad, which a clear would erase.
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("BlendProCE");
  encoder->setRenderPipelineState(pipeline);
  encoder->setVertexBytes(vertices.data(), sizeof(vertices), 0);
  encoder->setVertexBuffer(drawInverted_ ? mInvertedTextureBuffer_ : mTextureBuffer_, 0, 1);
  encoder->setVertexBytes(&placement, sizeof(placement), 2);
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentTexture(image->texture(), 0);
  encoder->setFragmentTexture(onImage->texture(), 1);
  if (mask) encoder->setFragmentTexture(mask->texture(), 2);
  if (onPixels & kChannelTable) encoder->setFragmentTexture(channelTable_->table()->texture(), 3);
  const auto samplerFor = [&](unsigned kind) {
    return (onPixels & kind) ? mNearestSampleState_ : mSampleState_;
  };
  // An adjustment's own function reads its table from the layer's image at
  // places between texels: that image stays filtered.
  const uint64_t type = layerAdjust ? layerAdjust->type() : 0;
  const bool topHoldsTable = type >= 1 && type <= 17 && !(onPixels & kChannelTable);
  encoder->setFragmentSamplerState(topHoldsTable ? mSampleState_ : samplerFor(kTopOnPixels), 0);
  encoder->setFragmentSamplerState(samplerFor(kBottomOnPixels), 1);
  encoder->setFragmentSamplerState(samplerFor(kMaskOnPixels), 2);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

void KPBlendProjector::
    projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
        const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
        const oZBlendInfo& blendInfo, const std::shared_ptr<KPLayerAdjust>& layerAdjust,
        const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
        plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target) {
  if (!context_) return;
  kppass::OwnRun run;
  run.label = "blenderCommandBuff";
  run.inFlight = inFlightSemaphore_;
  // The lambda captures the arguments by reference, so it may only be called before this method
  // returns.
  kppass::runOnOwnCommandBuffer(*context_, std::move(run), [&](const std::shared_ptr<CommandBuffer>& buffer) {
    projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
        image, onImage, blendInfo, layerAdjust, mask, negative, baseAspect, centerPoint, scale, vertices,
        target, buffer);
  });
}
