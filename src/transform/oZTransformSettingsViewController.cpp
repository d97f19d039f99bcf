/*
 * Runs the panel that sets the current layer's opacity and blend mode, with a small preview of the
 * artwork for each mode. Slider and grid events change the layer's blend info, and finished
 * changes also serialize the layer stack and ask for a render. Previews are made apart from that:
 * updateIcons only raises a flag, and runRenderLoop then composites one mode per call and hands
 * the picture to its cell on the main queue. Showing and hiding share mIsAnimating and the UI
 * freeze, which finishAnimation releases.
 */
#include "transform/oZTransformSettingsViewController.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "effects/stylise/KPEffectCell.h"
#include "gpu/KPBlendProjector.h"
#include "gpu/KPCheckboardProjector.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"
#include "uikit/oZVSlider.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::IndexPath;

namespace {

constexpr int kAllChannels = 15;
constexpr int kMaskSide = 16;
constexpr int kPremultipliedPaste = 2;
constexpr double kPhoneShowDuration = 0.2;
constexpr double kTabletShowDuration = 0.15;
constexpr double kHiddenScale = 0.9;
constexpr double kOrientationDuration = 0.3;
constexpr double kTabletHeightReserve = 140;
constexpr double kCaptionHeight = 20;
constexpr double kMargin = 5;
constexpr double kSliderThickness = 30;
constexpr double kVerticalSliderLength = 200;
constexpr KPBlendProjector::Quad kFullQuad = KPBlendProjector::kFullTargetCorners;
constexpr plat::Point kCanvasCenter{0.5, 0.5};
constexpr Size kCanvasScale{1, 1};

bool onPhone() {
  return oZCommon::isInterfaceiPhone();
}

// The current layer's placement; all zero without one.
oZBlendInfo currentPlacement() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  // Callers get a copy, so changing it has no effect on the layer until setBlendInfo is called.
  return layer ? layer->blendInfo() : oZBlendInfo{};
}

std::shared_ptr<plat::ui::Label> caption(const std::string& text, Rect frame) {
  auto label = plat::ui::View::make<plat::ui::Label>(frame);
  label->setText(text);
  label->setTextColor(Color::white());
  label->setAdjustsFontSizeToFitWidth(true);
  return label;
}

}  // namespace

oZTransformSettingsViewController::oZTransformSettingsViewController() = default;
oZTransformSettingsViewController::~oZTransformSettingsViewController() = default;

void oZTransformSettingsViewController::loadView() {
  setView(plat::ui::View::make<plat::ui::View>(Rect{{0, 0}, getSize()}));
}

void oZTransformSettingsViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<oZTransformSettingsViewController>(shared_from_this());
  const auto root = view();
  root->setBackgroundColor(Color{0, 0, 0, 0.6});
  const auto appData = oZAppData::getAppData();
  appData->registerRenderObject(self);

  const Size size = root->bounds().size;
  Rect grid;
  // The phone panel is wide and low, with a horizontal slider over a grid that scrolls sideways.
  // The tablet panel is a narrow column with a vertical slider over a grid that scrolls down. Just
  // one of the two slider members is ever set.
  if (onPhone()) {
    opacityLabel_ = caption("Opacity", {10, kMargin, size.width - 20, kCaptionHeight});
    transparencySlider_ =
        plat::ui::View::make<oZSlider>(Rect{10, kMargin + kCaptionHeight, size.width - 20, kSliderThickness});
    blendModeLabel_ = caption(
        "Blend Mode", {10, 2 * kMargin + kCaptionHeight + kSliderThickness, size.width - 20, kCaptionHeight});
    // Three margins, two captions and the slider come to 15 + 40 + 30 = 85, where the grid starts;
    // it ends one margin above the panel's bottom.
    const double top = 3 * kMargin + 2 * kCaptionHeight + kSliderThickness;
    grid = {0, top, size.width, size.height - top - kMargin};
    // The range is that of the layer's alpha, so slider values are stored without conversion.
    transparencySlider_->setMinValueMaxScaleBias(0, 1, 100, 0);
    transparencySlider_->setDelegate(self);
    root->addSubview(transparencySlider_);
  } else {
    opacityLabel_ = caption("Opacity", {kMargin, kMargin, size.width - 2 * kMargin, kCaptionHeight});
    transparencySliderV_ =
        plat::ui::View::make<oZVSlider>(Rect{(size.width - kSliderThickness) / 2, kMargin + kCaptionHeight,
                                             kSliderThickness, kVerticalSliderLength});
    const double labelTop = 2 * kMargin + kCaptionHeight + kVerticalSliderLength;
    blendModeLabel_ = caption("Blend Mode", {kMargin, labelTop, size.width - 2 * kMargin, kCaptionHeight});
    const double top = labelTop + kCaptionHeight + kMargin;
    // On a low screen the fixed parts above may be taller than the panel, so the grid's height
    // stops at zero instead of going negative.
    grid = {kMargin, top, size.width - 2 * kMargin, std::max(0.0, size.height - top - kMargin)};
    transparencySliderV_->setMinValueMaxScaleBias(0, 1, 100, 0);
    transparencySliderV_->setDelegate(self);
    root->addSubview(transparencySliderV_);
  }
  // Has to follow the creation of the slider, because setSliderValue skips sliders that do not
  // exist yet.
  setSliderValue(currentPlacement().alpha);

  // Starts without an effect; showSettings supplies it. Index 0 keeps it behind the slider,
  // captions and grid.
  mBlurView = plat::ui::View::make<plat::ui::VisualEffectView>(std::nullopt, root->bounds());
  mBlurView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  root->insertSubviewAtIndex(mBlurView, 0);
  mBlurView->setAlpha(1);
  // A call to setLightBackground before the view was loaded could only store the flag, so it is
  // applied now that the blur view exists.
  if (lightBackground_) setLightBackground(true);
  root->addSubview(opacityLabel_);
  root->addSubview(blendModeLabel_);

  // Made with a plain layout first, because getLayout measures the collection view's own bounds to
  // size the cells.
  collectionView_ = plat::ui::View::make<plat::ui::CollectionView>(
      grid, std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->registerCellFactoryForReuseIdentifier([] { return plat::ui::View::make<KPEffectCell>(); },
                                                         KPEffectCell::kReuseIdentifier);
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setCollectionViewLayout(getLayout());
  root->addSubview(collectionView_);

  appData->registerAutorotateObject(self);
  mCurrentOrientation = appData->currentOrientation();
}

// Cells are squares that fill the grid across its scroll direction: its height on a phone, its
// width on a tablet. Before the collection view exists the side is zero, so call this after
// creating it.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> oZTransformSettingsViewController::getLayout() {
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  const Size grid = collectionView_ ? collectionView_->bounds().size : Size{};
  const double side = onPhone() ? grid.height : grid.width;
  layout->setItemSize({side, side});
  layout->setMinimumInteritemSpacing(1);
  layout->setMinimumLineSpacing(5);
  layout->setSectionInset({0, 1, 0, 1});
  layout->setScrollDirection(onPhone() ? plat::ui::ScrollDirection::Horizontal
                                       : plat::ui::ScrollDirection::Vertical);
  return layout;
}

// A phone panel has the interface's full width and a fixed height. A tablet panel takes what the
// bars and the reserve leave: a 1024 high screen with 60 of top bar and 50 of bottom bars gives
// 1024 - 110 - 1 - 140 = 773. Without a top controller the height is zero.
Size oZTransformSettingsViewController::getSize() {
  if (onPhone()) return {static_cast<double>(oZCommon::getiPhoneWidth()), kPhoneHeight};
  const auto top = oZUtility::topMostController();
  const double height = top ? top->view()->bounds().height() : 0;
  const auto ui = KPDataUIInterface::getDataUIInterface();
  return {kTabletWidth, std::max(0.0, height - ui->bottomBarHeight() - ui->bottomStripHeight() -
                                          ui->topBarHeight() - 1 - kTabletHeightReserve)};
}

void oZTransformSettingsViewController::setLightBackground(bool light) {
  lightBackground_ = light;
  if (!light || !mBlurView) return;
  // The blur view is made transparent but kept, since the show and hide code still sets effects on
  // it.
  mBlurView->setAlpha(0);
  view()->setBackgroundColor(Color{0.15, 0.15, 0.15, 1});
}

// ---- Showing and hiding

void oZTransformSettingsViewController::showHideSettings() {
  // The state flips only when the request was taken. A tap during an animation is refused and
  // leaves isShown_ as it was.
  const bool accepted = isShown_ ? hideSettings() : showSettings();
  if (accepted) isShown_ = !isShown_;
}

// Ends what an accepted show or hide began. Both must reach this once, or the interface stays
// frozen and later requests are refused.
void oZTransformSettingsViewController::finishAnimation() {
  mIsAnimating = false;
  oZAppCoverView::unfreezeUI();
}

bool oZTransformSettingsViewController::showSettings() {
  // Both refusals come before freezeUI, because an early return after it would have no animation
  // to unfreeze the interface.
  if (mIsAnimating) return false;
  const auto top = oZUtility::topMostController();
  if (!top) return false;
  oZAppCoverView::freezeUI();
  mIsAnimating = true;
  // Asking for the view loads it on first use, and loading creates the mBlurView that is copied
  // below.
  const auto panel = view();
  const auto host = top->view();
  host->addSubview(panel);
  const Size bounds = host->bounds().size;
  const Size size = getSize();
  const auto ui = KPDataUIInterface::getDataUIInterface();
  // The callback holds the controller weakly, so a running animation does not keep it alive.
  const std::weak_ptr<oZTransformSettingsViewController> weakSelf =
      std::static_pointer_cast<oZTransformSettingsViewController>(shared_from_this());
  const auto done = [weakSelf](bool) {
    if (auto self = weakSelf.lock()) self->finishAnimation();
  };
  const auto blur = mBlurView;
  if (onPhone()) {
    // The frame is set while the transform is still the identity, then the panel is shrunk and
    // made transparent as the animation's starting point. Setting a frame on a scaled view would
    // give it the wrong size.
    panel->setFrame({0, bounds.height - size.height - ui->bottomBarHeight() - ui->bottomStripHeight(),
                     size.width, size.height});
    panel->setTransform(plat::AffineTransform::scaling(kHiddenScale, kHiddenScale));
    panel->setAlpha(0);
    plat::ui::ViewAnimator::animateWithDuration(
        kPhoneShowDuration,
        [panel, blur] {
          blur->setEffect(plat::ui::BlurEffectStyle::Dark);
          panel->setAlpha(1);
          panel->setTransform(plat::AffineTransform::identity());
        },
        done);
  } else {
    // The tablet panel slides in from beyond the right edge, so the blur is set at once and only
    // the frame is animated.
    blur->setEffect(plat::ui::BlurEffectStyle::Dark);
    // Centres the panel between the bars. With a 1024 high host, 60 on top, 50 below and a 773
    // high panel, y is 30 + 487 - 386.5 = 130.5, leaving 70.5 free above and below.
    const double y = ui->topBarHeight() / 2 +
                     (bounds.height - ui->bottomBarHeight() - ui->bottomStripHeight()) / 2 - size.height / 2;
    panel->setFrame({bounds.width, y, size.width, size.height});
    const Rect shown{bounds.width - size.width, y, size.width, size.height};
    plat::ui::ViewAnimator::animateWithDuration(
        kTabletShowDuration, [panel, shown] { panel->setFrame(shown); }, done);
  }
  // The layer may have changed while the panel was hidden, so the slider, the selection and the
  // previews are all brought up to date on each showing.
  setSliderValue(currentPlacement().alpha);
  selectCurrentMode();
  updateIcons();
  return true;
}

bool oZTransformSettingsViewController::hideSettings() {
  if (mIsAnimating) return false;
  oZAppCoverView::freezeUI();
  mIsAnimating = true;
  const auto panel = view();
  const auto blur = mBlurView;
  const std::weak_ptr<oZTransformSettingsViewController> weakSelf =
      std::static_pointer_cast<oZTransformSettingsViewController>(shared_from_this());
  // The panel is held strongly, so it is taken off the screen even if the controller is gone by
  // then. Its transform is put back because the next showing sets a frame.
  const auto done = [weakSelf, panel](bool) {
    panel->setTransform(plat::AffineTransform::identity());
    panel->removeFromSuperview();
    if (auto self = weakSelf.lock()) self->finishAnimation();
  };
  if (onPhone()) {
    plat::ui::ViewAnimator::animateWithDuration(
        kPhoneShowDuration,
        [panel, blur] {
          panel->setTransform(plat::AffineTransform::scaling(kHiddenScale, kHiddenScale));
          blur->setEffect(std::nullopt);
          panel->setAlpha(0);
        },
        done);
  } else {
    const Rect frame = panel->frame();
    plat::ui::ViewAnimator::animateWithDuration(
        kTabletShowDuration,
        [panel, frame] {
          // Moves the panel right by its own width, back to where showSettings started it.
          panel->setFrame({frame.x() + frame.width(), frame.y(), frame.width(), frame.height()});
        },
        done);
  }
  return true;
}

// Follows a change of the layer's values from elsewhere; the previews are not rendered again here.
void oZTransformSettingsViewController::refresh() {
  setSliderValue(currentPlacement().alpha);
  selectCurrentMode();
}

void oZTransformSettingsViewController::setSliderValue(float value) {
  // Checking both lets callers ignore which device layout is in use, and makes a call before
  // loading harmless.
  if (transparencySlider_) transparencySlider_->setValue(value);
  if (transparencySliderV_) transparencySliderV_->setValue(value);
}

void oZTransformSettingsViewController::selectCurrentMode() {
  if (!collectionView_) return;
  // A stored mode outside the list is drawn to the nearest end, -1 to 0 for instance, so the index
  // path always names an existing item.
  const int32_t mode = std::clamp<int32_t>(currentPlacement().blendMode, 0, kBlendModeCount - 1);
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
      IndexPath::forItemInSection(mode, 0), false,
      onPhone() ? plat::ui::ScrollPositionCenteredHorizontally : plat::ui::ScrollPositionCenteredVertically);
}

void oZTransformSettingsViewController::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  if (!collectionView_) return;
  // Only the cells on screen are turned with an animation; others get the stored orientation when
  // the data source hands them out.
  const auto cells = collectionView_->visibleCells();
  plat::ui::ViewAnimator::animateWithDuration(kOrientationDuration, [cells, orientation] {
    for (const auto& cell : cells) {
      if (auto effect = std::dynamic_pointer_cast<KPEffectCell>(cell)) effect->setOrientation(orientation);
    }
  });
}

// ---- Opacity and mode

void oZTransformSettingsViewController::opacityChanging(float value) {
  // Runs repeatedly during a drag, so it changes the layer and asks for a render but leaves
  // serializing to opacityChanged. The whole blend info is read and written back, which keeps its
  // other fields.
  if (const auto layer = oZAppData::getAppData()->getCurrentLayer()) {
    oZBlendInfo info = layer->blendInfo();
    info.alpha = value;
    layer->setBlendInfo(info);
  }
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

void oZTransformSettingsViewController::opacityChanged() {
  // The drag is over, so the stack is serialized once and the previews start again, because the
  // layer's opacity shows in them.
  oZAppData::getAppData()->getLayerStack()->serialize();
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
  updateIcons();
}

void oZTransformSettingsViewController::sliderValueChanging(oZSlider&, float value) {
  opacityChanging(value);
}
void oZTransformSettingsViewController::sliderValueChanged(oZSlider&, float) {
  opacityChanged();
}
void oZTransformSettingsViewController::sliderValueChanging(oZVSlider&, float value) {
  opacityChanging(value);
}
void oZTransformSettingsViewController::sliderValueChanged(oZVSlider&, float) {
  opacityChanged();
}

int64_t oZTransformSettingsViewController::collectionViewNumberOfItemsInSection(plat::ui::CollectionView&,
                                                                                int64_t) {
  return kBlendModeCount;
}

std::shared_ptr<plat::ui::CollectionViewCell>
oZTransformSettingsViewController::collectionViewCellForItemAtIndexPath(
    plat::ui::CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<KPEffectCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPEffectCell::kReuseIdentifier,
                                                                        indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  cell->label()->setText(oZBlendModeDisplayName(static_cast<int32_t>(item)));
  // Images are added in mode order while the previews render, so a later mode may have none yet. A
  // reused cell is then emptied, or it would show another mode's picture.
  if (mIconImages.size() > item) {
    cell->imageView()->setImage(mIconImages[item]);
  } else {
    cell->imageView()->setImage(plat::graphics::Image{});
  }
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

void oZTransformSettingsViewController::collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                                                               const IndexPath& indexPath) {
  const auto appData = oZAppData::getAppData();
  if (const auto layer = appData->getCurrentLayer()) {
    // The previews need no update after a choice: each one puts its own mode in place of the
    // current layer's, so the stored mode does not affect them.
    oZBlendInfo info = layer->blendInfo();
    info.blendMode = static_cast<int32_t>(indexPath.item);
    layer->setBlendInfo(info);
  }
  appData->getLayerStack()->serialize();
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
}

// ---- Previews

void oZTransformSettingsViewController::updateIcons() {
  // Only marks the work. Going back to index 0 also restarts a run that is half done, so no mix of
  // old and new previews remains.
  mNeedsUpdateIcons = true;
  mCurrentUpdatingIconIndex = 0;
}

// Creates what the previews need on first use and returns whether all of it is there. Targets are
// made again only when the fitted size changes, so calling it for each preview is cheap.
bool oZTransformSettingsViewController::ensurePreviewTargets() {
  const Size canvas = oZAppData::getAppData()->getLayerStack()->baseSize();
  // Also protects the division by the canvas height in runBlenderForBlendMode.
  if (canvas.width < 1 || canvas.height < 1) return false;
  const Size fitted = oZUtility::getMaxSizeForMaxDimArbitrarySize(kPreviewMaxSide, canvas);
  // A very long, thin canvas may fit to a height such as 0.3, which rounds to 0; each side is
  // therefore kept to at least one pixel.
  const Size size{std::max(1.0, std::round(fitted.width)), std::max(1.0, std::round(fitted.height))};
  if (!mBlendProjector) {
    mBlendProjector = std::make_unique<KPBlendProjector>();
    mBlendProjector->setDrawInverted(true);
    mCheckboardProjector = std::make_unique<KPCheckboardProjector>();
    // The mask is filled with ones and does not depend on the canvas, so it is made once and stays
    // when the other targets are replaced.
    mDummyMaskTarget = KPMetalImage::createWithSize({kMaskSide, kMaskSide});
    if (mDummyMaskTarget)
      mDummyMaskTarget->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 1, 1, 1, kAllChannels,
                                                                                 false);
  }
  // A panel kept across a canvas-size change would otherwise show previews
  // of the old shape.
  if (size != previewSize_ || !mIconTarget) {
    previewSize_ = size;
    mIconTarget = KPMetalImage::createWithSize(size);
    mBaseRenderTarget[0] = KPMetalImage::createWithSize(size);
    mBaseRenderTarget[1] = KPMetalImage::createWithSize(size);
  }
  return mIconTarget && mBaseRenderTarget[0] && mBaseRenderTarget[1] && mDummyMaskTarget;
}

// Renders at most one preview per call, which spreads the cost of the full set over as many calls
// as there are modes.
void oZTransformSettingsViewController::runRenderLoop() {
  if (!mNeedsUpdateIcons) return;
  if (!ensurePreviewTargets()) {
    // Without targets the request is dropped instead of being tried on each pass; the next
    // updateIcons asks again.
    mNeedsUpdateIcons = false;
    return;
  }
  const int32_t mode = mCurrentUpdatingIconIndex;
  runBlenderForBlendMode(mode);
  // The old pictures stay available until the first new one is rendered. Clearing at mode 0 then
  // makes each push_back land at the index equal to its mode.
  if (mode == 0) {
    mNumValidIcons = 0;
    mIconPixels.clear();
    mIconImages.clear();
  }
  auto pixels = mIconTarget->getPixelRepresentation();
  const auto image = pixels ? pixels->getUIImage() : nullptr;
  mIconPixels.push_back(pixels);
  // A failed read still adds an empty image, otherwise every later picture would sit one place too
  // low and appear under the wrong mode.
  mIconImages.push_back(image ? *image : plat::graphics::Image{});
  ++mNumValidIcons;
  const std::weak_ptr<oZTransformSettingsViewController> weakSelf =
      std::static_pointer_cast<oZTransformSettingsViewController>(shared_from_this());
  // Cells are touched only on the main queue. The mode is captured by value because the index
  // moves on straight after.
  plat::DispatchQueue::main().async([weakSelf, mode] {
    if (auto self = weakSelf.lock()) self->updatePreviewInMainThread(mode);
  });
  if (++mCurrentUpdatingIconIndex >= kBlendModeCount) {
    mNeedsUpdateIcons = false;
    mCurrentUpdatingIconIndex = 0;
  }
}

// Composites the visible stack at preview size as if the current layer had the given mode; the
// layers themselves are not changed. Two targets take turns, since a blend reads the picture so
// far while writing the next one.
void oZTransformSettingsViewController::runBlenderForBlendMode(int32_t mode) {
  if (!ensurePreviewTargets()) return;
  const auto stack = oZAppData::getAppData()->getLayerStack();
  const Size canvas = stack->baseSize();
  const auto aspect = static_cast<float>(canvas.width / canvas.height);
  const bool negative = oZAppData::getAppData()->isNegativeMask();
  // The first draw uses one of these as its background, so leftovers from the previous mode must
  // be wiped.
  for (auto& target : mBaseRenderTarget)
    target->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, kAllChannels, false);
  int current = 0;
  const auto draw = [&](const std::shared_ptr<KPMetalImage>& image, const oZBlendInfo& info,
                        const std::shared_ptr<KPLayerAdjust>& adjust, bool sign) {
    mBlendProjector
        ->projectImageOnImageWithBlendInfoLayerAdjustAndMaskWithSignBaseAspectCenterPointScaleAndVerticesOnTarget(
            image, mBaseRenderTarget[current], info, adjust, mDummyMaskTarget, sign, aspect, kCanvasCenter,
            kCanvasScale, kFullQuad, mBaseRenderTarget[1 - current]);
    // After each draw the newest picture is at current. Three draws write to targets 1, 0 and 1,
    // and current ends as 1.
    current = 1 - current;
  };
  const int currentIndex = stack->currentLayerIndex();
  for (int i = 0; i < stack->numberOfLayers(); ++i) {
    const auto layer = stack->layerAtIndex(i);
    if (!layer || !layer->editedImage()) continue;
    // The shadow is drawn before its layer so that it lies beneath it. Its alpha is stored from 0
    // to 255 and scaled to 0 to 1, so 128 becomes about 0.5.
    if (stack->refreshShadowImageForLayer(layer)) {
      oZBlendInfo shadow = oZBlendInfoMakeDefault();
      shadow.alpha = layer->hidden() ? 0 : static_cast<float>(layer->shadowParams()->alpha()) / 255.0f;
      draw(layer->shadowImage(), shadow, nullptr, false);
    }
    oZBlendInfo info = layer->blendInfo();
    // A hidden layer is still drawn, with alpha 0, on this copy of its blend info.
    if (layer->hidden()) info.alpha = 0;
    // The bottom layer is drawn as normal whatever its stored mode. This test comes first, so when
    // that layer is the current one the previews come out alike.
    if (i == 0) {
      info.blendMode = oZBlendModeNormal;
    } else if (i == currentIndex) {
      info.blendMode = mode;
    }
    draw(layer->editedImage(), info, layer->getAdjustment(), negative);
  }
  const auto& composite = mBaseRenderTarget[current];
  // The older target is no longer needed, so it serves as the background: the checkerboard goes in
  // first and the composite over it, letting the board show through transparent parts.
  const auto& stale = mBaseRenderTarget[1 - current];
  mCheckboardProjector->projectCheckboardOnWithVertices(stale, kFullQuad);
  stale->pasteImageBlendModeWaitUntilCompleted(composite, kPremultipliedPaste, false);
  // Only this last step waits for completion, because runRenderLoop reads the icon's pixels right
  // after this method returns.
  mIconTarget->copyImageWaitUntilCompleted(stale, true);
}

void oZTransformSettingsViewController::updatePreviewInMainThread(int32_t mode) {
  // A restart may have emptied the list between queuing this call and running it, so the index is
  // checked again.
  if (!collectionView_ || static_cast<size_t>(mode) >= mIconImages.size()) return;
  const auto cell = std::dynamic_pointer_cast<KPEffectCell>(
      collectionView_->cellForItemAtIndexPath(IndexPath::forItemInSection(mode, 0)));
  // A mode scrolled out of view has no cell here; it gets its picture from the data source when it
  // comes back.
  if (cell) cell->imageView()->setImage(mIconImages[static_cast<size_t>(mode)]);
}
