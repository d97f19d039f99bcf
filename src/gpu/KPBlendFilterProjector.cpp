/*
 * Draws an image into a target, blended with a second image through a mask, with the colour
 * filter's operations compiled into the shader. The layer entry points read the filter from the
 * layer's attributes and keep it between calls; the image entry point takes the caller's filter.
 * Both end in encode, which rebuilds the pipeline when needed, refreshes the lookup table and
 * blur, and records one four-vertex draw. The kept filter, pipeline, table and blur belong to the
 * projector and are changed without a lock here, so encoding calls on one projector must not
 * overlap.
 */
#include "gpu/KPBlendFilterProjector.h"

#include "document/KPLayer.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPBlendFunctionLibrary.h"
#include "gpu/KPFilterBlur.h"
#include "gpu/KPFilterLookupTable.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMultiLayerBlender.h"
#include "gpu/KPPassResources.h"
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
// One u, v pair per strip vertex, in the same order as the x, y pairs of the Quad: a first vertex
// at (-1, -1) takes (0, 1).
constexpr float kTextureCoordinates[8] = {0, 1, 1, 1, 0, 0, 1, 0};

}  // namespace

KPBlendFilterProjector::KPBlendFilterProjector(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)),
      inFlightSemaphore_(std::make_shared<plat::Semaphore>(1)),
      lookupTable_(std::make_unique<KPFilterLookupTable>()),
      blur_(std::make_unique<KPFilterBlur>()) {
  // Without a device the sampler and buffers stay unset; encode makes the same test and draws
  // nothing.
  if (!context_ || !context_->device()) return;
  mSampleState_ = kppass::makeLinearClampSampler(*context_, "BlendFilterProjector");
  mTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
  mInvertedTextureBuffer_ = context_->device()->newBuffer(kTextureCoordinates, sizeof(kTextureCoordinates));
}

KPBlendFilterProjector::~KPBlendFilterProjector() = default;

void KPBlendFilterProjector::reset() {
  // Forgetting the layer is enough to have its attributes read again, since no layer then counts
  // as the same one. The compiled pipeline is kept.
  mLastLayer_.reset();
  mLastEditSequence_ = -1;
  lookupTable_->forgetLastFilter();
  blur_->reset();
}

std::string KPBlendFilterProjector::composeShaderProgram() const {
  std::string text = kpcompositor::blendFilterProjectorTemplate();
  // The text depends on operations_ and mCompiledWithBlendMode_, so both must be up to date before
  // a compile.
  kpcompositor::fillFilterSnippets(text, operations_);
  replaceAll(text, "THE_BLEND_FUNC", KPBlendFunctionLibrary::functionName(mCompiledWithBlendMode_));
  return std::string(KPMultiLayerBlender::kProgramHeader) + "\n" + text;
}

bool KPBlendFilterProjector::initPipeline() {
  // Cleared first, so that after a failed compile no old program is drawn with and the next encode
  // tries again.
  mPipelineState_ = nullptr;
  ++compileCount_;
  std::string error;
  auto library = context_->device()->newLibraryWithSource(composeShaderProgram(), error);
  if (library) {
    RenderPipelineDescriptor descriptor;
    descriptor.label = "BLND_FLT_PRJ";
    descriptor.vertexFunction = library->makeFunction("blend_filter_projector_vertex_shader");
    descriptor.fragmentFunction = library->makeFunction("blend_filter_projector_fragment_shader");
    descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
    // The write mask is fixed in the pipeline, so maskAlpha_ counts at the moment of compiling.
    // With it set, the target's alpha stays as it was.
    descriptor.colorAttachment.writeMask =
        maskAlpha_ ? ColorWriteMask::Red | ColorWriteMask::Green | ColorWriteMask::Blue : ColorWriteMask::All;
    mPipelineState_ = context_->device()->newRenderPipelineState(descriptor, error);
  }
  if (!mPipelineState_) plat::logError("KPBlendFilterProjector: no program: {}", error);
  return mPipelineState_ != nullptr;
}

void KPBlendFilterProjector::encode(const std::shared_ptr<KPMetalImage>& image,
                                    const std::shared_ptr<KPMetalImage>& onImage, const oZBlendInfo& b,
                                    const std::shared_ptr<KPMetalImage>& mask, bool negative,
                                    float baseAspect, plat::Point centerPoint, plat::Size scale,
                                    const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
                                    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!context_ || !context_->device() || !commandBuffer) return;
  // The mode chooses the blend function named in the shader text, so it is checked before it can
  // reach a compile.
  if (b.blendMode < 0 || b.blendMode >= KPBlendFunctionLibrary::kModeCount) {
    plat::logError("KPBlendFilterProjector: blend mode {} is not one of the 18", b.blendMode);
    return;
  }
  // All four pictures are needed; if one is missing, nothing is recorded and the target stays
  // untouched.
  for (const auto* picture : {&image, &onImage, &mask, &target})
    if (!*picture || !(*picture)->texture()) return;
  const auto operations = kpcompositor::operationsOf(mCurrentFilter_.get());
  // Only a change of mode or of the set of operations costs a compile. A saturation going from 0.4
  // to 0.5 under the same operations just travels in the uniforms.
  bool rebuild = !mPipelineState_ || b.blendMode != mCompiledWithBlendMode_ || !(operations == operations_);
  // Stored before initPipeline, which composes the program from them.
  mCompiledWithBlendMode_ = b.blendMode;
  operations_ = operations;
  lookupTable_->initLookupImage();
  if (operations_.lookup) lookupTable_->updateLookupTextures(*mCurrentFilter_);
  if (rebuild && !initPipeline()) return;

  const KPActiveFilter* filter = mCurrentFilter_.get();
  // Must come before the render encoder opens: the blur gets the same command buffer to record on,
  // and that takes one open encoder at a time.
  const auto source = blur_->colourSource(image, filter ? filter->blurRadius() : 0, commandBuffer);
  // Offsets are corrected by the scale and the scale is passed inverted, so both of its sides must
  // be non-zero. With baseAspect 1, no angle or offset and a scale of 2 by 2, this gives 1, 0, 1,
  // 1, 0.5, 0.5.
  const float placement[6] = {float(b.scale.width * baseAspect / b.scale.height),
                              -b.angle,
                              float(b.offset.x - (1 - b.scale.width)),
                              float(b.offset.y - (1 - b.scale.height)),
                              float(1 / b.scale.width),
                              float(1 / b.scale.height)};
  // Passed to the shader as raw bytes, so the order and types of the fields must match the
  // shader's own struct. Without a filter the values are neutral: strength 0, saturation 1, hue 0.
  // Hue is scaled to radians, so 0.5 becomes about 1.57.
  const BlendFilterProjectorFSBuffer uniforms{b.alpha,
                                              b.blendMode,
                                              clearBeforeBlend_ ? 1.0f : 0.0f,
                                              negative ? 1.0f : 0.0f,
                                              {float(centerPoint.x), float(centerPoint.y)},
                                              {float(scale.width), float(scale.height)},
                                              filter ? filter->effectStrenght() : 0.0f,
                                              filter ? filter->saturation() : 1.0f,
                                              filter ? filter->hue() * 3.1415927f : 0.0f};
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = target->texture();
  // Loading keeps what the quad does not cover, and also the alpha a caller put into the target
  // earlier on this command buffer when alpha writes are off.
  pass.colorAttachment.loadAction = LoadAction::Load;
  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel("BlendFProjCE");
  encoder->setRenderPipelineState(mPipelineState_);
  encoder->setVertexBytes(vertices.data(), sizeof(vertices), 0);
  encoder->setVertexBuffer(drawInverted_ ? mInvertedTextureBuffer_ : mTextureBuffer_, 0, 1);
  encoder->setVertexBytes(placement, sizeof(placement), 2);
  encoder->setFragmentBytes(&uniforms, sizeof(uniforms), 0);
  encoder->setFragmentTexture(source->texture(), 0);
  encoder->setFragmentTexture(onImage->texture(), 1);
  encoder->setFragmentTexture(mask->texture(), 2);
  // The picture itself, before any blur; slot 0 holds the colour source, which the blur may have
  // replaced.
  encoder->setFragmentTexture(image->texture(), 3);
  // Bound only when the compiled program includes the lookup operation.
  if (operations_.lookup) encoder->setFragmentTexture(lookupTable_->lookupImage()->texture(), 4);
  encoder->setFragmentSamplerState(mSampleState_, 0);
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, 4);
  encoder->endEncoding();
}

void KPBlendFilterProjector::
    projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
        const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPMetalImage>& onImage,
        const oZBlendInfo&, const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect,
        plat::Point centerPoint, plat::Size scale, const Quad& vertices,
        const std::shared_ptr<KPMetalImage>& target, const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!layer) return;
  // Compares owners instead of addresses, since a new layer could be allocated where a deleted one
  // stood.
  const bool sameLayer = !mLastLayer_.owner_before(layer) && !layer.owner_before(mLastLayer_);
  // The Filter page changes the values while they show: the filter is read
  // again whenever the layer's attributes changed, and only then. The table
  // and the blur are made again only when their values change.
  const uint64_t revision = layer->attributesRevision();
  if (!sameLayer || revision != mLastAttributesRevision_ || !mFiltersRead_) {
    mCurrentFilter_ = KPActiveFilter::initWithParams(layer->copyAttributes());
    // The revision was read before this copy. If the attributes change in between, the older
    // number is stored with the newer values, and the next call simply reads again; the other
    // order could keep stale values.
    mLastAttributesRevision_ = revision;
    mFiltersRead_ = true;
    ++attributeReads_;
  }
  // A new edit sequence can mean new pixels in the same image object, so the blur must not reuse
  // its input. The layer is remembered only here, after both tests have used sameLayer.
  if (!sameLayer || layer->editSequence() != mLastEditSequence_) {
    lookupTable_->forgetLastFilter();
    blur_->forgetInput();
    mLastLayer_ = layer;
    mLastEditSequence_ = layer->editSequence();
  }
  // Placement, alpha and mode come from the layer's own blend info; the one passed in is not used.
  encode(layer->editedImage(), onImage, layer->blendInfo(), mask, negative, baseAspect, centerPoint, scale,
         vertices, target, commandBuffer);
}

void KPBlendFilterProjector::
    projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
        const std::shared_ptr<KPLayer>& layer, const std::shared_ptr<KPMetalImage>& onImage,
        const oZBlendInfo& blendInfo, const std::shared_ptr<KPMetalImage>& mask, bool negative,
        float baseAspect, plat::Point centerPoint, plat::Size scale, const Quad& vertices,
        const std::shared_ptr<KPMetalImage>& target) {
  if (!context_) return;
  kppass::OwnRun run;
  run.label = "blenderCommandBuff";
  run.inFlight = inFlightSemaphore_;
  // The lambda holds the arguments by reference, so it is valid only until this method returns.
  kppass::runOnOwnCommandBuffer(*context_, std::move(run), [&](const std::shared_ptr<CommandBuffer>& buffer) {
    projectLayerOnImageWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
        layer, onImage, blendInfo, mask, negative, baseAspect, centerPoint, scale, vertices, target, buffer);
  });
}

void KPBlendFilterProjector::
    projectImageOnImageWithFilterWithBlendInfoAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTargetCommandBuffer(
        const std::shared_ptr<KPMetalImage>& image, const std::shared_ptr<KPMetalImage>& onImage,
        const std::shared_ptr<KPActiveFilter>& filter, const oZBlendInfo& blendInfo,
        const std::shared_ptr<KPMetalImage>& mask, bool negative, float baseAspect, plat::Point centerPoint,
        plat::Size scale, const Quad& vertices, const std::shared_ptr<KPMetalImage>& target,
        const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // The filter is used as given, without reading any attributes, and the projector holds it from
  // here on. Unlike the layer path, this one uses the caller's blend info.
  mCurrentFilter_ = filter;
  lookupTable_->forgetLastFilter();
  encode(image, onImage, blendInfo, mask, negative, baseAspect, centerPoint, scale, vertices, target,
         commandBuffer);
}
