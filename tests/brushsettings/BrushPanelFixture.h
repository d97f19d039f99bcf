#pragma once

// The brush panels and the brush designer on a headless phone or tablet:
// a fresh tip library, preset libraries and brush snapshots for each test
// (a new run), the five panels registered, one panel shown at a time at
// the bottom of the screen telling a recording host, and screenshots
// beside the test program.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
#include "brushsettings/KPBrushChooser.h"
#include "brushsettings/KPBrushChooserDelegate.h"
#include "brushsettings/KPBrushSettings.h"
#include "brushsettings/KPBrushSettingsPanel.h"
#include "brushsettings/KPBrushSnapshot.h"
#include "core/oZImage.h"
#include "features/FeatureScreenTest.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/oZSlider.h"

namespace brushtest {

inline std::shared_ptr<oZFeatureSettingsStore> store() {
  return oZAppData::getAppData()->featureSettings();
}

// A drag of the panel's slider to `value`, start to release.
inline void dragSlider(KPToolSettings& panel, float value) {
  auto& slider = *panel.sliderView();
  panel.sliderValueWillChange(slider);
  slider.setValue(value);
  panel.sliderValueChanging(slider, value);
  panel.sliderValueChanged(slider, value);
}

// A custom tip of a plain opaque square; its name.
inline std::string addCustomTip() {
  oZImage square(24, 24);
  square.setAlpha(255);
  return KPBrushTipLib::getBrushTipLib()->addCustomBrushTip(square).value_or("");
}

class RecordingChooserDelegate : public KPBrushChooserDelegate {
 public:
  int added = 0;
  int removed = 0;
  void settingsAdded() override { ++added; }
  void settingsRemoved() override { ++removed; }
};

}  // namespace brushtest

class BrushPanelTest : public FeatureScreenTest {
 protected:
  void SetUp() override {
    FeatureScreenTest::SetUp();
    plat::ui::ViewAnimator::reset();
    startRun();
    KPBrushSettings::install();
  }

  void TearDown() override {
    close();
    startRun();
    plat::ui::ViewAnimator::reset();
    FeatureScreenTest::TearDown();
  }

  // What a new run starts with: no snapshots, libraries read afresh.
  static void startRun() {
    KPBrushChooser::releaseSharedInstance();
    KPBrushSnapshot::forgetAll();
    KPBrushTipLib::releaseSharedInstance();
    KPBrushSettingsLib::releaseSharedInstances();
  }

  void useTablet() {
    close();
    startDriver(kTablet, plat::InterfaceIdiom::Tablet);
  }

  // Makes the panel of that class as a host does and shows it at the bottom;
  // the fixture alone holds it, so close() releases it.
  template <class Panel = KPBrushSettingsPanel>
  Panel* open(const std::string& className) {
    close();
    auto made = std::dynamic_pointer_cast<Panel>(oZFeatureClassRegistry::makeSettings(className));
    EXPECT_TRUE(made) << className;
    if (!made) return nullptr;
    made->setDelegate(host);
    const auto bar = made->view();
    const plat::Size room = screen->view()->bounds().size;
    const double height = bar->frame().size.height;
    bar->setFrame({0, room.height - height, room.width, height});
    screen->view()->addSubview(bar);
    made->beginAppearanceTransition(true, false);
    made->endAppearanceTransition();
    driver->advance(0.3);
    panel = made;
    return made.get();
  }

  // Releases the shown panel, as the host does when the feature closes.
  void close() {
    if (!panel) return;
    panel->view()->removeFromSuperview();
    panel.reset();
    if (driver) driver->advance(0.3);
  }

  void shot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "brushsettings";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(driver->screenshotToPng(folder / (name + ".png")));
  }

  std::shared_ptr<testsupport::RecordingSettingsHost> host =
      std::make_shared<testsupport::RecordingSettingsHost>();
  std::shared_ptr<KPBrushSettingsPanel> panel;
};
