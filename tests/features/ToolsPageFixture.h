#pragma once

// The classic screen on its Tools tab over a two-layer session with written
// files, the feature framework's test feature standing in for the first
// Adjust record (its class names map to a pass that swaps red and blue and
// records what reaches it, and to a tool view that records its undo steps),
// and screenshots beside the test program.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classic/KPFilterView.h"
#include "classic/ViewController.h"
#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZFeatureClassRegistry.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPFilterProjector.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "support/EditorStateTest.h"
#include "support/LayerNeighbourStandIns.h"
#include "support/SwapFeature.h"
#include "support/TestFeature.h"
#include "support/WhatsNewShown.h"
#include "support/WrittenSession.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZVirtualScrollView.h"

namespace toolspage {

using testsupport::Rgba;

using testsupport::Received;
using testsupport::RecordingToolView;
using testsupport::SwapFilter;

using testsupport::paintedImage;
using testsupport::pixelsOf;

inline Rgba gradient(int x, int y) {
  return {static_cast<uint8_t>(10 + 3 * x), static_cast<uint8_t>(40 + 2 * y),
          static_cast<uint8_t>(200 - x - y), 255};
}

// Names and sizes of the session folder's files.
inline std::map<std::string, uintmax_t> sessionFiles() {
  std::map<std::string, uintmax_t> files;
  const auto folder = oZCommon::getLibraryPathForFileForSession("", true);
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = entry.file_size();
  return files;
}

}  // namespace toolspage

class ToolsPageTest : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};
  static constexpr plat::Size kTablet{1024, 768};

  void SetUp() override {
    EditorStateTest::SetUp();
    plat::ui::ViewAnimator::reset();
    testsupport::openWrittenSession();
  }

  void TearDown() override {
    for (const auto& name : registered) oZFeatureClassRegistry::unregister(name);
    registered.clear();
    configure = nullptr;
    configureView = nullptr;
    filter.reset();
    view.reset();
    top.reset();
    page.reset();
    screen.reset();
    driver.reset();
    plat::ui::ViewAnimator::reset();
    testsupport::closeWrittenSession();
    EditorStateTest::TearDown();
  }

  // The screen on this device over two written layers, on the Tools tab.
  void present(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone,
               bool withLayers = true) {
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    KPDataUIInterface::create();
    if (withLayers) {
      testsupport::addWrittenLayer(toolspage::paintedImage(64, 48, toolspage::gradient),
                                   oZBlendInfoMakeDefault());
      oZBlendInfo half = oZBlendInfoMakeDefault();
      half.scale = {0.5, 0.5};
      half.offset = {0.25, 0.25};
      top = testsupport::addWrittenLayer(toolspage::paintedImage(32, 24, toolspage::gradient), half);
    }
    screen = plat::ui::ViewController::make<ViewController>();
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    screen->resetZoomForCurrentLayer();
    if (withLayers) testsupport::startHistory();
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
    // The screen reloads the session: the layers are the stack's now.
    if (withLayers) top = oZAppData::getAppData()->getCurrentLayer();
    page = std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
    ASSERT_TRUE(page);
    record = *page->toolsStrip()->toolDetails().at(0).at(0);
    standIn(record);
  }

  void standIn(const oZEditFeature& feature) {
    registered = testsupport::standInSwapFeature(feature, filter, view, configure, configureView);
  }

  // Taps the category cell of the strip, then the feature cell after it.
  void expandCategory(int64_t item) {
    const auto strip = page->toolsStrip()->collectionView();
    strip->layoutIfNeeded();
    driver->tapView(*strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(item, 0)));
    settle();
  }
  void startFeature() {
    expandCategory(0);
    const auto strip = page->toolsStrip()->collectionView();
    driver->tapView(*strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(1, 0)));
    settle();
  }

  void settle(double seconds = 0.6) { driver->advance(seconds); }

  // A fresh editor state on the same data folder opens the last session from
  // its files, as a start after the editor was stopped does, on the Tools tab.
  void reopenLastSession() {
    top.reset();
    page.reset();
    screen.reset();
    driver.reset();
    oZAppData::releaseSharedInstance();
    oZAppData::getAppData()->setLoadingLastSession(true);
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, 1});
    KPDataUIInterface::create();
    screen = plat::ui::ViewController::make<ViewController>();
    driver->window().setRootViewController(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    testsupport::markWhatsNewShown();
    screen->openBrowserOrLastSession();
    settle(1.0);
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
    top = oZAppData::getAppData()->getCurrentLayer();
    page = std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }

  static std::string toast() {
    const auto shown = oZInfoView::sharedToast();
    return shown && shown->label() ? shown->label()->text() : "";
  }

  void screenshot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "features";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver->screenshotToPng(folder / (name + ".png")));
  }

  // Public for the tests' case tables.
 public:
  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<ViewController> screen;
  std::shared_ptr<KPToolsFrontPage> page;
  std::shared_ptr<KPLayer> top;
  oZEditFeature record;
  std::vector<std::string> registered;
  std::shared_ptr<toolspage::SwapFilter> filter;
  std::shared_ptr<toolspage::RecordingToolView> view;
  std::function<void(toolspage::SwapFilter&)> configure;
  std::function<void(toolspage::RecordingToolView&)> configureView;
};
