#pragma once

// The shared views of the UI kit on a headless phone: the editor state's
// fixture, a driver whose window shows one plain screen, and screenshots
// where the kit's tests leave them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Screenshots.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "support/EditorStateTest.h"

class UIKitScreenTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};

  void SetUp() override {
    EditorStateTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, 1});
    screen = plat::ui::ViewController::make<plat::ui::ViewController>();
    screen->view()->setBackgroundColor(plat::graphics::Color{0.85, 0.75, 0.55, 1});
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    screen.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  void screenshot(const std::string& name) {
    const auto path = uikittest::screenshotPath(name);
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

  // Runs what was queued on the main queue and run loop, without time passing.
  static void runMainQueue() { plat::RunLoop::main().runPending(); }

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<plat::ui::ViewController> screen;
};
