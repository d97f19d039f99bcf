/*
 * Checks how a feature record turns class names into a filter, a view and a settings panel, and
 * how the view hands parameters on. Parameters reach the view's queue by a direct push, by a
 * layout pass or by publishing the shared settings store, and leave it through popParams in the
 * order they came. The publishing test moves time with the headless driver, because publishing is
 * throttled by the time since the last one. Both suites share one fixture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "FeatureScreenTest.h"
#include "features/oZFeatureClassRegistry.h"

namespace {

using FeatureRecordTest = FeatureScreenTest;
using ToolViewTest = FeatureScreenTest;

TEST_F(FeatureRecordTest, MakesFreshInstancesOfItsNamedClasses) {
  const plat::Rect overlay{0, 0, 300, 200};
  auto filter = feature.createFilter();
  auto view = feature.createView(overlay);
  auto settings = feature.createSettings();
  // The casts also fail on a null pointer, so these lines cover a missing instance as well as one
  // of the wrong class.
  ASSERT_TRUE(std::dynamic_pointer_cast<testsupport::TestFeatureFilter>(filter));
  ASSERT_TRUE(std::dynamic_pointer_cast<testsupport::TestFeatureView>(view));
  ASSERT_TRUE(std::dynamic_pointer_cast<testsupport::TestFeatureSettings>(settings));
  EXPECT_EQ(view->frame(), overlay);
  // The first instances are still held here, so a new one cannot reuse their address and the
  // comparison is meaningful.
  EXPECT_NE(feature.createFilter(), filter);
  EXPECT_NE(feature.createView(overlay), view);
  EXPECT_NE(feature.createSettings(), settings);
}

TEST_F(FeatureRecordTest, UnknownClassNamesYieldNothing) {
  // Works on a copy, so the fixture's record keeps its valid names.
  oZEditFeature unknown = feature;
  unknown.setCore("KPNoSuchFilter");
  unknown.setView("KPNoSuchView");
  unknown.setSettings("KPNoSuchSettings");
  EXPECT_EQ(unknown.createFilter(), nullptr);
  EXPECT_EQ(unknown.createView({}), nullptr);
  EXPECT_EQ(unknown.createSettings(), nullptr);
}

TEST_F(FeatureRecordTest, DisplayNameIsTheLongNameWhenSet) {
  EXPECT_EQ(feature.displayName(), "Test");
  feature.setNameLong("Test Feature");
  EXPECT_EQ(feature.displayName(), "Test Feature");
}

TEST_F(ToolViewTest, QueueIsFirstInFirstOutAndEmptyPopsNothing) {
  auto view = feature.createView({});
  EXPECT_FALSE(view->hasParamInQueue());
  EXPECT_FALSE(view->popParams());
  for (int i = 1; i <= 3; ++i) view->pushParams(plat::Value::dictionary({{"n", i}}));
  EXPECT_TRUE(view->hasParamInQueue());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(view->popParams()->find("n")->asInt(), i);
  EXPECT_FALSE(view->hasParamInQueue());
}

TEST_F(ToolViewTest, QueueTakesPushesAndPopsFromManyThreads) {
  auto view = feature.createView({});
  constexpr int kPerThread = 500;
  std::vector<std::thread> pushers;
  for (int t = 0; t < 4; ++t) {
    pushers.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) view->pushParams(plat::Value::dictionary());
    });
  }
  int popped = 0;
  // Pops while the pushers are still running. An empty pop is normal and is not counted; the loop
  // ends once all 4 * 500 = 2000 entries have come out.
  while (popped < 4 * kPerThread) {
    if (view->popParams()) ++popped;
  }
  for (auto& pusher : pushers) pusher.join();
  EXPECT_FALSE(view->hasParamInQueue());
}

TEST_F(ToolViewTest, LayoutPassPushesAnEmptyDictionary) {
  auto view = feature.createView({0, 0, 200, 100});
  screen->view()->addSubview(view);
  // One frame is enough for the layout pass that the newly added view needs.
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  auto params = view->popParams();
  ASSERT_TRUE(params);
  EXPECT_TRUE(params->isDictionary());
  EXPECT_TRUE(params->getDictionary()->empty());
}

TEST_F(ToolViewTest, PublishingIsThrottledButNeverDropsAFinalChange) {
  auto view = feature.createView({});
  auto store = oZAppData::getAppData()->featureSettings();
  store->setFinalChange(false);
  store->setClarityAmount(0.25f);
  view->publishParams();  // the first change always goes out
  driver->advance(0.020);
  store->setClarityAmount(0.5f);
  view->publishParams();  // 20 ms later: published
  driver->advance(0.005);
  store->setClarityAmount(0.6f);
  view->publishParams();  // 5 ms later: throttled
  driver->advance(0.001);
  // The calls fall at 0, 20, 25 and 26 ms. The last is only 6 ms after the one published at 20, so
  // it passes because it is final and not because enough time went by.
  store->setFinalChange(true);
  store->setClarityAmount(0.7f);
  view->publishParams();  // final, 1 ms later: published

  struct Expected {
    double amount;
    bool mustRender;
  };
  // The throttled 0.6 is missing: its value is skipped, not queued for later. Only the final
  // change asks for a render.
  const std::vector<Expected> expected{{0.25, false}, {0.5, false}, {0.7, true}};
  // Starting from 0 makes the first ID at least 1, and each later one must be greater than the one
  // before.
  int64_t lastID = 0;
  for (const auto& want : expected) {
    auto params = view->popParams();
    ASSERT_TRUE(params);
    EXPECT_NEAR(params->find("clarityAmount")->asDouble(), want.amount, 1e-6);
    EXPECT_TRUE(params->find("clarityRadius"));
    EXPECT_EQ(params->find("mustRender")->asBool(), want.mustRender);
    const int64_t id = params->find("paramID")->asInt();
    EXPECT_GT(id, lastID);
    lastID = id;
  }
  EXPECT_FALSE(view->hasParamInQueue());
}

TEST_F(ToolViewTest, BaseHooksAnswerTheDefaults) {
  auto view = feature.createView({});
  EXPECT_FALSE(view->isTextEditor());
  EXPECT_FALSE(view->isShapeEditor());
  EXPECT_FALSE(view->enableSingleTouchPan());
  EXPECT_FALSE(view->customButtonPressed(3));
  EXPECT_TRUE(view->getEditedText().empty());
  EXPECT_TRUE(view->getEditedShapes().empty());
  EXPECT_TRUE(view->isZoomable());
  EXPECT_FALSE(view->isUserInteractionEnabled());
}

}  // namespace
