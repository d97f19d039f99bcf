// The two settings containers: the phone sheet (its frame on the bars, its
// strip switching tools and its caption, refused requests during an
// animation, fading around a dragged control and back, also after a
// cancelled drag) and the tablet box (its size and its centre kept between
// the bars); the lasso panel's hidden autocomplete switch on the virtual
// clock; screenshots of every panel in both.

#include <gtest/gtest.h>

#include "MaskSettingsFixture.h"
#include "maskscreens/KPMaskToolCell.h"
#include "maskscreens/oZImageMaskSettings.h"
#include "maskscreens/oZLassoMaskSettings.h"
#include "maskscreens/oZMaskToolTable.h"
#include "maskscreens/oZRectMaskSettings.h"
#include "maskscreens/oZTextMaskSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/Label.h"
#include "platform/ui/VisualEffectView.h"
#include "uikit/oZInfoView.h"

using plat::Rect;
using plat::ui::IndexPath;

namespace {

// Every view the fade walks, with whether it is visible now.
std::vector<std::pair<const plat::ui::View*, double>> walkedAlphas(oZMaskSettingsContainer& container) {
  std::vector<std::pair<const plat::ui::View*, double>> alphas;
  // Two levels are enough to reach the panel's controls: the panel's root is a child of the
  // container and its controls are grandchildren. The order follows the view tree, so two results
  // can be compared as whole lists as long as no view is added or removed.
  for (const auto& child : container.view()->subviews()) {
    alphas.emplace_back(child.get(), child->alpha());
    for (const auto& grandchild : child->subviews())
      alphas.emplace_back(grandchild.get(), grandchild->alpha());
  }
  return alphas;
}

}  // namespace

TEST_F(MaskSettingsTest, ThePhoneSheetRestsOnTheBarsAndItsStripSwitchesTools) {
  presentPhone();
  openSheet(2);
  EXPECT_TRUE(phone->isShown());
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  // The sheet is 204 high and ends where the bottom strip begins, so its top is the screen height
  // of 667 less the sheet, the bar and the strip.
  EXPECT_EQ(phone->view()->frame(),
            (Rect{0, 667 - 204 - geometry->bottomBarHeight() - geometry->bottomStripHeight(), 375, 204}));
  EXPECT_EQ(phone->getSize(), (plat::Size{375, 204}));
  EXPECT_EQ(phone->view()->superview(), screen->view());
  EXPECT_EQ(phone->parentViewController(), screen);
  EXPECT_EQ(phone->mToolNameLabel()->text(), "Masking tool (Brush)");
  EXPECT_EQ(phone->mBlurView()->effect(), plat::ui::BlurEffectStyle::Dark);
  EXPECT_EQ(phone->mToolNames().size(), 16u);
  EXPECT_EQ(phone->mToolSettingClasses()[4], "oZMagicWandMaskSettings");
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  ASSERT_EQ(phone->mCollectionView()->numberOfItemsInSection(0), 16);
  const auto selected = phone->mCollectionView()->indexPathsForSelectedItems();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].item, 2);
  shot("sheet_brush");

  // A real tap on the strip's Lasso cell.
  const auto cell = phone->mCollectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(5, 0));
  ASSERT_TRUE(cell);
  driver->tapView(*cell);
  settle(0.1);
  EXPECT_EQ(oZAppData::getAppData()->currentMaskToolIndex(), 5);
  EXPECT_EQ(host->toolsChanged, (std::vector<int64_t>{5}));
  EXPECT_EQ(phone->mToolNameLabel()->text(), "Masking tool (Lasso)");
  EXPECT_TRUE(std::dynamic_pointer_cast<oZLassoMaskSettings>(phone->mMaskSettings()));
  EXPECT_TRUE(std::static_pointer_cast<KPMaskToolCell>(cell)->selected());

  // The current tool again: reported and rebuilt all the same.
  const auto before = phone->mMaskSettings();
  driver->tapView(*phone->mCollectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(5, 0)));
  settle(0.1);
  EXPECT_EQ(host->toolsChanged, (std::vector<int64_t>{5, 5}));
  EXPECT_NE(phone->mMaskSettings(), before);
  EXPECT_EQ(before->view()->superview(), nullptr) << "the replaced panel left at once";

  // Requests while the sheet slides change nothing.
  EXPECT_TRUE(phone->showHideSettings());
  settle(0.05);
  EXPECT_FALSE(phone->showHideSettings());
  EXPECT_FALSE(phone->showSettings());
  EXPECT_FALSE(phone->isShown());
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  settle(0.4);
  EXPECT_EQ(phone->view()->superview(), nullptr);
  EXPECT_EQ(phone->parentViewController(), nullptr);
  // The host hears of one hiding, so the refused requests did not report another.
  EXPECT_EQ(host->containersHidden, 1);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
}

TEST_F(MaskSettingsTest, DraggingARectangleSliderFadesTheSheetAroundItAndTheReleaseBringsItBack) {
  presentPhone();
  openSheet(7);
  const auto rect = panelAs<oZRectMaskSettings>();
  const auto slider = rect->mSliderSmoothness();
  // Recorded before anything fades; each restore below is compared with this list.
  const auto original = walkedAlphas(*phone);
  EXPECT_EQ(phone->view()->backgroundColor(), oZMaskSettingsContainer_iPhone::kBackground);

  // The knob is moved with the finger left down, and the returned id is needed later to lift or
  // cancel that same touch.
  const int id = dragKnob(*slider, 50, false);
  settle(0.3);
  EXPECT_TRUE(phone->isFaded());
  EXPECT_EQ(phone->view()->backgroundColor(), oZMaskSettingsContainer::kFadedBackground);
  for (const auto& [view, alpha] : walkedAlphas(*phone)) {
    // The panel's root has to stay visible along with the slider, because a view with alpha 0
    // hides everything inside it.
    if (view == slider.get() || view == rect->view().get())
      EXPECT_GT(alpha, 0) << "the dragged slider and the panel's root stay";
    else
      EXPECT_EQ(alpha, 0) << "everything else fades, the blur, strip and caption too";
  }
  EXPECT_GT(host->paramsChanged, 0) << "the tool redraws while the knob moves";
  shot("sheet_rectangle_faded");
  driver->touchUp(id);
  settle(0.3);
  EXPECT_FALSE(phone->isFaded());
  EXPECT_EQ(walkedAlphas(*phone), original);
  // The restored background is a constant of its own; the check before the drag used kBackground.
  EXPECT_EQ(phone->view()->backgroundColor(), oZMaskSettingsContainer::kRestoredBackground);

  // A drag the system cancels restores the sheet too.
  const int cancelled = dragKnob(*rect->mSliderCornerRadius(), 30, false);
  settle(0.3);
  EXPECT_TRUE(phone->isFaded());
  driver->touchCancel(cancelled);
  settle(0.3);
  EXPECT_FALSE(phone->isFaded());
  EXPECT_EQ(walkedAlphas(*phone), original);

  // Fading twice without a release in between still restores the first alphas.
  phone->hideAllBut(slider);
  settle(0.3);
  phone->hideAllBut(rect->mSliderCornerRadius());
  settle(0.3);
  phone->unhide();
  settle(0.3);
  EXPECT_EQ(walkedAlphas(*phone), original);
  phone->unhide();
  EXPECT_EQ(walkedAlphas(*phone), original) << "unhide with nothing faded does nothing";
}

TEST_F(MaskSettingsTest, FadingAroundNothingLeavesOnlyThePanelsEmptyRoot) {
  presentPhone();
  openSheet(13);
  const auto text = panelAs<oZTextMaskSettings>();
  // With no view to keep, each control fades, but the panel's root keeps its alpha of 1. The sheet
  // then shows nothing of its own, and unhide still brings the controls back.
  phone->hideAllBut(nullptr);
  settle(0.3);
  for (const auto& [view, alpha] : walkedAlphas(*phone)) {
    if (view == text->view().get())
      EXPECT_EQ(alpha, 1);
    else
      EXPECT_EQ(alpha, 0);
  }
  phone->unhide();
  settle(0.3);
  EXPECT_EQ(text->textButton()->alpha(), 1);
}

TEST_F(MaskSettingsTest, HoldingTheLassoPanelThreeSecondsFlipsAutocomplete) {
  presentPhone();
  openSheet(5);
  const auto lasso = panelAs<oZLassoMaskSettings>();
  const plat::Point background =
      lasso->view()->convertPointToView({lasso->view()->bounds().width() - 20, 112}, nullptr);
  // The touches must land on the panel itself and not on one of its controls. This stops the test
  // early if a change of layout puts a control at that point.
  ASSERT_EQ(driver->window().hitTestWithEvent(background, nullptr), lasso->view());
  // The feedback counts are static, so earlier tests could have raised them; without the reset the
  // count of exactly one would not hold.
  plat::ui::FeedbackGenerator::resetCounts();
  const bool before = settings->lassoEnableAutoComplete();

  int id = driver->touchDown(background);
  driver->advance(2.9);
  EXPECT_EQ(settings->lassoEnableAutoComplete(), before);
  const int second = driver->touchDown({background.x - 30, background.y});
  // The first finger has now been down for 3.1 seconds and the second for only 0.2, so the flip
  // can only come from the first one's count.
  driver->advance(0.2);
  EXPECT_EQ(settings->lassoEnableAutoComplete(), !before) << "a second finger does not restart the count";
  EXPECT_EQ(plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact), 1u);
  // The message also fixes the starting state: autocomplete was off, so the last hold of this test
  // must end with "disabled".
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Autocomplete enabled");
  driver->touchUp(second);
  driver->touchUp(id);

  id = driver->touchDown(background);
  driver->advance(1);
  driver->touchUp(id);
  // Four seconds have passed since the touch began, more than the hold needs. A countdown left
  // running after the finger was lifted would have flipped the setting by now.
  driver->advance(3);
  EXPECT_EQ(settings->lassoEnableAutoComplete(), !before) << "lifted early";

  id = driver->touchDown(background);
  driver->advance(1);
  driver->touchCancel(id);
  // The countdown must stop within the cancel itself, so this is checked before the clock moves
  // on.
  EXPECT_FALSE(lasso->isCountingDown());
  driver->advance(3);
  EXPECT_EQ(settings->lassoEnableAutoComplete(), !before) << "a cancelled hold flips nothing";

  id = driver->touchDown(background);
  driver->advance(3.1);
  driver->touchUp(id);
  EXPECT_EQ(settings->lassoEnableAutoComplete(), before);
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Autocomplete disabled");
}

TEST_F(MaskSettingsTest, TheTabletBoxSitsBesideTheColumnBetweenTheBars) {
  presentTablet();
  const auto geometry = KPDataUIInterface::getDataUIInterface();
  struct Case {
    double centre;
    double y;
  };
  // The box is 154 high and is centred on the given height, so 300 puts its top at 223. A centre
  // of 0 would give -77 and is held at the top bar. A centre of 760 would give 683 and is held so
  // that the box ends at the bottom bar.
  const Case cases[] = {
      {0, geometry->topBarHeight()},
      {300, 300 - 77},
      {760, 768 - 154 - geometry->bottomBarHeight()},
  };
  for (const Case& c : cases) {
    openBox(1, c.centre);
    // The left edge is 1024 - 97 - 385 = 542, whatever the centre. The panel inside is inset by 5
    // on each side, which leaves 375 by 144.
    EXPECT_EQ(tablet->view()->frame(), (Rect{1024 - 97 - 385, c.y, 385, 154})) << c.centre;
    EXPECT_EQ(tablet->mMaskSettings()->view()->frame(), (Rect{5, 5, 375, 144}));
    EXPECT_TRUE(tablet->isShown());
    if (c.centre == 300) shot("box_magic_wand");
    bool finished = false;
    // The callback writes to a local variable, so the wait below has to outlast the animation
    // before this round ends.
    EXPECT_TRUE(tablet->showHideSettingsFrom(c.centre, [&finished](bool) { finished = true; }));
    EXPECT_FALSE(tablet->showHideSettingsFrom(c.centre, [](bool) {})) << "refused while shrinking";
    settle(0.4);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(tablet->isShown());
    EXPECT_EQ(tablet->view()->superview(), nullptr);
  }
  // One hiding for each of the three rows; the refused second requests add none.
  EXPECT_EQ(host->containersHidden, 3);
}

TEST_F(MaskSettingsTest, ScreenshotsOfEveryPanelInTheSheetAndTheBox) {
  presentPhone();
  openSheet(0);
  for (int tool = 0; tool < 16; ++tool) {
    // As a tap on the strip does it, with the strip scrolled to the tool.
    const auto item = IndexPath::forItemInSection(tool, 0);
    phone->mCollectionView()->selectItemAtIndexPathAnimatedScrollPosition(
        item, false, plat::ui::ScrollPositionCenteredHorizontally);
    phone->collectionViewDidSelectItemAtIndexPath(*phone->mCollectionView(), item);
    settle(0.1);
    shot("sheet_tool" + std::to_string(tool));
  }
  // The phone container and its driver are released before the tablet is presented, so the second
  // half does not run against the phone's window.
  phone.reset();
  driver.reset();
  presentTablet();
  for (int tool : {0, 2, 3, 5, 7, 8, 12, 13, 14}) {
    openBox(tool);
    shot("box_tool" + std::to_string(tool));
    tablet->showHideSettingsFrom(300, [](bool) {});
    // The box must have finished shrinking before the next one opens.
    settle(0.4);
  }
}

TEST_F(MaskSettingsTest, ToolCellsTurnTheirIconsWithTheDeviceAndShowTheSelection) {
  presentPhone();
  openSheet(2);
  const auto cell = std::static_pointer_cast<KPMaskToolCell>(
      phone->mCollectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->borderWidth(), 1);
  EXPECT_EQ(cell->cornerRadius(), 4);
  EXPECT_EQ(cell->imageView()->frame(), cell->mBaseView()->bounds().insetBy(5, 5));
  EXPECT_EQ(cell->imageView()->tag(), 1);
  struct Case {
    int64_t orientation;
    double sine;
  };
  // The value is the sine of the icon's turn: 1 and -1 are quarter turns in opposite directions, 0
  // is upright. Orientation 2 expects the same turn as the 4 just before it, so keep the order:
  // the list does not show whether 2 has a turn of its own or leaves the icons as they were.
  for (const Case c : {Case{3, 1}, Case{1, 0}, Case{4, -1}, Case{2, -1}}) {
    phone->changeOrientationTo(c.orientation);
    settle(0.4);
    for (const auto& visible : phone->mCollectionView()->visibleCells()) {
      const auto transform = std::static_pointer_cast<KPMaskToolCell>(visible)->imageView()->transform();
      EXPECT_NEAR(transform.b, c.sine, 1e-9) << c.orientation;
      // This is the cosine of the same turn, 1 when upright and 0 for a quarter turn. The
      // tolerance is needed because a computed cosine of a quarter turn is seldom exactly 0.
      EXPECT_NEAR(transform.a, c.sine == 0 ? 1 : 0, 1e-9) << c.orientation;
    }
  }
  cell->setSelected(true);
  EXPECT_TRUE(cell->selected());
  // The pattern view marks the selection. Its alpha follows the selected state at once, with no
  // animation to wait for.
  EXPECT_EQ(cell->patternView()->alpha(), 1);
  cell->setSelected(false);
  EXPECT_EQ(cell->patternView()->alpha(), 0);
  EXPECT_EQ(cell->patternView()->backgroundColor(), (plat::graphics::Color{0.5, 0.5, 0.5, 0.4}));
}
