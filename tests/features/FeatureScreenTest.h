/*
 * Gives each test a fresh headless driver whose window shows one root screen, on top of the editor
 * state from the base fixture. SetUp goes from state to feature to driver; TearDown releases the
 * screen, then the driver, before the base takes the state down. A test may call startDriver again
 * for another device, and must then use the new screen.
 */
#pragma once

// Feature-framework screens on a headless phone or tablet: the editor
// state's fixture, a driver whose window shows one plain screen, the test
// feature registered, and screenshots beside the test program.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "support/EditorStateTest.h"
#include "support/TestFeature.h"

class FeatureScreenTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};
  static constexpr plat::Size kTablet{1024, 768};

  void SetUp() override {
    EditorStateTest::SetUp();
    feature = testsupport::registerTestFeature();
    startDriver(kPhone, plat::InterfaceIdiom::Phone);
  }

  void TearDown() override {
    screen.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  void startDriver(plat::Size size, plat::InterfaceIdiom idiom) {
    screen.reset();
    // make_unique would build the new driver before the assignment destroyed the old one;
    // releasing it first keeps two drivers from overlapping.
    driver.reset();
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    screen = plat::ui::ViewController::make<plat::ui::ViewController>();
    screen->view()->setBackgroundColor(plat::graphics::Color{0.35, 0.4, 0.45, 1});
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void screenshot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "features";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver->screenshotToPng(folder / (name + ".png")));
  }

  oZEditFeature feature;
  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<plat::ui::ViewController> screen;
};
