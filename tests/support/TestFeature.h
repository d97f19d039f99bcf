#pragma once

// A small feature for tests of the feature framework, registered under
// "KPTestFilter", "KPTestView" and "KPTestSettings": the view publishes
// "clarityAmount" and "clarityRadius"; the panel has the categories
// "Amount" and "Radius" over those two values, and answers for a slow
// category (Radius when `slowRadius`) and a non-continuous one (Radius when
// `steppedRadius`); its extended panel holds a slider and two labels.

#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "features/KPToolExtendedSettings.h"
#include "features/KPToolSettingsDelegate.h"
#include "features/KPToolSettingsExtendedBase.h"
#include "features/KPToolView.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPFilterProjector.h"
#include "uikit/oZSlider.h"

namespace testsupport {

class TestFeatureFilter : public KPFilterProjector {};

class TestFeatureView : public KPToolView {
 public:
  void publishParams() override { publishStoreKeys({"clarityAmount", "clarityRadius"}); }

 protected:
  using KPToolView::KPToolView;
  TestFeatureView() = default;
};

class TestExtendedSettings : public KPToolExtendedSettings {
 public:
  int syncs = 0;
  std::shared_ptr<oZSlider> slider;
  std::vector<std::shared_ptr<plat::ui::View>> labels;
  void syncSliders() override { ++syncs; }

 protected:
  TestExtendedSettings() = default;
  void viewDidLoad() override {
    KPToolExtendedSettings::viewDidLoad();
    slider = plat::ui::View::make<oZSlider>(plat::Rect{20, 60, 300, 40});
    for (double x : {20.0, 200.0}) {
      auto label = plat::ui::View::make<plat::ui::View>(plat::Rect{x, 15, 120, 30});
      label->setBackgroundColor(plat::graphics::Color{0.8, 0.5, 0.2, 1});
      label->setAlpha(0.7);
      labels.push_back(label);
      view()->addSubview(label);
    }
    view()->addSubview(slider);
  }
};

class TestFeatureSettings : public KPToolSettingsExtendedBase {
 public:
  bool withExtended = true;
  bool withNames = true;
  bool slowRadius = false;
  bool steppedRadius = false;
  std::vector<std::string> calls;

  std::optional<std::vector<std::string>> getSettingNames() override {
    if (!withNames) return std::nullopt;
    return std::vector<std::string>{"Amount", "Radius"};
  }
  void updateSlider() override {
    auto store = oZAppData::getAppData()->featureSettings();
    sliderView()->setValue(mCurrentCatagory == 0 ? store->clarityAmount() : store->clarityRadius());
  }
  void updateSettings() override {
    auto store = oZAppData::getAppData()->featureSettings();
    const float value = sliderView()->value();
    mCurrentCatagory == 0 ? store->setClarityAmount(value) : store->setClarityRadius(value);
  }
  bool isSliderContinousForSection(int64_t section) override { return !(steppedRadius && section == 1); }
  bool showWaitCursorForSection(int64_t section) override { return slowRadius && section == 1; }
  void willUpdateSettings() override { calls.push_back("willUpdate"); }
  void didUpdateSettings() override { calls.push_back("didUpdate"); }
  void finishSettings() override {
    KPToolSettingsExtendedBase::finishSettings();
    calls.push_back("finish");
  }
  std::shared_ptr<KPToolExtendedSettings> createSettings() override {
    if (!withExtended) return nullptr;
    return plat::ui::ViewController::make<TestExtendedSettings>();
  }

 protected:
  TestFeatureSettings() = default;
};

// A host that records what the panel tells it, with the store's finalChange
// at each call ("changing:0", "changed:1", "apply", "cancel").
class RecordingSettingsHost : public KPToolSettingsDelegate {
 public:
  std::vector<std::string> calls;
  void toolSettingsParamsChanging() override { calls.push_back("changing:" + flag()); }
  void toolSettingsParamsChanged() override { calls.push_back("changed:" + flag()); }
  bool handlesToolSettingsApply() const override { return true; }
  void toolSettingsApply() override { calls.push_back("apply"); }
  bool handlesToolSettingsCancel() const override { return true; }
  void toolSettingsCancel() override { calls.push_back("cancel"); }

 private:
  static std::string flag() { return oZAppData::getAppData()->featureSettings()->finalChange() ? "1" : "0"; }
};

// Registers the three classes and answers a record naming them.
inline oZEditFeature registerTestFeature() {
  oZFeatureClassRegistry::registerFilter("KPTestFilter",
                                         [] { return std::make_shared<TestFeatureFilter>(); });
  oZFeatureClassRegistry::registerView(
      "KPTestView", [](plat::Rect frame) { return plat::ui::View::make<TestFeatureView>(frame); });
  oZFeatureClassRegistry::registerSettings(
      "KPTestSettings", [] { return plat::ui::ViewController::make<TestFeatureSettings>(); });
  oZEditFeature feature;
  feature.setCore("KPTestFilter");
  feature.setView("KPTestView");
  feature.setSettings("KPTestSettings");
  feature.setName("Test");
  feature.setIcon("editAdjustClarity");
  return feature;
}

}  // namespace testsupport
