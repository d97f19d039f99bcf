/*
 * Drives cropping and straightening of either the whole canvas or the current layer, as the
 * toolbar's custom command chooses. Turning the dial previews at once: canvas mode recomputes the
 * layers' placements from copies saved at load, layer mode redraws a duplicate of the layer's
 * image on the background queue. The crop frame stays in the crop view as fractions of the image.
 * Accept applies frame and angle to the document with one undo action; close puts the saved
 * placements back and drops the duplicate. Background drawing is drained before the duplicate is
 * read, replaced or dropped.
 */
#include "transform/KPBaseCropBottomBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "document/KPActionCropImage.h"
#include "document/KPActionHistory.h"
#include "document/KPActionImageEditFilter.h"
#include "document/KPLayer.h"
#include "document/KPLayerItemsOverlay.h"
#include "document/KPLayerStack.h"
#include "gpu/KPActiveFilter.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageCropper.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Invariant.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "transform/KPBaseCropView.h"
#include "transform/KPCropToolbar.h"
#include "transform/KPImageStraightner.h"
#include "uikit/KPAngleSelector.h"
#include "uikit/KPBottomStripCell.h"

using plat::Point;
using plat::Rect;
using plat::Size;
namespace ui = plat::ui;

namespace {

// The bar fills the editor's bottom area (strip and tab bar, 100 points on
// a phone): the preset grid above, the dial below it between two margins,
// the right one holding "Auto Crop" so the button never covers the dial.
constexpr double kBarWidth = 375;
constexpr double kGridHeight = 52;
constexpr double kDialHeight = 48;
// Taken from both sides, this leaves the dial 375 - 2 * 84 = 207 points at the default width.
constexpr double kDialMargin = 84;
constexpr double kButtonHeight = 30;
constexpr double kAutoCropFontSize = 13;
constexpr double kAutoCropAlpha = 0.9;

bool near(double value, double target) {
  return std::fabs(value - target) < KPBaseCropBottomBar::kTolerance;
}

std::shared_ptr<KPLayerStack> stack() {
  return oZAppData::getAppData()->getLayerStack();
}

void requestRender() {
  if (const auto geometry = KPDataUIInterface::getDataUIInterface()) geometry->setNeedsRender(true);
}

// Hands a finished change to the undo history. The change is already applied by then, so without a
// history it stays in the document and only a warning is logged.
void record(std::shared_ptr<KPAction> action) {
  if (const auto history = oZAppData::getAppData()->history()) {
    history->addAction(std::move(action));
  } else {
    plat::logWarning("No document history: \"{}\" cannot be undone", action->actionName());
  }
}

// Draws the outline of a ratio centred in a square icon, the longer side fixed and the other
// shortened in proportion: 16:9 gives a height of 9/16 of the width, 9:16 the reverse. Both terms
// must be positive, because 0:0 would divide by zero; createRatioIcons handles that entry
// separately. Without a bitmap context the icon is an empty image.
plat::graphics::Image ratioIcon(const KPNumberPair& ratio) {
  const auto side = static_cast<int>(KPBaseCropBottomBar::kIconSide);
  auto context = plat::graphics::BitmapContext::create(side, side);
  if (!context) return {};
  const double longer = KPBaseCropBottomBar::kIconLongSide;
  const double shorter = longer * std::min(ratio.a, ratio.b) / std::max(ratio.a, ratio.b);
  const double w = ratio.a > ratio.b ? longer : shorter;
  const double h = ratio.a > ratio.b ? shorter : longer;
  context->setStrokeColor(plat::graphics::Color::white());
  context->setLineWidth(3);
  context->strokeRect({side / 2.0 - w / 2, side / 2.0 - h / 2, w, h});
  return context->makeImage();
}

}  // namespace

// The free entry has to stay at index 0, since the code that drops a fixed ratio selects item 0.
// The order also ties each ratio to its icon in mRatioIcons.
const std::vector<KPNumberPair>& KPBaseCropBottomBar::cropRatios() {
  static const std::vector<KPNumberPair> ratios{{0, 0},  {1, 1}, {5, 4}, {4, 3}, {3, 2},   {16, 10},
                                                {16, 9}, {4, 5}, {3, 4}, {2, 3}, {10, 16}, {9, 16}};
  return ratios;
}

std::string KPBaseCropBottomBar::ratioLabel(const KPNumberPair& ratio) {
  if (ratio.a == 0 && ratio.b == 0) return "- : -";
  char text[48];
  std::snprintf(text, sizeof text, "%.0f : %.0f", ratio.a, ratio.b);
  return text;
}

// ---- Placement formulas

oZBlendInfo KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForAngle(Size size,
                                                                                    const oZBlendInfo& info,
                                                                                    double angle) {
  // Offsets count from the right and bottom edges, so a layer's centre is the canvas size less its
  // offset and half its scaled size. A layer with offset 0 and scale 1 has its centre at W/2, H/2
  // and stays there when turned.
  const double W = size.width;
  const double H = size.height;
  const Point centre{W - W * info.offset.x - W * info.scale.width / 2,
                     H - H * info.offset.y - H * info.scale.height / 2};
  const Point turned =
      oZUtility::rotatePointWithMidPointWithAngle(centre, {W / 2, H / 2}, static_cast<float>(angle));
  // Turns the rotated centre back into an offset from the right and bottom edges, with the layer's
  // size still unscaled.
  const double ox = (W - turned.x - W * info.scale.width / 2) / W;
  const double oy = (H - turned.y - H * info.scale.height / 2) / H;
  const double s = KPImageStraightner::getScaleForAngleWithInputSize(static_cast<float>(angle), size);
  oZBlendInfo result = info;
  result.scale = {s * info.scale.width, s * info.scale.height};
  // Enlarging by s equals looking through a centred window of W/s by H/s, so the offset is
  // measured from that window's edge and in its units. For a full-canvas layer and s = 1.25 the
  // window is 0.8W with margins of 0.1W, giving -0.1 / 0.8 = -0.125: the layer, now 1.25 wide,
  // overhangs by an eighth on each side.
  result.offset = {(W * ox - (W - W / s) / 2) / (W / s), (H * oy - (H - H / s) / 2) / (H / s)};
  result.angle = static_cast<float>(info.angle + angle);
  return result;
}

oZBlendInfo KPBaseCropBottomBar::computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(
    Size size, const oZBlendInfo& info, Rect crop) {
  const double W = size.width;
  const double H = size.height;
  // The strips of canvas cut away right of and below the crop, because offsets count from those
  // edges.
  const auto gapX = static_cast<float>(W - W * crop.x() - W * crop.width());
  const auto gapY = static_cast<float>(H - H * crop.y() - H * crop.height());
  oZBlendInfo result = info;
  // Re-expresses the placement in units of the cropped canvas. With x = 0.25 and width = 0.5, a
  // full-canvas layer gets scale 2 and offset (0 - 0.25) / 0.5 = -0.5. The crop must have a width
  // and height above zero; applyLayerStackCropAndAngle passes it through atLeastOnePixel first.
  result.scale = {info.scale.width / crop.width(), info.scale.height / crop.height()};
  result.offset = {(W * info.offset.x - gapX) / (W * crop.width()),
                   (H * info.offset.y - gapY) / (H * crop.height())};
  return result;
}

oZBlendInfo KPBaseCropBottomBar::computeCroppedBlendInfoForCropRectWithInitialBlendInfo(
    Rect crop, const oZBlendInfo& info) {
  return oZAppData::getAppData()->computeCroppedBlendInfoForCropRectWithInitialBlendInfo(crop, info);
}

// Widens a crop thinner than one pixel, then moves it back inside the image. On a 1000-pixel
// width, a crop of 0.0002 at x = 0.9995 becomes 0.001 wide and starts at 0.999. The size comes
// first because the limit for the origin depends on it, and the inner max keeps the clamp's upper
// bound from falling below its lower one.
Rect KPBaseCropBottomBar::atLeastOnePixel(Rect crop, Size size) {
  if (size.width > 0 && crop.width() * size.width < 1) crop.size.width = 1 / size.width;
  if (size.height > 0 && crop.height() * size.height < 1) crop.size.height = 1 / size.height;
  crop.origin.x = std::clamp(crop.x(), 0.0, std::max(0.0, 1 - crop.width()));
  crop.origin.y = std::clamp(crop.y(), 0.0, std::max(0.0, 1 - crop.height()));
  return crop;
}

// ---- Views

KPBaseCropBottomBar::KPBaseCropBottomBar() : straighter_(std::make_shared<KPImageStraightner>()) {}

void KPBaseCropBottomBar::loadView() {
  // The grid takes up any change in height, while the dial and the button keep their height and
  // their distance from the bottom.
  auto root = ui::View::make<ui::View>(Rect{0, 0, kBarWidth, kGridHeight + kDialHeight});
  root->setAutoresizesSubviews(true);
  collectionView_ = ui::View::make<ui::CollectionView>(Rect{0, 0, kBarWidth, kGridHeight},
                                                       std::make_shared<ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(collectionView_);
  angleSelector_ = ui::View::make<KPAngleSelector>(
      Rect{kDialMargin, kGridHeight, kBarWidth - 2 * kDialMargin, kDialHeight});
  angleSelector_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
  root->addSubview(angleSelector_);
  cropToMaskButton_ =
      ui::View::make<ui::Button>(ui::ButtonType::Custom, Rect{kBarWidth - kDialMargin + 4,
                                                              kGridHeight + (kDialHeight - kButtonHeight) / 2,
                                                              kDialMargin - 8, kButtonHeight});
  cropToMaskButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                         ui::AutoresizingFlexibleTopMargin);
  cropToMaskButton_->setAccessibilityLabel("Auto Crop");
  cropToMaskButton_->setBorderWidth(1);
  cropToMaskButton_->setBorderColor(plat::graphics::Color::white(0.3));
  cropToMaskButton_->setCornerRadius(kButtonHeight / 2);
  root->addSubview(cropToMaskButton_);
  cropToMaskLabel_ = ui::View::make<ui::Label>(cropToMaskButton_->frame());
  cropToMaskLabel_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                        ui::AutoresizingFlexibleTopMargin);
  cropToMaskLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  cropToMaskLabel_->setTextColor(plat::graphics::Color::white());
  cropToMaskLabel_->setFont(plat::graphics::Font::systemFont(kAutoCropFontSize));
  // The label is a sibling lying over the button with the same frame, so it must ignore touches
  // for them to reach the button.
  cropToMaskLabel_->setUserInteractionEnabled(false);
  root->addSubview(cropToMaskLabel_);
  setView(root);
}

// Wires the views to this object and records the state the tool starts from. It calls
// shared_from_this, so the bar must already be owned by a shared pointer. The icons have to exist
// before the grid loads, since the cells index mRatioIcons without a check.
void KPBaseCropBottomBar::viewDidLoad() {
  KPHomeToolsBottomBar::viewDidLoad();
  const auto self = std::static_pointer_cast<KPBaseCropBottomBar>(shared_from_this());
  // Such pointers share ownership with the bar but point at one of its interfaces.
  angleSelector_->setDelegate(
      std::shared_ptr<KPAngleSelectorDelegate>(self, static_cast<KPAngleSelectorDelegate*>(this)));
  createRatioIcons();
  // Taken before the first cells are made, which take it too.
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  mCurrentOrientation = appData->currentOrientation();
  // The factory holds the bar weakly, so the grid does not keep its own controller alive. Cells
  // take the layout's item size, or 46 points wide if the bar or the layout is gone.
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weak = std::weak_ptr(self)] {
        const auto owner = weak.lock();
        const Size size =
            owner && owner->mFlowLayout ? owner->mFlowLayout->itemSize() : Size{46, kGridHeight};
        return ui::View::make<KPBottomStripCell>(Rect{0, 0, size.width, size.height});
      },
      KPBottomStripCell::kReuseIdentifier);
  collectionView_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(
      self,
      static_cast<ui::CollectionViewDelegate*>(static_cast<ui::CollectionViewDelegateFlowLayout*>(this))));
  collectionView_->setDataSource(
      std::shared_ptr<ui::CollectionViewDataSource>(self, static_cast<ui::CollectionViewDataSource*>(this)));
  collectionView_->setBackgroundColor(plat::graphics::Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  ui::ViewAnimator::performWithoutAnimation([&] { collectionView_->setCollectionViewLayout(getLayout()); });
  collectionView_->reloadData();
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false,
                                                               0);
  // Auto Crop works on a single layer, so it stays invisible until layer mode fades it in.
  cropToMaskButton_->setAlpha(0);
  cropToMaskLabel_->setAlpha(0);
  cropToMaskLabel_->setText(L("Auto Crop"));
  cropToMaskButton_->addTargetActionForControlEvents(
      cropToMaskButton_.get(),
      [weak = std::weak_ptr(self)](ui::Control&) {
        if (const auto bar = weak.lock()) bar->cropToMask();
      },
      ui::ControlEventTouchUpInside);
  // Saves the placements that each dial change starts from and that close restores. The count is
  // capped at kMaxLayers, and later loops use the smaller of it and the current layer count. The
  // snapshot is the state before the edit for undo, so it has to be taken before the dial can move
  // anything.
  const auto layers = stack();
  oldLayerCount_ = layers ? std::min(layers->numberOfLayers(), kMaxLayers) : 0;
  for (int i = 0; i < oldLayerCount_; ++i)
    mOldBlendInfo[static_cast<size_t>(i)] = layers->blendInfoOfLayerAtIndex(i);
  if (layers) mOldSnapshot.takeSnapshot(*layers);
  // The host may load this bar before the toolbar's view.
  toolbar()->view();
  // Nothing has been cropped or turned yet, so there is nothing to accept.
  toolbar()->enableAcceptButton(false);
}

// Builds one icon per ratio in the same order, and only once. A missing picture for the free entry
// still adds an empty image, otherwise the later icons would shift by one.
void KPBaseCropBottomBar::createRatioIcons() {
  if (!mRatioIcons.empty()) return;
  for (const auto& ratio : cropRatios()) {
    if (ratio.a == 0 && ratio.b == 0) {
      mRatioIcons.push_back(oZUtility::imageNamed("aspectFree").value_or(plat::graphics::Image()));
    } else {
      mRatioIcons.push_back(ratioIcon(ratio));
    }
  }
}

std::shared_ptr<ui::CollectionViewFlowLayout> KPBaseCropBottomBar::getLayout() {
  mFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mFlowLayout->setMinimumInteritemSpacing(1);
  mFlowLayout->setMinimumLineSpacing(1);
  mFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mFlowLayout->setSectionInset({0, 1, 0, 1});
  const auto top = oZUtility::topMostController();
  const double width = top && top->view() ? top->view()->bounds().size.width : kBarWidth;
  // The cell width comes from the top-most screen, not from the grid: 375 / 8.1 is about 46.3
  // points. The height is the grid's at the time of the call.
  mFlowLayout->setItemSize({width / 8.1, collectionView_->bounds().size.height});
  return mFlowLayout;
}

int64_t KPBaseCropBottomBar::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return static_cast<int64_t>(cropRatios().size());
}

std::shared_ptr<ui::CollectionViewCell> KPBaseCropBottomBar::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  auto cell =
      std::dynamic_pointer_cast<KPBottomStripCell>(view.dequeueReusableCellWithReuseIdentifierForIndexPath(
          KPBottomStripCell::kReuseIdentifier, indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  if (!cell || item >= cropRatios().size()) {
    plat::reportInvariant("KPBaseCropBottomBar::cellForItem", "no cell for item {}", indexPath.item);
    return nullptr;
  }
  // Cells are reused, so everything that may differ is set again here. The orientation matters
  // most, because changeOrientationTo turns only the cells visible at that moment.
  cell->label()->setText(ratioLabel(cropRatios()[item]));
  cell->imageView()->setImage(mRatioIcons[item]);
  cell->imageView()->setTemplate(true);
  cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->setExpandedCell(false);
  cell->setOrientation(mCurrentOrientation);
  return cell;
}

// Centres the row when it is narrower than the grid. Twelve cells of 46.3 points with 11 gaps of 1
// need about 567, so in a grid of 375 the difference is negative and the inset becomes 0. Before
// the layout exists there is no answer.
std::optional<ui::EdgeInsets> KPBaseCropBottomBar::collectionViewLayoutInsetForSectionAtIndex(
    ui::CollectionView& view, ui::CollectionViewLayout&, int64_t) {
  if (!mFlowLayout) return std::nullopt;
  const double count = static_cast<double>(cropRatios().size());
  const double row = mFlowLayout->itemSize().width * count + mFlowLayout->minimumLineSpacing() * (count - 1);
  return ui::EdgeInsets{0, std::max(0.0, (view.bounds().size.width - row) / 2), 0, 0};
}

void KPBaseCropBottomBar::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  // Stored before the grid is checked, so cells made later start with the right orientation even
  // if there is no grid yet.
  mCurrentOrientation = orientation;
  const auto grid = collectionView_;
  if (!grid) return;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [grid, orientation] {
    for (const auto& visible : grid->visibleCells()) {
      if (const auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(visible))
        cell->setOrientation(orientation);
    }
  });
}

void KPBaseCropBottomBar::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath& indexPath) {
  selectRatio(static_cast<int>(indexPath.item));
}

// Locks the crop frame to a preset: 4:3 passes 1.333, 4:5 passes 0.8, and the free entry passes 0,
// which also avoids dividing by its zero height. The accept button is then judged by the frame as
// the crop view holds it after the change.
void KPBaseCropBottomBar::selectRatio(int index) {
  if (index < 0 || static_cast<size_t>(index) >= cropRatios().size()) {
    plat::reportInvariant("KPBaseCropBottomBar::selectRatio", "no ratio {}", index);
    return;
  }
  mCurrentAspectSelection = index;
  const auto& ratio = cropRatios()[static_cast<size_t>(index)];
  cropView()->setAspectRatio(ratio.b == 0 ? 0 : ratio.a / ratio.b);
  checkIfCropEnabledAngle(cropView()->getCropRect(), angleSelector_->angle());
}

// ---- Tool

std::shared_ptr<KPHomeToolToolbar> KPBaseCropBottomBar::toolbar() {
  // Made on first use rather than in the constructor, because shared_from_this works only once a
  // shared pointer owns the bar.
  if (!toolbar_) {
    toolbar_ = ui::ViewController::make<KPCropToolbar>();
    toolbar_->setTitle(title());
    toolbar_->setDelegate(std::static_pointer_cast<KPBaseCropBottomBar>(shared_from_this()));
  }
  toolbar_->setEnableToggleViewLayerButton(false);
  return toolbar_;
}

std::shared_ptr<KPHomeToolView> KPBaseCropBottomBar::toolView() {
  return cropView();
}

std::shared_ptr<KPBaseCropView> KPBaseCropBottomBar::cropView() {
  if (!toolView_) {
    toolView_ = ui::View::make<KPBaseCropView>();
    const auto layers = stack();
    // Starts with the canvas size; homeToolToolbarCustomCommand switches it between the layer's
    // size and the canvas size.
    if (layers) toolView_->setCropImageSize(layers->baseSize());
    toolView_->setDelegate(std::static_pointer_cast<KPBaseCropBottomBar>(shared_from_this()));
    toolView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  }
  return toolView_;
}

// Enables accept unless the frame covers the whole image and the angle is zero, each within
// kTolerance. The frame is in fractions, so 0, 0, 1, 1 means uncropped, while a width of 0.9 or an
// angle of 5 enables the button.
void KPBaseCropBottomBar::checkIfCropEnabledAngle(Rect r, double angle) {
  const bool unchanged = near(r.x(), 0) && near(r.y(), 0) && near(r.width(), 1) && near(r.height(), 1) &&
                         std::fabs(angle) < kTolerance;
  toolbar()->enableAcceptButton(!unchanged);
}

void KPBaseCropBottomBar::baseCropViewRectChangedRect(KPBaseCropView& view, Rect rect) {
  const Size image = view.cropImageSize();
  if (rect.height() > 0 && image.height > 0) {
    // Fractions must be turned into pixels before comparing: half the width and half the height of
    // a 1600 by 900 image give 800 / 450 = 1.78, not 1. If that departs from the locked ratio, the
    // frame was reshaped and the selection falls back to the free entry. A frame or image without
    // height skips the comparison.
    const double aspect = (rect.width() * image.width) / (rect.height() * image.height);
    if (std::fabs(aspect - view.aspectRatio()) > kRatioTolerance) {
      view.setAspectRatio(0);
      mCurrentAspectSelection = 0;
      collectionView_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0),
                                                                   false, 0);
    }
  }
  checkIfCropEnabledAngle(rect, angleSelector_->angle());
}

// Layers with a shadow are marked after their placement changes, so that the shadow's position is
// not taken as current.
void KPBaseCropBottomBar::flagShadowPositions() {
  const auto layers = stack();
  for (int i = 0; layers && i < layers->numberOfLayers(); ++i) {
    const auto layer = layers->layerAtIndex(i);
    if (layer->shadowParams()) layer->setShadowPositionModified(true);
  }
}

// Puts the saved placements back by index, which relies on the stack keeping its order while the
// tool is open.
void KPBaseCropBottomBar::resetLayerStackAngle() {
  const auto layers = stack();
  for (int i = 0; layers && i < std::min(oldLayerCount_, layers->numberOfLayers()); ++i)
    layers->setBlendInfoOfLayerAtIndex(mOldBlendInfo[static_cast<size_t>(i)], i);
  flagShadowPositions();
}

// Switches between layer mode (command 1, and only if the current layer has an image) and canvas
// mode, starting afresh in both: placements restored, ratio free, angle 0, full frame. Dial
// drawing still under way is finished first, because the duplicate it draws into is about to be
// replaced or dropped.
void KPBaseCropBottomBar::homeToolToolbarCustomCommand(int command) {
  const auto appData = oZAppData::getAppData();
  const auto layer = appData->getCurrentLayer();
  drainStraightening();
  croppingLyer_ = command == 1 && layer && layer->image();
  resetLayerStackAngle();
  cropView()->setAspectRatio(0);
  mCurrentAspectSelection = 0;
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false,
                                                               0);
  const auto button = cropToMaskButton_;
  const auto label = cropToMaskLabel_;
  if (croppingLyer_) {
    // The dial draws into this copy, shown as the layer's edited image, so the layer's own image
    // stays intact until accept.
    rotatedLayer_ = KPMetalImage::createWithSize(layer->image()->size());
    rotatedLayer_->copyImageWaitUntilCompleted(layer->image(), true);
    layer->setEditedImage(rotatedLayer_);
    ui::ViewAnimator::animateWithDuration(kAutoCropFade, [button, label] {
      button->setAlpha(kAutoCropAlpha);
      label->setAlpha(1);
    });
    // Ratios are measured in pixels, so the crop view needs the size of whatever is being cropped.
    cropView()->setCropImageSize(layer->image()->size());
  } else {
    if (layer) layer->setEditedImage(nullptr);
    rotatedLayer_.reset();
    ui::ViewAnimator::animateWithDuration(kAutoCropFade, [button, label] {
      button->setAlpha(0);
      label->setAlpha(0);
    });
    if (const auto layers = stack()) cropView()->setCropImageSize(layers->baseSize());
  }
  appData->setViewOnlyLayer(croppingLyer_);
  appData->resetZoomForCurrentLayer();
  angleSelector_->setAngle(0);
  angleSelector_->setNeedsDisplay();
  cropView()->resetCropRect();
  requestRender();
  cropView()->setNeedsDisplay();
}

void KPBaseCropBottomBar::angleSelectorAngleChanging(KPAngleSelector&, double angle) {
  if (croppingLyer_) {
    rotateCurrentLayerForAngle(angle);
  } else {
    rotateLayerStackForAngle(angle);
  }
}

// Does not rotate anything itself, as angleSelectorAngleChanging does that; it refreshes shadows,
// screen and accept button.
void KPBaseCropBottomBar::angleSelectorAngleChanged(KPAngleSelector&, double angle) {
  flagShadowPositions();
  requestRender();
  checkIfCropEnabledAngle(cropView()->getCropRect(), angle);
}

// The angle is absolute and applied to the saved placements, not to the current ones, so turning
// to 5 and then to 8 degrees ends at 8, not 13.
void KPBaseCropBottomBar::rotateLayerStackForAngle(double angle) {
  const auto layers = stack();
  if (!layers) return;
  const Size canvas = layers->baseSize();
  for (int i = 0; i < std::min(oldLayerCount_, layers->numberOfLayers()); ++i) {
    layers->setBlendInfoOfLayerAtIndex(computeBlendInfoWithOldSizeAndOldBlendInfoForAngle(
                                           canvas, mOldBlendInfo[static_cast<size_t>(i)], angle),
                                       i);
  }
  flagShadowPositions();
  requestRender();
}

void KPBaseCropBottomBar::rotateCurrentLayerForAngle(double angle) {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!layer || !rotatedLayer_) return;
  // The job holds the straightener and both images by shared pointer, so they outlive a tool
  // closed meanwhile. It draws from the layer's untouched image each time, so angles do not add
  // up. The straightener gets the opposite sign: a dial angle of 5 is passed as -5.
  oZAppData::getAppData()->backgroundQueue().async(
      [straighter = straighter_, source = layer->image(), target = rotatedLayer_, angle] {
        straighter->straightenImageAtAngleOnTarget(source, static_cast<float>(-angle), target);
        requestRender();
      });
}

// The empty block waits behind the jobs already queued, then the straightener finishes what those
// jobs started; the reverse order could miss work not yet handed over. Do not call it from a job
// on that queue, where sync could wait for itself.
void KPBaseCropBottomBar::drainStraightening() {
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  straighter_->waitUntilIdle();
}

void KPBaseCropBottomBar::cropToMask() {
  const auto layer = oZAppData::getAppData()->getCurrentLayer();
  if (!croppingLyer_ || !layer) return;
  // The bounds are read from the image the dial draws into, so the last rotation must be complete.
  drainStraightening();
  const Rect bounds = oZUtility::getCropRectForMaskedImage(layer->editedImage());
  // The ratio is freed before the frame is set, because the found bounds can have any shape.
  cropView()->setAspectRatio(0);
  cropView()->setCropRect(bounds);
  mCurrentAspectSelection = 0;
  collectionView_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false,
                                                               0);
  checkIfCropEnabledAngle(bounds, angleSelector_->angle());
}

// The dial has already put the rotation into the placements, so only the crop is added here, for
// the whole stack. The old canvas size is read first, since the formulas and the undo action need
// it after updateBaseSize.
void KPBaseCropBottomBar::applyLayerStackCropAndAngle() {
  const auto layers = stack();
  if (!layers) return;
  const Size canvas = layers->baseSize();
  const Rect crop = atLeastOnePixel(cropView()->getCropRect(), canvas);
  flagShadowPositions();
  for (int i = 0; i < layers->numberOfLayers(); ++i) {
    layers->setBlendInfoOfLayerAtIndex(computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(
                                           canvas, layers->blendInfoOfLayerAtIndex(i), crop),
                                       i);
  }
  // A 2000 by 1000 canvas cropped to half in each direction becomes 1000 by 500, never less than
  // one pixel a side.
  const Size cropped{std::max(1.0, canvas.width * crop.width()),
                     std::max(1.0, canvas.height * crop.height())};
  layers->updateBaseSize(cropped);
  const auto appData = oZAppData::getAppData();
  appData->resetZoomForCurrentLayer();
  layers->serialize();
  oZBlendInfoSnapShot after;
  after.takeSnapshot(*layers);
  // The earlier snapshot dates from loading the bar, so one undo takes back rotation and crop
  // together.
  record(std::make_shared<KPActionCropImage>(canvas, cropped, mOldSnapshot, after));
  appData->markIfCurrentSesionNotInternal();
}

void KPBaseCropBottomBar::applyCurrentLayerStackCropAndAngle() {
  const auto appData = oZAppData::getAppData();
  const auto layers = stack();
  const auto layer = appData->getCurrentLayer();
  if (!layers || !layer || !layer->image() || !rotatedLayer_) return;
  // The last dial change may still be drawing into the copy.
  drainStraightening();
  layer->setEditedImage(nullptr);
  const auto maskHistory = appData->maskHistory();
  // A mask history for this layer belongs to the image as it was before the crop, so it is reset.
  if (maskHistory && maskHistory->editingMaskLayerID() == layer->layerID()) appData->resetMaskHistory();
  if (appData->enableActiveFilter()) {
    const auto filter = KPActiveFilter::initWithParams(layer->attributes());
    if (filter && filter->isFilterActive()) {
      // The filter reads from a duplicate because its result is written into the same image it
      // would otherwise be reading.
      if (const auto source = rotatedLayer_->createDuplicate())
        filter->filterImageOnTarget(source, rotatedLayer_);
    }
  }
  const Size size = layer->image()->size();
  const Rect crop = atLeastOnePixel(cropView()->getCropRect(), size);
  // The cropper takes pixels: on an 800-pixel-wide layer, x = 0.25 and width = 0.5 become 200 and
  // 400.
  auto cut = KPMetalImageCropper().cropImageWithCropRect(
      rotatedLayer_, {crop.x() * size.width, crop.y() * size.height, std::max(1.0, crop.width() * size.width),
                      std::max(1.0, crop.height() * size.height)});
  // The layer's image and placement have not been changed yet, so a failed cut leaves both as they
  // were.
  if (!cut || !cut->texture()) {
    plat::logError("The layer could not be cropped");
    return;
  }
  // Both placements are kept for undo, so the old one is copied before the layer gets the new one.
  const oZBlendInfo before = layer->blendInfo();
  const oZBlendInfo placement = computeCroppedBlendInfoForCropRectWithInitialBlendInfo(crop, before);
  layer->setBlendInfo(placement);
  layer->updateTexture(std::move(cut));
  layer->updateThumbnailImageAndWait(true);
  layer->setEditSequence(layer->editSequence() + 1);
  layer->setShadowSourceModified(true);
  layer->setShadowPositionModified(true);
  // Copied before the saved filter is reset and the items are dropped, so undo can bring the
  // former attributes back. The filter is reset because its effect, if active, is now part of the
  // pixels.
  const plat::Value attributesBefore = layer->attributes();
  appData->resetSavedFilter(*layer);
  KPLayerItemsOverlay::dropItems(*layer);
  layer->serializeAttributes();
  layer->disposeImageAndMask();
  layer->serializeLayerImage();
  layer->serializeLayerMask();
  record(std::make_shared<KPActionImageEditFilter>(*layer, attributesBefore, before, placement,
                                                   L("Crop Layer")));
  appData->markIfCurrentSesionNotInternal();
  appData->setViewOnlyLayer(false);
  appData->resetZoomForCurrentLayer();
  layers->serialize();
  rotatedLayer_.reset();
}

void KPBaseCropBottomBar::finishTool() {
  notifyClosed();
}

// Cancels the tool. Restoring the placements and dropping the duplicate is enough, since neither
// mode touches the layers' own images before accept. Draining first keeps late drawing from
// running on after the duplicate is released.
void KPBaseCropBottomBar::homeToolToolbarClose() {
  drainStraightening();
  resetLayerStackAngle();
  const auto appData = oZAppData::getAppData();
  if (const auto layer = appData->getCurrentLayer()) layer->setEditedImage(nullptr);
  rotatedLayer_.reset();
  appData->setViewOnlyLayer(false);
  appData->resetZoomForCurrentLayer();
  requestRender();
  finishTool();
}

void KPBaseCropBottomBar::homeToolToolbarAccept() {
  if (croppingLyer_) {
    applyCurrentLayerStackCropAndAngle();
  } else {
    applyLayerStackCropAndAngle();
  }
  // Runs even when the apply step returned early, so accept closes the tool in either case.
  finishTool();
  plat::Analytics::logEvent("tool_used", plat::Value::dictionary({{"tool", "Crop Canvas"}}));
}
