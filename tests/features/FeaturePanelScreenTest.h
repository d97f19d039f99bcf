#pragma once

// A feature's settings panel alone at the bottom of the headless phone
// screen, telling a recording host what it reports.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "features/FeatureScreenTest.h"
#include "features/KPToolSettings.h"
#include "features/KPToolView.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"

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

  // A feature's view, named by its stem ("KPGrain"), and its store group.
  struct PublishingView {
    std::string stem;
    std::set<std::string> keys;
    // Moves the group off its defaults; `isDefault` tells whether it is back.
    std::function<void()> change;
    std::function<bool()> isDefault;
  };
  // A new view publishes the row's keys, counting from 1, for a final
  // change; its release resets the group.
  static void expectPublishesAndResets(const PublishingView& row) {
    SCOPED_TRACE(row.stem);
    auto view = oZFeatureClassRegistry::makeView(row.stem + "View", {0, 0, 375, 500});
    ASSERT_TRUE(view);
    while (view->popParams()) {
    }
    row.change();
    oZAppData::getAppData()->featureSettings()->setFinalChange(true);
    view->publishParams();
    const auto published = view->popParams();
    ASSERT_TRUE(published);
    EXPECT_EQ(keysOf(*published), row.keys);
    EXPECT_EQ((*published)["paramID"].asInt(), 1) << "a new view counts from 1";
    EXPECT_FALSE(row.isDefault());
    view.reset();
    EXPECT_TRUE(row.isDefault()) << "the release resets the group";
  }

  std::shared_ptr<testsupport::RecordingSettingsHost> host =
      std::make_shared<testsupport::RecordingSettingsHost>();
};
