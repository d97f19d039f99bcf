/*
 * Tests the selection tool's bottom bar and toolbar against one recording host, which takes the
 * place of both delegates and of the brush target. Slider values pass through the bar into the
 * selection settings in the app data, and the brush target is told when the brush must be rebuilt.
 * Size and smoothness share one slider, chosen by category, and a preview view shows the size
 * while it is dragged. The Kova look adds a category in front and a bar that closes by swiping, so
 * category numbers differ between the two looks.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "FeatureScreenTest.h"
#include "features/KPSelectionBottomBar.h"
#include "features/KPSelectionBottomBarDelegate.h"
#include "features/KPSelectionBrushTarget.h"
#include "features/KPSelectionSettings.h"
#include "features/KPSelectionToolbar.h"
#include "features/KPSelectionToolbarDelegate.h"
#include "features/KPSlideDownBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "uikit/oZBrushSizeDisplayView.h"

namespace {

using plat::ui::GestureState;

// One object in three roles. The bottom bar's calls carry the prefix \"bar\", which keeps its
// cancel and accept apart from the toolbar's in the shared list; brush rebuilds are only counted.
struct RecordingSelectionHost : KPSelectionBottomBarDelegate,
                                KPSelectionToolbarDelegate,
                                KPSelectionBrushTarget {
  std::vector<std::string> calls;
  int rebuilds = 0;
  void selectionBottombarCancel() override { calls.push_back("barCancel"); }
  void selectionBottombarAccept() override { calls.push_back("barAccept"); }
  void selectionToolbarCancel() override { calls.push_back("cancel"); }
  void selectionToolbarAccept() override { calls.push_back("accept"); }
  void selectionToolbarToogleViewLayer() override { calls.push_back("toggle"); }
  void brushParamsChanged() override { ++rebuilds; }
};

class SelectionBarsTest : public FeatureScreenTest {
 protected:
  std::shared_ptr<KPSelectionBottomBar> showBar() {
    auto bar = plat::ui::ViewController::make<KPSelectionBottomBar>();
    bar->setDelegate(host);
    // Both roles are connected before view() is first called.
    bar->setSelectionView(host);
    auto view = bar->view();
    const double height = view->frame().size.height;
    view->setFrame(
        {0, screen->view()->bounds().size.height - height, screen->view()->bounds().size.width, height});
    screen->view()->addSubview(view);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    return bar;
  }
  // The settings come from the app data, the same object the bar writes to, so a test sees changes
  // without asking the bar.
  KPSelectionSettings& settings() { return *oZAppData::getAppData()->selectionSettings(); }

  std::shared_ptr<RecordingSelectionHost> host = std::make_shared<RecordingSelectionHost>();
};

TEST_F(SelectionBarsTest, FreshSettingsHoldTheDefaults) {
  const KPSelectionSettings& fresh = settings();
  EXPECT_EQ(fresh.paintBrushSize(), 60);
  EXPECT_FLOAT_EQ(fresh.paintBrushSmoothness(), 0.1f);
  EXPECT_EQ(fresh.paintBrushPressure(), 1);
  EXPECT_EQ(fresh.paintBrushIsSoft(), 0);
  EXPECT_EQ(fresh.paintBrushExtraSize(), 0);
}

TEST_F(SelectionBarsTest, SizeSliderMapsFiveToOneHundredFiftyFivePoints) {
  auto bar = showBar();
  auto slider = bar->sliderView();
  // A slider position p stands for a size of p * 150 + 5 points. The default size of 60 therefore
  // sits at (60 - 5) / 150 = 0.367.
  EXPECT_NEAR(slider->value(), 55.0 / 150, 1e-6);
  // Finds the knob from the current value on every call, as it moves when the category changes: at
  // 0.367 it lies a little over a third along the slider's width.
  const auto knob = [&] {
    const auto frame = slider->convertRectToView(slider->bounds(), nullptr);
    return plat::Point{frame.origin.x + frame.size.width * slider->value(), frame.midY()};
  };
  int finger = driver->touchDown(knob());
  // The label shows the slider's position in percent, not the size in points: 0.367 gives 36.7
  // although the brush measures 60.
  EXPECT_EQ(slider->valueLabel()->text(), "36.7");
  driver->touchUp(finger);
  bar->selectCategory(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.1f);
  finger = driver->touchDown(knob());
  EXPECT_EQ(slider->valueLabel()->text(), "10.0");
  driver->touchUp(finger);
  driver->advance(0.5);
  bar->selectCategory(0);
  for (const auto& [position, size] : {std::pair{0.0f, 5.0f}, std::pair{1.0f, 155.0f}}) {
    slider->setValue(position);
    bar->sliderValueChanged(*slider, position);
    EXPECT_FLOAT_EQ(settings().paintBrushSize(), size);
  }
}

TEST_F(SelectionBarsTest, DragChangesSettingsAndRebuildsTheBrushOnceAtRelease) {
  auto bar = showBar();
  auto slider = bar->sliderView();
  bar->sliderValueWillChange(*slider);
  for (float position : {0.5f, 0.6f, 0.7f}) {
    slider->setValue(position);
    bar->sliderValueChanging(*slider, position);
    // The settings follow every step, here 80, 95 and 110 points, while the costlier rebuild waits
    // for the release.
    EXPECT_FLOAT_EQ(settings().paintBrushSize(), position * 150 + 5);
  }
  EXPECT_EQ(host->rebuilds, 0);
  driver->advance(0.3);
  ASSERT_TRUE(bar->brushSizeDisplayView());
  // On a phone the preview sits 90 points above the centre.
  EXPECT_EQ(bar->brushSizeDisplayView()->frame(),
            (plat::Rect{375 / 2.0 - 100, 667 / 2.0 - 100 - 90, 200, 200}));
  screenshot("selection_bottom_bar_preview");
  bar->sliderValueChanged(*slider, 0.7f);
  EXPECT_EQ(host->rebuilds, 1);
  driver->advance(0.3);
  // After the release the preview leaves the screen, but the bar keeps the object, so the pointer
  // may still be read.
  EXPECT_EQ(bar->brushSizeDisplayView()->superview(), nullptr);
}

TEST_F(SelectionBarsTest, PreviewSitsAtTheCentreOnATablet) {
  // Must come before showBar, which takes its size from the current screen and adds the bar to it.
  startDriver(kTablet, plat::InterfaceIdiom::Tablet);
  auto bar = showBar();
  bar->showBrushSizeDisplayView();
  EXPECT_EQ(bar->brushSizeDisplayView()->frame(), (plat::Rect{1024 / 2.0 - 100, 768 / 2.0 - 100, 200, 200}));
}

TEST_F(SelectionBarsTest, PreviewFadesWhenTheBarMoves) {
  auto bar = showBar();
  bar->showBrushSizeDisplayView();
  driver->advance(0.3);
  auto frame = bar->view()->frame();
  frame.origin.y += 20;
  // Setting the frame is all that happens here; no slider is released, so the move alone has to
  // take the preview away.
  bar->view()->setFrame(frame);
  driver->advance(0.1 + 0.25);
  EXPECT_EQ(bar->brushSizeDisplayView()->superview(), nullptr);
}

TEST_F(SelectionBarsTest, KovaModeCategoryShowsEraseAndRestore) {
  oZSettings::getSettings().setUseKovaUI(true);
  auto bar = showBar();
  // With Mode in front, the brush size is category 1 here, where the classic bar has it at 0.
  EXPECT_EQ(bar->settingNames(), (std::vector<std::string>{"Mode", "Brush Size", "Smoothness"}));
  EXPECT_EQ(bar->sliderView()->alpha(), 0);
  EXPECT_EQ(bar->brushModeCollectionView()->alpha(), 1);
  screenshot("selection_bottom_bar_kova_mode");
  auto modes = bar->brushModeCollectionView();
  // Both strips report to the same method, and the first argument tells it which one was meant.
  // Mode item 1 turns removing on and item 0 turns it off.
  bar->collectionViewDidSelectItemAtIndexPath(*modes, plat::ui::IndexPath::forItemInSection(1, 0));
  EXPECT_TRUE(oZAppData::getAppData()->isSelectionModeRemove());
  bar->collectionViewDidSelectItemAtIndexPath(*modes, plat::ui::IndexPath::forItemInSection(0, 0));
  EXPECT_FALSE(oZAppData::getAppData()->isSelectionModeRemove());
  bar->selectCategory(1);
  EXPECT_EQ(bar->sliderView()->alpha(), 1);
  EXPECT_EQ(modes->alpha(), 0);
  EXPECT_NEAR(bar->sliderView()->value(), 55.0 / 150, 1e-6);
}

TEST_F(SelectionBarsTest, KovaSwipeClosesOnlyBeyondAFifth) {
  oZSettings::getSettings().setUseKovaUI(true);
  auto bar = showBar();
  auto slide = bar->slideBar();
  ASSERT_TRUE(slide);
  const double h = bar->view()->bounds().size.height;
  // The bar is pulled down by 0.15 of its height, under the limit of a fifth, and has to be back
  // at 0 before the second pull of 0.5 closes it.
  slide->panStep(GestureState::Began, 0);
  slide->panStep(GestureState::Changed, h * 0.15);
  slide->panStep(GestureState::Ended, h * 0.15);
  driver->advance(0.4);
  EXPECT_TRUE(host->calls.empty());
  EXPECT_NEAR(bar->view()->transform().ty, 0, 1e-9);
  slide->panStep(GestureState::Began, 0);
  slide->panStep(GestureState::Changed, h * 0.5);
  slide->panStep(GestureState::Ended, h * 0.5);
  driver->advance(0.4);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"barCancel"}));
  driver->tapView(*slide->applyButton);
}

TEST_F(SelectionBarsTest, KovaSwipeFollowsTheFingerButNotAMostlyHorizontalDrag) {
  oZSettings::getSettings().setUseKovaUI(true);
  auto bar = showBar();
  const auto frame = bar->view()->frame();
  // From the bar itself, not from its strips (they scroll with their own pan).
  const plat::Point start{frame.midX(), frame.origin.y + 95};
  // Real touches this time, so the gesture recognizer itself has to judge the direction: 120
  // points across against 10 down is no swipe. The second drag goes straight down by 0.3 of the
  // height, beyond a fifth, and cancels.
  driver->drag({start, {start.x + 120, start.y + 10}});
  driver->advance(0.5);
  EXPECT_TRUE(host->calls.empty());
  driver->drag({start, {start.x, start.y + frame.size.height * 0.3}}, 10);
  driver->advance(0.5);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"barCancel"}));
}

TEST_F(SelectionBarsTest, ClassicBarHidesTheModeStripAndTheToolbarReachesItsHost) {
  auto bar = showBar();
  EXPECT_EQ(bar->brushModeCollectionView()->alpha(), 0);
  EXPECT_EQ(bar->slideBar(), nullptr);
  auto toolbar = plat::ui::ViewController::make<KPSelectionToolbar>();
  toolbar->setDelegate(host);
  toolbar->view()->setFrame({0, 20, kPhone.width, KPSelectionToolbar::kHeight});
  screen->view()->addSubview(toolbar->view());
  driver->advance(0.5);
  screenshot("selection_bars_classic");
  driver->tapView(*toolbar->acceptButton());
  driver->tapView(*toolbar->cancelButton());
  driver->tapView(*toolbar->viewLayerButton());
  EXPECT_EQ(host->calls, (std::vector<std::string>{"accept", "cancel", "toggle"}));
  toolbar->changeOrientationTo(3);
  driver->advance(0.5);
  // A quarter turn has a sine of 1, which is the transform's b.
  EXPECT_NEAR(toolbar->acceptButton()->transform().b, 1, 1e-9);
}

}  // namespace
