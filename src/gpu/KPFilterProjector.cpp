/*
 * Encodes one textured quad from an input image onto a target, binding uniforms, samplers and an
 * optional blurred selection around the subclass hooks. init() has to come first, since runs
 * depend on the buffers, pipeline and semaphore it makes. A run stores its arguments in mInput_,
 * rebuilds the pipeline if the function names changed, and encodeRun then works from mInput_.
 * Canvas runs carry fit, zoom and scrolling in the vertices, while projected runs carry them in a
 * matrix; both use the same fitting rule. The selection and canvas margins come from the shared
 * environment object, not from the pass.
 */
#include "gpu/KPFilterProjector.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/oZCommon.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPFilterProjectorEnvironment.h"
#include "gpu/KPFilterProjectorUniforms.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPPlacementMatrix.h"
#include "gpu/KPTexelAlignedInput.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPipelineState.h"
#include "platform/gpu/SamplerState.h"
#include "platform/gpu/ShaderLibrary.h"

using namespace plat::gpu;

namespace {
const std::string kLabelPrefix = "MTLFlt: ";

float aspectOf(plat::Size size) {
  return static_cast<float>(size.width / size.height);
}

bool isEmpty(plat::Size size) {
  return size.width == 0 || size.height == 0;
}

// The input (unit 0), the dummy selection (at `dummyUnit`, when not 0) and
// the units in `inPlace` unfiltered; every other unit filtered, which unset
// units would not be: they take unit 0's sampler.
void bindUnfilteredSamplers(RenderCommandEncoder& encoder, const std::shared_ptr<SamplerState>& filtered,
                            const std::shared_ptr<SamplerState>& unfiltered, int dummyUnit,
                            const std::vector<uint32_t>& inPlace) {
  // Without both samplers this binds unit 0 only, just as encodeRun does for a run that is not
  // texel for texel.
  if (!filtered || !unfiltered) return encoder.setFragmentSamplerState(filtered, 0);
  // This loop has to come before the calls below, which override single units with the unfiltered
  // sampler.
  for (uint32_t unit = 1; unit < kMaxFragmentTextures; ++unit)
    encoder.setFragmentSamplerState(filtered, unit);
  encoder.setFragmentSamplerState(unfiltered, 0);
  if (dummyUnit > 0) encoder.setFragmentSamplerState(unfiltered, static_cast<uint32_t>(dummyUnit));
  for (const uint32_t unit : inPlace) {
    if (unit < kMaxFragmentTextures) encoder.setFragmentSamplerState(unfiltered, unit);
  }
}
}  // namespace

KPFilterProjector::KPFilterProjector(std::shared_ptr<KPMetalContext> context)
    : context_(std::move(context)) {}

// The flag is reset for passes without an eraser too: inside a destructor hasEraser() would answer
// for the base class, not for the subclass.
KPFilterProjector::~KPFilterProjector() {
  KPFilterProjectorEnvironment::current()->setDoNotShowSelection(false);
}

// A second call returns at once. Without a device the buffers stay null and createPipeline()
// leaves no pipeline, so runs stop before they touch a buffer.
void KPFilterProjector::init() {
  if (initialised_) return;
  initialised_ = true;
  mInput_ = std::make_unique<KPFilterProjectorInput>();
  auto device = context_ ? context_->device() : nullptr;
  if (device) {
    mVertexBuffer_ = device->newBuffer(kProjectedQuad.data(), sizeof(kProjectedQuad));
    mTextureBuffer_ = device->newBuffer(kTextureCoordinates.data(), sizeof(kTextureCoordinates));
    mSampleState_ = kppass::makeLinearClampSampler(*context_, kLabelPrefix + passName());
  }
  createPipeline();
  if (device) {
    mBasicVSUniforms_ = device->newBuffer(sizeof(KPProjectorVertexUniforms));
    mBasicFSUniforms_ = device->newBuffer(sizeof(KPProjectorFragmentUniforms));
  }
  initUniformBuffers();
  if (hasEraser()) KPFilterProjectorEnvironment::current()->setDoNotShowSelection(true);
  // The dummy stands in while no selection is drawn, so the fragment program has a texture to read
  // at the selection unit. Passes that fail this test never make one.
  if (usesSelection()) {
    fastBlurSupported_ = oZCommon::isFastBlurSupported();
    mDummySelectionImage_ = KPMetalImage::createWithSize({kDummySelectionSide, kDummySelectionSide});
    mDummySelectionImage_->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 15, false);
  }
  // The non-null pointer also serves as the sign that init() ran: own-buffer runs are refused
  // until it is set.
  inFlightSemaphore_ = std::make_shared<plat::Semaphore>(1);
}

std::string KPFilterProjector::composeShaderSource(const std::string& code) {
  return std::string(kShaderSourcePrelude) + "\n" + code;
}

void KPFilterProjector::createPipeline() {
  // The names are recorded before anything can fail, so a failed build is not tried again on each
  // run, only once a hook returns another name. Clearing the state first keeps a failed rebuild
  // from drawing with the previous pipeline.
  mLastVertexShader_ = getVertexShader();
  mLastFragmentShader_ = getFragmentShader();
  mPipelineState_ = nullptr;
  if (!context_ || !context_->device()) return;
  std::shared_ptr<ShaderLibrary> library = context_->library();
  std::string error;
  // Run-time source replaces the default library for both stages, so it has to define the vertex
  // function as well as the fragment function.
  if (auto code = getShaderCode()) {
    library = context_->device()->newLibraryWithSource(composeShaderSource(*code), error);
    if (!library) {
      plat::logError("{}: run-time program did not compile: {}", passName(), error);
      return;
    }
  }
  RenderPipelineDescriptor descriptor;
  descriptor.label = kLabelPrefix + passName();
  descriptor.vertexFunction = library->makeFunction(mLastVertexShader_);
  descriptor.fragmentFunction = library->makeFunction(mLastFragmentShader_);
  // The attachment format is fixed, so targets have to be RGBA8Unorm images for this pipeline to
  // draw into them.
  descriptor.colorAttachment.pixelFormat = PixelFormat::RGBA8Unorm;
  descriptor.colorAttachment.writeMask = ColorWriteMask::All;
  mPipelineState_ = context_->device()->newRenderPipelineState(descriptor, error);
  if (!mPipelineState_) plat::logError("{}: no pipeline: {}", passName(), error);
}

// Only the names are compared. New text from getShaderCode() under unchanged function names does
// not cause a rebuild.
bool KPFilterProjector::hasPipelineChanged() const {
  return getVertexShader() != mLastVertexShader_ || getFragmentShader() != mLastFragmentShader_;
}

void KPFilterProjector::recreatePipelineIfNeeded() {
  if (hasPipelineChanged()) createPipeline();
}

std::string KPFilterProjector::getVertexShader() const {
  return isTypeProjected() ? "filter_projector_vertex_shader_type2" : "filter_projector_vertex_shader_type1";
}

// These strings are looked up in the library exactly as spelled, so they can change only together
// with the shader functions.
std::string KPFilterProjector::getFragmentShader() const {
  return isTypeProjected() ? "filter_pojector_fragment_shader_type2"
                           : "filter_pojector_fragment_shader_type1";
}

void KPFilterProjector::updateParams(const plat::Value& params) {
  // The copy is made outside the lock, which then covers just the pointer swap. Since the old
  // dictionary is replaced and not edited, a reader still holding it keeps unchanged values.
  auto copy = std::make_shared<plat::Value>(params);
  std::lock_guard lock(paramsMutex_);
  filterParams_ = std::move(copy);
}

std::shared_ptr<plat::Value> KPFilterProjector::getParams() const {
  std::lock_guard lock(paramsMutex_);
  return filterParams_;
}

// The copy is made under the lock and belongs to the caller, who can edit it without changing what
// getParams() returns.
std::optional<plat::Value> KPFilterProjector::getParamsCopy() const {
  std::lock_guard lock(paramsMutex_);
  if (!filterParams_) return std::nullopt;
  return *filterParams_;
}

void KPFilterProjector::runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTarget(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
    plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target) {
  if (!inFlightSemaphore_) {
    plat::logError("{}: run before init()", passName());
    return;
  }
  if (!context_) return;
  // The lambda captures the arguments by reference, so it has to run before this call returns.
  kppass::runOnOwnCommandBuffer(
      *context_, {kLabelPrefix + passName(), inFlightSemaphore_, nullptr, nullptr, false},
      [&](const std::shared_ptr<CommandBuffer>& commandBuffer) {
        runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
            image, blendInfo, baseSize, viewSize, contentOffset, zoom, target, commandBuffer);
      });
}

void KPFilterProjector::runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
    plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!mInput_ || !commandBuffer) return;
  // The flag covers the encoding on the CPU only; it is false again before the GPU has finished,
  // and usually before it has started.
  isRunning_ = true;
  doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
      image, blendInfo, baseSize, viewSize, contentOffset, zoom, target, commandBuffer);
  isRunning_ = false;
  // The handler is added even when the run was skipped, so the wait cursor is still taken away. It
  // captures the environment and not the pass, which may be gone by the time the GPU completes.
  if (showWaitCursor()) {
    commandBuffer->addCompletedHandler([environment = KPFilterProjectorEnvironment::current()](
                                           CommandBuffer&) { environment->uncoverAfterRun(); });
  }
}

void KPFilterProjector::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& blendInfo, plat::Size baseSize,
    plat::Size viewSize, plat::Point contentOffset, float zoom, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // The rebuild comes before the pipeline check so that a changed function name takes effect in
  // this very run. The arguments are stored before the checks, so input() shows the latest request
  // even if it was skipped.
  recreatePipelineIfNeeded();
  *mInput_ = {zoom, image, target, baseSize, viewSize, contentOffset, blendInfo};
  if (!kppass::pipelineBuilt(mPipelineState_ != nullptr, passName())) return;
  if (!image || !image->texture() || !target || !target->texture()) {
    // Drawing without textures would leave the target undefined.
    plat::logError("{}: run skipped (no image)", passName());
    return;
  }
  encodeRun(isTypeProjected(), commandBuffer);
}

void KPFilterProjector::writeUniforms() {
  const auto& info = mInput_->blendInfo;
  KPProjectorVertexUniforms vertex;
  // This is the aspect of the layer as placed, not of the canvas: a 400 x 200 base scaled by 0.5 x
  // 1 gives 200 / 200 = 1.
  vertex.aspect = static_cast<float>((mInput_->baseSize.width * info.scale.width) /
                                     (mInput_->baseSize.height * info.scale.height));
  // The angle is negated and the scales below are inverted because the vertex stage undoes the
  // placement instead of applying it.
  vertex.angle = -info.angle;
  // Offsets count from the right and bottom edges, so this is the negated gap to the left or top
  // edge. An offset of 0.25 with a scale of 0.5 leaves a gap of 0.25 and gives -0.25; a layer
  // filling the canvas gives 0.
  vertex.shift[0] = static_cast<float>(info.offset.x + info.scale.width - 1);
  vertex.shift[1] = static_cast<float>(info.offset.y + info.scale.height - 1);
  vertex.inverseScale[0] = static_cast<float>(1 / info.scale.width);
  vertex.inverseScale[1] = static_cast<float>(1 / info.scale.height);
  std::memcpy(mBasicVSUniforms_->contents(), &vertex, sizeof(vertex));

  // The reserved word is never written: subclasses may keep a value there.
  const plat::Size size = mInput_->inputImage->size();
  auto* fragment = static_cast<KPProjectorFragmentUniforms*>(mBasicFSUniforms_->contents());
  fragment->alpha = info.alpha;
  fragment->size[0] = static_cast<float>(size.width);
  fragment->size[1] = static_cast<float>(size.height);
  fragment->inverseSize[0] = static_cast<float>(1 / size.width);
  fragment->inverseSize[1] = static_cast<float>(1 / size.height);
}

void KPFilterProjector::encodeRun(bool projected, const std::shared_ptr<CommandBuffer>& commandBuffer) {
  const KPFilterProjectorInput& input = *mInput_;
  preprocess(input.inputImage);
  writeUniforms();
  // Projected runs draw the unit quad that init() stored; a canvas run writes its own fitted quad
  // over the buffer each time.
  if (!projected) {
    mImageVertices_ = computeCanvasQuad(input.viewSize, input.baseSize, input.zoom, input.contentOffset);
    std::memcpy(mVertexBuffer_->contents(), mImageVertices_.data(), sizeof(mImageVertices_));
  }
  // Passes opt in to exact texel reads by also deriving from KPTexelAlignedInput; for the others
  // this is null and filtering stays on.
  auto* aligned = dynamic_cast<KPTexelAlignedInput*>(this);
  const bool alignedPlacement =
      aligned &&
      KPTexelAlignedInput::mapsTexelForTexel(input.inputImage->size(), input.target->size(), input.blendInfo);
  RenderPassDescriptor pass;
  pass.colorAttachment.texture = input.target->texture();
  // An applied projected run placing the layer texel for texel writes every
  // target pixel, unblended: clearing the target first would be overwritten.
  pass.colorAttachment.loadAction = drawnPart_                                   ? LoadAction::Load
                                    : projected && applying_ && alignedPlacement ? LoadAction::DontCare
                                                                                 : LoadAction::Clear;
  pass.colorAttachment.clearColor = {0, 0, 0, 0};

  // The blur and the additional encoders have to be encoded before the render encoder below is
  // opened: a command buffer takes one open encoder at a time, and the draw reads their results.
  const std::shared_ptr<KPMetalImage> selection =
      usesSelection() && readsSelection() ? prepareSelection(commandBuffer) : nullptr;
  appendAdditionalEncodersForInput(commandBuffer, input);

  auto encoder = commandBuffer->renderCommandEncoder(pass);
  if (!encoder) return;
  encoder->setLabel(passName());
  if (drawnPart_) encoder->setScissorRect(*drawnPart_);
  encoder->setRenderPipelineState(mPipelineState_);
  int vertexCount = composeVeticesOnCommandEncodeForInput(*encoder, input);
  // True whenever the subclass bound no vertices of its own, in projected runs too. Otherwise
  // buffers 0 and 1 are left as the hook set them.
  const bool canvasQuad = vertexCount == 0;
  if (canvasQuad) {
    encoder->setVertexBuffer(mVertexBuffer_, 0, 0);
    encoder->setVertexBuffer(mTextureBuffer_, 0, 1);
    vertexCount = 4;
  }
  // Bound after the vertex hook, so a subclass cannot use vertex buffer 2 for its own data, nor
  // buffer 3 in a projected run.
  encoder->setVertexBuffer(mBasicVSUniforms_, 0, 2);
  // While applying, the placement is already relative to the target. On screen it first has to be
  // converted from fractions of the canvas to fractions of the view.
  if (projected) {
    const oZBlendInfo placement =
        applying_ ? input.blendInfo
                  : computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
                        input.blendInfo, input.baseSize, input.viewSize, input.contentOffset, input.zoom,
                        input.target);
    const auto matrix =
        computeTransformMatrixOnTargetForBlendInfoAndViewSize(input.target, placement, input.viewSize)
            .convertToMetal();
    encoder->setVertexBytes(matrix.data(), sizeof(matrix), 3);
  }
  encoder->setFragmentBuffer(mBasicFSUniforms_, 0, 0);
  encoder->setFragmentTexture(input.inputImage->texture(), 0);
  // Projected runs place the layer as it is only while applying; canvas runs
  // only with the whole canvas quad.
  const bool unscaledQuad = projected ? applying_ : canvasQuad && mImageVertices_ == kCanvasQuad;
  // Both conditions are needed: alignedPlacement sees only sizes and blend info, so it cannot
  // notice view zoom, scrolling or letterboxing. The exact comparison with kCanvasQuad above
  // catches those for canvas runs.
  const bool texelForTexel = alignedPlacement && unscaledQuad;
  if (texelForTexel) {
    // The cleared dummy reads 0 wherever it is sampled.
    bindUnfilteredSamplers(*encoder, mSampleState_, aligned->unfilteredSampler(*context_),
                           selection && selection == mDummySelectionImage_ ? selectionTextureIndex() : 0,
                           aligned->unitsReadInPlace(input.inputImage->size()));
  } else {
    encoder->setFragmentSamplerState(mSampleState_, 0);
  }
  // The hook runs after the base's fragment bindings and can replace them. The selection texture
  // is bound after the hook, so it wins at its unit.
  composeCommandEncoderForInput(*encoder, input);
  if (selection)
    encoder->setFragmentTexture(selection->texture(), static_cast<uint32_t>(selectionTextureIndex()));
  encoder->drawPrimitives(PrimitiveType::TriangleStrip, 0, static_cast<uint32_t>(vertexCount));
  encoder->endEncoding();
  // At this point the draw is only encoded. A postprocess() override cannot read the finished
  // target yet.
  postprocess(input.inputImage);
}

bool KPFilterProjector::hasDrawnSelection() const {
  if (!usesSelection()) return false;
  const auto selection = KPFilterProjectorEnvironment::current()->selectionTarget();
  return selection && selection->texture();
}

// Returns the dummy when nothing is drawn, the selection itself when fast blur is unsupported, and
// otherwise the blurred copy.
std::shared_ptr<KPMetalImage> KPFilterProjector::prepareSelection(
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  auto selection = KPFilterProjectorEnvironment::current()->selectionTarget();
  if (!selection || !selection->texture()) return mDummySelectionImage_;
  if (!mBlurTool_) mBlurTool_ = std::make_unique<KPBlurTool>();
  if (!fastBlurSupported_) return selection;
  // A selection of another size gets a new blurred image: a stale one would
  // place the selection wrongly.
  if (!mBlurredSelectionImage_ || mBlurredSelectionImage_ == mDummySelectionImage_ ||
      mBlurredSelectionImage_->size() != selection->size()) {
    mBlurredSelectionImage_ =
        KPMetalImage::createWithSizeAndUsage(selection->size(), KPMetalImage::kReadWriteRenderUsage);
  }
  // The blur is encoded again on each run, as nothing here tracks whether the selection's pixels
  // changed since the last one.
  mBlurTool_->blurImageBlurRadiusOnTargetCommandBuffer(selection, kSelectionBlurRadius,
                                                       mBlurredSelectionImage_, commandBuffer);
  return mBlurredSelectionImage_;
}

// Aspect of the view area left inside the margins: entries 0 and 1 reduce the width, 2 and 3 the
// height. A 1000 x 800 view with 100 in each of entries 2 and 3 gives 1000 / 600 = 1.67 instead of
// 1.25.
float KPFilterProjector::marginAspect(plat::Size viewSize) const {
  const auto m = KPFilterProjectorEnvironment::current()->canvasMargins();
  return static_cast<float>((viewSize.width - m[0] - m[1]) / (viewSize.height - m[2] - m[3]));
}

KPFilterProjector::Quad KPFilterProjector::computeCanvasQuad(plat::Size viewSize, plat::Size baseSize,
                                                             float zoom, plat::Point contentOffset) {
  Quad quad = kCanvasQuad;
  // An empty view has no aspect to fit to, so the full quad is returned without zoom or scrolling.
  if (isEmpty(viewSize)) return quad;
  const float ia = aspectOf(projectedSizeForInputSize(baseSize));
  const float va = aspectOf(viewSize);
  const float aa = marginAspect(viewSize);
  // Clip space is 2 units wide, hence the factor: scrolling by 100 in a view 1000 wide shifts the
  // quad by 0.2. Further down gy is subtracted because clip y points up.
  const float gx = static_cast<float>(2 * contentOffset.x / viewSize.width);
  const float gy = static_cast<float>(2 * contentOffset.y / viewSize.height);
  // The margins decide which side is fitted, while the factors use the whole view. A 2000 x 1000
  // base in a 1000 x 800 view without margins fills the width, and y shrinks by 1.25 / 2 = 0.625,
  // which is 500 of 800.
  const bool fillsWidth = ia > aa;
  for (size_t i = 0; i < quad.size(); i += 2) {
    const float x = quad[i] * zoom;
    const float y = quad[i + 1] * zoom;
    quad[i] = (fillsWidth ? x : (ia / va) * x) + gx;
    quad[i + 1] = (fillsWidth ? (va / ia) * y : y) - gy;
  }
  return quad;
}

oZBlendInfo KPFilterProjector::computeCompensatedBlendInfoForBaseSizeViewSizeContentOffsetZoomAndTarget(
    const oZBlendInfo& blendInfo, plat::Size baseSize, plat::Size viewSize, plat::Point contentOffset,
    float zoom, const std::shared_ptr<KPMetalImage>&) const {
  oZBlendInfo result = blendInfo;
  result.scale.width *= zoom;
  result.scale.height *= zoom;
  const float ba = aspectOf(baseSize);
  const float aa = marginAspect(viewSize);
  const float va = aspectOf(viewSize);
  plat::Size displayed;
  // This has to make the same choice as computeCanvasQuad, or projected and canvas passes would
  // place a layer differently. For an 800 x 800 base in a 1000 x 800 view without margins, at zoom
  // 1, the canvas shows as 800 x 800 and the width scale is multiplied by 0.8.
  if (ba > aa) {
    displayed = {viewSize.width * zoom, viewSize.width * zoom / ba};
    result.scale.height *= va / ba;
  } else {
    displayed = {ba * viewSize.height * zoom, viewSize.height * zoom};
    result.scale.width /= va / ba;
  }
  // Adds the centring gap to the layer's offset within the shown canvas, as a fraction of the
  // view. With view 800, shown 500, offset 0.1 and content 40 this is (150 + 50) / 800 - 0.05 =
  // 0.2. Content is subtracted because moving right or down narrows the gap to that edge.
  const auto axis = [](double view, double shown, double offset, double content) {
    return static_cast<float>((view - shown) / 2 + offset * shown) / view - content / view;
  };
  result.offset.x = axis(viewSize.width, displayed.width, blendInfo.offset.x, contentOffset.x);
  result.offset.y = axis(viewSize.height, displayed.height, blendInfo.offset.y, contentOffset.y);
  return result;
}

oZMatrix4x4 KPFilterProjector::computeTransformMatrixOnTargetForBlendInfoAndViewSize(
    const std::shared_ptr<KPMetalImage>& target, const oZBlendInfo& blendInfo, plat::Size) const {
  // Without a target the aspect falls back to 1. The height is negated because kProjectedQuad
  // starts with its top corners and kCanvasQuad with its bottom ones, while both share
  // kTextureCoordinates; the flip makes them agree.
  const float ta = target ? aspectOf(target->size()) : 1.0f;
  return kpplacement::placementMatrix(ta, blendInfo,
                                      {blendInfo.angle, blendInfo.scale.width * ta, -blendInfo.scale.height});
}

void KPFilterProjector::convertToGLMatrixToMat(const std::array<double, 16>& matrix, float* out) {
  kpplacement::convertToGLMatrix(matrix, out);
}

void KPFilterProjector::computeImageVerticesOnFrameSizeImageSizeZoomOffset(plat::Size frameSize,
                                                                           plat::Size imageSize, float zoom,
                                                                           plat::Point offset) {
  // An empty size leaves the vertices, centre and scale of the previous call in place.
  if (isEmpty(frameSize) || isEmpty(imageSize)) return;
  Quad quad = kCanvasQuad;
  const float ia = aspectOf(imageSize);
  const float va = aspectOf(frameSize);
  const float r = ia / va;
  // Same fit as computeCanvasQuad, but it uses the image size directly, without
  // projectedSizeForInputSize(), and stores the result in the pass. The next canvas run overwrites
  // these vertices, though not the centre and scale.
  const bool fillsWidth = ia > marginAspect(frameSize);
  for (size_t i = 0; i < quad.size(); i += 2) {
    if (fillsWidth)
      quad[i + 1] /= r;
    else
      quad[i] *= r;
    quad[i] = quad[i] * zoom + static_cast<float>(2 * offset.x / frameSize.width);
    quad[i + 1] = quad[i + 1] * zoom - static_cast<float>(2 * offset.y / frameSize.height);
  }
  mImageVertices_ = quad;
  // Half the clip-space extent, so 1 means the full frame: y from -0.625 to 0.625 gives a height
  // of 0.625.
  mScale_ = {(quad[2] - quad[0]) / 2.0, (quad[5] - quad[1]) / 2.0};
  const double cx = (quad[0] + quad[2] + quad[4] + quad[6]) / 4.0;
  const double cy = (quad[1] + quad[3] + quad[5] + quad[7]) / 4.0;
  // Converts the centre from clip space to fractions of the frame with y pointing down: (0.2, 0.5)
  // becomes (0.6, 0.25).
  mCenter_ = {(cx + 1) / 2, (1 - cy) / 2};
}
