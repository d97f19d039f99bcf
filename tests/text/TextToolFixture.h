#pragma once

// The Text feature on the classic editor's Tools page over a written session:
// an opaque blue canvas under a photo layer (current) in the placement the
// test asks for, with the layer's texts of the test's choosing.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classic/KPMainViewController.h"
#include "classic/LayerPanelFixture.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/ui/FeedbackGenerator.h"
#include "text/KPTextAction.h"
#include "text/KPTextData.h"
#include "text/KPTextRenderFilter.h"
#include "text/KPTextRenderView.h"
#include "text/KPTextTool.h"

namespace texttooltest {

constexpr int kPhotoWidth = 240;
constexpr int kPhotoHeight = 180;

inline std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// A ramp in every channel, opaque.
inline testsupport::Rgba photoPixel(int x, int y) {
  return {uint8_t(40 + x / 2), uint8_t(60 + y / 2), uint8_t(200 - x / 3 - y / 4), 255};
}

inline KPTextData text(const std::string& words, plat::Point center, double angle = 0, double scale = 0.4) {
  KPTextData item;
  item.setText(words);
  item.setCenter(center);
  item.setAngle(angle);
  item.setScale(scale);
  return item;
}

inline plat::Value itemsValue(const std::vector<KPTextData>& items) {
  plat::Value::Array array;
  for (const auto& item : items) array.push_back(item.getData());
  return plat::Value(std::move(array));
}

inline std::vector<std::string> wordsOf(const std::vector<std::shared_ptr<KPTextData>>& list) {
  std::vector<std::string> words;
  for (const auto& item : list) words.push_back(item->text());
  return words;
}

}  // namespace texttooltest

class TextToolScreenTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPTextTool::install();
    plat::ui::FeedbackGenerator::resetCounts();
  }

  // The canvas, then the photo layer (current) with these texts, on the
  // Tools page.
  void presentTextSession(const oZBlendInfo& placement = oZBlendInfoMakeDefault(),
                          const std::vector<KPTextData>& items = {}) {
    // The editor state is made after the driver, so that its display link
    // ticks on the driver's run loop.
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    texttooltest::store()->setTextToolEnableSnap(true);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    addWrittenLayer(layertest::paintedImage(40, 30,
                                            [](int, int) {
                                              return testsupport::Rgba{40, 90, 220, 255};
                                            }),
                    oZBlendInfoMakeDefault());
    photo = addWrittenLayer(layertest::paintedImage(texttooltest::kPhotoWidth, texttooltest::kPhotoHeight,
                                                    texttooltest::photoPixel),
                            placement);
    if (!items.empty()) {
      photo->setTextData(texttooltest::itemsValue(items));
      photo->serializeAttributes();
      KPTextData::drawTextItemsOnLayer(*photo);
    }
    testsupport::startHistory();
    screen->resetZoomForCurrentLayer();
    settle();
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
  }

  std::shared_ptr<KPToolsFrontPage> page() const {
    return std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
  }
  bool startText() {
    const auto tools = page();
    if (!tools) return false;
    for (const auto& category : tools->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == "Text") {
          tools->bottomStripFeatureSelected(*feature);
          settle(0.3);
          return tools->isRunning();
        }
    return false;
  }
  std::shared_ptr<KPTextRenderView> view() const {
    return std::dynamic_pointer_cast<KPTextRenderView>(page()->toolView());
  }
  static std::shared_ptr<KPTextRenderFilter> filter() {
    return std::dynamic_pointer_cast<KPTextRenderFilter>(oZAppData::getAppData()->currentFilter());
  }
  // Applies once the tool's queued dictionaries are drained.
  void accept() {
    for (int round = 0; round < 20 && page()->isRunning(); ++round) {
      page()->toolbarAccept();
      settle(0.1);
    }
    settle();
  }

  // View points <-> window points.
  plat::Point inWindow(plat::Point p) const { return view()->convertPointToView(p, nullptr); }
  plat::Point selectedCentre() const {
    const auto centre = view()->getCurrentTextData()->center();
    return KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(centre).value_or(
        centre);
  }
  // A one-finger touch through `points` (view points), one move each.
  void dragThrough(const std::vector<plat::Point>& points, int tapCount = 1) {
    const int id = driver->touchDown(inWindow(points.front()), tapCount);
    for (size_t i = 1; i < points.size(); ++i) driver->touchMove(id, inWindow(points[i]));
    driver->touchUp(id);
    settle(0.02);
  }
  // A drag from `from` by `step` per move, `moves` moves.
  void dragBy(plat::Point from, plat::Point step, int moves) {
    std::vector<plat::Point> points{from};
    for (int i = 1; i <= moves; ++i) points.push_back({from.x + step.x * i, from.y + step.y * i});
    dragThrough(points);
  }
  void tapAt(plat::Point p, int tapCount = 1) { dragThrough({p}, tapCount); }

  std::shared_ptr<KPLayer> photo;
};
