/*
 * Runs a screen where a solid colour or a two-colour gradient is chosen, previewed and rendered to
 * an image. Taps on the strip and the colour buttons and reports from the colour wheel change the
 * type, the colours and the selected colour, which are then pushed to the preview and the buttons.
 * The preview also draws the final image. Choices are stored through KPGradientInfo and come back
 * on the first layout pass. loadView has to run before viewDidLoad, which wires up its views and
 * creates the colour wheel that the preview's sizing depends on.
 */
#include "uikit/KPGradientPicker.h"

#include <algorithm>
#include <cmath>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/KPGradientInfo.h"
#include "uikit/KPPatternAspect.h"
#include "uikit/oZGradientView.h"
#include "uikit/oZRainbowColorViewController.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;
using plat::ui::ViewAnimator;

namespace {

// The interface file's layout: the preview in the band above the rainbow
// panel, the type strip and the two colour buttons in a row at the bottom.
constexpr double kStripHeight = 56;
constexpr double kRainbowHeight = 170;
constexpr double kButtonSide = 40;
constexpr double kPreviewMargin = 20;
// A width of 375 gives items of about 89 points, so the four types are wider than the strip beside
// the colour buttons and it scrolls.
constexpr float kItemsPerWidth = 4.2F;

// Scales bytes to the 0 to 1 range, so 200 becomes about 0.78. Alpha is fixed at 1, which keeps
// the button opaque whatever the fourth byte holds.
Color buttonColor(const oZRGBAColor& c) {
  return {c.color[0] / 255.0, c.color[1] / 255.0, c.color[2] / 255.0, 1};
}

}  // namespace

KPGradientPicker::~KPGradientPicker() {
  oZAppData::getAppData()->unregisterAutorotateObject(this);
}

void KPGradientPicker::loadView() {
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  // A provisional size that the other frames are computed from; the autoresizing masks adapt them
  // later. Here the bottom row starts at 600 - 56 = 544 and the rainbow panel at 374.
  root->setFrame({0, 0, 375, 600});
  const Size size = root->bounds().size;
  previewView_ = View::make<oZGradientView>(Rect{kPreviewMargin, kPreviewMargin, 200, 200});
  root->addSubview(previewView_);

  const double rowTop = size.height - kStripHeight;
  rainboutView_ = View::make<View>(Rect{0, rowTop - kRainbowHeight, size.width, kRainbowHeight});
  rainboutView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                     plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(rainboutView_);

  // The extra 12 points are three gaps of 4: before, between and after the buttons. At a width of
  // 375 the buttons start at 287 and 331.
  const double buttonsWidth = 2 * kButtonSide + 12;
  collectionView_ = View::make<CollectionView>(Rect{0, rowTop, size.width - buttonsWidth, kStripHeight},
                                               std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(collectionView_);

  const double buttonTop = rowTop + (kStripHeight - kButtonSide) / 2;
  pickedColorView1_ = View::make<plat::ui::Button>(
      plat::ui::ButtonType::Custom, Rect{size.width - buttonsWidth + 4, buttonTop, kButtonSide, kButtonSide});
  pickedColorView2_ = View::make<plat::ui::Button>(
      plat::ui::ButtonType::Custom, Rect{size.width - kButtonSide - 4, buttonTop, kButtonSide, kButtonSide});
  for (const auto& button : {pickedColorView1_, pickedColorView2_}) {
    button->setAutoresizingMask(plat::ui::AutoresizingFlexibleLeftMargin |
                                plat::ui::AutoresizingFlexibleTopMargin);
    root->addSubview(button);
  }
  setView(root);
}

void KPGradientPicker::viewDidLoad() {
  ViewController::viewDidLoad();
  // A shared_ptr must already own the picker at this point, so the view cannot be loaded from its
  // constructor.
  const auto self = std::static_pointer_cast<KPGradientPicker>(shared_from_this());
  mCurrentGradientType_ = oZGradientView::kSolid;
  mRainbowViewController_ = ViewController::make<oZRainbowColorViewController>();
  const auto& wheel = mRainbowViewController_->view();
  // rainboutView_ is only a placeholder. The wheel takes over its frame and resizing mask and is
  // inserted above it, which needs the placeholder still in the tree; only then is it removed.
  // From here on the panel's position is read from the wheel's view.
  wheel->setFrame(rainboutView_->frame());
  wheel->setAutoresizingMask(rainboutView_->autoresizingMask());
  mRainbowViewController_->setDelegate(self);
  view()->insertSubviewAboveSubview(wheel, rainboutView_);
  rainboutView_->removeFromSuperview();

  mIsColor1Selected_ = true;
  // The button handlers and the cell factory hold a weak pointer, since a strong one would let the
  // picker's own views keep it alive in a cycle.
  std::weak_ptr<KPGradientPicker> weakSelf = self;
  for (const auto& button : {pickedColorView1_, pickedColorView2_}) {
    button->setCornerRadius(3);
    button->setBorderWidth(1);
    button->setBorderColor(Color::clear());
  }
  pickedColorView1_->addTargetActionForControlEvents(
      this,
      [weakSelf](plat::ui::Control&) {
        if (auto picker = weakSelf.lock()) picker->color1Selected();
      },
      plat::ui::ControlEventTouchUpInside);
  pickedColorView2_->addTargetActionForControlEvents(
      this,
      [weakSelf](plat::ui::Control&) {
        if (auto picker = weakSelf.lock()) picker->color2Selected();
      },
      plat::ui::ControlEventTouchUpInside);
  mColor1_ = {{0, 200, 255, 255}};
  mColor2_ = {{0, 0, 100, 255}};
  pickedColorView1_->setBackgroundColor(buttonColor(mColor1_));
  // The first colour is used on both buttons because the starting type is solid, matching what
  // setup2ColorButtons shows for that type.
  pickedColorView2_->setBackgroundColor(buttonColor(mColor1_));
  mRainbowViewController_->setCurrentColor(mColor1_);
  previewView_->setColor1(mColor1_);
  previewView_->setColor2(mColor2_);
  previewView_->setGradientType(oZGradientView::kSolid);
  // Stays invisible until setupPreviewSizeForCurrentAspect has given it a real frame and sets
  // alpha back to 1.
  previewView_->setAlpha(0);
  mDisplayMaxSize_ = previewView_->bounds().size;
  mCurrentAspectIndex_ = 2;
  // The position in these two lists is used directly as the gradient type when an item is tapped,
  // so both must keep the same length and follow the order of the type values.
  mIconNames_ = {"gradientSolid", "gradientHorizontal", "gradientVertical", "gradientRadial"};
  mToolNames_ = {L("Solid Color"), L("H Gradient"), L("V Gradient"), L("R Gradient")};

  collectionView_->registerCellFactoryForReuseIdentifier(
      [weakSelf] {
        const auto owner = weakSelf.lock();
        // Read when a cell is made, not when the factory is registered, so it sees the layout that
        // getLayout creates further down.
        const Size item = owner && owner->mFlowLayout_ ? owner->mFlowLayout_->itemSize() : Size{};
        return View::make<KPBottomStripCell>(Rect{{0, 0}, item});
      },
      KPBottomStripCell::kReuseIdentifier);
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->setCollectionViewLayout(getLayout());

  const auto state = oZAppData::getAppData();
  state->registerAutorotateObject(self);
  mCurrentOrientation_ = state->currentOrientation();
}

std::shared_ptr<plat::ui::CollectionViewFlowLayout> KPGradientPicker::getLayout() {
  mFlowLayout_ = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  mFlowLayout_->setScrollDirection(plat::ui::ScrollDirection::Horizontal);
  mFlowLayout_->setMinimumInteritemSpacing(1);
  mFlowLayout_->setMinimumLineSpacing(1);
  mFlowLayout_->setSectionInset({0, 1, 0, 1});
  const auto top = oZUtility::topMostController();
  // The item width follows the topmost controller's view, and this picker's own view is used only
  // when there is no such controller.
  const double width = top ? top->view()->bounds().width() : view()->bounds().width();
  mFlowLayout_->setItemSize({static_cast<float>(width) / kItemsPerWidth, collectionView_->bounds().height()});
  return mFlowLayout_;
}

void KPGradientPicker::viewDidLayoutSubviews() {
  // The flag is raised before resetAll, so a layout pass set off from inside the restore cannot
  // start it again. Later passes only resize and redraw the preview.
  if (!mAspectSelected_) {
    mAspectSelected_ = true;
    resetAll();
  }
  setupPreviewSizeForCurrentAspect();
  previewView_->setNeedsDisplay();
}

void KPGradientPicker::selectSavedType() {
  plat::ui::ViewAnimator::performWithoutAnimation([&] {
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(
        IndexPath::forItemInSection(mCurrentGradientType_, 0), false, plat::ui::ScrollPositionNone);
  });
}

void KPGradientPicker::resetAll() {
  if (deserialize()) {
    selectSavedType();
  } else {
    // With nothing stored, this also writes the defaults out, because selectAspect ends in
    // serialize.
    selectAspect(mCurrentAspectIndex_);
    selectSavedType();
  }
}

int64_t KPGradientPicker::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(mIconNames_.size());
}

std::shared_ptr<plat::ui::CollectionViewCell> KPGradientPicker::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPBottomStripCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier,
                                                                        indexPath));
  const auto item = static_cast<size_t>(indexPath.item);
  // A negative item turns into a huge size_t, so this one comparison catches both ends of the
  // range before the lists are indexed.
  if (!cell || item >= mIconNames_.size()) {
    plat::logError("KPGradientPicker: no strip cell for item {}", indexPath.item);
    return cell;
  }
  cell->imageView()->setContentMode(plat::ui::ContentMode::ScaleAspectFit);
  cell->label()->setText(mToolNames_[item]);
  if (auto icon = oZUtility::imageNamed(mIconNames_[item])) cell->imageView()->setImage(*icon);
  cell->imageView()->setTemplate(true);
  cell->setExpandedCell(false);
  auto background = View::make<View>(Rect{{0, 0}, cell->bounds().size});
  background->setBackgroundColor(Color::clear());
  cell->setBackgroundView(background);
  cell->setOrientation(mCurrentOrientation_);
  return cell;
}

void KPGradientPicker::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // The type must be applied first, because serialize takes it from the preview and would
  // otherwise store the previous one.
  selectType(static_cast<int>(indexPath.item));
  serialize();
}

void KPGradientPicker::gradientTypeChanged() {
  selectType(mCurrentGradientType_);
}

void KPGradientPicker::selectType(int type) {
  mCurrentGradientType_ = type;
  previewView_->setGradientType(type);
  setup2ColorButtons();
  const bool solid = type == oZGradientView::kSolid;
  // Solid edits the first colour whichever button was selected. The selection flag is left as it
  // was, so going back to a gradient loads the second colour again if that was being edited.
  mRainbowViewController_->setCurrentColor(solid || mIsColor1Selected_ ? mColor1_ : mColor2_);
}

void KPGradientPicker::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation_) return;
  mCurrentOrientation_ = orientation;
  ViewAnimator::animateWithDuration(kOrientationDuration, [&] {
    // Only cells on screen need turning here; those configured later get mCurrentOrientation_ from
    // the data source method, which is why it is updated before the animation.
    for (const auto& cell : collectionView_->visibleCells()) {
      if (auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell)) strip->setOrientation(orientation);
    }
  });
}

// Choosing an aspect ends any custom size set by selectDimensions, and the new choice is stored at
// once.
void KPGradientPicker::selectAspect(int index) {
  mUseDimensions_ = false;
  mCurrentAspectIndex_ = index;
  ViewAnimator::animateWithDuration(kResizeDuration, [&] { setupPreviewSizeForCurrentAspect(); });
  previewView_->setNeedsDisplay();
  serialize();
}

// The accepted size overrides the aspect until selectAspect is called. It is not stored, as
// KPGradientInfo has no field for it. The negated comparisons refuse NaN as well, which a plain
// test for 0 or less would let through.
void KPGradientPicker::selectDimensions(Size size) {
  // A side of 0 or less would give the preview an infinite or undefined
  // frame and the image no pixels.
  if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height)) {
    plat::logError("KPGradientPicker: refused output size {} by {}; the size stays as it was", size.width,
                   size.height);
    return;
  }
  mUseDimensions_ = true;
  mDimensions_ = size;
  ViewAnimator::animateWithDuration(kResizeDuration, [&] { setupPreviewSizeForCurrentAspect(); });
  previewView_->setNeedsDisplay();
}

Size KPGradientPicker::getDimensions() const {
  return mUseDimensions_ ? mDimensions_ : getDimensionsFromAspect();
}

Size KPGradientPicker::getDimensionsFromAspect() const {
  const int m = oZCommon::getMaxSupportedGPUDim();
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(m, KPPatternAspect::outputSize(mCurrentAspectIndex_, m));
}

void KPGradientPicker::setupPreviewSizeForCurrentAspect() {
  const double topBar = KPDataUIInterface::getDataUIInterface()->topBarHeight();
  const double panelTop = mRainbowViewController_->view()->frame().y();
  const double width = view()->bounds().width();
  // The largest square that fits between the top bar and the rainbow panel, less a margin. With a
  // width of 375, a panel top of 374 and a bar of 44, the side is min(375, 330) - 20 = 310.
  const double side = std::min(width, panelTop - topBar) - kPreviewMargin;
  mDisplayMaxSize_ = {side, side};
  const Size factors = KPPatternAspect::previewFactors(mCurrentAspectIndex_);
  double w = side * factors.width;
  double h = side * factors.height;
  if (mUseDimensions_) {
    const double a = mDimensions_.width;
    const double b = mDimensions_.height;
    // The longer side fills the square and the other is scaled to keep the ratio: with a side of
    // 310, a size of 1600 by 900 gives 310 by about 174.
    if (a / b > 1) {
      w = side;
      h = side * b / a;
    } else {
      h = side;
      w = side * a / b;
    }
  }
  // Centres the preview across the view and in the band below the bar; with a bar of 44 and a
  // panel top of 374 the vertical centre is 330 / 2 + 44 = 209.
  previewView_->setFrame({width / 2 - w / 2, (panelTop - topBar) / 2 + topBar - h / 2, w, h});
  previewView_->setAlpha(1);
}

void KPGradientPicker::color1Selected() {
  // Tapping the button that is already selected leaves the wheel untouched and only refreshes the
  // buttons.
  if (!mIsColor1Selected_) {
    mRainbowViewController_->setCurrentColor(mColor1_);
    mIsColor1Selected_ = true;
  }
  setup2ColorButtons();
}

void KPGradientPicker::color2Selected() {
  // A solid fill has no second colour to edit, so in that mode the tap does not move the
  // selection.
  if (mIsColor1Selected_ && mCurrentGradientType_ != oZGradientView::kSolid) {
    mRainbowViewController_->setCurrentColor(mColor2_);
    mIsColor1Selected_ = false;
  }
  setup2ColorButtons();
}

// Derives the look of both buttons from the type, the selection and the colours, so those members
// must be up to date before the call. In a gradient the selected button gets the white border and
// the other a grey one.
void KPGradientPicker::setup2ColorButtons() {
  for (const auto& button : {pickedColorView1_, pickedColorView2_}) button->setBorderWidth(1);
  if (mCurrentGradientType_ == oZGradientView::kSolid) {
    pickedColorView1_->setBorderColor(Color::clear());
    pickedColorView2_->setBorderColor(Color::clear());
    pickedColorView1_->setBackgroundColor(buttonColor(mColor1_));
    pickedColorView2_->setBackgroundColor(buttonColor(mColor1_));
    return;
  }
  const Color grey{0.5, 0.5, 0.5, 1};
  pickedColorView1_->setBorderColor(mIsColor1Selected_ ? Color::white() : grey);
  pickedColorView2_->setBorderColor(mIsColor1Selected_ ? grey : Color::white());
  pickedColorView1_->setBackgroundColor(buttonColor(mColor1_));
  pickedColorView2_->setBackgroundColor(buttonColor(mColor2_));
}

void KPGradientPicker::applyColor(const oZRGBAColor& color) {
  oZRGBAColor opaque = color;
  // Picked colours are made opaque before they reach the preview, the members or the file.
  opaque.color[3] = 255;
  const bool solid = mCurrentGradientType_ == oZGradientView::kSolid;
  if (solid || mIsColor1Selected_) {
    pickedColorView1_->setBackgroundColor(buttonColor(opaque));
    // In solid mode both buttons show the picked colour, but only mColor1_ changes; mColor2_
    // survives and reappears when a gradient type is chosen.
    if (solid) pickedColorView2_->setBackgroundColor(buttonColor(opaque));
    previewView_->setColor1(opaque);
    mColor1_ = opaque;
  } else {
    pickedColorView2_->setBackgroundColor(buttonColor(opaque));
    previewView_->setColor2(opaque);
    mColor2_ = opaque;
  }
}

// Updates the preview and buttons without touching the file, so the steps of a drag cost no disk
// writes; colorChanged does the storing.
void KPGradientPicker::colorChanging(const oZRGBAColor& color) {
  applyColor(color);
}

void KPGradientPicker::colorChanged(const oZRGBAColor& color) {
  applyColor(color);
  serialize();
}

plat::graphics::Image KPGradientPicker::getImage() {
  serialize();
  const Size size = getDimensions();
  // Fractions of a pixel are cut off for the bitmap, so 100.9 becomes 100. The preview then draws
  // at the output size instead of its size on screen.
  auto context =
      plat::graphics::BitmapContext::create(static_cast<int>(size.width), static_cast<int>(size.height));
  if (!context) {
    plat::logError("KPGradientPicker: no bitmap of {} by {} for the image", size.width, size.height);
    return {};
  }
  previewView_->drawOnContextOfSize(*context, size);
  return context->makeImage();
}

void KPGradientPicker::serialize() const {
  // The values follow the field order of KPGradientInfo, so reordering that struct would mix them
  // up. If the write fails, the choice still holds in memory.
  KPGradientInfo info{previewView_->gradientType(), mCurrentAspectIndex_, mColor1_, mColor2_};
  info.write();
}

bool KPGradientPicker::deserialize() {
  // Starts from the current values, so a key absent from the file leaves that setting as it is.
  KPGradientInfo info{mCurrentGradientType_, mCurrentAspectIndex_, mColor1_, mColor2_};
  if (!info.read()) return false;
  // The type is later used as an item index in the strip, so a value outside 0 to kTypeCount - 1,
  // such as -1, falls back to solid.
  mCurrentGradientType_ =
      info.gradientType >= 0 && info.gradientType < kTypeCount ? info.gradientType : oZGradientView::kSolid;
  mCurrentAspectIndex_ = info.aspectType;
  mColor1_ = info.color1;
  mColor2_ = info.color2;
  previewView_->setGradientType(mCurrentGradientType_);
  previewView_->setColor1(mColor1_);
  previewView_->setColor2(mColor2_);
  mRainbowViewController_->setCurrentColor(mColor1_);
  // Comes after the type and colours are assigned, since the buttons are painted from those
  // members.
  setup2ColorButtons();
  return true;
}
