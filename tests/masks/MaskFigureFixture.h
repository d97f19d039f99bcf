#pragma once

// The figure mask tools on a headless screen: a 400 x 300 layer shown in a
// 400 x 300 mask view (one view point per layer pixel unless a test turns or
// scales the layer), a host that installs the view's recognisers when a tool
// asks for its gestures and counts what the tool asks of it, and render
// ticks run by the test. Screenshots show the layer's alpha under the
// tool's overlay.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskView.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/RotationGestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace masktest {

class FigureHost : public oZMaskToolDelegate {
 public:
  void redrawRequired() override {
    ++redraws;
    if (const auto view = maskView.lock()) view->setNeedsDisplay();
  }
  float getFGPixelToScreenPixelRatio() override { return 1; }
  void updateButtons() override { ++buttonUpdates; }
  plat::Size getSceenScale() override { return {1, 1}; }
  void showHideMaskCover() override {}
  void highlightApplyButton() override { ++highlights; }
  void enableGestureRecognizer(bool enable) override {
    const auto view = maskView.lock();
    if (!view || enable == view->isGestureEnabled()) return;
    if (enable) {
      view->installGestureRecognizers();
    } else {
      view->uninstallGestureRecognizers();
      // One finger still edits the figure here; the mask page decides
      // otherwise for itself.
      view->setUserInteractionEnabled(true);
    }
  }
  bool isGestureEnabled() override {
    const auto view = maskView.lock();
    return view && view->isGestureEnabled();
  }

  std::weak_ptr<KPMaskView> maskView;
  int redraws = 0;
  int buttonUpdates = 0;
  int highlights = 0;
};

class MaskFigureFixture : public MaskSessionFixture {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;
  static constexpr int kLayerAlpha = 200;

  void SetUp() override {
    MaskSessionFixture::SetUp();
    appData_ = oZAppData::getAppData();
    layer_ =
        layerWith(makeAlpha(kWidth, kHeight, [](int, int) { return kLayerAlpha; }), oZBlendInfoMakeDefault());
    makeStack({layer_});
    history_ = appData_->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
    driver_ = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{{kWidth, kHeight}, plat::InterfaceIdiom::Tablet, 1});
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kWidth, kHeight}; });
    screen_ = plat::ui::ViewController::make<plat::ui::ViewController>();
    screen_->view()->setBackgroundColor(plat::graphics::Color{0.2, 0.25, 0.3, 1});
    alphaView_ = plat::ui::View::make<plat::ui::ImageView>(plat::Rect{0, 0, kWidth, kHeight});
    screen_->view()->addSubview(alphaView_);
    maskView_ = plat::ui::View::make<KPMaskView>(plat::Rect{0, 0, kWidth, kHeight});
    maskView_->setUserInteractionEnabled(true);
    screen_->view()->addSubview(maskView_);
    host_->maskView = maskView_;
    driver_->window().setRootViewController(screen_);
    driver_->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    tool_.reset();
    maskView_.reset();
    alphaView_.reset();
    screen_.reset();
    driver_.reset();
    MaskSessionFixture::TearDown();
  }

  // Makes the tool current on the view and runs its set-up tick.
  void useTool(const std::shared_ptr<oZMaskTool>& tool) {
    tool_ = tool;
    tool_->setDelegate(host_);
    tool_->setMCanvasSize({kWidth, kHeight});
    maskView_->setMaskTool(tool_);
    tick();
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) tool_->runMetalTask();
  }
  void settle(double seconds = plat::ui::HeadlessDriver::kFrame) { driver_->advance(seconds); }

  // View point of a layer fraction.
  plat::Point view(plat::Point fraction) const {
    return geometry_->convertCurrentLayerPointToViewPoint(fraction).value_or(plat::Point{});
  }
  // One finger through the path, a frame between events, a tick after each.
  void drag(const std::vector<plat::Point>& path) {
    const int id = driver_->touchDown(path.front());
    tick();
    for (size_t i = 1; i < path.size(); ++i) {
      settle();
      driver_->touchMove(id, path[i]);
      tick();
    }
    settle();
    driver_->touchUp(id);
    tick();
  }
  void tap(plat::Point at) {
    const int id = driver_->touchDown(at);
    settle();
    driver_->touchUp(id);
    tick();
  }

  // The factor the tools apply for the driver's pinch of `steps` even steps
  // from `start` to `end` points apart: the recogniser begins once the
  // fingers have moved past its hysteresis, and each change then multiplies
  // the figure by 1 plus the step in scale, so the steps compound.
  static double pinchFactor(double start, double end, int steps = 10) {
    double factor = 1, last = 1;
    bool began = false;
    for (int i = 1; i <= steps; ++i) {
      const double distance = start + (end - start) * i / steps;
      began = began || std::abs(distance - start) >= plat::ui::PinchGestureRecognizer::kHysteresis;
      if (!began) continue;
      factor *= 1 + (distance / start - last);
      last = distance / start;
    }
    return factor;
  }
  // The turn the tools apply for the driver's rotation: what the fingers
  // turn after the step at which the recogniser begins.
  static double appliedTurn(double angle, int steps = 10) {
    for (int i = 1; i <= steps; ++i) {
      if (std::abs(angle * i / steps) >= plat::ui::RotationGestureRecognizer::kHysteresis)
        return angle - angle * i / steps;
    }
    return 0;
  }

  std::vector<uint8_t> layerAlpha() const { return alphaOf(layer_->image()); }
  static uint8_t at(const std::vector<uint8_t>& alpha, int x, int y) {
    return alpha[size_t(y) * kWidth + size_t(x)];
  }

  // Writes the screen with the layer's alpha as grey under the overlay, for
  // a person to look at.
  void screenshot(const std::string& name) {
    const auto alpha = layerAlpha();
    const auto target = appData_->maskTarget();
    const auto preview = target && target->size() == layer_->image()->size() ? alphaOf(target) : alpha;
    std::vector<uint8_t> rgba(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
      const uint8_t grey = uint8_t(int(alpha[i]) * preview[i] / 255);
      rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = grey;
      rgba[4 * i + 3] = 255;
    }
    if (const auto image = plat::graphics::Image::fromRGBA(kWidth, kHeight, rgba))
      alphaView_->setImage(*image);
    maskView_->setNeedsDisplay();
    settle();
    const auto folder = std::filesystem::current_path() / "screenshots" / "masks";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver_->screenshotToPng(folder / (name + ".png"))) << name;
  }

  std::shared_ptr<oZAppData> appData_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::unique_ptr<plat::ui::HeadlessDriver> driver_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<plat::ui::ViewController> screen_;
  std::shared_ptr<plat::ui::ImageView> alphaView_;
  std::shared_ptr<KPMaskView> maskView_;
  std::shared_ptr<FigureHost> host_ = std::make_shared<FigureHost>();
  std::shared_ptr<oZMaskTool> tool_;
};

}  // namespace masktest
