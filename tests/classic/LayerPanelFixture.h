#pragma once

// The classic screen over a written three-layer session (an opaque blue
// canvas, a green square and an orange square whose left half is
// transparent, bottom to top, the orange one current), with the
// application's touch hook installed so that the panel and its menus see
// touches outside them, and the stand-in neighbours linked.

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ClassicFixture.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "support/LayerNeighbourStandIns.h"
#include "support/OneShape.h"
#include "support/WrittenSession.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVListCell.h"
#include "uikit/oZVListView.h"

namespace layertest {

using testsupport::paintedImage;
using testsupport::Rgba;

inline Rgba pixelOf(const std::shared_ptr<KPMetalImage>& image, int x, int y) {
  const auto cpu = image->getPixelRepresentation();
  const uint8_t* p = cpu->getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// A layer's pixel as its session files give it back (undo reads them).
inline Rgba storedPixel(const KPLayer& layer, int x, int y) {
  const auto pixels = testsupport::storedPixelsOf(layer);
  const size_t at = size_t(y) * size_t(layer.image()->size().width) + size_t(x);
  return at < pixels.size() ? pixels[at] : Rgba{};
}

inline bool inSession(const std::string& name) {
  return std::filesystem::exists(oZCommon::getLibraryPathForFileForSession(name, true));
}

inline std::string analyticsLog() {
  std::ifstream in(plat::Analytics::logFilePath());
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace layertest

class LayerPanelTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    testsupport::openWrittenSession();
    // The toast outlives tests; an earlier test's message is not this one's.
    if (const auto shown = oZInfoView::sharedToast()) shown->label()->setText("");
  }

  void TearDown() override {
    // A replace opens the picker, whose process-wide source cache would
    // otherwise carry this test's views into the next test and past the end
    // of the program.
    KPPhotoBrowserViewController::resetProcessState();
    application.reset();
    ClassicScreenTest::TearDown();
    testsupport::closeWrittenSession();
  }

  // Shows the screen over the three layers, or over the layers `addLayers`
  // writes; the history starts with an action that changes nothing, as an
  // opened session's does.
  void presentSession(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone,
                      const std::function<void()>& addLayers = {}) {
    using layertest::Rgba;
    // The driver first: it starts the main run loop and the application
    // afresh, which would drop the editor state's display link (made with the
    // state) and the touch hook if they came before it.
    present(size, idiom, false);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    if (addLayers) {
      addLayers();
      testsupport::startHistory();
      screen->resetZoomForCurrentLayer();
      settle();
      return;
    }
    addWrittenLayer(layertest::paintedImage(40, 30,
                                            [](int, int) {
                                              return Rgba{40, 90, 220, 255};
                                            }),
                    oZBlendInfoMakeDefault());
    addWrittenLayer(layertest::paintedImage(20, 20,
                                            [](int, int) {
                                              return Rgba{60, 200, 90, 255};
                                            }),
                    classictest::placement(0.5, 0.25));
    addWrittenLayer(layertest::paintedImage(20, 20,
                                            [](int x, int) {
                                              return x < 10 ? Rgba{0, 0, 0, 0} : Rgba{250, 140, 30, 255};
                                            }),
                    classictest::placement(0.5, 0.1));
    testsupport::startHistory();
    screen->resetZoomForCurrentLayer();
    settle();
  }

  static std::shared_ptr<KPLayer> addWrittenLayer(std::shared_ptr<KPMetalImage> image,
                                                  const oZBlendInfo& place) {
    return testsupport::addWrittenLayer(std::move(image), place);
  }

  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }
  static int32_t currentActionType() {
    const auto action = history()->currentAction();
    return action ? action->actionType() : -1;
  }
  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown ? shown->label()->text() : "";
  }
  // The toast once the message asked for is up (it goes up from the run loop).
  std::string shownToast() {
    settle(0.02);
    return toast();
  }

  void openPanel() {
    driver->tapView(*screen->layerStackButton());
    settle(0.3);
    ASSERT_TRUE(screen->layerStackViewer());
  }
  std::shared_ptr<KPLayerStackViewer> panel() const { return screen->layerStackViewer(); }
  // Through the layer panel's add menu and the adjustment chooser, as a user does.
  void addAdjustmentThroughMenu(int64_t chooserItem) {
    openPanel();
    driver->tapView(*panel()->addLayerButton());
    settle(0.3);
    ASSERT_TRUE(panel()->addLayerMenu());
    panel()->addLayerMenu()->selectRow(KPAddLayerMenu::kAdjustment);
    settle(0.5);
    const auto chooser = KPLayerAdjustSelector::shared();
    ASSERT_TRUE(chooser && chooser->isShown());
    const auto grid = chooser->collectionView();
    grid->delegate()->collectionViewDidSelectItemAtIndexPath(
        *grid, plat::ui::IndexPath::forItemInSection(chooserItem, 0));
    settle(0.5);
  }
  // The row showing stack index `index`.
  std::shared_ptr<oZVListCell> rowOf(int index) const {
    return panel()->layerList()->cellForIndex(layers().numberOfLayers() - 1 - index);
  }
  void tapRow(int index) {
    driver->tapView(*rowOf(index));
    settle(0.3);
  }

  std::unique_ptr<KPApplication> application;
  testsupport::LayerNeighbourStandIns standIns;
};
