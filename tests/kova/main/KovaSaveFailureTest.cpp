// Saves that fail on the Kova main screen (a full or read-only data folder,
// made by failing every file write): the change is taken back, and an alert
// that stays until it is closed says so; a new project whose first layer
// cannot be saved is not left open empty.

#include "kova/main/KovaMaskFixture.h"
#include "platform/foundation/AtomicFile.h"
#include "support/SaveFailureShown.h"

namespace {

using plat::AtomicFile;

class KovaSaveFailureTest : public KovaMaskFixture {
 protected:
  void TearDown() override {
    AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::None);
    KovaMaskFixture::TearDown();
  }

  static void failWrites() { AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::BeforeRename); }
  static void letWritesThrough() { AtomicFile::setFaultPointForTesting(AtomicFile::FaultPoint::None); }

  // The alert is still up seconds later; closing it takes it away.
  void expectAlertThatStays(const std::string& message, const std::string& shot) {
    settle(5.0);
    const std::string shown = testsupport::saveFailureShown();
    EXPECT_TRUE(shown.starts_with(message)) << shown;
    screenshot(shot);
    testsupport::closeSaveFailure();
    settle(0.5);
    EXPECT_EQ(testsupport::saveFailureShown(), "");
  }
};

TEST_F(KovaSaveFailureTest, AnAddThatCannotBeSavedIsTakenBackWithAnAlertThatStays) {
  openTwoPhotos();
  failWrites();
  screen->addImageLayer(testsupport::flatPicture(80, 80, kBlue));
  finishAdd();
  letWritesThrough();
  EXPECT_EQ(layers().numberOfLayers(), 2);
  expectAlertThatStays(KPActionHistory::kUnsavedStepMessage, "add_not_saved_alert_phone");
}

TEST_F(KovaSaveFailureTest, AMaskStrokeThatCannotBeSavedIsTakenBackWithAnAlertThatStays) {
  openTwoPhotos();
  toggleMask();
  ASSERT_TRUE(section());
  const auto original = alphaOf(currentLayer()->image());
  failWrites();
  std::vector<plat::Point> points;
  for (int i = 0; i <= 12; ++i) points.push_back({0.2 + 0.05 * i, 0.5});
  stroke(points);
  // The stroke's files are written off the main thread: writes fail until
  // the failure has been seen.
  ASSERT_TRUE(runUntil([] { return !testsupport::saveFailureShown().empty(); }));
  letWritesThrough();
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  EXPECT_EQ(alphaOf(currentLayer()->image()), original) << "the stroke is taken back";
  expectAlertThatStays(oZMaskTool::kStepNotSavedMessage, "mask_stroke_not_saved_alert_phone");
}

TEST_F(KovaSaveFailureTest, ANewProjectWhoseFirstLayerCannotBeSavedGoesBackToTheSessionScreen) {
  presentIdle();
  failWrites();
  screen->photoBrowserLoadImageWithCropRectFixedSize(testsupport::flatPicture(160, 120, kBlue), {0, 0, 1, 1},
                                                     std::nullopt);
  finishAdd();
  letWritesThrough();
  EXPECT_EQ(layers().numberOfLayers(), 0);
  ASSERT_TRUE(runUntil([&] { return screen->sessionVC() && screen->presentedViewController(); }))
      << "the session screen is back";
  expectAlertThatStays(KPActionHistory::kUnsavedStepMessage, "new_project_not_saved_alert_phone");
}

}  // namespace
