// The saved filter of a photo layer through a whole editing run on the
// classic screen: the Filter tab opened, brightness dragged (the canvas
// shows what the filter's formulas give), an effect picked, a curve shaped,
// the page left. One undo step, the baked pixels, the stored image
// untouched, both stored forms against their goldens, undo and redo, and
// the same pixels after the session is reopened.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "FilterPageFixture.h"
#include "FilterReference.h"
#include "adjust/oZCurveControlView.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "effects/stylise/oZCurveSettings.h"
#include "effects/stylise/oZFxSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/Json.h"
#include "support/SourceTree.h"
#include "text/KPTextData.h"

namespace {

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Share of channels that differ by more than `tolerance`, and the largest.
std::pair<double, int> difference(const oZImage& a, const oZImage& b, int tolerance) {
  const size_t bytes = size_t(a.width()) * size_t(a.height()) * 4;
  size_t beyond = 0;
  int largest = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const int d = std::abs(int(a.pixelArray()[i]) - int(b.pixelArray()[i]));
    largest = std::max(largest, d);
    beyond += d > tolerance;
  }
  return {double(beyond) / double(bytes), largest};
}

class FilterPageEndToEndTest : public FilterPageTest {
 protected:
  std::shared_ptr<oZImage> shownCanvas() {
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    driver->advance(0.1);
    const auto last = screen->lastRenderedImage();
    return last ? last->getPixelRepresentation() : nullptr;
  }

  // The canvas with the filter applied live against the canvas with the
  // layer's pixels filtered on the CPU and no live filter.
  void expectLiveFilterMatchesFormulas(const char* when) {
    const auto layer = photo();
    const auto live = shownCanvas();
    ASSERT_TRUE(live) << when;
    const auto unfiltered = layer->image();
    const auto pixels = unfiltered->getPixelRepresentation();
    filterref::filterImage(*filterOf(layer), *pixels);
    layer->updateTexture(KPMetalImage::createWithImage(*pixels));
    oZAppData::getAppData()->setEnableActiveFilter(false);
    const auto reference = shownCanvas();
    layer->updateTexture(unfiltered);
    oZAppData::getAppData()->setEnableActiveFilter(true);
    ASSERT_TRUE(reference) << when;
    const auto [share, largest] = difference(*live, *reference, 3);
    EXPECT_LT(share, 0.01) << when << ": largest difference " << largest;
  }

  static int filterSteps() {
    const auto history = oZAppData::getAppData()->history();
    int count = 0;
    for (const auto& action : history->undoList()) count += action->actionType() == KPAction::kFilter;
    if (const auto& current = history->currentAction()) count += current->actionType() == KPAction::kFilter;
    return count;
  }

  // The layer's stored colour under its alpha, through the filter on the CPU.
  static std::vector<testsupport::Rgba> bakedReference(const std::shared_ptr<KPLayer>& layer) {
    auto stored = testsupport::storedPixelsOf(*layer);
    const auto filter = filterOf(layer);
    const auto table = filterref::lookupTable(*filter);
    for (auto& p : stored) {
      const auto out = filterref::filterPixel(*filter, table, {p[0], p[1], p[2], 255});
      std::copy_n(out.begin(), 3, p.begin());
    }
    return stored;
  }

  static void expectPixelsNear(const std::vector<testsupport::Rgba>& shown,
                               const std::vector<testsupport::Rgba>& expected, const char* when) {
    ASSERT_EQ(shown.size(), expected.size()) << when;
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      if (shown[i][3] == 0) continue;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(shown[i][c]) - int(expected[i][c])));
    }
    EXPECT_LE(worst, 2) << when;
  }

  void waitForBackgroundWork() {
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    settle(0.2);
  }
};

TEST_F(FilterPageEndToEndTest, AFilterRunIsLiveThenBakedStoredUndoneRedoneAndReopened) {
  presentSession();
  const auto layer = photo();
  const int32_t layerID = layer->layerID();
  const auto storedPath = layer->getImagePathForRead();
  ASSERT_TRUE(storedPath);
  const std::string storedBytes = fileBytes(*storedPath);

  openFilterPage();
  ASSERT_TRUE(page());
  ASSERT_TRUE(oZAppData::getAppData()->enableActiveFilter());

  // Brightness.
  tapCatagory(0);
  dragSlider(*panel()->sliders()[0], 0.7);
  ASSERT_GT(filterOf(layer)->brightness(), 0.1f);
  expectLiveFilterMatchesFormulas("brightness");
  screenshot("filter_e2e_brightness");

  // An effect from the strip, once its thumbnails are made.
  tapCatagory(3);
  const auto effects = std::dynamic_pointer_cast<oZFxSettings>(panel());
  ASSERT_TRUE(effects);
  const auto run = effects->currentRun();
  ASSERT_TRUE(runUntil([&] { return run->iconCreatingDone.load(); }));
  settle(0.2);
  const auto cell =
      effects->collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(4, 0));
  ASSERT_TRUE(cell) << "item 4 is not on the strip";
  driver->tapView(*cell);
  settle();
  EXPECT_EQ(filterOf(layer)->effectIndex(), 4);
  screenshot("filter_e2e_effects");

  // A curve: the middle of the value curve pulled up.
  tapCatagory(5);
  const auto curves = std::dynamic_pointer_cast<oZCurveSettings>(panel());
  ASSERT_TRUE(curves);
  const auto& editor = *curves->curveView(0);
  const plat::Point middle = centreInWindow(editor);
  // The editor takes at most one move per 1/15 s on this device. Moves a
  // frame apart land every fourth one exactly on that limit, where the
  // clock's rounding (its reading depends on how long the strip's thumbnails
  // took) decides whether the last is kept: each move here comes well after it.
  const int finger = driver->touchDown(middle);
  for (int step = 1; step <= 4; ++step) {
    driver->advance(0.1);
    driver->touchMove(finger, {middle.x, middle.y - 10.0 * step});
  }
  driver->advance(0.02);
  driver->touchUp(finger);
  settle();
  ASSERT_TRUE(filterOf(layer)->isCurveFilterActive());
  expectLiveFilterMatchesFormulas("brightness, effect and curve");
  screenshot("filter_e2e_curve");

  // Leaving bakes the filter into the pixels in memory only.
  screen->bottomBarItemSelected(0);
  waitForBackgroundWork();
  EXPECT_EQ(filterSteps(), 1);
  const auto baked = bakedReference(layer);
  expectPixelsNear(testsupport::pixelsOf(layer->image()), baked, "after leaving");
  EXPECT_EQ(fileBytes(*storedPath), storedBytes) << "the stored image keeps the unfiltered pixels";
  EXPECT_EQ(layer->getImagePathForRead(), storedPath);

  // Both stored forms.
  const auto goldenObject = plat::Json::parse(
      fileBytes(testsupport::sourcePath("tests/effects/stylise/golden/endToEndFilterObject.json")));
  ASSERT_TRUE(goldenObject);
  EXPECT_EQ(layer->layerData()["filter"], *goldenObject) << layer->layerData()["filter"];
  EXPECT_EQ(fileBytes(layer->getAttributesPath()),
            fileBytes(testsupport::sourcePath("tests/effects/stylise/golden/endToEndLayerAttributes.plist")));

  // Undo takes the whole run back; redo brings it again.
  const auto history = oZAppData::getAppData()->history();
  ASSERT_TRUE(history->undo());
  settle();
  EXPECT_FALSE(filterOf(layer)->isFilterActive());
  expectPixelsNear(testsupport::pixelsOf(layer->image()), testsupport::storedPixelsOf(*layer), "after undo");
  ASSERT_TRUE(history->redo());
  settle();
  EXPECT_TRUE(filterOf(layer)->isFilterActive());
  expectPixelsNear(testsupport::pixelsOf(layer->image()), baked, "after redo");
  screenshot("filter_e2e_left");

  reopenLastSession();
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  const auto reopened = stack.layerAtIndex(stack.layerIndexForLayerID(layerID));
  ASSERT_TRUE(reopened);
  expectPixelsNear(testsupport::pixelsOf(reopened->image()), baked, "after reopening");
  ASSERT_TRUE(oZAppData::getAppData()->history()->undo());
  settle();
  EXPECT_FALSE(filterOf(reopened)->isFilterActive()) << "undo after reopening";
}

// Choosing a text layer bakes the photo once; an undo and a redo leave the
// photo as the history bakes it, with no second bake by the page on top.
TEST_F(FilterPageEndToEndTest, AfterATextLayerWasChosenUndoAndRedoBakeTheFilterOnce) {
  presentSession();
  const auto layer = photo();
  auto& stack = *oZAppData::getAppData()->getLayerStack();
  KPTextData item;
  item.setText("Hi");
  item.setCenter({0.5, 0.5});
  item.setScale(0.4);
  stack.layerAtIndex(0)->setTextData(plat::Value::array({item.getData()}));
  openFilterPage();
  tapCatagory(0);
  dragSlider(*panel()->sliders()[0], 0.8);
  page()->filterViewTouched();
  settle();
  ASSERT_EQ(filterSteps(), 1);
  const size_t steps = oZAppData::getAppData()->history()->undoList().size();
  const auto baked = bakedReference(layer);

  stack.setCurrentLayerIndex(0);
  page()->currentLayerDidChange();
  waitForBackgroundWork();
  expectPixelsNear(testsupport::pixelsOf(layer->image()), baked, "the text layer chosen");
  page()->undo();
  waitForBackgroundWork();
  expectPixelsNear(testsupport::pixelsOf(layer->image()), testsupport::storedPixelsOf(*layer), "after undo");
  page()->redo();
  waitForBackgroundWork();
  expectPixelsNear(testsupport::pixelsOf(layer->image()), baked, "after redo");
  screen->bottomBarItemSelected(0);
  waitForBackgroundWork();
  expectPixelsNear(testsupport::pixelsOf(layer->image()), baked, "after leaving the page");
  EXPECT_EQ(filterSteps(), 1);
  EXPECT_EQ(oZAppData::getAppData()->history()->undoList().size(), steps);
}

}  // namespace
