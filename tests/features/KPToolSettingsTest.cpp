/*
 * Tests the settings panel's way from a slider or a button to the settings store and the host.
 * showPanel builds the test feature's panel with a recording host at the bottom of the screen;
 * most cases then call the panel's slider callbacks directly, in the order a drag would, and
 * compare the store, the host's calls and the panel's own calls. Others cover the strip of
 * category names, the slow category that works behind a cover, and the Kova look with its
 * slide-down bar. The Kova setting has to be on before the panel is built.
 */
#include "features/KPToolSettings.h"

#include <gtest/gtest.h>

#include "FeatureScreenTest.h"
#include "classic/KPCommonViewController.h"
#include "features/KPSlideDownBar.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "uikit/oZAppCoverView.h"

namespace {

using plat::ui::GestureState;
using testsupport::RecordingSettingsHost;
using testsupport::TestFeatureSettings;

class ToolSettingsTest : public FeatureScreenTest {
 protected:
  // A panel across the bottom of the screen, its host recording.
  std::shared_ptr<TestFeatureSettings> showPanel(double width = kPhone.width) {
    auto panel = std::static_pointer_cast<TestFeatureSettings>(feature.createSettings());
    panel->setDelegate(host);
    panel->resetDefaultParams();
    auto view = panel->view();
    const double height = view->frame().size.height;
    // Placed from the screen's own bounds, so the same helper works after startDriver has switched
    // to the tablet.
    view->setFrame({0, screen->view()->bounds().size.height - height, width, height});
    screen->view()->addSubview(view);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    return panel;
  }
  oZFeatureSettingsStore& store() { return *oZAppData::getAppData()->featureSettings(); }
  void setKova(bool on) { oZSettings::getSettings().setUseKovaUI(on); }

  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

TEST(ToolSettingsStrip, ItemWidthsFollowTheNameCount) {
  struct Case {
    double width;
    size_t count;
    bool phone;
    double itemWidth;
    bool scrolls;
  };
  // Names that fit share the width with 0.01 of a cell to spare: three in 300 take 300 / 3.01 =
  // 99.67 each, 299 in all. On a phone, four names in 480 still fit but five scroll, at 4.8 cells
  // to the width: 480 / 4.8 = 100 and 300 / 4.8 = 62.5. Off the phone, eight names are squeezed in
  // without scrolling.
  const Case cases[] = {
      {300, 3, false, 300 / 3.01, false}, {300, 3, true, 300 / 3.01, false}, {300, 8, true, 62.5, true},
      {300, 8, false, 300 / 8.01, false}, {480, 4, true, 480 / 4.01, false}, {480, 5, true, 100, true},
  };
  for (const auto& c : cases) {
    const auto item = KPToolSettings::stripItemWidth(c.width, c.count, c.phone);
    EXPECT_NEAR(item.width, c.itemWidth, 1e-9) << c.width << " / " << c.count;
    EXPECT_EQ(item.scrolls, c.scrolls) << c.width << " / " << c.count;
  }
}

TEST_F(ToolSettingsTest, SliderDragWritesTheStoreAndTellsTheHost) {
  auto panel = showPanel();
  auto slider = panel->sliderView();
  EXPECT_EQ(slider->delegate().get(), static_cast<oZSliderDelegate*>(panel.get()));
  EXPECT_EQ(panel->collectionView()->numberOfItemsInSection(0), 2);

  panel->sliderValueWillChange(*slider);
  // The callbacks are called by hand, so the slider's own value is set beside each one to keep the
  // two in step, as in a real drag.
  slider->setValue(0.3f);
  panel->sliderValueChanging(*slider, 0.3f);
  EXPECT_FLOAT_EQ(store().clarityAmount(), 0.3f);
  slider->setValue(0.4f);
  panel->sliderValueChanged(*slider, 0.4f);
  EXPECT_FLOAT_EQ(store().clarityAmount(), 0.4f);
  // The digit is not the category, which stays at 0 through this drag.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  // One pair for the whole drag: the step in the middle adds nothing.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"willUpdate", "didUpdate"}));
}

TEST_F(ToolSettingsTest, CategoriesChooseWhatTheSliderEdits) {
  // Set before showPanel, whose resetDefaultParams must leave it alone: the slider still reads 0.8
  // once category 1 is chosen.
  store().setClarityRadius(0.8f);
  auto panel = showPanel();
  panel->steppedRadius = true;
  panel->collectionViewDidSelectItemAtIndexPath(*panel->collectionView(),
                                                plat::ui::IndexPath::forItemInSection(1, 0));
  auto slider = panel->sliderView();
  EXPECT_FLOAT_EQ(slider->value(), 0.8f);
  // Not continuous: only the end of the drag is passed on.
  slider->setValue(0.2f);
  panel->sliderValueChanging(*slider, 0.2f);
  EXPECT_FLOAT_EQ(store().clarityRadius(), 0.8f);
  // A cancelled drag is a final change where it stopped.
  panel->sliderCancelled(*slider);
  EXPECT_FLOAT_EQ(store().clarityRadius(), 0.2f);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));
}

TEST_F(ToolSettingsTest, UpdatedOptionsResizeTheStripWithoutChangingTheCategory) {
  auto panel = showPanel();
  panel->updateOptionsAndSelect(1);
  auto strip = panel->collectionView();
  auto layout = std::dynamic_pointer_cast<plat::ui::CollectionViewFlowLayout>(strip->collectionViewLayout());
  ASSERT_TRUE(layout);
  // Two names share the width. The sum is kept in float because 2.0f + 0.001f is not quite 2.001,
  // and a tolerance of 1e-9 would show the difference.
  EXPECT_NEAR(layout->itemSize().width, strip->bounds().size.width / (2.0f + 0.001f), 1e-9);
  // Passing 1 above sizes the strip for the new options but leaves the current category at 0.
  EXPECT_EQ(panel->currentCatagory(), 0);
  EXPECT_EQ(panel->adjust(), nullptr);
}

// Stands in as the current editor and counts the freeze requests instead of carrying them out.
class FreezeCountingEditor : public KPCommonViewController {
 public:
  int freezes = 0;
  void freezeImageView() override { ++freezes; }

 protected:
  FreezeCountingEditor() = default;
};

TEST_F(ToolSettingsTest, SlowCategoryCoversAndPassesTheChangeOnLater) {
  auto editor = plat::ui::ViewController::make<FreezeCountingEditor>();
  // The data interface is where the panel's slow path finds the editor to freeze; the local
  // pointer keeps that editor alive for the whole test.
  KPDataUIInterface::getDataUIInterface()->setViewController(editor);
  auto panel = showPanel();
  panel->slowRadius = true;
  panel->selectCategory(1);
  auto slider = panel->sliderView();
  store().setFinalChange(false);
  slider->setValue(0.9f);
  panel->sliderValueChanged(*slider, 0.9f);
  // The change goes through in three steps: nothing at once, then the cover and one freeze after
  // 0.02 seconds, and the host only after 0.02 more. The cover is thus up before the slow work can
  // start.
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.02);
  EXPECT_TRUE(oZAppCoverView::isCovered());
  EXPECT_EQ(editor->freezes, 1);
  EXPECT_TRUE(host->calls.empty());
  driver->advance(0.02);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changed:1"}));
  // The cover is reached through static functions and not owned by the panel, so the test takes it
  // down itself and gives it a second to go.
  oZAppCoverView::uncover();
  driver->advance(1);
}

TEST_F(ToolSettingsTest, ClassicPanelHasNoOwnButtonsAndApplyCallsTheHost) {
  auto panel = showPanel();
  EXPECT_EQ(panel->slideBar(), nullptr);
  panel->apply();
  panel->cancel();
  EXPECT_EQ(host->calls, (std::vector<std::string>{"apply", "cancel"}));
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"finish", "finish"}));
  driver->advance(0.3);
  screenshot("panel_phone");
  // Replaces the driver and the screen, so showPanel below builds a second panel for the tablet.
  startDriver(kTablet, plat::InterfaceIdiom::Tablet);
  showPanel(kTablet.width);
  driver->advance(0.3);
  screenshot("panel_tablet");
}

TEST_F(ToolSettingsTest, KovaPanelSlidesDownBeyondAFifthToCancel) {
  setKova(true);
  auto panel = showPanel();
  auto bar = panel->slideBar();
  ASSERT_TRUE(bar);
  ASSERT_TRUE(bar->cancelButton && bar->applyButton && bar->panGestureRecognizer);
  driver->advance(0.3);
  screenshot("panel_kova_phone");
  const double h = panel->view()->bounds().size.height;

  struct Case {
    double pull;
    GestureState end;
    bool cancels;
  };
  // A pull of exactly a fifth goes back, as the limit itself doesn't count, and a cancelled
  // gesture goes back even at 0.25. The closing case stands last because it leaves the panel moved
  // down by its full height, while the others return it to 0 for the next round.
  const Case cases[] = {
      {0.2, GestureState::Ended, false},
      {0.25, GestureState::Cancelled, false},
      {0.21, GestureState::Ended, true},
  };
  for (const auto& c : cases) {
    host->calls.clear();
    bar->panStep(GestureState::Began, 0);
    bar->panStep(GestureState::Changed, h * c.pull);
    // During the drag the panel follows the finger one to one; the choice between closing and
    // going back falls only at the end.
    EXPECT_NEAR(panel->view()->transform().ty, h * c.pull, 1e-3);
    bar->panStep(c.end, h * c.pull);
    driver->advance(0.5);
    if (c.cancels) {
      EXPECT_EQ(host->calls, (std::vector<std::string>{"cancel"})) << c.pull;
      EXPECT_NEAR(panel->view()->transform().ty, h, 1e-6);
      EXPECT_FALSE(oZAppCoverView::isUIFrozen());
    } else {
      EXPECT_TRUE(host->calls.empty()) << c.pull;
      EXPECT_NEAR(panel->view()->transform().ty, 0, 1e-6) << c.pull;
    }
  }
}

TEST_F(ToolSettingsTest, WithoutNamesThereIsNoStripWiringNorKovaParts) {
  setKova(true);
  auto panel = std::static_pointer_cast<TestFeatureSettings>(feature.createSettings());
  // showPanel can't be used here: it calls view() itself, before the flag could be cleared, and
  // view() is where the parts would be connected.
  panel->withNames = false;
  panel->view();
  EXPECT_EQ(panel->sliderView()->delegate(), nullptr);
  EXPECT_EQ(panel->collectionView()->dataSource(), nullptr);
  EXPECT_EQ(panel->slideBar(), nullptr);
}

TEST_F(ToolSettingsTest, KovaButtonsApplyAndCancel) {
  setKova(true);
  auto panel = showPanel();
  auto bar = panel->slideBar();
  panel->setDisabled(true);
  EXPECT_FALSE(bar->applyButton->isEnabled());
  panel->setDisabled(false);
  driver->tapView(*bar->applyButton);
  driver->tapView(*bar->cancelButton);
  EXPECT_EQ(host->calls, (std::vector<std::string>{"apply", "cancel"}));
}

}  // namespace
