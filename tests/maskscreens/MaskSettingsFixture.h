#pragma once

// The mask settings sheet over the classic editor on a headless phone (or
// tablet): a host that records what the panels and containers report, the
// sheet or box opened on a chosen tool, knob drags through real touches and
// screenshots under screenshots/maskscreens.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classic/ClassicFixture.h"
#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "masks/KPMaskSettings.h"
#include "maskscreens/oZMaskSettings.h"
#include "maskscreens/oZMaskSettingsContainer_iPad.h"
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"
#include "maskscreens/oZMaskSettingsDelegate.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

class RecordingMaskSettingsHost : public oZMaskSettingsDelegate {
 public:
  void maskToolChanged(int64_t index) override { toolsChanged.push_back(index); }
  void maskParamsChanged() override { ++paramsChanged; }
  void maskContainerHidden() override { ++containersHidden; }

  std::vector<int64_t> toolsChanged;
  int paramsChanged = 0;
  int containersHidden = 0;
};

class MaskSettingsTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    host = std::make_shared<RecordingMaskSettingsHost>();
  }
  void TearDown() override {
    phone.reset();
    tablet.reset();
    application.reset();
    ClassicScreenTest::TearDown();
  }

  // The editor on a phone, touches passing the touch observers first.
  void presentPhone() { presentOn(kPhone, plat::InterfaceIdiom::Phone); }
  void presentTablet() { presentOn(kTablet, plat::InterfaceIdiom::Tablet); }
  void presentOn(plat::Size size, plat::InterfaceIdiom idiom) {
    present(size, idiom);
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    settings = oZAppData::getAppData()->maskSettings();
  }

  // The phone sheet shown on a tool.
  void openSheet(int tool) {
    oZAppData::getAppData()->setCurrentMaskToolIndex(tool);
    phone = plat::ui::ViewController::make<oZMaskSettingsContainer_iPhone>();
    phone->setDelegate(host);
    ASSERT_TRUE(phone->showHideSettings());
    settle(0.4);
  }
  void openBox(int tool, double centre = 300) {
    oZAppData::getAppData()->setCurrentMaskToolIndex(tool);
    tablet = plat::ui::ViewController::make<oZMaskSettingsContainer_iPad>();
    tablet->setDelegate(host);
    ASSERT_TRUE(tablet->showHideSettingsFrom(centre, [](bool) {}));
    settle(0.4);
  }
  template <typename Panel>
  std::shared_ptr<Panel> panelAs() {
    const auto& hosted = phone ? phone->mMaskSettings() : tablet->mMaskSettings();
    auto panel = std::dynamic_pointer_cast<Panel>(hosted);
    EXPECT_TRUE(panel) << "the hosted panel is not of the expected class";
    return panel;
  }

  static plat::Point centreOf(const plat::ui::View& view) {
    const plat::Rect bounds = view.bounds();
    return view.convertPointToView({bounds.midX(), bounds.midY()}, nullptr);
  }
  // Drags the knob by `dx` points through real touches; `lift` false keeps
  // the finger down and answers its touch id.
  int dragKnob(oZSlider& slider, double dx, bool lift = true) {
    const plat::Point knob = centreOf(*slider.thumbView());
    const int id = driver->touchDown(knob);
    driver->advance(0.05);
    driver->touchMove(id, {knob.x + dx / 2, knob.y});
    driver->advance(0.05);
    driver->touchMove(id, {knob.x + dx, knob.y});
    driver->advance(0.05);
    if (lift) {
      driver->touchUp(id);
      driver->advance(0.05);
    }
    return id;
  }
  // A slider moved to `value` as a drag reports it: start, move, release.
  static void slide(oZMaskSettings& panel, oZSlider& slider, float value) {
    panel.sliderValueWillChange(slider);
    slider.setValue(value);
    panel.sliderValueChanging(slider, value);
    panel.sliderValueChanged(slider, value);
  }

  void shot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "maskscreens";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver->screenshotToPng(folder / (name + ".png")));
  }

  std::unique_ptr<KPApplication> application;
  std::shared_ptr<KPMaskSettings> settings;
  std::shared_ptr<RecordingMaskSettingsHost> host;
  std::shared_ptr<oZMaskSettingsContainer_iPhone> phone;
  std::shared_ptr<oZMaskSettingsContainer_iPad> tablet;
};
