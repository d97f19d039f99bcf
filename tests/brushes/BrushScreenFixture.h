#pragma once

// The classic editor's Tools page over one written layer with the brush
// features installed, driven by the driver's touches in layer coordinates.

#include <cstring>
#include <functional>
#include <string_view>

#include "brushes/KPBrushes.h"
#include "brushes/KPPaintFilter.h"
#include "brushsettings/KPBrushSettings.h"
#include "classic/LayerPanelFixture.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "document/KPActionHistory.h"
#include "features/KPToolView.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "uikit/oZAppCoverView.h"

namespace brushtest {

using plat::Point;
using Rgba = layertest::Rgba;

inline std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

inline size_t historySteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

inline size_t hashOf(const oZImage& cpu) {
  const auto size = size_t(cpu.width()) * size_t(cpu.height()) * 4;
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(cpu.pixelArray()), size));
}

inline size_t hashOf(const std::shared_ptr<KPMetalImage>& image) {
  return hashOf(*image->getPixelRepresentation());
}

// The same alpha everywhere and, unless only the alpha counts, colours
// within a JPEG's error on average.
inline void expectSamePicture(const oZImage& a, const oZImage& b, const std::string& what, bool alphaOnly) {
  ASSERT_EQ(a.width(), b.width()) << what;
  ASSERT_EQ(a.height(), b.height()) << what;
  const size_t count = size_t(a.width()) * size_t(a.height());
  const uint8_t* p = a.pixelArray();
  const uint8_t* q = b.pixelArray();
  int64_t colourError = 0;
  size_t alphaMismatches = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < 3; ++k) colourError += std::abs(int(p[4 * i + k]) - int(q[4 * i + k]));
    if (p[4 * i + 3] != q[4 * i + 3]) ++alphaMismatches;
  }
  EXPECT_EQ(alphaMismatches, 0U) << what;
  if (!alphaOnly) {
    EXPECT_LT(double(colourError) / double(count * 3), 1.0) << what;
  }
}

inline Rgba pixelAt(const std::shared_ptr<KPMetalImage>& image, Point layerPoint) {
  const plat::Size size = image->size();
  return layertest::pixelOf(image, int(layerPoint.x * size.width), int(layerPoint.y * size.height));
}

class BrushScreenTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPBrushes::install();
    KPBrushSettings::install();
  }

  // The Tools page over one written layer.
  void presentBrushSession(std::shared_ptr<KPMetalImage> image) {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    addWrittenLayer(std::move(image), oZBlendInfoMakeDefault());
    testsupport::startHistory();
    screen->resetZoomForCurrentLayer();
    settle();
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }
  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  static std::shared_ptr<KPLayer> layer() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<KPPaintFilter> pass() {
    return std::dynamic_pointer_cast<KPPaintFilter>(oZAppData::getAppData()->currentFilter());
  }

  bool startTool(const std::string& name) {
    const auto tools = page();
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          if (const auto running = pass()) {
            running->setSeedSource([seed = uint32_t(500)]() mutable { return ++seed; });
          }
          return tools->isRunning() && pass();
        }
    return false;
  }

  // The window point of a layer point.
  Point windowPoint(Point layerPoint) const {
    const auto view = page()->toolView();
    const auto inView = KPDataUIInterface::getDataUIInterface()
                            ->convertCurrentLayerPointToViewPoint(layerPoint)
                            .value_or(Point{});
    return view->convertPointToView(inView, nullptr);
  }

  // Lets the page hand over every queued dictionary and the commit run.
  void drain() {
    runUntil([&] { return !page()->toolView()->hasParamInQueue() && !oZAppCoverView::isUIFrozen(); });
    settle(0.05);
  }

  // One finger from `from` in `moves` steps of `step` (layer coordinates);
  // `midStroke` runs before it lifts.
  void stroke(Point from, Point step, int moves, const std::function<void()>& midStroke = {}) {
    const int id = driver->touchDown(windowPoint(from));
    driver->advance(0.02);
    for (int i = 1; i <= moves; ++i) {
      driver->touchMove(id, windowPoint({from.x + i * step.x, from.y + i * step.y}));
      driver->advance(0.02);
    }
    if (midStroke) midStroke();
    driver->touchUp(id);
    drain();
  }

  // Accepts the running tool, which adds one history step; the layer's
  // pixels then, or null when the tool did not close.
  std::shared_ptr<oZImage> acceptTool() {
    const size_t steps = historySteps();
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarAccept();
      settle(0.1);
    }
    settle();
    EXPECT_FALSE(page()->isRunning());
    EXPECT_EQ(historySteps(), steps + 1);
    return page()->isRunning() ? nullptr : layer()->image()->getPixelRepresentation();
  }

  // Shoots the screen, reopens the session and finds `accepted` again: the
  // alpha exactly, the colour (from a JPEG file) within its error.
  void screenshotAndReopen(const oZImage& accepted, const std::string& shotName) {
    screenshot(shotName);
    application.reset();
    reopenLastSession();
    ASSERT_TRUE(layer());
    expectSamePicture(*layer()->image()->getPixelRepresentation(), accepted, "reopened", false);
  }
};

}  // namespace brushtest
