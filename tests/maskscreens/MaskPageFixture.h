#pragma once

// The classic editor with a photo session, on its mask page: a photo of a
// red square on blue loaded as the picker loads one (which opens a new
// session), real touches on the canvas in layer-normalised points, and the
// current layer's alpha read back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "classic/ClassicFixture.h"
#include "classic/KPMainViewController.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZImage.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPSession.h"
#include "gpu/KPMetalImageView.h"
#include "masks/KPMaskView.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "maskscreens/KPMaskBottomStrip.h"
#include "maskscreens/KPMaskFrontPage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "support/FramesUntil.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZInfoView.h"

class MaskPageFixture : public ClassicScreenTest {
 protected:
  static constexpr plat::graphics::Rgba8 kBlue{40, 90, 220, 255};
  static constexpr plat::graphics::Rgba8 kRed{220, 30, 30, 255};

  // A red square over the middle fifth of a blue 300 x 200 photo.
  static plat::graphics::Image squarePhoto() {
    plat::graphics::Image image(300, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) image.setPixelAt(x, y, inRedSquare(x / 300.0, y / 200.0) ? kRed : kBlue);
    return image;
  }
  static bool inRedSquare(double u, double v) { return u >= 0.4 && u < 0.6 && v >= 0.4 && v < 0.6; }

  void TearDown() override {
    application.reset();
    ClassicScreenTest::TearDown();
  }

  // The touch hook comes after the driver, which starts the application afresh.
  void openPhotoSession(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    present(size, idiom, false);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    oZCommon::setSessionFolder("");
    screen->photoBrowserLoadImageWithCropRectFixedSize(squarePhoto(), {0, 0, 1, 1}, std::nullopt);
    settle(0.6);
    screen->resetZoomForCurrentLayer();
    settle(0.3);
  }

  void showPage(int index) {
    screen->bottomBarItemSelected(index);
    settle(0.5);
  }
  std::shared_ptr<KPMaskFrontPage> page() const {
    return std::dynamic_pointer_cast<KPMaskFrontPage>(screen->currentFrontPage());
  }
  static std::shared_ptr<KPLayer> currentLayer() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<oZMaskHistory> maskHistory() { return oZAppData::getAppData()->maskHistory(); }
  static std::shared_ptr<KPActionHistory> documentHistory() { return oZAppData::getAppData()->history(); }

  // A layer-normalised point in window coordinates.
  plat::Point onCanvas(plat::Point layerPoint) const {
    const auto canvas = KPDataUIInterface::getDataUIInterface();
    const auto view = canvas->convertCurrentLayerPointToViewPoint(layerPoint);
    EXPECT_TRUE(view);
    return screen->imageView()->convertPointToView(view.value_or(plat::Point{}), nullptr);
  }
  // A stroke through layer points, two move intervals between points.
  void stroke(const std::vector<plat::Point>& points) {
    const int id = driver->touchDown(onCanvas(points.front()));
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    for (size_t i = 1; i < points.size(); ++i) {
      driver->touchMove(id, onCanvas(points[i]));
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    }
    driver->touchUp(id);
    settle(0.3);
  }
  // `count` points evenly along each leg of the path.
  static std::vector<plat::Point> along(const std::vector<plat::Point>& path, int count) {
    std::vector<plat::Point> points{path.front()};
    for (size_t leg = 1; leg < path.size(); ++leg)
      for (int i = 1; i <= count; ++i) {
        const double t = double(i) / count;
        points.push_back({path[leg - 1].x + t * (path[leg].x - path[leg - 1].x),
                          path[leg - 1].y + t * (path[leg].y - path[leg - 1].y)});
      }
    return points;
  }

  // Waits for work queued on "METAL_BACKGROUND" and its hops to the main thread.
  bool waitUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  static std::vector<uint8_t> alphaOf(const std::shared_ptr<KPMetalImage>& image) {
    const auto pixels = image->getPixelRepresentation();
    std::vector<uint8_t> alpha;
    alpha.reserve(size_t(pixels->width()) * size_t(pixels->height()));
    for (int y = 0; y < pixels->height(); ++y)
      for (int x = 0; x < pixels->width(); ++x) alpha.push_back(pixels->getPixelY(x, y)[3]);
    return alpha;
  }
  static std::vector<uint8_t> layerAlpha() { return alphaOf(currentLayer()->image()); }
  static size_t countBelow(const std::vector<uint8_t>& alpha, uint8_t limit) {
    size_t count = 0;
    for (uint8_t a : alpha) count += a < limit ? 1 : 0;
    return count;
  }
  std::unique_ptr<KPApplication> application;

  static std::string toastText() {
    const auto toast = oZInfoView::sharedToast();
    return toast && toast->label() ? toast->label()->text() : "";
  }
};
