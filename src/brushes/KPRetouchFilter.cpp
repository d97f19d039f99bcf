/*
 * Paints a retouch through a mask: the strokes go into the alpha of a working target, are blurred,
 * and are merged into a committed mask, which the composite reads beside the committed image and a
 * filtered copy of it. Each finished stroke is saved as a mask step in the undo ring. When the
 * tool changes or the edits are applied, a pending mask is baked: the composite is drawn into a
 * new image, saved as an image step, and the masks are cleared. Undo and redo load saved steps, or
 * the base beneath them.
 */
#include "brushes/KPRetouchFilter.h"

#include <algorithm>
#include <cmath>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPRetouchStep.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPUndoRedoManager.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPExposureFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "gpu/KPSaturationFilter.h"
#include "gpu/KPSharpenFilter.h"
#include "gpu/KPSmoothenFilter.h"
#include "masks/KPMaskMerger.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/oZAppCoverView.h"

using plat::Size;

namespace {

// Write masks for the fills. Strokes are kept in alpha, so clearing one with kAlphaChannel leaves
// the colours beneath as they were.
constexpr int kAlphaChannel = 8;
constexpr int kAllChannels = 0xF;
enum ButtonCode : int { kApplyButton = 2, kEraseButton = 4 };

}  // namespace

KPRetouchFilter::KPRetouchFilter(std::shared_ptr<KPMetalContext> context)
    : KPRingBrushFilter(std::move(context)), mInFlightSemaphore(std::make_shared<plat::Semaphore>(1)) {}

KPRetouchFilter::~KPRetouchFilter() = default;

// The side grows with the zoom between a fixed minimum and the layer's own longer side; a layer
// already smaller than the minimum keeps its size and is not enlarged.
Size KPRetouchFilter::workingSizeForLayerSize(Size layer, float zoom) {
  const double longer = std::max(layer.width, layer.height);
  const double side =
      std::floor(std::min(longer, std::max<double>(kWorkingSidePerZoom * zoom, kMinWorkingSide)));
  if (side >= longer) return layer;
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(static_cast<int>(side), layer);
}

// The cap is applied last and wins over the 0.5 floor. Softness 0.5 gives 20 at zoom 1 (30,
// capped) and 15 at zoom 2; softness 0.01 gives 0.4 at zoom 1, below the floor. Under zoom 1.5 the
// cap decides.
float KPRetouchFilter::blurRadiusForZoom(float zoom, float softness) {
  if (softness <= 0 || zoom <= 0) return 0;
  return std::min(std::max(softness * 60 / zoom, 0.5f), softness * 40);
}

float KPRetouchFilter::pointSizeToScreenSizeFor(float brushZoom, Size viewSize,
                                                const oZBlendInfo& blendInfo) const {
  return widthPointSizeToScreenSize(brushZoom, viewSize, blendInfo);
}

// ---- Set-up

void KPRetouchFilter::createRenderTarget() {
  // Made once, at the canvas zoom of the first draw.
  const Size size = workingSizeForLayerSize(mAbsorberTarget->size(), canvasZoom());
  mRenderTarget = KPMetalImage::createWithSize(size);
  mRenderTarget->copyImage(mAbsorberTarget);
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
  // The committed mask starts as a duplicate of the cleared target, so it has the same size and an
  // alpha of 0 throughout: nothing is retouched yet.
  mRenderTargetAbsorbed = mRenderTarget->createDuplicate();
  mRenderTargetAlphaBlur = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  mRenderTargetAlphaBlur->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAllChannels);
  mRetouchedImage =
      KPMetalImage::createWithSizeAndUsage(mAbsorberTarget->size(), KPMetalImage::kReadWriteRenderUsage);
  mBlurTool = std::make_unique<KPBlurTool>();
  mImagePainter = std::make_shared<KPBezierPainter>(mAbsorberTarget, KPBezierPainter::kBrushTypePaint,
                                                    mRenderTarget, settingsOverride());
  mImagePainter->setMaskTexture(mAbsorberTarget);
  mImagePainter->updateBrush(canvasZoom());
  prepareRetouchedImage();
}

void KPRetouchFilter::setStrokeParams() {
  setStrokeParamsOn(*mImagePainter);
  mImagePainter->setColorMap(nullptr);
  // The seed is drawn once here and captured, so the painter gets the same number however often it
  // asks during this stroke.
  mImagePainter->setSeedSource([seed = nextStrokeSeed()] { return seed; });
}

// ---- The prepared image

float KPRetouchFilter::strengthForCurrentTool() const {
  const auto& store = settings();
  switch (store.retouchBrushToolType()) {
    case kDesaturate:
      return store.retouchBrushDeSaturateStrength();
    case kSaturate:
      return store.retouchBrushSaturateStrength();
    // Darken keeps its strength under the lighten key and Lighten under the
    // darken key, as the panel writes them.
    case kDarken:
      return store.retouchBrushLightenStrength();
    case kLighten:
      return store.retouchBrushDarkenStrength();
    case kSoften:
      return store.retouchBrushSoftenStrength();
    case kBlur:
      return store.retouchBrushBlurStrength();
    case kSharpen:
      return store.retouchBrushSharpenStrength();
    default:
      return 0;
  }
}

// Fills mRetouchedImage from the committed image for the current tool and strength. It has to run
// again after each change of mAbsorberTarget, or the mask would reveal a filtered copy of an older
// image.
void KPRetouchFilter::prepareRetouchedImage() {
  const int32_t tool = settings().retouchBrushToolType();
  const float s = strengthForCurrentTool();
  // The filter object is reused while the tool stays the same. Its kind depends on the tool, so
  // createRetouchedImageIfRequired drops it on a tool change before coming here. Blur needs none,
  // as it goes through mBlurTool.
  if (!mFilter) {
    if (tool == kDesaturate || tool == kSaturate) mFilter = std::make_unique<KPSaturationFilter>();
    if (tool == kDarken || tool == kLighten) mFilter = std::make_unique<KPExposureFilter>();
    if (tool == kSoften) mFilter = std::make_unique<KPSmoothenFilter>();
    if (tool == kSharpen) mFilter = std::make_unique<KPSharpenFilter>();
    if (mFilter) mFilter->setWaitForCompletion(false);
  }
  switch (tool) {
    case kDesaturate:
    case kSaturate:
      // Both formulas give 1 at strength 0 and part from there: strength 0.25 becomes 0.75 for
      // desaturate and 1.5 for saturate.
      mFilter->setFilterValueForParam(tool == kDesaturate ? 1 - s : (s + 0.5) * 2, kKPImageFilterSaturation);
      mFilter->filterImageOnTarget(mAbsorberTarget, mRetouchedImage);
      break;
    case kDarken:
    case kLighten:
      // Strength 0.5 becomes an exposure of -0.35 for darken and 0.25 for lighten.
      mFilter->setFilterValueForParam(tool == kDarken ? s * -0.7 : s * 0.5, kKPImageFilterExposure);
      mFilter->filterImageOnTarget(mAbsorberTarget, mRetouchedImage);
      break;
    case kSoften:
      // The vertical pass reads the horizontal one's result from a scratch
      // image, never from the image it writes.
      if (!mScratch) mScratch = KPMetalImage::createWithSize(mAbsorberTarget->size());
      mFilter->setFilterValueForParam(3 * s, kKPImageFilterSmoothen);
      mFilter->setFilterValueForParam(1, kKPImageFilterSmoothenHorizontal);
      mFilter->filterImageOnTarget(mAbsorberTarget, mScratch);
      mFilter->setFilterValueForParam(0, kKPImageFilterSmoothenHorizontal);
      mFilter->filterImageOnTarget(mScratch, mRetouchedImage);
      break;
    case kBlur:
      mBlurTool->blurImageBlurRadiusOnTarget(mAbsorberTarget, 60 * s, mRetouchedImage);
      break;
    case kSharpen:
      mFilter->setFilterValueForParam(s * 0.6, kKPImageFilterSharpness);
      mFilter->filterImageOnTarget(mAbsorberTarget, mRetouchedImage);
      break;
    default:
      plat::logError("KPRetouchFilter: unknown tool {}; the image is shown unchanged", tool);
      mRetouchedImage->copyImage(mAbsorberTarget);
      break;
  }
  // Remembered for unknown tools too, so that their error is logged once per change and not at
  // each draw.
  mLastRetouchTool = tool;
  mLastRetouchStrenght = s;
}

// Answers true when the tool or its strength changed. A new strength alone keeps the pending mask
// and remakes the image under it, so strokes not yet baked take on the new strength as well.
bool KPRetouchFilter::createRetouchedImageIfRequired() {
  const int32_t tool = settings().retouchBrushToolType();
  const float strength = strengthForCurrentTool();
  if (tool == mLastRetouchTool && strength == mLastRetouchStrenght) return false;
  if (tool == mLastRetouchTool) {
    prepareRetouchedImage();
    return true;
  }
  // Dropping the filter leaves mRetouchedImage alone: it still holds the old tool's result, which
  // the bake below needs.
  mFilter.reset();
  setEraseMode(false);
  setNeedsUpdateButtons(true);
  // The pending mask is baked with the old tool's image; the bake prepares
  // the new tool's.
  if (!newestStepIsMask() || !commitImageEditAction()) prepareRetouchedImage();
  return true;
}

// ---- Display

void KPRetouchFilter::beforeDraw(float zoom) {
  if (const auto params = getParamsCopy(); params && params->contains("zoom"))
    mZoomScale = static_cast<float>((*params)["zoom"].asDouble());
  // After a tool or strength change a requested bake waits for a later draw. The flag is cleared
  // before the bake and the cover goes down whatever its result, so a failed save is neither
  // retried at each draw nor leaves the app covered.
  if (!createRetouchedImageIfRequired() && commitImageNeeded_) {
    commitImageNeeded_ = false;
    commitImageEditAction();
    oZAppCoverView::uncover();
  }
  if (applying() || zoom <= 0) return;
  // The blur widens a dab on both sides, so twice its radius is stored, in brush units: radius 10
  // at a point size of 4 gives 5.
  const float pointSize = mImagePainter->pointSizeToScreenSize();
  if (pointSize > 0)
    settings().setPaintBrushExtraSize(blurRadiusForZoom(zoom, settings().retouchBrushSmoothness()) * 2 /
                                      pointSize);
}

// Blurs the stroke in progress on the frame's own command buffer, into the image that the
// composite reads as texture 1.
void KPRetouchFilter::appendAdditionalEncodersForInput(
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer, const KPFilterProjectorInput&) {
  mBlurTool->blurImageBlurRadiusOnTargetCommandBuffer(
      mRenderTarget, blurRadiusForZoom(mZoomScale, settings().retouchBrushSmoothness()),
      mRenderTargetAlphaBlur, commandBuffer);
}

// The bake draws through the same bindings as the screen, so what is saved matches what was shown.
// The indices must agree with the fragment shader's.
void KPRetouchFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                    const KPFilterProjectorInput&) {
  const float erase = settings().retouchBrushModeErase() ? 1.0f : 0.0f;
  encoder.setFragmentTexture(mAbsorberTarget->texture(), 0);
  encoder.setFragmentTexture(mRenderTargetAlphaBlur->texture(), 1);
  encoder.setFragmentTexture(mRenderTargetAbsorbed->texture(), 2);
  encoder.setFragmentTexture(mRetouchedImage->texture(), 3);
  encoder.setFragmentBytes(&erase, sizeof(erase), 1);
}

// ---- Steps

bool KPRetouchFilter::newestStepIsMask() const {
  // Levels count from 0, so with three steps the newest is at level 2. An absent or empty ring has
  // no pending mask.
  const auto steps = ring();
  if (!steps || steps->numberOfUndo() <= 0) return false;
  return KPRetouchStep::readKind(steps->pathForActionAtLevel(steps->numberOfUndo() - 1)) ==
         KPRetouchStep::kMask;
}

// Saves a step at `level` and makes it the newest, giving up the steps from there on. With five
// steps and level 3, the file goes to level 3, two undos bring the count to 3, and the commit
// follows. On failure it returns before the ring's count or the base has changed, so the caller
// only has to restore its own images.
bool KPRetouchFilter::writeStep(const KPRetouchStep& step, int32_t level) {
  const auto steps = ring();
  if (!steps) return false;
  // The step a full ring drops is read before anything is written: a step
  // that cannot be folded must not be lost.
  const bool folds = level >= steps->maxUndoLevels();
  const auto oldest = folds ? KPRetouchStep::read(steps->pathForActionAtLevel(0)) : std::nullopt;
  if ((folds && !oldest) || !step.write(steps->pathForActionAtLevel(level))) return false;
  while (steps->numberOfUndo() > level) steps->undo();
  if (oldest) foldDropped(*oldest);
  steps->commitAction(KPRetouchStep::kActionName);
  return true;
}

// Moves the base up to the dropped step, so that undoing to the bottom lands there. An image step
// already contains the masks before it, so the base mask goes; a mask step holds the whole mask up
// to its stroke, so it replaces the base mask.
void KPRetouchFilter::foldDropped(const KPRetouchStep& dropped) {
  if (dropped.kind == KPRetouchStep::kImage) {
    if (dropped.image->size() == mSourceImage->size()) {
      mSourceImage->copyImage(KPMetalImage::createWithImage(*dropped.image));
    } else {
      plat::logError("KPRetouchFilter: a dropped image step does not fit the layer");
    }
    mBaseMask.reset();
  } else {
    mBaseMask = dropped.image;
  }
}

void KPRetouchFilter::commitAction(const std::shared_ptr<KPPainterStroke>&, plat::Rect) {
  // The stroke blurred again, so that its last dabs are surely in.
  mBlurTool->blurImageBlurRadiusOnTarget(mRenderTarget,
                                         blurRadiusForZoom(mZoomScale, settings().retouchBrushSmoothness()),
                                         mRenderTargetAlphaBlur);
  // The merge writes into the committed mask in place; this duplicate is what puts it back if the
  // step cannot be saved.
  const auto before = mRenderTargetAbsorbed->createDuplicate();
  if (!mMaskMerger) mMaskMerger = std::make_unique<KPMaskMerger>(metalContext());
  mMaskMerger->mergeMaskIsEraseOnTarget(mRenderTargetAlphaBlur, settings().retouchBrushModeErase(),
                                        mRenderTargetAbsorbed);
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
  const auto steps = ring();
  KPRetouchStep step{KPRetouchStep::kMask, mRenderTargetAbsorbed->getPixelRepresentation()};
  if (!steps || !writeStep(step, steps->numberOfUndo())) {
    mRenderTargetAbsorbed->copyImage(before);
    reportUnsavedStep("The stroke could not be saved");
  }
  oZAppCoverView::unfreezeUI();
}

// Turns the pending mask into pixels. With an image step and two masks in the ring, the level
// drops from 3 to 1 and the new image step replaces both masks, so one undo takes back all their
// strokes. It also means that no mask step is left directly beneath an image step, which loadStep
// relies on.
bool KPRetouchFilter::commitImageEditAction() {
  const auto steps = ring();
  if (!steps) return false;
  // The pending mask steps give way to the image step.
  int32_t level = steps->numberOfUndo();
  while (level > 0 && KPRetouchStep::readKind(steps->pathForActionAtLevel(level - 1)) == KPRetouchStep::kMask)
    --level;
  // The composite reads the committed image: it is drawn into a temporary.
  const Size size = mAbsorberTarget->size();
  const auto baked = KPMetalImage::createWithSize(size);
  const bool wasApplying = applying();
  setApplying(true);
  kppass::runOnOwnCommandBuffer(
      *metalContext(), {"MTLFlt: RetouchBake", mInFlightSemaphore, nullptr, nullptr, true},
      [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
        // The base class's draw is named explicitly to pass by the overrides, which would handle
        // undo, redo and beforeDraw again, and beforeDraw may be what called this bake. Equal
        // sizes, no offset and zoom 1 draw the layer at its full size.
        KPFilterProjector::doRunFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
            mAbsorberTarget, oZBlendInfoMakeDefault(), size, size, {0, 0}, 1, baked, commandBuffer);
      });
  setApplying(wasApplying);
  const KPRetouchStep step{KPRetouchStep::kImage, baked->getPixelRepresentation()};
  // The committed image and the masks change only once the step is saved; until then the strokes
  // stay pending and visible.
  if (!writeStep(step, level)) {
    reportUnsavedStep("The retouched areas could not be saved");
    return false;
  }
  mAbsorberTarget->copyImage(baked);
  clearMasks();
  prepareRetouchedImage();
  return true;
}

void KPRetouchFilter::clearMasks() {
  for (const auto& image : {mRenderTarget, mRenderTargetAbsorbed, mRenderTargetAlphaBlur})
    image->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
}

// A mask step loads no image: the one it was painted over is already in mAbsorberTarget, since
// undoing an image step leads to another image or to the base. An image step has its strokes in
// its pixels, so the masks must be emptied.
void KPRetouchFilter::loadStep(const KPRetouchStep& step) {
  const auto& into = step.kind == KPRetouchStep::kMask ? mRenderTargetAbsorbed : mAbsorberTarget;
  into->copyImage(KPMetalImage::createWithImage(*step.image));
  if (step.kind == KPRetouchStep::kImage) {
    clearMasks();
    prepareRetouchedImage();
  }
}

void KPRetouchFilter::loadBase() {
  mAbsorberTarget->copyImage(mSourceImage);
  clearMasks();
  // Copied after clearMasks, which would otherwise wipe it.
  if (mBaseMask) mRenderTargetAbsorbed->copyImage(KPMetalImage::createWithImage(*mBaseMask));
  prepareRetouchedImage();
}

// Run before a step is loaded: masks must have the working target's size, images the layer's.
bool KPRetouchFilter::fits(const KPRetouchStep& step) const {
  const auto& into = step.kind == KPRetouchStep::kMask ? mRenderTargetAbsorbed : mAbsorberTarget;
  if (step.image->size() == into->size()) return true;
  plat::logError("KPRetouchFilter: a step of another size than the image it belongs to");
  return false;
}

// With three steps, undoing leaves two, so the step at level 1 is read. With one step nothing is
// read, `current` stays empty and the base is loaded.
bool KPRetouchFilter::undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                  const plat::Value& params) {
  // The step that becomes the newest; none at the ring's bottom.
  std::optional<KPRetouchStep> current;
  const auto readCurrent = [&] {
    const auto steps = ring();
    const int32_t below = steps->numberOfUndo() - 1;
    if (below == 0) return true;
    current = KPRetouchStep::read(steps->pathForActionAtLevel(below - 1));
    return current && fits(*current);
  };
  return moveRingOnRequest(params, true, readCurrent, [&] { current ? loadStep(*current) : loadBase(); });
}

bool KPRetouchFilter::redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                  const plat::Value& params) {
  // Shared by both lambdas: the first reads and checks the step, the second loads it.
  std::optional<KPRetouchStep> step;
  const auto readNext = [&] {
    step = KPRetouchStep::read(ring()->pathForCurrentAction());
    return step && fits(*step);
  };
  return moveRingOnRequest(params, false, readNext, [&] { loadStep(*step); });
}

// ---- Buttons and apply

void KPRetouchFilter::setEraseMode(bool erase) {
  isEraseMode_ = erase;
  settings().setRetouchBrushModeErase(erase);
}

// Names the mode in force, not the one a press would switch to.
std::optional<std::string> KPRetouchFilter::customRightButton2() const {
  return isEraseMode_ ? "maskingModeRemove" : "maskingModeAdd";
}

std::optional<std::string> KPRetouchFilter::customRightButton2Label() const {
  return isEraseMode_ ? L("Erase") : L("Paint");
}

bool KPRetouchFilter::customButtonPressed(int code) {
  if (code == kApplyButton) return applyEdits();
  if (code == kEraseButton) setEraseMode(!isEraseMode_);
  return true;
}

// Only requests the bake: the cover goes up, the flag is set and a render is asked for, then
// beforeDraw bakes and uncovers. Erase mode goes off first because the composite reads it. Answers
// false when no mask is pending, and then nothing is covered.
bool KPRetouchFilter::applyEdits() {
  applyingEdits_ = true;
  const bool pending = newestStepIsMask();
  if (pending) {
    setEraseMode(false);
    oZAppCoverView::coverAppWithMessageShowActivity(L("Appying..."), true);
    commitImageNeeded_ = true;
    if (const auto ui = KPDataUIInterface::getDataUIInterface()) ui->setNeedsRender(true);
  }
  applyingEdits_ = false;
  return pending;
}
