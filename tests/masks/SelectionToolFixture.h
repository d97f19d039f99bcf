#pragma once

// The colour-selection tools on a headless screen: a session with one
// current layer made from a colour function, a window whose screen holds a
// mask view the size of the layer (so a view point is a layer pixel), real
// touches through the driver, display ticks by hand and the layer's alpha
// against a CPU reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "document/KPLayer.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskSettings.h"
#include "masks/KPMaskView.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZAppCoverView.h"

class SelectionToolFixture : public MaskSessionFixture {
 protected:
  // Layer colours: grey ground, two separate red patches, a blue band.
  static constexpr masktest::Rgba kGround{128, 128, 128, 255};
  static constexpr masktest::Rgba kRed{200, 30, 30, 255};
  static constexpr masktest::Rgba kBlue{30, 30, 200, 255};

  void SetUp() override {
    MaskSessionFixture::SetUp();
    driver_ = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{kWidth, kHeight}, plat::InterfaceIdiom::Tablet, 2});
    screen_ = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver_->window().setRootViewController(screen_);
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
  }
  void TearDown() override {
    // What the tool left on the main queue (taking its cover down) runs
    // before the driver and its run loop go; a cover left up would be the
    // next test's.
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    EXPECT_FALSE(oZAppCoverView::isCovered()) << "the cover comes down after every outcome";
    tool_.reset();
    maskView_.reset();
    screen_.reset();
    driver_.reset();
    MaskSessionFixture::TearDown();
  }

  // Two red patches that do not touch, on grey.
  static masktest::Rgba patches(int x, int y) {
    const bool first = x >= 20 && x < 60 && y >= 20 && y < 60;
    const bool second = x >= 120 && x < 180 && y >= 90 && y < 140;
    return first || second ? kRed : kGround;
  }

  void makeLayer(const std::function<masktest::Rgba(int, int)>& colour) {
    layer_ = layerWith(masktest::makeImage(kWidth, kHeight, colour), oZBlendInfoMakeDefault());
    makeStack({layer_});
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kWidth, kHeight}; });
    oZAppData::getAppData()->maskHistory()->setStartMask(layer_->image()->createDuplicate());
  }

  void useTool(std::shared_ptr<oZMaskTool> tool) {
    tool_ = std::move(tool);
    tool_->setMCanvasSize({kWidth, kHeight});
    maskView_ = plat::ui::View::make<KPMaskView>(plat::Rect{0, 0, kWidth, kHeight});
    maskView_->setUserInteractionEnabled(true);
    maskView_->setMaskTool(tool_);
    screen_->view()->addSubview(maskView_);
    tick();
  }

  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) tool_->runMetalTask();
  }
  // One frame passes after each point, so the view forwards every move.
  void drag(const std::vector<plat::Point>& points, bool lift = true) {
    const int id = driver_->touchDown(points.front());
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
    for (size_t i = 1; i < points.size(); ++i) {
      driver_->touchMove(id, points[i]);
      driver_->advance(plat::ui::HeadlessDriver::kFrame);
      tick();
    }
    if (lift) {
      driver_->touchUp(id);
    } else {
      driver_->touchCancel(id);
    }
  }
  void tap(plat::Point point) { drag({point}); }

  std::vector<uint8_t> layerAlpha() const { return masktest::alphaOf(layer_->image()); }
  std::vector<uint8_t> targetAlpha() const {
    return masktest::alphaOf(oZAppData::getAppData()->maskTarget());
  }
  // The alpha a selection gives: `selected` pixels become `inside`, the
  // others keep `outside`.
  static std::vector<uint8_t> reference(const std::function<bool(int, int)>& selected, uint8_t inside,
                                        uint8_t outside) {
    std::vector<uint8_t> alpha(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        alpha[size_t(y) * kWidth + size_t(x)] = selected(x, y) ? inside : outside;
    return alpha;
  }
  // Pixels whose difference exceeds the tolerance, skipping those within
  // `band` pixels of a change in the reference (the edge).
  static int mismatches(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected,
                        int tolerance, int band) {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t want = expected[size_t(y) * kWidth + size_t(x)];
        bool nearEdge = false;
        for (int dy = -band; dy <= band && !nearEdge; ++dy)
          for (int dx = -band; dx <= band && !nearEdge; ++dx) {
            const int nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
            nearEdge = expected[size_t(ny) * kWidth + size_t(nx)] != want;
          }
        if (!nearEdge && std::abs(int(actual[size_t(y) * kWidth + size_t(x)]) - int(want)) > tolerance)
          ++count;
      }
    }
    return count;
  }
  void screenshot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "masks";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver_->screenshotToPng(folder / (name + ".png")));
  }
  std::shared_ptr<KPMaskSettings> settings() const { return oZAppData::getAppData()->maskSettings(); }
  std::shared_ptr<oZMaskHistory> history() const { return oZAppData::getAppData()->maskHistory(); }

  static constexpr int kWidth = 200;
  static constexpr int kHeight = 160;

  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::shared_ptr<plat::ui::ViewController> screen_;
  std::shared_ptr<KPMaskView> maskView_;
  std::shared_ptr<oZMaskTool> tool_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<KPDataUIInterface> geometry_;
};
