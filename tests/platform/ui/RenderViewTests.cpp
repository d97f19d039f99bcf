#include <gtest/gtest.h>

#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/RenderView.h"

using namespace plat;
using namespace plat::ui;

namespace {

class CountingDelegate : public RenderViewDelegate {
 public:
  int draws = 0;
  int drawablesSeen = 0;
  void renderViewDrawableSizeWillChange(RenderView&, Size) override {}
  void drawInRenderView(RenderView& view) override {
    ++draws;
    if (const Drawable* drawable = view.currentDrawable()) {
      ++drawablesSeen;
      drawable->present();
    }
  }
};

TEST(RenderViewTest, DrawsOnItsLinkUnlessPausedAndOnRequestWhenAllowed) {
  HeadlessDriver driver({.size = {100, 100}, .scale = 2});
  auto delegate = std::make_shared<CountingDelegate>();
  auto view = View::make<RenderView>(Rect{0, 0, 30, 20});
  view->setDelegate(delegate);
  view->setContentScaleFactor(2);
  driver.window().addSubview(view);
  driver.advance(0.5);
  EXPECT_NEAR(delegate->draws, 30, 1) << "60 frames a second while running";

  view->setPaused(true);
  const int paused = delegate->draws;
  view->setNeedsDraw();
  driver.advance(0.5);
  EXPECT_EQ(delegate->draws, paused) << "requests need enableSetNeedsDisplay";
  view->setEnableSetNeedsDisplay(true);
  view->setNeedsDraw();
  view->setNeedsDraw();
  driver.advance(0.5);
  EXPECT_EQ(delegate->draws, paused + 1);

  if (!gpu::Device::systemDefault()) return;
  view->setDevice(gpu::Device::systemDefault());
  view->setNeedsDraw();
  driver.advance(HeadlessDriver::kFrame);
  ASSERT_TRUE(view->contentTexture());
  EXPECT_EQ(view->contentTexture()->width(), 60u);
  EXPECT_EQ(view->contentTexture()->height(), 40u);
  const auto shown = view->contentTexture();
  view->setNeedsDraw();
  driver.advance(HeadlessDriver::kFrame);
  EXPECT_NE(view->contentTexture(), shown) << "the next frame never draws into the one on screen";
}

}  // namespace
