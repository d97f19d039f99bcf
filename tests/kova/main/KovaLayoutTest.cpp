// The Kova main screen's first layout pass: the bars, the canvas views, the
// root button set, the tool section with its screen layer, the corner
// button's viewing modes and the preview instance.

#include <algorithm>

#include "classic/KPFilterView.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImageView.h"
#include "kova/KovaScreenTest.h"
#include "kova/main/KPToolSection.h"
#include "kova/panels/KPMainBottomBar.h"
#include "platform/foundation/CrashReporter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

using KovaLayoutTest = KovaScreenTest;

// Runs the same checks once per device. Each pass presents its own screen and closes it at the
// end, so the tablet pass starts from a fresh first layout rather than a resized phone one.
TEST_F(KovaLayoutTest, TheFirstLayoutShowsTheRootSetAndTheToolSection) {
  const std::vector<std::pair<std::string, std::pair<plat::Size, plat::InterfaceIdiom>>> devices{
      {"phone", {kPhone, plat::InterfaceIdiom::Phone}}, {"tablet", {kTablet, plat::InterfaceIdiom::Tablet}}};
  for (const auto& [name, device] : devices) {
    SCOPED_TRACE(name);
    present(device.first, device.second);
    settle(0.05);
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    EXPECT_EQ(geometry->viewController(), screen);
    EXPECT_EQ(geometry->scrollView(), screen->scrollView());
    EXPECT_EQ(geometry->imageView(), screen->imageView());
    EXPECT_EQ(screen->bottomContainer()->frame().size.height, 136);
    // With the height of 136 checked above, this puts the container's top edge at the screen
    // height minus 136, flush with the bottom and with no gap below.
    EXPECT_EQ(screen->bottomContainer()->frame().maxY(), device.first.height);
    EXPECT_EQ(screen->topBarContainer()->frame().size.height, geometry->topBarHeight());

    // The three stacks hold their bottom elements.
    ASSERT_EQ(screen->pushedContextButtons().size(), 1u);
    // Indexing is valid because the ASSERT on the size leaves the test on failure, where an EXPECT
    // would carry on.
    EXPECT_EQ(screen->pushedContextButtons()[0].ID, KPKovaViewController::rootContextButtonSetID);
    // The screen is its own delegate here; the cast only gives both shared pointers the same type
    // for the comparison.
    EXPECT_EQ(screen->contextButonDelegate(), std::static_pointer_cast<KPContextButtonDelegate>(screen));
    ASSERT_EQ(screen->pushedSections().size(), 1u);
    // The cast yields null if another kind of section is current, so the ASSERT has to come before
    // the first use of tools.
    const auto tools = std::dynamic_pointer_cast<KPToolSection>(screen->currentSection());
    ASSERT_TRUE(tools);
    EXPECT_EQ(tools->sectionType(), KPSectionType::editor);
    EXPECT_TRUE(tools->isVisible());
    EXPECT_EQ(plat::CrashReporter::customKeys()["crash_kova_section"].asString(), "Tools");
    ASSERT_EQ(screen->pushedUILayers().size(), 1u);
    const auto& layer = screen->pushedUILayers()[0];
    EXPECT_EQ(layer.topToolbar, screen->mainToolbar());
    EXPECT_EQ(layer.middleView, tools->filterView());
    EXPECT_TRUE(std::dynamic_pointer_cast<KPMainBottomBar>(layer.bottomBar));
    EXPECT_TRUE(layer.showContextMenu && !layer.hideOldBottomBar && !layer.hideLayerStack);
    // Both views are direct children of the container, as the order check below relies on, so
    // equal frames mean that the filter view covers the canvas exactly.
    EXPECT_EQ(tools->filterView()->frame(), screen->imageView()->frame());
    EXPECT_EQ(layer.bottomBar->view()->superview(), screen->bottomContainer());
    EXPECT_EQ(layer.bottomBar->view()->alpha(), 1);
    EXPECT_EQ(screen->animatingCount(), 0);

    // Undo, redo, Move and Erase; the rest hidden but the add-layer button.
    const std::vector<double> alphas{1, 1, 0, 0, 1, 1};
    // Slots 0, 1, 4 and 5 are visible while 2 and 3 are hidden; the streamed index names the slot
    // that fails.
    for (size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(screen->contextButton(i)->alpha(), alphas[i]) << i;
    EXPECT_EQ(screen->rightButton2Label()->attributedText().string(), "Move");
    EXPECT_EQ(screen->rightButton3Label()->attributedText().string(), "Erase");
    EXPECT_EQ(screen->rightButton2Label()->alpha(), 1);
    EXPECT_EQ(screen->acceptButton()->alpha(), 0);
    EXPECT_EQ(screen->cornerButton()->alpha(), 0);
    EXPECT_EQ(screen->addLayerButton()->alpha(), 1);
    EXPECT_EQ(screen->addLayerLabel()->alpha(), 1);
    EXPECT_EQ(screen->addLayerLabel()->attributedText().string(), "Layer");
    EXPECT_EQ(screen->contextButton(0)->backgroundColor(), KPKovaViewController::contextButtonColor());
    // Later ones on top: the accept button over the add-layer button.
    const auto& order = screen->containerView()->subviews();
    // Gives a view's index among the container's subviews, where a higher index is drawn later and
    // so on top. A view that is not a direct child gets the size of the list.
    const auto place = [&](const std::shared_ptr<plat::ui::View>& view) {
      return std::find(order.begin(), order.end(), view) - order.begin();
    };
    EXPECT_LT(place(screen->scrollView()), place(screen->imageView()));
    EXPECT_LT(place(screen->imageView()), place(tools->filterView()));
    EXPECT_LT(place(screen->addLayerButton()), place(screen->acceptButton()));
    // The device name keeps the two passes' pictures apart, as in first-layout-phone and
    // first-layout-tablet.
    screenshot("first-layout-" + name);
    closeScreen();
  }
}

TEST_F(KovaLayoutTest, TheCornerButtonCyclesTheSixViewingModes) {
  present();
  const auto appData = oZAppData::getAppData();
  for (int tap = 1; tap <= 6; ++tap) {
    screen->cycleLayerViewColor();
    // Starting from mode 0, taps 1 to 5 give modes 1 to 5, and the sixth wraps round, since 6 % 6
    // is 0.
    EXPECT_EQ(appData->viewMaskMode(), tap % 6);
    EXPECT_TRUE(KPDataUIInterface::getDataUIInterface()->needsRender());
  }
  // Six taps have brought the mode back to 0, so the button should again carry the image for mode
  // 0.
  const auto checkerboard = oZUtility::imageNamed(KPKovaViewController::viewMaskImageName(0));
  ASSERT_TRUE(checkerboard);
  const auto shown = screen->cornerButton()->imageForState(plat::ui::ControlStateNormal);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->size(), checkerboard->size());
}

// The preview instance starts nothing and shows the sample over the canvas.
TEST_F(KovaLayoutTest, ThePreviewInstanceShowsTheSampleAndStartsNothing) {
  startDriver();
  screen = plat::ui::ViewController::make<KPKovaViewController>();
  // The flag is set before the window receives the screen, so that it already holds when the view
  // is first laid out.
  screen->setIsDummy(true);
  driver->window().setRootViewController(screen);
  // A full second leaves time for a session screen or an added layer to show up, which gives the
  // two absence checks below their meaning.
  settle(1.0);
  EXPECT_FALSE(screen->sessionVC());
  EXPECT_FALSE(screen->isAddingLayer());
  ASSERT_TRUE(screen->sampleImageView());
  const auto bounds = screen->containerView()->bounds();
  // Full width with a margin of 10 at top and bottom: a container 800 high would give a sample
  // running from 10 to 790.
  EXPECT_EQ(screen->sampleImageView()->frame(),
            (plat::Rect{0, 10, bounds.size.width, bounds.size.height - 20}));
  // The sample belongs to the topmost screen layer's middle view, not to the container directly.
  EXPECT_EQ(screen->sampleImageView()->superview(), screen->pushedUILayers().back().middleView);
  EXPECT_FALSE(screen->sampleImageView()->image().isEmpty());
  screenshot("preview-instance");
}

}  // namespace
