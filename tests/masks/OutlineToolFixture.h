#pragma once

// Drives a mask tool through the mask view headlessly: a layer of 400 × 300
// shown at its own size (view points are layer pixels), a host that records
// what the tool asks of it, touches with the move interval of the view, the
// render tick, and screenshots of the layer with the tool's overlay.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "gpu/KPDataUIInterface.h"
#include "masks/KPMaskSettings.h"
#include "masks/KPMaskView.h"
#include "masks/MaskSessionFixture.h"
#include "masks/MaskTestImages.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "masks/oZMaskToolDelegate.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

namespace masktest {

class RecordingToolHost : public oZMaskToolDelegate {
 public:
  void redrawRequired() override { ++redraws; }
  float getFGPixelToScreenPixelRatio() override { return 1; }
  void updateButtons() override { ++buttonUpdates; }
  plat::Size getSceenScale() override { return screenScale; }
  void showHideMaskCover() override {}
  void highlightApplyButton() override { ++highlights; }
  void enableGestureRecognizer(bool) override {}
  bool isGestureEnabled() override { return false; }

  int redraws = 0;
  int buttonUpdates = 0;
  int highlights = 0;
  plat::Size screenScale{1, 1};
};

inline std::filesystem::path maskScreenshotPath(const std::string& name) {
  const auto folder = std::filesystem::current_path() / "screenshots" / "masks";
  std::filesystem::create_directories(folder);
  return folder / (name + ".png");
}

class OutlineToolFixture : public MaskSessionFixture {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;

  void SetUp() override {
    MaskSessionFixture::SetUp();
    appData_ = oZAppData::getAppData();
    appData_->setMaskSettings(std::make_shared<KPMaskSettings>());
    geometry_ = KPDataUIInterface::create();
    geometry_->setImageViewBoundsReader([] { return plat::Rect{0, 0, kWidth, kHeight}; });
    view_ = plat::ui::View::make<KPMaskView>(plat::Rect{0, 0, kWidth, kHeight});
  }
  void TearDown() override {
    if (tool_) tool_->setDelegate(nullptr);
    tool_.reset();
    MaskSessionFixture::TearDown();
  }

  // A current layer of the picture, and its alpha as the start mask.
  void useLayer(std::shared_ptr<KPMetalImage> image) {
    layer_ = layerWith(std::move(image), oZBlendInfoMakeDefault());
    makeStack({layer_});
    history_ = appData_->maskHistory();
    history_->setStartMask(layer_->image()->createDuplicate());
  }
  void useTool(std::shared_ptr<oZMaskTool> tool) {
    tool_ = std::move(tool);
    tool_->setDelegate(host_);
    tool_->setMCanvasSize({kWidth, kHeight});
    view_->setMaskTool(tool_);
  }
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) tool_->runMetalTask();
  }

  void send(char phase, plat::Point at, int tapCount = 1) {
    // Stamped with the clock's time, as every front end stamps its events.
    const double now = plat::RunLoop::main().clock()->now();
    if (phase == 'b') touch_ = std::make_shared<plat::ui::Touch>(at, now, tapCount);
    touch_->update(phase == 'b'   ? plat::ui::TouchPhase::Began
                   : phase == 'm' ? plat::ui::TouchPhase::Moved
                   : phase == 'e' ? plat::ui::TouchPhase::Ended
                                  : plat::ui::TouchPhase::Cancelled,
                   at, now);
    const plat::ui::TouchList touches{touch_};
    const plat::ui::Event event(now, touches);
    switch (phase) {
      case 'b':
        view_->touchesBeganWithEvent(touches, event);
        break;
      case 'm':
        view_->touchesMovedWithEvent(touches, event);
        break;
      case 'e':
        view_->touchesEndedWithEvent(touches, event);
        break;
      default:
        view_->touchesCancelledWithEvent(touches, event);
    }
  }
  // One finger along the points (view points), each move after the view's
  // move interval, lifted at the last one.
  void drag(const std::vector<plat::Point>& points) {
    send('b', points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      plat::RunLoop::main().advance(2 * KPMaskView::kMoveInterval);
      send('m', points[i]);
    }
    send('e', points.back());
  }
  void tap(plat::Point at, int tapCount = 1) {
    send('b', at, tapCount);
    send('e', at, tapCount);
  }
  // Points every `step` view points along a polyline.
  static std::vector<plat::Point> along(const std::vector<plat::Point>& corners, double step) {
    std::vector<plat::Point> points{corners.front()};
    for (size_t i = 1; i < corners.size(); ++i) {
      const plat::Point a = corners[i - 1], b = corners[i];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const int count = std::max(1, int(length / step));
      for (int k = 1; k <= count; ++k)
        points.push_back({a.x + (b.x - a.x) * k / count, a.y + (b.y - a.y) * k / count});
    }
    return points;
  }

  // The layer over grey with the view (and the tool's overlay) on top.
  void screenshot(const std::string& name) {
    const auto bitmap = plat::graphics::BitmapContext::create(kWidth, kHeight);
    bitmap->setFillColor({0.5, 0.5, 0.5, 1});
    bitmap->fillRect({0, 0, kWidth, kHeight});
    const auto pixels = layer_->image()->getPixelRepresentation();
    if (const auto picture = pixels->getAlphaBlendedUIImage())
      bitmap->drawImage(*picture, {0, 0, kWidth, kHeight});
    view_->draw(*bitmap);
    plat::graphics::writePng(bitmap->makeImage(), maskScreenshotPath(name));
  }

  std::shared_ptr<oZAppData> appData_;
  std::shared_ptr<KPDataUIInterface> geometry_;
  std::shared_ptr<KPMaskView> view_;
  std::shared_ptr<KPLayer> layer_;
  std::shared_ptr<oZMaskHistory> history_;
  std::shared_ptr<RecordingToolHost> host_ = std::make_shared<RecordingToolHost>();
  std::shared_ptr<oZMaskTool> tool_;
  std::shared_ptr<plat::ui::Touch> touch_;
};

}  // namespace masktest
