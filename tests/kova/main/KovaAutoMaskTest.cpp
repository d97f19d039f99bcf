// The mask section's Auto button: the remote service in the Kova edition
// against a loopback server, the on-device fallbacks, the no-network alert,
// and the sparkle cover that stays over the rectangle of the start.

#include <string>

#include "kova/main/KovaMaskFixture.h"
#include "masks/KPMaskSettings.h"
#include "platform/ui/AlertController.h"
#include "uikit/oZVirtualScrollView.h"

class KovaAutoMaskTest : public KovaMaskFixture {
 protected:
  void SetUp() override {
    useKovaEdition(server);
    KovaMaskFixture::SetUp();
  }

  // A blue picture with an orange box in its middle: a saliency map with an
  // object that a low score window keeps.
  static plat::graphics::Image objectPicture() {
    auto picture = testsupport::flatPicture(160, 120, kBlue);
    for (int y = 40; y < 80; ++y)
      for (int x = 50; x < 110; ++x) picture.setPixelAt(x, y, kOrange);
    return picture;
  }

  void openOnMask(bool objectLayer = false) {
    openTwoPhotos();
    if (objectLayer) {
      screen->addImageLayer(objectPicture());
      finishAdd();
      const auto settings = oZAppData::getAppData()->maskSettings();
      settings->setPeopleMaskMinScore(0.15f);
      settings->setPeopleMaskMaxScore(0.3f);
    }
    ASSERT_TRUE(oZAppData::getAppData()->isKovaVersion());
    configureService(server);
    waitForOnlineSetting();
    toggleMask();
    ASSERT_TRUE(section());
  }

  // Until the sparkle cover has gone.
  void finishRun() {
    ASSERT_TRUE(runUntil([&] { return !section()->twinkleCoverView()->superview(); }));
    settle(0.2);
  }

  testsupport::FakeHttpServer server;
};

TEST_F(KovaAutoMaskTest, TheRemoteServiceCutsTheLayerOutAsOneStepThatUndoes) {
  openOnMask();
  server.on("POST", kServicePath, testsupport::CannedResponse{200, halfMaskPng(), "image/png"});
  plat::Reachability::shared().setOverride(true);
  const auto before = alphaOf(currentLayer()->image());
  section()->autoButtonTapped();
  settle(0.05);
  EXPECT_TRUE(section()->twinkleCoverView()->superview()) << "the sparkles cover the screen at once";
  EXPECT_TRUE(section()->twinkleView());
  finishRun();
  EXPECT_EQ(serviceRequests(server), 1U);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1);
  const auto alpha = alphaOf(currentLayer()->image());
  EXPECT_EQ(alpha.front(), 255) << "left half kept";
  EXPECT_EQ(alpha.back(), 0) << "right half cut away";
  EXPECT_FALSE(section()->twinkleView());
  EXPECT_NE(toastText(), "Nothing found");
  section()->undo();
  drainSection();
  EXPECT_LE(maxDifference(alphaOf(currentLayer()->image()), before), 2);
}

TEST_F(KovaAutoMaskTest, WhatRunsDependsOnTheEditionTheChoiceAndTheNetwork) {
  openOnMask(true);
  server.on("POST", kServicePath, testsupport::CannedResponse{500, "", "text/plain"});
  struct Row {
    const char* what;
    KPBGRemovalType type;
    bool reachable;
    bool alert;
    size_t requests;
    bool found;
  };
  // Without model files the object mask finds nothing; the saliency mask,
  // which needs none, is tried after it only when no service was used.
  const Row rows[] = {
      {"no service chosen, no network: on-device, no alert", KPBGRemovalType::None, false, false, 0, true},
      {"service failing: the object mask instead, never saliency", KPBGRemovalType::Service2, true, false, 1,
       false},
      {"service chosen, no network: the alert first, then on-device", KPBGRemovalType::Service2, false, true,
       0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KPAppInfo::info().setBgRemoveType(row.type);
    plat::Reachability::shared().setOverride(row.reachable);
    const size_t requests = serviceRequests(server);
    oZInfoView::showMessage("");
    section()->autoButtonTapped();
    settle(0.05);
    const auto alert =
        std::dynamic_pointer_cast<plat::ui::AlertController>(screen->presentedViewController());
    EXPECT_EQ(bool(alert), row.alert);
    if (alert) {
      EXPECT_EQ(alert->title(), "No Internet Connection");
      EXPECT_FALSE(section()->twinkleCoverView()->superview()) << "nothing runs before the answer";
      ASSERT_TRUE(driver->pressAlertAction("Got it"));
      settle(0.05);
    }
    finishRun();
    EXPECT_EQ(serviceRequests(server) - requests, row.requests);
    EXPECT_EQ(maskHistory()->numberOfUndo(), row.found ? 1 : 0);
    EXPECT_EQ(toastText() == "Nothing found", !row.found) << "said after the cover has gone";
    if (row.found) {
      section()->undo();
      drainSection();
    }
  }
}

// Without model files and without a service only the saliency mask runs;
// on a flat photo its map is empty: the layer stays as it was, no step is
// recorded, and the screen says so once the sparkles have gone.
TEST_F(KovaAutoMaskTest, AMaskThatFindsNothingLeavesTheLayerAndSaysSo) {
  openOnMask();
  KPAppInfo::info().setBgRemoveType(KPBGRemovalType::None);
  const auto before = alphaOf(currentLayer()->image());
  const size_t documentSteps = documentHistory()->undoList().size();
  section()->autoButtonTapped();
  settle(0.05);
  ASSERT_TRUE(section()->twinkleCoverView()->superview());
  finishRun();
  EXPECT_EQ(toastText(), "Nothing found");
  screenshot("kova_auto_mask_nothing_found");
  EXPECT_EQ(alphaOf(currentLayer()->image()), before);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_EQ(documentHistory()->undoList().size(), documentSteps);
}

TEST_F(KovaAutoMaskTest, OutsideTheKovaEditionTheServiceIsNeverAsked) {
  plat::Bundle::setBundleIdentifierForTesting({});
  oZAppData::releaseSharedInstance();
  openTwoPhotos();
  ASSERT_FALSE(oZAppData::getAppData()->isKovaVersion());
  configureService(server);
  toggleMask();
  server.on("POST", kServicePath, testsupport::CannedResponse{200, halfMaskPng(), "image/png"});
  KPAppInfo::info().setBgRemoveType(KPBGRemovalType::Service2);
  plat::Reachability::shared().setOverride(true);
  section()->autoButtonTapped();
  finishRun();
  EXPECT_EQ(serviceRequests(server), 0U);
}

TEST_F(KovaAutoMaskTest, TheSparklesAreRenewedOverTheRectangleOfTheStart) {
  openOnMask();
  const auto shown = section();
  const plat::Rect start = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreenVisible();
  shown->startTwinkle();
  const auto first = shown->twinkleView();
  ASSERT_TRUE(first);
  settle(0.3);
  screenshot("mask-sparkle-cover-phone");
  EXPECT_EQ(first->frame(), start);
  screen->scrollView()->zoomInto({start.origin.x + 5, start.origin.y + 5});
  settle(KPMaskSection::kTwinkleInterval + 0.1);
  const auto renewed = shown->twinkleView();
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed, first) << "a new burst";
  EXPECT_FALSE(first->superview());
  EXPECT_EQ(renewed->frame(), start) << "over the rectangle of the start, whatever the zoom";
  shown->stopTwinkle();
  EXPECT_FALSE(shown->twinkleView());
  EXPECT_FALSE(shown->twinkleCoverView()->superview());
  settle(KPMaskSection::kTwinkleInterval * 2);
  EXPECT_FALSE(shown->twinkleView()) << "the timer has stopped";
}
