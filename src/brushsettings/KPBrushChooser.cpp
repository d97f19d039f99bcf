/*
 * Shows a panel that edits the current brush: a grid of tips, slider rows chosen by brush type,
 * and a preview stroke. Edits go straight into the shared feature settings store and set dirty_;
 * the render loop then redraws the preview from the store, not from the controls. One instance
 * serves the process, so a showing sets the type, places the view, refreshes the rows and animates
 * in, and the tip selection is rebuilt from the store when the animation ends. New tips come from
 * picked photos, and the grid is updated on the main queue once the tip library has processed
 * them.
 */
#include "brushsettings/KPBrushChooser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brushes/KPBezierPainter.h"
#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
#include "brushsettings/KPBrushChooserDelegate.h"
#include "brushsettings/KPBrushQuestion.h"
#include "brushsettings/KPBrushTipCell.h"
#include "classic/KPCommonViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMTLImageView.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPSaveFailureAlert.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZPatternView.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;
using plat::Point;
using plat::Rect;
using plat::graphics::Color;

namespace {

constexpr double kPreviewTop = 8;
constexpr double kPreviewHeight = 80;
constexpr double kTipLabelTop = 92;
constexpr double kGridTop = 116;
// Also the side of the square tip cells, so one row of cells fills the grid, which spans 116 to
// 202.
constexpr double kGridHeight = 86;
constexpr double kButtonsHeight = 40;
constexpr double kRowHeight = 38;
constexpr double kLabelWidth = 130;
constexpr double kSide = 10;
// Height the container is built with; the scrollable height is set per type later. Seven rows end
// at 40 + 7 * 38 = 306, so they fit inside it.
constexpr double kScrollContentHeight = 400;
constexpr double kShownScale = 0.9;
constexpr double kCurveStep = 5;
constexpr double kCurveMargin = 15;
constexpr float kPreviewZoom = 1;
// The preview's render target has two pixels for each point of the view, in both directions.
constexpr float kPointsToPixels = 2;
constexpr double kLongPressDuration = 0.2;
constexpr double kLongPressMovement = 5;

// Returns the slot itself, not a copy of the pointer, so that callers can fill it or reset it.
std::shared_ptr<KPBrushChooser>& instance() {
  static plat::ProcessCache<std::shared_ptr<KPBrushChooser>> shared;
  return *shared;
}

std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// One slider row of one designer type: its caption and how its 0..1 value
// maps onto a store value.
struct Row {
  // Untranslated caption; it goes through L() only when the row is shown.
  const char* label;
  float (*get)(const oZFeatureSettingsStore&);
  void (*set)(oZFeatureSettingsStore&, float);
};

const Row kSpacing{"Spacing", [](const oZFeatureSettingsStore& s) { return s.paintBrushSpacing(); },
                   [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushSpacing(v); }};
const Row kPressure{"Pressure", [](const oZFeatureSettingsStore& s) { return s.paintBrushPressure(); },
                    [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushPressure(v); }};
const Row kScatter{"Scatter", [](const oZFeatureSettingsStore& s) { return s.paintBrushScatter(); },
                   [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushScatter(v); }};
const Row kSizeJitter{"Size Jitter", [](const oZFeatureSettingsStore& s) { return s.paintBrushSizeJitter(); },
                      [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushSizeJitter(v); }};
const Row kAngleJitter{"Angle Jitter",
                       [](const oZFeatureSettingsStore& s) { return s.paintBrushAngleJitter(); },
                       [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushAngleJitter(v); }};
const Row kShadeJitter{"Color Shade Jitter",
                       [](const oZFeatureSettingsStore& s) { return s.paintBrushColorShadeJitter(); },
                       [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushColorShadeJitter(v); }};
const Row kHueJitter{"Hue Jitter", [](const oZFeatureSettingsStore& s) { return s.paintBrushHueJitter(); },
                     [](oZFeatureSettingsStore& s, float v) { s.setPaintBrushHueJitter(v); }};
const Row kCanvasWetness{"Canvas Wetness",
                         [](const oZFeatureSettingsStore& s) {
                           // Divides by the same scale that the setter multiplies by. If the two
                           // differed, the slider would jump to another place each time the panel
                           // is refreshed.
                           return s.paintBrushCanvasPickInterval() / KPBrushChooser::kCanvasWetnessScale;
                         },
                         [](oZFeatureSettingsStore& s, float v) {
                           s.setPaintBrushCanvasPickInterval(v * KPBrushChooser::kCanvasWetnessScale);
                         }};

// The rows a type uses, from the top; empty for an unknown type.
std::vector<const Row*> rowsForType(int type) {
  // The position in this list is the index of the slider and label used, so the order here is the
  // order on screen. The first five rows are common to the four known types.
  std::vector<const Row*> rows{&kSpacing, &kPressure, &kScatter, &kSizeJitter, &kAngleJitter};
  switch (type) {
    case 0:
    case 1:
      rows.push_back(&kShadeJitter);
      rows.push_back(&kHueJitter);
      return rows;
    case 2:
      rows.push_back(&kCanvasWetness);
      return rows;
    case 3:
      return rows;
    default:
      // With no rows, all sliders are hidden, slider changes are not written and the panel gets
      // its default height.
      return {};
  }
}

// A null result means that the type has no presets to save; the Save button is hidden by this same
// test.
std::shared_ptr<KPBrushSettingsLib> libraryForType(int type) {
  if (type == 0) return KPBrushSettingsLib::normalBrushSettingsLib();
  if (type == 1) return KPBrushSettingsLib::effectBrushSettingsLib();
  return nullptr;
}

}  // namespace

// --- the one instance

std::shared_ptr<KPBrushChooser> KPBrushChooser::sharedInstance() {
  // Null until the first showing or setDelegate, and again after a release.
  return instance();
}

// Takes the panel off the screen and empties the slot. The delegate goes with the instance, so it
// has to be set again for the next one. Callbacks waiting on a queue or an animation hold the
// chooser weakly and do not keep it alive.
void KPBrushChooser::releaseSharedInstance() {
  if (auto& shared = instance()) {
    if (shared->isViewLoaded()) shared->view()->removeFromSuperview();
    shared->photoAccess_.stop();
    shared.reset();
  }
}

void KPBrushChooser::showBrushChooserWithType(int type) {
  auto& shared = instance();
  if (!shared) shared = ui::ViewController::make<KPBrushChooser>();
  // A request made while the panel is still moving is dropped whole, so the type cannot change
  // under a running animation.
  if (shared->animating_) return;
  shared->type_ = type;
  // Called for its effect of loading the view; the rows can only be refreshed once it is loaded.
  shared->view();
  shared->placeOnScreen();
  shared->updateUIForCurrentSection();
  shared->show();
}

// Creates the instance if needed, so a delegate can be set before the first showing, which then
// reuses the same chooser.
void KPBrushChooser::setDelegate(const std::shared_ptr<KPBrushChooserDelegate>& delegate) {
  auto& shared = instance();
  if (!shared) shared = ui::ViewController::make<KPBrushChooser>();
  shared->delegate_ = delegate;
}

// Seven rows (paint, effect) 356, six (smudge) 293, five (clone) 230.
double KPBrushChooser::contentHeightForType(int type) {
  constexpr double kFiveRows = 230;
  constexpr double kPerRow = 63;
  // Expects a known type: with 0 rows the formula gives 230 - 63 * 5 = -85, so the callers here
  // test for rows first.
  return kFiveRows + kPerRow * (rowCountForType(type) - 5);
}

int KPBrushChooser::rowCountForType(int type) {
  return int(rowsForType(type).size());
}

double KPBrushChooser::heightForTypeInRoom(int type, double room) {
  const int rows = rowCountForType(type);
  if (rows == 0) return kHeight;
  const double full = kScrollTop + contentHeightForType(type);
  if (room >= full) return full;
  // Whole rows only: the panel's edge falls between two rows.
  const double fitting = std::floor((std::max(room, kHeight) - kScrollTop - kButtonsHeight) / kRowHeight);
  // At least one row shows however small the room is, and never more than the type has. With 130
  // left below the buttons, 130 / 38 is 3.4, so three rows, or 114, are shown.
  return kScrollTop + kButtonsHeight + std::clamp(fitting, 1.0, double(rows)) * kRowHeight;
}

// --- building

void KPBrushChooser::loadView() {
  // The chooser owns the root view and the view owns this callback; a strong pointer here would
  // close a cycle and keep both alive.
  std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewWillLayoutSubviews();
  });
  // Only the width the subviews are first laid out for. The panel gets its real width when it is
  // placed, and the autoresizing masks carry the subviews along.
  const double width = 375;
  root->setFrame({0, 0, width, kHeight});
  root->setAccessibilityIdentifier("KPBrushChooser");
  mBlurView = ui::View::make<ui::View>(root->bounds());
  mBlurView->setBackgroundColor(Color{0.08, 0.08, 0.09, 0.94});
  mBlurView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(mBlurView);
  checkboardView_ = ui::View::make<oZPatternView>();
  checkboardView_->setFrame(Rect{kSide, kPreviewTop, width - 2 * kSide, kPreviewHeight});
  checkboardView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  root->addSubview(checkboardView_);
  brushTipLabel_ = ui::View::make<ui::Label>(Rect{kSide, kTipLabelTop, width - 2 * kSide, 22});
  brushTipLabel_->setTextColor(Color::white());
  root->addSubview(brushTipLabel_);
  // This layout is a placeholder; viewDidLoad swaps in the horizontal one and keeps a pointer to
  // it for resizing.
  tipGrid_ = ui::View::make<ui::CollectionView>(Rect{0, kGridTop, width, kGridHeight},
                                                std::make_shared<ui::CollectionViewFlowLayout>());
  tipGrid_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  tipGrid_->setAccessibilityIdentifier("brushTipCollectionView");
  root->addSubview(tipGrid_);

  // Not added to the root here: viewDidLoad puts it inside the scroll view, so the buttons and
  // rows scroll together.
  containerView_ = ui::View::make<ui::View>(Rect{0, 0, width, kScrollContentHeight});
  containerView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  // The two buttons share the width with kSide outside and between them: at 375 each is 172.5
  // wide, starting at 10 and at 192.5.
  auto makeButton = [&](double x, const std::string& identifier) {
    auto button = ui::View::make<ui::Button>(ui::ButtonType::Custom,
                                             Rect{x, 4, width / 2 - 1.5 * kSide, kButtonsHeight - 8});
    button->setAccessibilityIdentifier(identifier);
    containerView_->addSubview(button);
    return button;
  };
  addTipButton_ = makeButton(kSide, "addCustomBrushTipButton");
  addTipButton_->setAutoresizingMask(ui::AutoresizingFlexibleRightMargin);
  saveButton_ = makeButton(width / 2 + kSide / 2, "saveCurrentSettingsButton");
  saveButton_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  // Builds the full set of rows once, whatever the type, so that a change of type only relabels
  // and hides them. kRowCount must not be smaller than the longest list from rowsForType, which
  // has seven rows, because writeSliders indexes the sliders by that list.
  for (int row = 0; row < kRowCount; ++row) {
    const double y = kButtonsHeight + row * kRowHeight;
    auto label = ui::View::make<ui::Label>(Rect{kSide, y, kLabelWidth, kRowHeight});
    label->setTextColor(Color::white());
    containerView_->addSubview(label);
    auto slider =
        ui::View::make<oZSlider>(Rect{kSide + kLabelWidth, y, width - 2 * kSide - kLabelWidth, kRowHeight});
    slider->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    containerView_->addSubview(slider);
    // Both lists grow together: the same index gives the caption and the slider of one row.
    sliderLabels_.push_back(label);
    sliders_.push_back(slider);
  }
  setView(root);
}

void KPBrushChooser::viewDidLoad() {
  ViewController::viewDidLoad();
  mTouchObserver = KPTouchObserver::create();
  mTouchObserver->addObserveView(view());
  mTouchObserver->setDelegate(as<KPTouchObserverDelegate>());
  mTouchObserver->closeOnEscape(view());
  if (auto pattern = std::dynamic_pointer_cast<oZPatternView>(checkboardView_))
    pattern->setPattern(oZUtility::imageNamed("checkboard"));
  view()->setBackgroundColor(Color::clear());
  brushTipLabel_->setText(L("Brush Tip"));
  for (const auto& slider : sliders_) {
    slider->setDelegate(as<oZSliderDelegate>());
    slider->setShowBubbleOnTopView(true);
    // The sliders all work in 0 to 1; a row that needs another range converts in its own get and
    // set.
    slider->setMinValueMaxScaleBias(0, 1, 100, 0);
  }
  // The scroll view does not exist yet, so this call sets the rows but no content height; the
  // later call in this method sets that.
  updateUIForCurrentSection();

  tipGrid_->registerCellFactoryForReuseIdentifier(
      [] {
        return ui::View::make<KPBrushTipCell>(Rect{0, 0, kGridHeight, kGridHeight});
      },
      KPBrushTipCell::kReuseIdentifier);
  tipGrid_->setDelegate(as<ui::CollectionViewDelegate>());
  tipGrid_->setDataSource(as<ui::CollectionViewDataSource>());
  tipGrid_->setBackgroundColor(Color::clear());
  tipGrid_->setShowsHorizontalScrollIndicator(false);
  tipGrid_->setAllowsMultipleSelection(true);
  mBrushFlowLayout = std::make_shared<ui::CollectionViewFlowLayout>();
  mBrushFlowLayout->setScrollDirection(ui::ScrollDirection::Horizontal);
  mBrushFlowLayout->setItemSize({kGridHeight, kGridHeight});
  mBrushFlowLayout->setMinimumInteritemSpacing(1);
  mBrushFlowLayout->setMinimumLineSpacing(3);
  mBrushFlowLayout->setSectionInset({0, 1, 0, 1});
  tipGrid_->setCollectionViewLayout(mBrushFlowLayout);
  // Provisional choice of the first tip, until rebuildTipSelection replaces it with the stored
  // tips at the end of the show animation.
  tipGrid_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false,
                                                        ui::ScrollPositionNone);

  for (const auto& button : {addTipButton_, saveButton_}) {
    oZUtility::applyThemeToButton(*button);
    button->setTitleAdjustsFontSizeToFitWidth(true);
  }
  addTipButton_->setTitleForState(L("Add Custom Brush Tip"), ui::ControlStateNormal);
  saveButton_->setTitleForState(L("Save Current Settings"), ui::ControlStateNormal);
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  addTipButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->addCustomBrushTip();
      },
      ui::ControlEventTouchUpInside);
  saveButton_->addTargetActionForControlEvents(
      this,
      [weakSelf](ui::Control&) {
        if (const auto self = weakSelf.lock()) self->saveCurrentSettings();
      },
      ui::ControlEventTouchUpInside);

  const double width = view()->bounds().size.width;
  // Starts below the tip grid and takes the rest of the panel. Its height is flexible, so when a
  // low screen shortens the panel the hidden rows can still be reached by scrolling.
  mScrollView = ui::View::make<ui::ScrollView>(Rect{0, kScrollTop, width, kHeight - kScrollTop});
  mScrollView->setContentSize({width, kScrollContentHeight});
  mScrollView->setBackgroundColor(Color::clear());
  mScrollView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(mScrollView);
  containerView_->setFrame({0, 0, width, kScrollContentHeight});
  containerView_->setBackgroundColor(Color::clear());
  mScrollView->addSubview(containerView_);
  // Repeated now that the scroll view exists, so that its content height fits the type.
  updateUIForCurrentSection();

  mLongPressRecognizer = ui::GestureRecognizer::make<ui::LongPressGestureRecognizer>(
      [weakSelf](ui::GestureRecognizer& recognizer) {
        const auto self = weakSelf.lock();
        // The recognizer reports several states during one press; acting on the first alone asks
        // the question once.
        if (!self || recognizer.state() != ui::GestureState::Began) return;
        const auto path =
            self->tipGrid_->indexPathForItemAtPoint(recognizer.locationInView(self->tipGrid_.get()));
        // Built-in tips take the first indices of the library, so an index from their count upward
        // is a custom tip, the only kind that can be deleted.
        if (path && path->item >= KPBrushTipLib::getBrushTipLib()->numberOfBuiltInTips())
          self->deleteCustomTip(path->item);
      });
  mLongPressRecognizer->setMinimumPressDuration(kLongPressDuration);
  mLongPressRecognizer->setAllowableMovement(kLongPressMovement);
  // As its delegate, the chooser limits the press to touches that start on the tip grid.
  mLongPressRecognizer->setDelegate(as<ui::GestureRecognizerDelegate>());
  view()->addGestureRecognizer(mLongPressRecognizer);
  // From here on the render loop can call runRenderLoop, which does nothing until the preview is
  // marked dirty.
  oZAppData::getAppData()->registerRenderObject(as<KPRenderLoop>());
}

void KPBrushChooser::viewWillLayoutSubviews() {
  // The root view has its layout callback from loadView on, so a layout pass can come before
  // viewDidLoad has made the flow layout.
  if (!mBrushFlowLayout || !tipGrid_) return;
  // Cells stay square and follow the grid's height.
  const double side = tipGrid_->bounds().size.height;
  mBrushFlowLayout->setItemSize({side, side});
  mBrushFlowLayout->invalidateLayout();
}

void KPBrushChooser::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  setupPreview();
}

void KPBrushChooser::setupPreview() {
  // Reached both from placeOnScreen and from viewWillAppear; the image view marks the work as
  // done, so the painter and its target are made once.
  if (mImageView) return;
  const Rect frame = checkboardView_->frame();
  mImageView = ui::View::make<KPMTLImageView>(frame, KPMetalContext::defaultContext());
  mImageView->setScalingMode(0);
  mImageView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleBottomMargin);
  mImageView->setOpaque(false);
  view()->addSubview(mImageView);
  checkboardView_->setAlpha(1);

  const double w = frame.size.width;
  const double h = frame.size.height;
  // The curve is in render-target pixels, twice the view's points. For a frame of 355 by 80 the
  // target is 710 by 160, so h = 80 is its vertical middle and the amplitude is 65.
  const double width = 2 * w;
  const double amplitude = h - kCurveMargin;
  mBrushPoints.clear();
  // At a width of 710 the loop runs while 5k is below 695, which gives 139 points with x from 15
  // to 705.
  for (int k = 0; kCurveStep * k < width - kCurveMargin; ++k) {
    const double along = kCurveStep * k;
    // Six pi over the whole width makes three full waves.
    const float wave = std::sin(float(6 * std::numbers::pi * along / width));
    // The factor (width - along) / width shrinks the wave from full amplitude at the left towards
    // nothing at the right. Taking 15 off the amplitude keeps the curve's centre line that far
    // from the upper and lower edges.
    mBrushPoints.push_back({kCurveMargin + along, h - amplitude * (width - along) / width * wave});
  }
  mRenderTarget = KPMetalImage::createWithSize({2 * w, 2 * h});
  mPainter = std::make_shared<KPBezierPainter>(nullptr, KPBezierPainter::kBrushTypePaint, mRenderTarget);
  // The stroke is put on the target by the explicit applyStroke call at the end of runPainter.
  mPainter->setExpliciteApplyStroke(true);
  mPainter->updateBrush(kPreviewZoom);
  mPainter->setPointSizeToScreenSize(kPointsToPixels);
  // The same seed for each redraw keeps the random jitter in place, so the preview changes only
  // when a setting does.
  mPainter->setSeedSource([] { return kPreviewSeed; });
  dirty_ = true;
}

// --- showing

void KPBrushChooser::placeOnScreen() {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("KPBrushChooser: no screen to show on");
    return;
  }
  const auto host = top->view();
  const plat::Size room = host->bounds().size;
  // Away from the phone, the shorter side sets the width, so turning the screen does not change
  // it.
  const double width = oZCommon::isInterfaceiPhone() ? double(oZCommon::getiPhoneWidth())
                                                     : std::min(std::min(room.width, room.height), kMaxWidth);
  const auto bars = KPDataUIInterface::getDataUIInterface();
  // The panel's lower edge rests on top of the bottom bars, and the panel grows upward from there.
  const double bottom = room.height - bars->bottomBarHeight() - bars->bottomStripHeight();
  const double height = heightForTypeInRoom(type_, bottom - bars->topMargin() - bars->topBarHeight());
  // The show and hide animations scale the view. The frame is set under the identity transform, so
  // that no leftover scale is mixed into the size.
  view()->setTransform(plat::AffineTransform::identity());
  view()->setFrame({(room.width - width) / 2, bottom - height, width, height});
  host->addSubview(view());
  // Comes after the frame is set, because the preview takes its size from the checkerboard, which
  // has just been stretched to the placed width.
  setupPreview();
}

void KPBrushChooser::show() {
  // show and hide share this flag, so one cannot start while the other runs; each completion
  // clears it.
  if (animating_) return;
  animating_ = true;
  // The store may have changed while the panel was hidden, so the preview is drawn again.
  if (mImageView) dirty_ = true;
  const auto panel = view();
  panel->setAlpha(0);
  panel->setTransform(plat::AffineTransform::scaling(kShownScale, kShownScale));
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimation,
      [panel] {
        panel->setAlpha(1);
        panel->setTransform(plat::AffineTransform::identity());
      },
      [weakSelf](bool) {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Waits until the panel has stopped scaling, then replaces whatever was selected at the
        // last showing with the tips now in the store.
        self->rebuildTipSelection();
        self->dirty_ = true;
        self->animating_ = false;
      });
}

void KPBrushChooser::hide() {
  if (animating_) return;
  animating_ = true;
  // The bubbles are set to show on the top view, not inside the panel, so they would not fade out
  // with it.
  for (const auto& slider : sliders_) slider->hideBubble();
  const auto panel = view();
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  ui::ViewAnimator::animateWithDuration(
      kAnimation,
      [panel] {
        panel->setAlpha(0);
        panel->setTransform(plat::AffineTransform::scaling(kShownScale, kShownScale));
      },
      [weakSelf, panel](bool) {
        // The view is captured strongly, so it leaves the screen even if the chooser has been
        // released meanwhile. Scale and alpha go back to normal only after the removal, when the
        // change cannot be seen.
        panel->removeFromSuperview();
        panel->setTransform(plat::AffineTransform::identity());
        panel->setAlpha(1);
        if (const auto self = weakSelf.lock()) self->animating_ = false;
      });
}

void KPBrushChooser::touchedOutside(KPTouchObserver&) {
  // While the delete question is open, a tap on it is also a touch outside the panel and must not
  // close it.
  if (!isViewLoaded() || !view()->superview() || actionSheetActive_) return;
  const auto top = oZUtility::topMostController();
  const auto editor = KPDataUIInterface::getDataUIInterface()->viewController();
  // Closes the panel only when the editor is the topmost controller; with something presented over
  // it, such as the photo browser, the touch belongs to that.
  if (!top || !editor || top.get() != static_cast<ui::ViewController*>(editor.get())) return;
  hide();
}

// --- slider rows

std::shared_ptr<oZSlider> KPBrushChooser::slider(int row) const {
  // Rows count from 1 here, while the list counts from 0: row 1 is sliders_[0], and row 0 or a row
  // past the end gives null.
  return row >= 1 && row <= int(sliders_.size()) ? sliders_[size_t(row - 1)] : nullptr;
}

std::shared_ptr<ui::Label> KPBrushChooser::sliderLabel(int row) const {
  return row >= 1 && row <= int(sliderLabels_.size()) ? sliderLabels_[size_t(row - 1)] : nullptr;
}

void KPBrushChooser::updateUIForCurrentSection() {
  if (!isViewLoaded() || sliders_.empty()) return;
  const auto rows = rowsForType(type_);
  const auto settings = store();
  for (size_t i = 0; i < sliders_.size(); ++i) {
    const bool used = i < rows.size();
    // Unused rows are made transparent, not removed, so the list keeps its length for the next
    // type.
    sliders_[i]->setAlpha(used ? 1 : 0);
    sliderLabels_[i]->setAlpha(used ? 1 : 0);
    if (!used) continue;
    sliderLabels_[i]->setText(L(rows[i]->label));
    sliders_[i]->setValue(rows[i]->get(*settings));
  }
  // Only the paint and effect brushes have preset libraries to save into.
  saveButton_->setHidden(!libraryForType(type_));
  // An unknown type keeps the former content size, since its computed height would be negative.
  if (mScrollView && !rows.empty()) {
    mScrollView->setContentSize({mScrollView->bounds().size.width, contentHeightForType(type_)});
  }
}

void KPBrushChooser::writeSliders() {
  const auto rows = rowsForType(type_);
  const auto settings = store();
  // Writes the rows of the current type, not just the slider that moved. Hidden sliders are left
  // out because they may hold values from another type.
  for (size_t i = 0; i < rows.size(); ++i) rows[i]->set(*settings, sliders_[i]->value());
}

void KPBrushChooser::sliderValueWillChange(oZSlider&) {
  // Scrolling is off for the length of the drag, so that the panel does not move under the finger;
  // sliderValueChanged turns it on again.
  if (mScrollView) mScrollView->setScrollEnabled(false);
}

void KPBrushChooser::sliderValueChanging(oZSlider&, float) {
  if (rowsForType(type_).empty()) return;
  writeSliders();
  dirty_ = true;
}

void KPBrushChooser::sliderValueChanged(oZSlider&, float) {
  if (mScrollView) mScrollView->setScrollEnabled(true);
}

// --- preview

void KPBrushChooser::runRenderLoop() {
  // Reads and clears the flag in one step before drawing. An edit that arrives during the drawing
  // sets it again and gets its own redraw, and several edits between two turns cost one.
  if (!dirty_.exchange(false)) return;
  runPainter();
}

void KPBrushChooser::runPainter() {
  // The stroke needs separate first and last points, which are sent through the start and end
  // calls.
  if (!mPainter || mBrushPoints.size() < 2) return;
  // All settings are read again from the store for each redraw, so a change made outside the panel
  // shows as well once the preview is marked dirty.
  const auto settings = store();
  KPBezierPainter& painter = *mPainter;
  // The preview is a paint stroke for all types, including smudge and clone.
  painter.setBrushIsSmudge(false);
  painter.setBrushSize(kPreviewBrushSize);
  painter.setBrushTips(settings->paintBrushTips());
  painter.setPaintColor(settings->paintBrushColor());
  // The stored interval can have a fraction, because it comes from a scaled slider; the cast drops
  // it, so 7.8 is passed as 7.
  painter.setCanvasPickInterval(int32_t(settings->paintBrushCanvasPickInterval()));
  painter.setBrushPlotInterval(settings->paintBrushPlotInterval());
  painter.setDottedLineInterval(int32_t(settings->paintBrushDottedLineInterval()));
  painter.setAngleJitter(settings->paintBrushAngleJitter());
  painter.setColorShadeJitter(settings->paintBrushColorShadeJitter());
  painter.setHueJitter(settings->paintBrushHueJitter());
  painter.setPaintBrushSpacing(settings->paintBrushSpacing());
  painter.setFollowFlowAngle(settings->paintBrushFollowFlowAngle());
  painter.setScatter(settings->paintBrushScatter());
  painter.setSizeJitter(settings->paintBrushSizeJitter());
  painter.paintStartAtPoint(mBrushPoints.front());
  // Sends the inner points only: with 139 points these are indices 1 to 137.
  for (size_t i = 1; i + 1 < mBrushPoints.size(); ++i) painter.paintMoveToPoint(mBrushPoints[i]);
  painter.paintEndAtPoint(mBrushPoints.back());
  painter.applyStroke();
  if (mImageView) mImageView->setTexture(mRenderTarget->texture());
  // The observer has to run before the fill below, which overwrites the stroke in the target.
  if (previewObserver_) previewObserver_(mRenderTarget);
  // Clears all four channels to transparent grey, so the next preview stroke does not land on top
  // of this one.
  mRenderTarget->fillWithColorRedGreenBlueAlphaChannels(0.5f, 0.5f, 0.5f, 0, 0xF);
}

// --- tip grid

int64_t KPBrushChooser::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return KPBrushTipLib::getBrushTipLib()->numberOfTips();
}

std::shared_ptr<ui::CollectionViewCell> KPBrushChooser::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& grid, const ui::IndexPath& indexPath) {
  auto cell =
      grid.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBrushTipCell::kReuseIdentifier, indexPath);
  if (const auto tipCell = std::dynamic_pointer_cast<KPBrushTipCell>(cell)) {
    const auto tips = KPBrushTipLib::getBrushTipLib();
    // A tip without an icon gets an empty image; otherwise a reused cell would go on showing the
    // picture of its former tip.
    tipCell->imageView()->setImage(
        tips->brushTipIconAtIndex(indexPath.item).value_or(plat::graphics::Image{}));
    tipCell->setCanDelete(indexPath.item >= tips->numberOfBuiltInTips());
  }
  return cell;
}

bool KPBrushChooser::collectionViewShouldSelectItemAtIndexPath(ui::CollectionView& grid,
                                                               const ui::IndexPath&) {
  // The tip being tapped is not yet in the count, so the count must be strictly below the limit.
  if (grid.indexPathsForSelectedItems().size() < size_t(KPBrushTipLib::kMaxTipsPerBrush)) return true;
  oZInfoView::showMessage(L("Max 5 brushes can be selected"));
  return false;
}

bool KPBrushChooser::collectionViewShouldDeselectItemAtIndexPath(ui::CollectionView& grid,
                                                                 const ui::IndexPath&) {
  // The tip about to go is still counted, so one selected tip means it is the last and must stay.
  if (grid.indexPathsForSelectedItems().size() > 1) return true;
  oZInfoView::showMessage(L("At least 1 brushe should be selected"));
  return false;
}

void KPBrushChooser::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) {
  storeSelectedTips();
}

void KPBrushChooser::collectionViewDidDeselectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) {
  // In single mode a tip loses its selection because another one takes it, and the select handler
  // stores the outcome. Storing here as well could write an empty list in between.
  if (enabledMultipleBrushSelection_) storeSelectedTips();
}

void KPBrushChooser::storeSelectedTips() {
  const auto tips = KPBrushTipLib::getBrushTipLib();
  std::vector<std::string> names;
  for (const auto& path : tipGrid_->indexPathsForSelectedItems())
    names.push_back(tips->brushTipNameAtIndex(path.item));
  // Replaces the whole list with what the grid has selected now, so adding and removing a tip need
  // no separate handling.
  store()->setPaintBrushTips(names);
  dirty_ = true;
}

void KPBrushChooser::rebuildTipSelection() {
  for (const auto& path : tipGrid_->indexPathsForSelectedItems())
    tipGrid_->deselectItemAtIndexPathAnimated(path, false);
  const auto names = store()->paintBrushTips();
  // The stored brush decides the mode: with two or more tips the grid allows several at once, with
  // one tip a tap swaps it for another.
  enabledMultipleBrushSelection_ = names.size() > 1;
  tipGrid_->setAllowsMultipleSelection(enabledMultipleBrushSelection_);
  const auto tips = KPBrushTipLib::getBrushTipLib();
  bool first = true;
  for (const auto& name : names) {
    const auto index = tips->brushTipIndexForName(name);
    // A stored name that the library does not know is skipped and stays in the store until the
    // next change of selection.
    if (!index) continue;
    // Only the first tip found scrolls the grid; if each one did, the view would end at the last.
    tipGrid_->selectItemAtIndexPathAnimatedScrollPosition(
        ui::IndexPath::forItemInSection(*index, 0), false,
        first ? ui::ScrollPositionCenteredHorizontally : ui::ScrollPositionNone);
    first = false;
  }
}

bool KPBrushChooser::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
  // The grid's frame is in the coordinates of the panel's view, so the touch is converted to the
  // same view. Presses on the sliders and buttons never reach the recognizer.
  return tipGrid_->frame().contains(touch.locationInView(view().get()));
}

// --- saving

void KPBrushChooser::saveCurrentSettings() {
  const auto library = libraryForType(type_);
  if (!library) {
    plat::logWarning("KPBrushChooser: type {} has no preset library to save into", type_);
    return;
  }
  // On failure the listener is not told, because there is no new preset for it to show.
  if (!library->addCurrentSettings()) {
    KPSaveFailureAlert::show(L("The preset could not be saved"));
    return;
  }
  if (const auto listener = delegate()) listener->settingsAdded();
  oZInfoView::showMessage(L("Preset added"));
}

// --- custom tips

void KPBrushChooser::addCustomBrushTip() {
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  photoAccess_.requestThen([weakSelf] {
    if (const auto self = weakSelf.lock()) self->launchNewPhotoBrowser();
  });
}

void KPBrushChooser::launchNewPhotoBrowser() {
  // The pointer is kept while the browser is in use; cancelling or picking a photo resets it.
  mPhotoBrowserController = KPPhotoBrowserViewController::launchPhotoBrowserWithDelegateForTypesActiveType(
      as<KPPhotoBrowserDelegate>(), kPickerSources, 0);
}

void KPBrushChooser::photoBrowserCancelled() {
  mPhotoBrowserController.reset();
}

void KPBrushChooser::photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                                const plat::Rect& cropRect,
                                                                std::optional<plat::Size>) {
  mPhotoBrowserController.reset();
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  const auto assets =
      plat::photos::PhotoLibrary::shared()->fetchAssetsWithLocalIdentifiers({assetIdentifier});
  // The photo may no longer be in the library. The cover is already up, so it has to come down
  // before returning.
  if (assets.count() == 0) {
    plat::logError("KPBrushChooser: no photo {} in the library", assetIdentifier);
    oZAppCoverView::uncover();
    return;
  }
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  oZUtility::loadImageFromAssetAsyncCropRectCompletion(
      assets.firstObject(), cropRect, [weakSelf](std::optional<plat::graphics::Image> picture) {
        const auto self = weakSelf.lock();
        if (!picture || !self) {
          plat::logError("KPBrushChooser: the photo library delivered no picture");
          oZAppCoverView::uncover();
          return;
        }
        self->addPickedPhoto(*picture);
      });
}

void KPBrushChooser::photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                                const plat::Rect&,
                                                                std::optional<plat::Size>) {
  // This path already has the picture in hand, so it skips the library lookup and only moves the
  // processing to the background queue.
  mPhotoBrowserController.reset();
  oZAppCoverView::coverAppWithMessageShowActivity(L("Loading..."), true);
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  oZAppData::getAppData()->backgroundQueue().async([weakSelf, image] {
    if (const auto self = weakSelf.lock()) self->addPickedPhoto(image);
  });
}

// Off the main thread: the tip library takes its own lock.
void KPBrushChooser::addPickedPhoto(const plat::graphics::Image& image) {
  // No id means failure. It is logged and the method still carries on, because the cover must come
  // down either way.
  const auto uuid = KPBrushTipLib::getBrushTipLib()->processAndAddCustomBrushTip(image);
  if (!uuid) plat::logError("KPBrushChooser: the picked photo could not be made into a brush tip");
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  // The grid and the cover are interface objects, so they are touched on the main queue only.
  plat::DispatchQueue::main().async([weakSelf] {
    if (const auto self = weakSelf.lock()) self->tipAdded();
    // Outside the test above, so the app is uncovered even if the chooser was released during the
    // processing.
    oZAppCoverView::uncover();
  });
}

void KPBrushChooser::tipAdded() {
  tipGrid_->reloadData();
  // The grid scrolls to the last item, custom tips being listed after the built-in ones. An empty
  // library gives -1 and no scrolling.
  const int64_t last = KPBrushTipLib::getBrushTipLib()->numberOfTips() - 1;
  if (last >= 0)
    tipGrid_->scrollToItemAtIndexPathAtScrollPositionAnimated(ui::IndexPath::forItemInSection(last, 0),
                                                              ui::ScrollPositionCenteredHorizontally, true);
}

void KPBrushChooser::deleteCustomTip(int64_t row) {
  const auto tips = KPBrushTipLib::getBrushTipLib();
  // Checks the range again, since the row comes from the caller: built-in tips and rows past the
  // end are refused.
  if (row < tips->numberOfBuiltInTips() || row >= tips->numberOfTips()) return;
  const auto presenter = oZUtility::topMostController();
  if (!presenter) return;
  // Set only after the early returns, because nothing but the two buttons of the sheet clears it.
  // While it is set, touches outside do not hide the panel.
  actionSheetActive_ = true;
  const std::string name = tips->brushTipNameAtIndex(row);
  // The affected presets are looked up before the question, since they decide its wording, and
  // their names are copied into the Delete handler, which runs after the user answers.
  auto normal = KPBrushSettingsLib::normalBrushSettingsLib()->settingsWithCustomBrushTip(name);
  auto effect = KPBrushSettingsLib::effectBrushSettingsLib()->settingsWithCustomBrushTip(name);
  std::string message = L("Are you sure you want to delete the brush?");
  if (!normal.empty() || !effect.empty())
    message = L("You have user defined brush presets that use this brush tip. They will be deleted too, if "
                "you delete this brush tip.") +
              "\n" + message;
  auto sheet = ui::AlertController::alertControllerWithTitleMessagePreferredStyle(
      L("Delete Brush"), message, ui::AlertControllerStyle::ActionSheet);
  const std::weak_ptr<KPBrushChooser> weakSelf = std::static_pointer_cast<KPBrushChooser>(shared_from_this());
  sheet->addAction(ui::AlertAction::actionWithTitleStyleHandler(L("Cancel"), ui::AlertActionStyle::Cancel,
                                                                [weakSelf](auto&) {
                                                                  if (const auto self = weakSelf.lock())
                                                                    self->actionSheetActive_ = false;
                                                                }));
  sheet->addAction(ui::AlertAction::actionWithTitleStyleHandler(
      L("Delete"), ui::AlertActionStyle::Destructive, [weakSelf, row, normal, effect](auto&) {
        const auto self = weakSelf.lock();
        if (!self) return;
        self->actionSheetActive_ = false;
        // The tip goes first, then the presets that use it, from the lists gathered before the
        // deletion.
        self->doDeleteCustomBrush(row);
        for (const auto& preset : normal)
          KPBrushSettingsLib::normalBrushSettingsLib()->removeCustomSettingsByName(preset);
        for (const auto& preset : effect)
          KPBrushSettingsLib::effectBrushSettingsLib()->removeCustomSettingsByName(preset);
        // The listener hears only of removed presets; deleting a tip that no preset uses does not
        // concern it.
        if (normal.empty() && effect.empty()) return;
        if (const auto listener = self->delegate()) listener->settingsRemoved();
      }));
  deleteQuestion_ = sheet;
  KPBrushQuestion::presentAtCell(sheet, tipGrid_, row);
}

void KPBrushChooser::doDeleteCustomBrush(int64_t row) {
  const auto tips = KPBrushTipLib::getBrushTipLib();
  // The name has to be read before the removal, after which this index no longer stands for the
  // same tip.
  const std::string name = tips->brushTipNameAtIndex(row);
  removeTipFromStore(name);
  // The library counts custom tips from 0 here: with 20 built-in tips, grid row 23 is custom tip
  // 3. It must happen before the grid update below, because the grid asks its data source for the
  // new count and expects it to be one less.
  tips->removeCustomBrushTipAt(row - tips->numberOfBuiltInTips());
  tipGrid_->performBatchUpdatesCompletion(
      [&] { tipGrid_->deleteItemsAtIndexPaths({ui::IndexPath::forItemInSection(row, 0)}); });
  dirty_ = true;
}

// The brush must not go on naming a tip that is gone.
void KPBrushChooser::removeTipFromStore(const std::string& name) {
  const auto settings = store();
  auto names = settings->paintBrushTips();
  // Removes each occurrence of the name, not just the first.
  std::erase(names, name);
  // A brush needs at least one tip, so deleting its only one puts the fallback in its place. With
  // two stored tips, the other one simply remains.
  if (names.empty()) names.push_back(kFallbackTip);
  settings->setPaintBrushTips(names);
}
