/*
 * Checks the values a new KPMaskSettings starts with, both through the shared app data and on
 * objects built directly. The people-mask crop flag depends on the current device profile, so the
 * second test sets a profile before it constructs the settings.
 */
#include <gtest/gtest.h>

#include "core/oZAppData.h"
#include "masks/KPMaskSettings.h"
#include "platform/ui/DeviceProfile.h"
#include "support/EditorStateTest.h"

namespace {

using KPMaskSettingsTest = EditorStateTest;

TEST_F(KPMaskSettingsTest, EditorStateStartsFromTheDefaults) {
  const auto settings = oZAppData::getAppData()->maskSettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->brushSize(), 80);
  EXPECT_FLOAT_EQ(settings->brushSmoothness(), 0.1f);
  EXPECT_FALSE(settings->brushIsSoft());
  EXPECT_EQ(settings->magicWandThreshold(), 55);
  EXPECT_EQ(settings->smartBrushThreshold(), 55);
  EXPECT_EQ(settings->magicWandEdgeMode(), 1);
  EXPECT_TRUE(settings->lassoSelectInside());
  EXPECT_EQ(settings->ellipseType(), 0);
  EXPECT_FLOAT_EQ(settings->imageBrightness(), 0.5f);
  EXPECT_FLOAT_EQ(settings->imageContrast(), 0.5f);
  EXPECT_FLOAT_EQ(settings->peopleMaskMinScore(), 0.4f);
  EXPECT_FLOAT_EQ(settings->peopleMaskMaxScore(), 0.8f);
  EXPECT_EQ(settings->textString(), "Enter text");
  EXPECT_EQ(settings->textFont(), "Verdana-Bold");
  EXPECT_TRUE(settings->peopleMaskUseDIS());
  EXPECT_FALSE(settings->peopleMaskDisableCrop()) << "the desktop counts as a recent tablet";

  settings->setBrushSize(120);
  // Dropping the shared instance makes the next getAppData() build a new one. The settings are
  // fetched again because the local pointer still refers to the object changed to 120.
  oZAppData::releaseSharedInstance();
  EXPECT_EQ(oZAppData::getAppData()->maskSettings()->brushSize(), 80) << "nothing is kept across launches";
}

TEST_F(KPMaskSettingsTest, OlderHardwareSkipsTheFirstCropPass) {
  auto phone = plat::DeviceProfile::desktop();
  phone.idiom = plat::InterfaceIdiom::Phone;
  phone.modelIdentifier = "iPhone7,2";
  plat::DeviceProfile::setCurrent(phone);
  EXPECT_TRUE(KPMaskSettings().peopleMaskDisableCrop());
  // The same phone profile with a later model identifier turns the flag round, so the model
  // decides here and not the phone idiom.
  phone.modelIdentifier = "iPhone12,1";
  plat::DeviceProfile::setCurrent(phone);
  EXPECT_FALSE(KPMaskSettings().peopleMaskDisableCrop());
}

}  // namespace
