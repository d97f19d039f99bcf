#pragma once

// The classic screen on its Tools page over a written session on a phone: a
// blue 40 x 30 canvas under the layers a test gives (the last one current),
// with the steps every feature's end-to-end test takes: start a record from
// the page's strip, reach its panel, apply.

#include <memory>
#include <string>
#include <vector>

#include "classic/LayerPanelFixture.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"

class ToolsPageScreenTest : public LayerPanelTest {
 protected:
  struct WrittenLayer {
    std::shared_ptr<KPMetalImage> image;
    oZBlendInfo placement;
  };

  void presentToolsSession(const std::vector<WrittenLayer>& layers) {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    addWrittenLayer(layertest::paintedImage(40, 30,
                                            [](int, int) {
                                              return layertest::Rgba{40, 90, 220, 255};
                                            }),
                    oZBlendInfoMakeDefault());
    for (const auto& layer : layers) addWrittenLayer(layer.image, layer.placement);
    testsupport::startHistory();
    screen->resetZoomForCurrentLayer();
    settle();
    showToolsPage();
  }
  // A placed cut-out with a clear border, so that the edge and shadow tools start.
  static WrittenLayer clearBorderedCutOut() {
    return {layertest::paintedImage(
                40, 30,
                [](int x, int y) {
                  const bool inside = x >= 6 && x < 34 && y >= 6 && y < 24;
                  return layertest::Rgba{uint8_t(6 * x), uint8_t(8 * y), 90, uint8_t(inside ? 255 : 0)};
                }),
            classictest::placement(0.6, 0.2)};
  }
  void showToolsPage() {
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }
  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  static std::shared_ptr<KPLayer> top() { return oZAppData::getAppData()->getCurrentLayer(); }

  // The record of that name from the page's strip, started as a tap on its
  // cell starts it; true when it runs.
  bool startTool(const std::string& name) {
    const auto tools = page();
    if (!tools) return false;
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          return tools->isRunning();
        }
    return false;
  }
  // Applies once the tool's queued dictionaries are drained.
  void apply() {
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarAccept();
      settle(0.1);
    }
    settle();
  }
  template <class Panel>
  std::shared_ptr<Panel> panel() const {
    return std::dynamic_pointer_cast<Panel>(page()->toolSettings());
  }
};
