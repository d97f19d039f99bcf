#pragma once

// The shared controls on a headless tablet screen: a fresh data folder and
// editor state, a root controller whose view holds the controls under test,
// touches at points of a control, and delegates that write down what they
// hear as text, so a test compares whole call sequences.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZSettings.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/FeedbackGenerator.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/ViewController.h"
#include "support/TempDir.h"

class ControlPanelController : public plat::ui::ViewController {
 protected:
  ControlPanelController() = default;
};

// "name 0.500" and the like, so that call sequences compare as text.
inline std::string callText(const std::string& name, double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %.4f", value);
  return name + buffer;
}

class ControlPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(temp.path());
    oZSettings::getSettings().resetValues();
    oZAppData::releaseSharedInstance();
    plat::ui::FeedbackGenerator::resetCounts();
  }

  void TearDown() override {
    plat::ui::ViewAnimator::reset();
    oZAppData::releaseSharedInstance();
    plat::Paths::setDataDirectory({});
  }

  // The root controller of the driver's window, with a dark background.
  std::shared_ptr<ControlPanelController> showPanel(plat::ui::HeadlessDriver& driver) {
    panel = plat::ui::ViewController::make<ControlPanelController>();
    driver.window().setRootViewController(panel);
    panel->view()->setBackgroundColor(plat::graphics::Color{0.12, 0.12, 0.14, 1});
    driver.advance(0.1);
    return panel;
  }

  // Adds the view to the panel and lets it lay out.
  template <class T>
  std::shared_ptr<T> place(plat::ui::HeadlessDriver& driver, std::shared_ptr<T> view) {
    if (!panel) showPanel(driver);
    panel->view()->addSubview(view);
    driver.advance(0.05);
    return view;
  }

  // A point of a view in screen points.
  static plat::Point on(const plat::ui::View& view, plat::Point local) {
    return view.convertPointToView(local, nullptr);
  }

  static plat::Point shifted(plat::Point point, double dx, double dy) { return {point.x + dx, point.y + dy}; }

  static uint64_t ticks() { return plat::ui::FeedbackGenerator::countOf(plat::ui::FeedbackKind::Impact); }

  testsupport::TempDir temp;
  std::shared_ptr<ControlPanelController> panel;
};
