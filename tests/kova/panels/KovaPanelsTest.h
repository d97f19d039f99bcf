#pragma once

// The second interface's panels on a headless phone: the editor state's
// fixture, a driver whose window shows a host screen that brings panels in
// the way the main screen does (the panel's view on the bottom container's
// bounds, 22 points down and transparent, then animated to rest), and
// screenshots in a folder of their own beside the test program.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "support/EditorStateTest.h"
#include "support/SourceTree.h"

namespace kovatest {

inline std::filesystem::path screenshotPath(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "kova";
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

// The main screen's part in showing a section's panel.
class PanelHost : public plat::ui::ViewController {
 public:
  static constexpr double kBottomHeight = 136;
  static constexpr double kBringInDuration = 0.2;
  static constexpr double kBringInDrop = 22;

  std::shared_ptr<plat::ui::View> bottomContainer;

  void presentPanel(const std::shared_ptr<plat::ui::ViewController>& panel) {
    const auto panelView = panel->view();
    panelView->setFrame(bottomContainer->bounds());
    panelView->setTransform(plat::AffineTransform::translation(0, kBringInDrop));
    panelView->setAlpha(0);
    bottomContainer->addSubview(panelView);
    addChildViewController(panel);
    panel->didMoveToParentViewController(this);
    plat::ui::ViewAnimator::animateWithDuration(kBringInDuration, [&] {
      panelView->setTransform(plat::AffineTransform::identity());
      panelView->setAlpha(1);
    });
  }

  void removePanel(const std::shared_ptr<plat::ui::ViewController>& panel) {
    panel->willMoveToParentViewController(nullptr);
    panel->view()->removeFromSuperview();
    panel->removeFromParentViewController();
  }

 protected:
  PanelHost() = default;

  void loadView() override {
    auto root = plat::ui::View::make<plat::ui::View>(plat::Rect{0, 0, 375, 667});
    root->setBackgroundColor(plat::graphics::Color{0.35, 0.45, 0.55, 1});
    bottomContainer =
        plat::ui::View::make<plat::ui::View>(plat::Rect{0, 667 - kBottomHeight, 375, kBottomHeight});
    bottomContainer->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                         plat::ui::AutoresizingFlexibleTopMargin);
    bottomContainer->setBackgroundColor(plat::graphics::Color{0.1, 0.1, 0.1, 1});
    root->addSubview(bottomContainer);
    setView(root);
  }
};

class KovaPanelsTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};

  void SetUp() override {
    EditorStateTest::SetUp();
    ASSERT_TRUE(plat::graphics::FontRegistry::addResourceFonts(testsupport::sourcePath("resources")));
    restartOn(kPhone, plat::InterfaceIdiom::Phone);
  }

  // A new device of this size and idiom showing a new host.
  void restartOn(plat::Size size, plat::InterfaceIdiom idiom) {
    host.reset();
    driver.reset();
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    host = plat::ui::ViewController::make<PanelHost>();
    driver->window().setRootViewController(host);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    host.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  void screenshot(const std::string& name) {
    const auto path = screenshotPath(name);
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

  // Brings the panel in and lets the bring-in end.
  void present(const std::shared_ptr<plat::ui::ViewController>& panel) {
    host->presentPanel(panel);
    driver->advance(PanelHost::kBringInDuration + 0.05);
  }

  // A tap that takes one frame, on a view's centre, for tests that look at
  // what happens meanwhile.
  void quickTap(const plat::ui::View& view) {
    const int finger = driver->touchDown(driver->centerOfView(view));
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    driver->touchUp(finger);
  }

  // Runs what was queued on the main queue and run loop, without time passing.
  static void runMainQueue() { plat::RunLoop::main().runPending(); }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<PanelHost> host;
};

}  // namespace kovatest
