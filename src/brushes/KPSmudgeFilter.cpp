/*
 * Runs two smudge painters side by side, one on the layer's colour and one on its alpha drawn as
 * grey, and turns a finished stroke into a stored step. The painters draw into working targets; a
 * commit crops the stroke from these, writes it to the ring and lays it into the absorbers, which
 * hold the committed layer. The source image is the base that undo replays from, and here it
 * changes only when a full ring drops its oldest step. Working targets are then reset from the
 * absorbers, so the next stroke starts from committed pixels.
 */
#include "brushes/KPSmudgeFilter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPSmudgeStep.h"
#include "brushes/KPSmudgeStepProjector.h"
#include "core/oZImage.h"
#include "core/oZImage8Bit.h"
#include "core/oZUtility.h"
#include "document/KPUndoRedoManager.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPAlphaToWhiteFilter.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "uikit/oZAppCoverView.h"

using plat::Rect;
using plat::Size;

namespace {

constexpr int kAlphaChannel = 8;
constexpr int kAllChannels = 0xF;

// Working targets change size with the zoom while the absorbers keep theirs, so a step stores its
// place as fractions: x 256 in a target 1024 wide becomes 0.25, which is x 1000 in an absorber
// 4000 wide.
Rect fractionOf(Rect rect, Size size) {
  return {{rect.origin.x / size.width, rect.origin.y / size.height},
          {rect.size.width / size.width, rect.size.height / size.height}};
}

// The colour crop and the smudged alpha (in red) on the GPU.
std::pair<std::shared_ptr<KPMetalImage>, std::shared_ptr<KPMetalImage>> upload(const KPSmudgeStep& step) {
  oZImage alpha(step.alpha->width(), step.alpha->height());
  step.alpha->copyToChannel(alpha, 0);
  return {KPMetalImage::createWithImage(*step.colour), KPMetalImage::createWithImage(alpha)};
}

}  // namespace

KPSmudgeFilter::KPSmudgeFilter(std::shared_ptr<KPMetalContext> context)
    : KPRingBrushFilter(std::move(context)) {}

KPSmudgeFilter::~KPSmudgeFilter() = default;

Size KPSmudgeFilter::workingSizeForLayerSize(Size layer, float zoom) {
  const double longer = std::max(layer.width, layer.height);
  // For a 4000 x 3000 layer, zoom 1 gives max(512, 1024) = 1024 and zoom 3 gives 1536. Zoom 8
  // gives 4096, which the layer's own 4000 caps, so the layer size comes back unchanged. An
  // 800-pixel layer keeps its size too, as nothing is scaled up.
  const double side =
      std::floor(std::min(longer, std::max<double>(kWorkingSidePerZoom * zoom, kMinWorkingSide)));
  if (side >= longer) return layer;
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(static_cast<int>(side), layer);
}

float KPSmudgeFilter::pointSizeToScreenSizeFor(float brushZoom, Size viewSize,
                                               const oZBlendInfo& blendInfo) const {
  return widthPointSizeToScreenSize(brushZoom, viewSize, blendInfo);
}

std::vector<KPBezierPainter*> KPSmudgeFilter::strokePainters() const {
  return {mImagePainter.get(), mImagePainterAlpha.get()};
}

KPSmudgeStepProjector& KPSmudgeFilter::projector(int index) {
  static constexpr KPSmudgeStepProjector::Into kInto[] = {KPSmudgeStepProjector::Into::kColour,
                                                          KPSmudgeStepProjector::Into::kAlpha,
                                                          KPSmudgeStepProjector::Into::kBase};
  // Built on first use; the index picks both the slot and the mode: 0 colour, 1 alpha, 2 base.
  auto& made = mProjectors[index];
  if (!made) made = std::make_unique<KPSmudgeStepProjector>(kInto[index], metalContext());
  return *made;
}

// ---- Set-up and strokes

void KPSmudgeFilter::createRenderTarget() {
  // Made only once: a later call, after a zoom change, must keep the alpha committed so far, which
  // the source image need not contain yet.
  if (!mAbsorberTargetAlpha) {
    mAlphaToWhite = std::make_unique<KPAlphaToWhiteFilter>(metalContext());
    mAbsorberTargetAlpha = KPMetalImage::createWithSize(mAbsorberTarget->size());
    mAbsorberTargetAlpha->fillWithColorRedGreenBlueAlphaChannels(1, 1, 1, 0, kAllChannels);
    mAlphaToWhite->filterImageOnTarget(mSourceImage, mAbsorberTargetAlpha);
  }
  // Both are read before they are replaced below, because the new painters take over the old zoom
  // scale and point size. The point size follows the target's width: 0.5 at 1024 wide becomes 0.75
  // at 1536.
  const auto old = mImagePainter;
  const Size oldSize = mRenderTarget ? mRenderTarget->size() : Size{};
  mLastZoomScale = canvasZoom();
  const Size size = workingSizeForLayerSize(mAbsorberTarget->size(), mLastZoomScale);
  mRenderTarget = KPMetalImage::createWithSize(size);
  mRenderTargetAlpha = KPMetalImage::createWithSize(size);
  resetWorkingTargets();
  mImagePainter = std::make_shared<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypeSmudge, mRenderTarget,
                                                    settingsOverride());
  mImagePainterAlpha = std::make_shared<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypeSmudge,
                                                         mRenderTargetAlpha, settingsOverride());
  mImagePainter->setMaskTexture(mAbsorberTarget);
  mImagePainterAlpha->setMaskTexture(mAbsorberTargetAlpha);
  for (KPBezierPainter* painter : strokePainters()) {
    painter->updateBrush(old ? old->zoomScale() : mLastZoomScale);
    // The stroke about to start keeps its size on screen.
    if (old && oldSize.width > 0)
      painter->setPointSizeToScreenSize(
          static_cast<float>(old->pointSizeToScreenSize() * size.width / oldSize.width));
  }
}

void KPSmudgeFilter::resetWorkingTargets() {
  mRenderTarget->copyImage(mAbsorberTarget);
  // Only alpha is cleared: the colour stays as the paint to smear, while alpha starts at 0 and
  // gathers the stroke's coverage, which later decides the pixels a step replaces.
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
  mRenderTargetAlpha->copyImage(mAbsorberTargetAlpha);
  mRenderTargetAlpha->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0, kAlphaChannel);
}

void KPSmudgeFilter::prepareStroke() {
  const float zoom = canvasZoom();
  // Must come before the seeding below, since it makes new painters. A zoom of 0 or less is
  // ignored and the present targets stay.
  if (zoom > 0 && zoom != mLastZoomScale) createRenderTarget();
  // One seed for both painters: each colour dab gets its alpha dab.
  const uint32_t seed = nextStrokeSeed();
  for (KPBezierPainter* painter : strokePainters()) painter->setSeedSource([seed] { return seed; });
}

void KPSmudgeFilter::setStrokeParams() {
  for (KPBezierPainter* painter : strokePainters()) {
    // The shared settings go first, so that the overrides below have the last word.
    setStrokeParamsOn(*painter);
    // The smudge picks up its own target at every segment, never flips and
    // never paints the canvas's colour.
    painter->setCanvasPickInterval(1);
    painter->setRandomHorizontalFlip(false);
    painter->setColorMap(nullptr);
  }
}

// ---- Steps

std::optional<KPSmudgeStep> KPSmudgeFilter::cropStep(Rect pixels) {
  if (!mStepCropper) mStepCropper = std::make_unique<KPMetalImageCropper>();
  KPSmudgeStep step;
  step.rect = fractionOf(pixels, mRenderTarget->size());
  const auto colour = mStepCropper->cropImageWithCropRect(mRenderTarget, pixels);
  const auto alpha = mStepCropper->cropImageWithCropRect(mRenderTargetAlpha, pixels);
  if (!colour || !alpha) return std::nullopt;
  step.colour = colour->getPixelRepresentation();
  const auto alphaPixels = alpha->getPixelRepresentation();
  if (!step.colour || !alphaPixels) return std::nullopt;
  step.alpha = std::make_shared<oZImage8Bit>(alphaPixels->size());
  // The smudged layer alpha is the grey in channel 0 (red); this target's own alpha channel was
  // cleared for the stroke and is not the layer's alpha.
  step.alpha->copyFromChannel(*alphaPixels, 0);
  return step;
}

void KPSmudgeFilter::applyStep(const KPSmudgeStep& step) {
  const auto [colour, alpha] = upload(step);
  projector(0).projectStep(colour, alpha, mAbsorberTarget, step.rect);
  projector(1).projectStep(colour, alpha, mAbsorberTargetAlpha, step.rect);
}

void KPSmudgeFilter::foldIntoBase(const KPSmudgeStep& step) {
  const auto [colour, alpha] = upload(step);
  projector(2).projectStep(colour, alpha, mSourceImage, step.rect);
}

void KPSmudgeFilter::rebuildFromBase(const std::vector<KPSmudgeStep>& steps) {
  // Both absorbers go back to the base first, which removes the undone step. The order of the list
  // matters after that, as a later step may overlay an earlier one.
  mAbsorberTarget->copyImage(mSourceImage);
  mAlphaToWhite->filterImageOnTarget(mSourceImage, mAbsorberTargetAlpha);
  for (const auto& step : steps) applyStep(step);
}

void KPSmudgeFilter::commitAction(const std::shared_ptr<KPPainterStroke>&, Rect layerBounds) {
  const Rect pixels = commitRectForBounds(layerBounds, settings().paintBrushSize(),
                                          mImagePainter->pointSizeToScreenSize(), mRenderTarget->size());
  const auto steps = ring();
  const auto step = cropStep(pixels);
  // The step the ring drops to make room is read before anything is
  // written: a step that cannot be folded must not be lost.
  const bool folds = steps && steps->numberOfUndo() >= steps->maxUndoLevels();
  // With a limit of 10 and 10 steps held, level 0 is the step about to go; with 9 held nothing is
  // folded.
  const auto oldest = folds ? KPSmudgeStep::read(steps->pathForActionAtLevel(0)) : std::nullopt;
  // The write stands last in this test, so it is tried only when all else is at hand. On failure
  // the absorbers are still untouched, and resetting from them takes the stroke off the working
  // targets.
  if (!steps || !step || (folds && !oldest) || !step->write(steps->pathForCurrentAction())) {
    resetWorkingTargets();
    reportUnsavedStep("The stroke could not be saved");
    oZAppCoverView::unfreezeUI();
    return;
  }
  // Committed pixels change only from here on. The oldest step enters the base before the ring
  // moves on, so the base plus the kept steps still adds up to the absorbers.
  applyStep(*step);
  if (oldest) foldIntoBase(*oldest);
  steps->commitAction(KPSmudgeStep::kActionName);
  resetWorkingTargets();
  oZAppCoverView::unfreezeUI();
}

bool KPSmudgeFilter::undoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                 const plat::Value& params) {
  std::vector<KPSmudgeStep> kept;
  const auto readKept = [&] {
    const auto steps = ring();
    // Reads every step but the newest: with three to undo, levels 0 and 1; with one, none, so the
    // base alone is restored.
    for (int32_t level = 0; level + 1 < steps->numberOfUndo(); ++level) {
      auto step = KPSmudgeStep::read(steps->pathForActionAtLevel(level));
      if (!step) return false;
      kept.push_back(std::move(*step));
    }
    return true;
  };
  return moveRingOnRequest(params, true, readKept, [&] {
    rebuildFromBase(kept);
    resetWorkingTargets();
  });
}

bool KPSmudgeFilter::redoIfRequiredOnInputParams(const std::shared_ptr<KPMetalImage>&,
                                                 const plat::Value& params) {
  std::optional<KPSmudgeStep> step;
  const auto readNext = [&] {
    // This is the same path call a commit writes through. The absorbers already hold the state
    // before this step, so laying it on top is enough and no replay is needed.
    step = KPSmudgeStep::read(ring()->pathForCurrentAction());
    return step.has_value();
  };
  return moveRingOnRequest(params, false, readNext, [&] {
    applyStep(*step);
    resetWorkingTargets();
  });
}

// ---- Display

void KPSmudgeFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                   const KPFilterProjectorInput&) {
  encoder.setFragmentTexture(mAbsorberTarget->texture(), 0);
  encoder.setFragmentTexture(mRenderTarget->texture(), 1);
  encoder.setFragmentTexture(mRenderTargetAlpha->texture(), 2);
  encoder.setFragmentTexture(mAbsorberTargetAlpha->texture(), 3);
}

std::shared_ptr<oZImage> KPSmudgeFilter::committedImage() {
  const auto colour = mAbsorberTarget->getPixelRepresentation();
  const auto alpha = mAbsorberTargetAlpha->getPixelRepresentation();
  oZImage8Bit grey(alpha->size());
  grey.copyFromChannel(*alpha, 0);
  // Channel 3 is alpha: the grey replaces whatever alpha the colour absorber carried.
  grey.copyToChannel(*colour, 3);
  return colour;
}
