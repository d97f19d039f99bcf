// The still of the bottom bars that a sheet rises behind on a tablet.

#include "kova/panels/KPBottomBarsStill.h"

#include <gtest/gtest.h>

#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "kova/panels/KovaPanelsTest.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextureView.h"
#include "support/PartOfWhole.h"
#include "support/PatternTexture.h"

namespace {

class BottomBarsStillTest : public kovatest::KovaPanelsTest {};

// A texture shown across the bars, off the screen's left edge and from above
// them: the still holds the pixels the whole screen's capture shows there.
TEST_F(BottomBarsStillTest, OnATabletTheStillHoldsTheBarsAsTheWholeScreenShowsThem) {
  const auto device = plat::gpu::Device::systemDefault();
  if (!device) GTEST_SKIP() << "no GPU";
  restartOn({1024, 768}, plat::InterfaceIdiom::Tablet);
  const auto canvas = KPDataUIInterface::getDataUIInterface();
  const int bars = int(canvas->bottomBarHeight() + canvas->bottomStripHeight());
  ASSERT_GT(bars, 0);
  const auto shown =
      plat::ui::View::make<plat::ui::TextureView>(plat::Rect{37, 768.0 - bars - 20, 800, bars + 20.0});
  host->view()->addSubview(shown);
  shown->showTexture(
      testsupport::patternTexture(*device, 800, uint32_t(bars + 20), plat::gpu::PixelFormat::BGRA8Unorm));
  driver->advance(plat::ui::HeadlessDriver::kFrame);

  KPBottomBarsStill still;
  still.show();
  ASSERT_EQ(still.view()->superview(), host->view());
  EXPECT_EQ(still.view()->frame(), (plat::Rect{0, 768.0 - bars, 1024, double(bars)}));
  EXPECT_TRUE(shown->needsDisplay()) << "only the bars' part of the texture was read back";
  still.remove();
  EXPECT_FALSE(still.view()->superview());

  const plat::graphics::Image screen = oZUtility::captureScreen2();
  const plat::graphics::Image& captured = still.view()->image();
  ASSERT_EQ(captured.pixelWidth(), 1024);
  ASSERT_EQ(captured.pixelHeight(), bars);
  EXPECT_EQ(testsupport::pixelsDifferingFromWhole(captured, screen, 0, 768 - bars), 0);
}

TEST_F(BottomBarsStillTest, OnAPhoneThereAreNoBarsToCover) {
  KPBottomBarsStill still;
  still.show();
  EXPECT_FALSE(still.view()->superview());
}

}  // namespace
