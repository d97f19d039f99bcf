#pragma once

// The classic screen over a written two-layer session (a grey canvas under
// a cut-out photo whose colours vary across it) with the Filter page one tap
// away, and the ways a test reaches its strip, panel host and panels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "classic/ClassicFixture.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/KPFilterBottomStrip.h"
#include "effects/stylise/KPFilterFrontPage.h"
#include "effects/stylise/oZFilterSettings.h"
#include "effects/stylise/oZFilterSettingsViewController.h"
#include "platform/ui/CollectionView.h"
#include "support/WrittenSession.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZSlider.h"

class FilterPageTest : public ClassicScreenTest {
 protected:
  static constexpr plat::Size kCanvas{240, 180};
  static constexpr int kFilterPage = 3;

  void TearDown() override {
    screen.reset();
    driver.reset();
    testsupport::closeWrittenSession();
    ClassicScreenTest::TearDown();
  }

  // A photo: colour running across and down, alpha cut to an ellipse with
  // a soft edge.
  static testsupport::Rgba photoPixel(int x, int y) {
    const double d = std::hypot((x - 80.0) / 78.0, (y - 60.0) / 58.0);
    const double alpha = std::clamp((1.0 - d) * 8.0, 0.0, 1.0);
    return {uint8_t(40 + x), uint8_t(200 - y), uint8_t(90 + (x + y) / 3), uint8_t(std::lround(alpha * 255))};
  }

  void presentSession() {
    startDriver();
    testsupport::openWrittenSession();
    testsupport::addWrittenLayer(testsupport::paintedImage(240, 180,
                                                           [](int, int) {
                                                             return testsupport::Rgba{90, 100, 110, 255};
                                                           }),
                                 oZBlendInfoMakeDefault());
    testsupport::addWrittenLayer(testsupport::paintedImage(160, 120, photoPixel),
                                 classictest::placement(0.6, 0.2));
    showScreen();
    testsupport::startHistory();
    settle();
  }

  void openFilterPage() {
    screen->bottomBarItemSelected(kFilterPage);
    settle();
  }

  std::shared_ptr<KPFilterFrontPage> page() const {
    return std::dynamic_pointer_cast<KPFilterFrontPage>(screen->currentFrontPage());
  }
  std::shared_ptr<oZFilterSettingsViewController> host() const {
    return page()->filterSettingsViewController();
  }
  std::shared_ptr<oZFilterSettings> panel() const { return host() ? host()->filterSettings() : nullptr; }
  static std::shared_ptr<KPLayer> photo() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<KPActiveFilterRecord> filterOf(const std::shared_ptr<KPLayer>& layer) {
    return KPActiveFilterRecord::initWithLayer(layer);
  }

  static plat::Point centreInWindow(const plat::ui::View& view) {
    const plat::Rect b = view.bounds();
    return view.convertPointToView({b.midX(), b.midY()}, nullptr);
  }

  // Taps the strip's cell of the category.
  void tapCatagory(int catagory) {
    const auto cell = page()->filterStrip()->getCellForItem(catagory);
    ASSERT_TRUE(cell) << "no cell for category " << catagory;
    driver->tap(centreInWindow(*cell));
    settle();
  }

  // Drags the slider's knob to the fraction of its track.
  void dragSlider(const oZSlider& slider, double fraction) {
    const plat::Point from = centreInWindow(*slider.thumbView());
    const plat::Rect track = slider.convertRectToView(slider.bounds(), nullptr);
    const plat::Point to{track.origin.x + track.size.width * fraction, from.y};
    driver->drag({from, {(from.x + to.x) / 2, from.y}, to}, 8);
    settle();
  }
};
