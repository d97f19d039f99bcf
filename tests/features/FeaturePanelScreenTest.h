#pragma once

// A feature's settings panel alone at the bottom of the headless phone
// screen, telling a recording host what it reports.

#include <memory>
#include <set>
#include <string>

#include "features/FeatureScreenTest.h"
#include "features/KPToolSettings.h"
#include "features/oZFeatureClassRegistry.h"

class FeaturePanelScreenTest : public FeatureScreenTest {
 protected:
  // The registered panel of that class name, shown as its host shows it.
  template <class Panel = KPToolSettings>
  std::shared_ptr<Panel> showSettings(const std::string& name) {
    auto panel = std::dynamic_pointer_cast<Panel>(oZFeatureClassRegistry::makeSettings(name));
    EXPECT_TRUE(panel) << name;
    if (!panel) return nullptr;
    panel->setDelegate(host);
    auto bar = panel->view();
    const double height = bar->frame().size.height;
    bar->setFrame({0, kPhone.height - height, kPhone.width, height});
    screen->view()->addSubview(bar);
    panel->showExtendedSettingsIfRequired();
    driver->advance(0.3);
    return panel;
  }

  // The keys of a published dictionary.
  static std::set<std::string> keysOf(const plat::Value& dictionary) {
    const auto keys = dictionary.getDictionary()->keys();
    return {keys.begin(), keys.end()};
  }

  std::shared_ptr<testsupport::RecordingSettingsHost> host =
      std::make_shared<testsupport::RecordingSettingsHost>();
};
