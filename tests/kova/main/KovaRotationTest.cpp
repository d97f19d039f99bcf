// The Kova main screen follows the device: a phone that rotates turns the
// canvas area, a window resize rebuilds the compositor and refits the zoom
// (later, when another screen is on top), and the context controls take
// the places of their orientation.

#include <numbers>

#include "gpu/KPLayerVisualizer.h"
#include "kova/main/KPMainToolbar.h"
#include "kova/main/KovaDocumentTest.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/Label.h"
#include "support/RecordingSection.h"

namespace {

using testsupport::RecordingSection;

class KovaRotationTest : public KovaDocumentTest {
 protected:
  void openDocument(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    KovaDocumentTest::openDocument(size, idiom);
    log->clear();
  }
};

bool near(const plat::AffineTransform& t, const plat::AffineTransform& u) {
  return std::abs(t.a - u.a) < 1e-9 && std::abs(t.b - u.b) < 1e-9 && std::abs(t.c - u.c) < 1e-9 &&
         std::abs(t.d - u.d) < 1e-9 && std::abs(t.tx - u.tx) < 1e-9 && std::abs(t.ty - u.ty) < 1e-9;
}

// Landscape left then right ends turned by -pi/2 with the landscape size;
// back to portrait ends unturned, portrait-sized and centred; the sections
// hear of each turn, the toolbar turns three buttons, and the canvas
// renders the turned stack.
TEST_F(KovaRotationTest, APhoneTurnsItsCanvasAreaAQuarterTurn) {
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  openDocument();
  const auto data = oZAppData::getAppData();
  const auto& container = *screen->containerView();
  const plat::Rect root = screen->view()->bounds();
  const auto visualizer = screen->layerVisualizer();
  data->deviceOrientationDidChange(3);
  EXPECT_EQ(screen->imageView()->alpha(), 0);
  settle(0.7);
  EXPECT_NE(screen->layerVisualizer(), visualizer) << "a new compositor for the turned canvas";
  EXPECT_TRUE(near(container.transform(), plat::AffineTransform::rotation(std::numbers::pi / 2)));
  data->deviceOrientationDidChange(4);
  settle(0.7);
  EXPECT_TRUE(near(container.transform(), plat::AffineTransform::rotation(-std::numbers::pi / 2)));
  EXPECT_EQ(container.bounds().size, (plat::Size{root.size.height, root.size.width}));
  EXPECT_NEAR(container.center().x, root.midX(), 1e-9);
  EXPECT_NEAR(container.center().y, root.midY(), 1e-9);
  EXPECT_EQ(screen->imageView()->alpha(), 1);
  EXPECT_TRUE(near(screen->mainToolbar()->exportButton()->transform(),
                   plat::AffineTransform::rotation(-KPMainToolbar::kQuarterTurn)));
  EXPECT_TRUE(screen->mainToolbar()->homeButton()->transform().isIdentity());
  expectCanvasShowsStack("landscape");
  screenshot("kova_landscape_phone");

  data->deviceOrientationDidChange(1);
  settle(0.7);
  EXPECT_TRUE(container.transform().isIdentity());
  EXPECT_NEAR(container.frame().origin.x, 0, 1e-9);
  EXPECT_NEAR(container.frame().origin.y, 0, 1e-9);
  EXPECT_EQ(container.frame().size, root.size);
  EXPECT_TRUE(screen->mainToolbar()->exportButton()->transform().isIdentity());
  EXPECT_EQ(*log,
            (std::vector<std::string>{"tools orientationWillChangeTo 4", "tools orientationChangedTo 1",
                                      "tools orientationWillChangeTo 3", "tools orientationChangedTo 1",
                                      "tools orientationWillChangeTo 1", "tools orientationChangedTo 4"}));
  expectCanvasShowsStack("portrait again");
}

// A window resize is a size transition: a new compositor, the zoom refitted
// for the new size, the sections told before and after, the canvas back.
TEST_F(KovaRotationTest, AWindowResizeRebuildsTheCompositorAndRefits) {
  openDocument(kTablet, plat::InterfaceIdiom::Tablet);
  expectCanvasShowsStack("landscape");
  screenshot("kova_session_tablet_landscape");
  const auto visualizer = screen->layerVisualizer();
  const plat::Rect before = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  driver->resizeScreen({768, 1024});
  EXPECT_NE(screen->layerVisualizer(), visualizer);
  EXPECT_FALSE(screen->isRotatePending());
  settle(0.5);
  EXPECT_EQ(screen->imageView()->alpha(), 1);
  EXPECT_FALSE(screen->imageView()->isHidden());
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
  EXPECT_NE(KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen(), before);
  EXPECT_EQ(*log, (std::vector<std::string>{"tools viewWillTransitionTo", "tools viewDidTransitionTo"}));
  expectCanvasShowsStack("resized");
  screenshot("kova_portrait_tablet");
}

// Under the session screen a resize leaves the refresh pending; the next
// layout pass runs it: the canvas fades back in after 2 s, over 1 s.
TEST_F(KovaRotationTest, AResizeUnderAnotherScreenFadesTheCanvasInLater) {
  openDocument(kTablet, plat::InterfaceIdiom::Tablet);
  screen->openBrowser();
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && !screen->sessionVC()->isBeingPresented(); }));
  driver->resizeScreen({900, 700});
  settle(0.5);
  EXPECT_TRUE(screen->isRotatePending()) << "waits while the session screen is on top";
  screen->dismissViewControllerAnimatedCompletion(false);
  ASSERT_TRUE(runUntil([&] { return !screen->presentedViewController(); }));
  EXPECT_TRUE(screen->isRotatePending());
  screen->view()->setNeedsLayout();
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  EXPECT_FALSE(screen->isRotatePending()) << "the next layout pass runs it";
  EXPECT_EQ(screen->imageView()->presentationAlpha(), 0);
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  settle(1.9);
  EXPECT_EQ(screen->imageView()->presentationAlpha(), 0) << "still waiting";
  EXPECT_TRUE(oZAppCoverView::isUIFrozen());
  settle(1.2);
  EXPECT_EQ(screen->imageView()->presentationAlpha(), 1);
  EXPECT_FALSE(oZAppCoverView::isUIFrozen());
}

// The context controls' places for each orientation, on a phone (gaps of
// 10) and a tablet (gaps of 20); the first layout pass uses the portrait
// places.
TEST_F(KovaRotationTest, ContextControlsTakeThePlacesOfTheirOrientation) {
  struct Place {
    int64_t orientation;
    double rowY, leftX, rightX, cornerX, cornerY, labelY, lift;
  };
  for (const auto& [size, idiom, g] : {std::tuple{kPhone, plat::InterfaceIdiom::Phone, 10.0},
                                       std::tuple{kTablet, plat::InterfaceIdiom::Tablet, 20.0}}) {
    present(size, idiom);
    const auto geometry = KPDataUIInterface::getDataUIInterface();
    const double t = geometry->topBarHeight();
    const double bs = geometry->bottomBarHeight() + geometry->bottomStripHeight();
    const plat::Size c = screen->containerView()->bounds().size;
    const plat::Size label = screen->rightButton3Label()->bounds().size;
    const double wc = c.width;
    const double hc = c.height;
    bool firstPass = true;
    for (const Place& p : {Place{1, hc - (bs + 51), 13, wc - 51, wc - 51, t + 12, hc - (bs + 16), 60},
                           Place{4, hc - 51, bs + 12, wc - (t + 10) - 38, wc - (t + 10), 12, hc - 16, 52},
                           Place{3, hc - 51, t + 10, wc - (bs + 12) - 38, wc - (bs + 12), 12, hc - 16, 52}}) {
      if (!firstPass) screen->layoutContextButtons(p.orientation);
      firstPass = false;
      const auto at = [&](const auto& view) { return view->frame(); };
      const std::string where = std::to_string(p.orientation) + " with gaps of " + std::to_string(int(g));
      for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(at(screen->contextButton(i)), (plat::Rect{p.leftX + double(i) * (38 + g), p.rowY, 38, 38}))
            << where << " left " << i;
        EXPECT_EQ(at(screen->contextButton(5 - i)),
                  (plat::Rect{p.rightX - double(i) * (38 + g), p.rowY, 38, 38}))
            << where << " right " << i;
      }
      EXPECT_EQ(at(screen->acceptButton()), (plat::Rect{wc / 2 - 19, p.rowY, 38, 38})) << where;
      EXPECT_EQ(at(screen->cornerButton()), (plat::Rect{p.cornerX, p.cornerY, 38, 38})) << where;
      EXPECT_EQ(at(screen->addLayerButton()), (plat::Rect{p.rightX, p.rowY - p.lift, 38, 38})) << where;
      const double shift = (label.width - 38) / 2;
      EXPECT_EQ(at(screen->rightButton3Label()),
                (plat::Rect{p.rightX - shift, p.labelY, label.width, label.height}))
          << where;
      EXPECT_EQ(at(screen->rightButton2Label()),
                (plat::Rect{p.rightX - 38 - g - shift, p.labelY, label.width, label.height}))
          << where;
      EXPECT_EQ(at(screen->addLayerLabel()),
                (plat::Rect{p.rightX - shift, p.labelY - p.lift, label.width, label.height}))
          << where;
    }
    closeScreen();
  }
}

}  // namespace
