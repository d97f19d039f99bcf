/*
 * Checks that start-up leaves one feature settings store, handed out as the same object each time
 * with its first values in place.
 */
#include <gtest/gtest.h>

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "support/EditorStateTest.h"

namespace {

using FeatureSettingsAppDataTest = EditorStateTest;

TEST_F(FeatureSettingsAppDataTest, EditorStateMakesTheOneStoreAtStartUp) {
  const std::shared_ptr<oZFeatureSettingsStore> store = oZAppData::getAppData()->featureSettings();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(oZAppData::getAppData()->featureSettings(), store);
  EXPECT_EQ(store->paintBrushSize(), 20);
  // Read from the settings, so another scheme colour doesn't break the test.
  EXPECT_EQ(store->colorizeColor(), oZSettings::getSettings().getSchemeColorPrimary());
  EXPECT_FALSE(store->finalChange());
}

}  // namespace
