// The Kova-only "Light Wrap" tools record: offered only with the Kova
// interface on, its three classes made from their registered names, and its
// view publishing nothing but "mustRender" and "paramID" (the filter takes
// every value from the store) and resetting the group when released.

#include "colortools/ColourToolFixture.h"
#include "core/oZSettings.h"
#include "effects/light/KPLightWrapFilter.h"
#include "effects/light/KPLightWrapSettings.h"
#include "effects/light/KPLightWrapTools.h"
#include "features/KPToolView.h"
#include "features/oZEditFeature.h"
#include "features/oZFeatureClassRegistry.h"

namespace {

std::shared_ptr<const oZEditFeature> lightWrapRecord() {
  const auto tools = oZAppData::getAppData()->toolFeatures();
  if (!tools) return nullptr;
  for (const auto& feature : *tools)
    if (feature && feature->name() == "Light Wrap") return feature;
  return nullptr;
}

}  // namespace

class LightWrapKovaRecordTest : public ColourToolTest {
 protected:
  void SetUp() override {
    ColourToolTest::SetUp();
    KPLightWrapTools::install();
  }
  void TearDown() override {
    oZSettings::getSettings().setUseKovaUI(false);
    ColourToolTest::TearDown();
  }
};

TEST_F(LightWrapKovaRecordTest, OnlyTheKovaInterfaceOffersTheRecordWhoseClassesAreRegistered) {
  const auto app = oZAppData::getAppData();
  app->initToolsFeatures();
  EXPECT_FALSE(lightWrapRecord()) << "classic interface";
  oZSettings::getSettings().setUseKovaUI(true);
  app->initToolsFeatures();
  const auto record = lightWrapRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->icon(), "layerSectionLightWrap");
  EXPECT_TRUE(
      std::dynamic_pointer_cast<KPLightWrapFilter>(oZFeatureClassRegistry::makeFilter(record->core())));
  EXPECT_TRUE(std::dynamic_pointer_cast<KPLightWrapSettings>(
      oZFeatureClassRegistry::makeSettings(record->settings())));

  store()->setLightWrapOpacity(0.4f);
  {
    const auto view = oZFeatureClassRegistry::makeView(record->view(), {0, 0, 100, 100});
    ASSERT_TRUE(view);
    store()->setFinalChange(true);
    view->publishParams();
    const auto params = view->popParams();
    ASSERT_TRUE(params && params->getDictionary());
    const auto keys = params->getDictionary()->keys();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()),
              (std::set<std::string>{"mustRender", "paramID"}));
    EXPECT_EQ(params->find("paramID")->asInt(), 1);
  }
  EXPECT_FLOAT_EQ(store()->lightWrapOpacity(), 1.0f) << "released view resets the group";
}
