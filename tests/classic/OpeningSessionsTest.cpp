#include <fstream>

#include "LayerPanelFixture.h"
#include "document/KPSession.h"
#include "document/KPSessionViewController.h"
#include "gpu/KPMetalImageView.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"
#include "screens/KPAboutViewController.h"
#include "screens/KPAboutWrapper.h"

namespace {

plat::graphics::Image solidPicture(int width, int height, plat::graphics::Rgba8 colour) {
  plat::graphics::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelAt(x, y, colour);
  return image;
}

}  // namespace

class OpeningSessionsTest : public LayerPanelTest {
 protected:
  void TearDown() override {
    if (screen && screen->presentedViewController()) screen->dismissViewControllerAnimatedCompletion(false);
    KPSessionViewController::releaseSharedContainer();
    LayerPanelTest::TearDown();
  }

  // A new document of two pictures, made as the picker would make it.
  void makeTwoLayerSession() {
    present(kPhone, plat::InterfaceIdiom::Phone, false);
    oZCommon::setSessionFolder("");
    for (const auto& [w, h, colour] : {std::tuple{60, 40, plat::graphics::Rgba8{40, 90, 220, 255}},
                                       std::tuple{20, 20, plat::graphics::Rgba8{250, 140, 30, 255}}}) {
      screen->photoBrowserLoadImageWithCropRectFixedSize(solidPicture(w, h, colour), {0, 0, 1, 1},
                                                         std::nullopt);
      settle(0.6);
    }
    ASSERT_EQ(layers().numberOfLayers(), 2);
  }
  static std::filesystem::path sessionFile(const std::string& name) {
    return oZCommon::getLibraryPathForFileForSession(name, true);
  }
  // Reopens the session and stops at the moment it has been read but not
  // yet drawn. The reading and the next frame may fall in one step of the
  // clock: then the session is reopened again, starting a little later
  // against the frames. False when no such moment came (the test then cannot
  // check what it asks).
  bool reloadUntilReadButNotDrawn() {
    for (const double shift : {0.0, 0.004, 0.008, 0.012}) {
      driver->advance(shift);
      screen->reloadLastSession();
      const int framesBefore = screen->renderCount();
      for (double waited = 0; waited < 1.0 && screen->renderCount() == framesBefore; waited += 0.001) {
        driver->advance(0.001);
        if (layers().numberOfLayers() > 0 && screen->renderCount() == framesBefore) return true;
      }
      settle(0.5);
    }
    return false;
  }
  std::string presentedAlertTitle() const {
    const auto alert =
        std::dynamic_pointer_cast<plat::ui::AlertController>(plat::ui::ViewController::topMostController());
    return alert ? alert->title() : "";
  }
};

TEST_F(OpeningSessionsTest, TheProjectJSONIsWrittenOnlyForLayersAndNothingIsClaimedWhenItCannotBe) {
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  EXPECT_FALSE(ViewController::createProjectJSONFile());
  const auto tmp = plat::Paths::temporaryDirectory();
  EXPECT_TRUE(!std::filesystem::exists(tmp) || std::filesystem::is_empty(tmp));

  addTwoLayers();
  const auto written = ViewController::createProjectJSONFile();
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->filename().string().starts_with("KPProject_"));
  EXPECT_EQ(written->extension(), ".vjt");
  std::ifstream in(*written);
  const auto json = plat::Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(json);

  std::filesystem::remove_all(tmp);
  std::ofstream(tmp) << "a file where the folder should be";
  EXPECT_FALSE(ViewController::createProjectJSONFile()) << "a failed write returns no path";
  std::filesystem::remove(tmp);
}

TEST_F(OpeningSessionsTest, AStartWithoutALastSessionOpensTheSessionBrowser) {
  for (const auto& [size, idiom, name] :
       {std::tuple{kPhone, plat::InterfaceIdiom::Phone, "session_browser_start_phone"},
        std::tuple{kTablet, plat::InterfaceIdiom::Tablet, "session_browser_start_tablet"}}) {
    present(size, idiom, false);
    oZAppData::getAppData()->setLoadingLastSession(true);
    testsupport::markWhatsNewShown();
    screen->openBrowserOrLastSession();
    settle(1.0);
    ASSERT_TRUE(screen->sessionsViewController());
    EXPECT_EQ(screen->presentedViewController(), screen->sessionsViewController());
    EXPECT_FALSE(screen->sessionsViewController()->showCancelButton()) << "no document to go back to";
    EXPECT_EQ(screen->photoPermissionReason(), ViewController::kReasonNewSession);
    screenshot(name);
    screen->dismissViewControllerAnimatedCompletion(false);
    KPSessionViewController::releaseSharedContainer();
  }
}

TEST_F(OpeningSessionsTest, AReloadWithoutHistoryStartsItAndDamageIsReported) {
  makeTwoLayerSession();
  std::filesystem::remove(sessionFile("historyFile"));
  screen->reloadLastSession();
  settle(1.0);
  ASSERT_EQ(layers().numberOfLayers(), 2);
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  EXPECT_TRUE(history()->undoList().empty());
  EXPECT_EQ(currentActionType(), KPAction::kLoadVdl);
  EXPECT_FALSE(screen->pauseRender());
  EXPECT_EQ(presentedAlertTitle(), "");

  const auto path = layers().layerAtIndex(1)->getImagePathForRead();
  ASSERT_TRUE(path);
  std::filesystem::remove(*path);
  screen->reloadLastSession();
  settle(1.0);
  EXPECT_EQ(presentedAlertTitle(), "Corrupted project");
  EXPECT_EQ(layers().numberOfLayers(), 2) << "what could be read stays open";
  EXPECT_NE(layertest::analyticsLog().find("corrupted_project"), std::string::npos);
  screenshot("reload_corrupted_phone");
  ASSERT_TRUE(driver->pressAlertAction("Okay"));

  // A stack file that does not decode is reported too, not opened as a new, empty session.
  std::ofstream(sessionFile("layerStack"), std::ios::binary | std::ios::trunc) << "not an archive";
  screen->reloadLastSession();
  settle(1.0);
  EXPECT_EQ(presentedAlertTitle(), "Corrupted project");
  EXPECT_EQ(layers().numberOfLayers(), 0);
  ASSERT_TRUE(driver->pressAlertAction("Okay"));
}

// A reopened session stays under its "Reloading..." cover until the canvas
// has drawn its layers: the screen never shows the bare canvas without a
// sign of work in between, and the cover goes with the first frame.
TEST_F(OpeningSessionsTest, AReloadKeepsItsCoverUntilTheFirstFrame) {
  makeTwoLayerSession();
  const int framesBefore = screen->renderCount();
  screen->reloadLastSession();
  bool sawCover = false;
  for (double waited = 0; waited < 1.0; waited += 0.002) {
    driver->advance(0.002);
    const bool covered = oZAppCoverView::isCovered();
    sawCover = sawCover || covered;
    if (!covered && screen->renderCount() == framesBefore) {
      screenshot("reload_bare_canvas");
      FAIL() << "uncovered " << waited << " s into the reload before a frame was drawn";
    }
    if (!covered && sawCover) break;
  }
  EXPECT_TRUE(sawCover);
  EXPECT_FALSE(oZAppCoverView::isCovered()) << "the first frame took the cover down";
  EXPECT_GT(screen->renderCount(), framesBefore);
  settle(0.5);
  screenshot("reload_first_frame");
}

// The cover kept for the first frame never outstays its reload: another
// operation's cover takes its place at once (and that frame leaves the new
// cover alone), and a screen closed before its first frame takes its cover
// with it, so the next screen's operations show their own.
TEST_F(OpeningSessionsTest, AReloadsCoverGivesWayToTheNextCoverAndGoesWithItsScreen) {
  makeTwoLayerSession();
  ASSERT_TRUE(reloadUntilReadButNotDrawn());
  ASSERT_TRUE(oZAppCoverView::isCovered());
  oZAppCoverView::coverAppWithMessageShowActivity("Matching...", true);
  const auto matching = oZAppCoverView::currentCover();
  ASSERT_TRUE(matching);
  EXPECT_EQ(matching->getMessageLabel()->text(), "Matching...");
  const int framesBefore = screen->renderCount();
  settle(0.3);
  ASSERT_GT(screen->renderCount(), framesBefore);
  EXPECT_TRUE(oZAppCoverView::isCovered()) << "the reload's first frame left the newer cover up";
  EXPECT_EQ(oZAppCoverView::currentCover(), matching);
  screenshot("reload_cover_replaced");
  oZAppCoverView::uncover();
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::currentCover());

  ASSERT_TRUE(reloadUntilReadButNotDrawn());
  ASSERT_TRUE(oZAppCoverView::isCovered());
  screen.reset();
  driver.reset();
  startDriver();
  showScreen();
  EXPECT_FALSE(oZAppCoverView::isCovered()) << "the closed screen's cover is still counted";
  EXPECT_FALSE(oZAppCoverView::currentCover());
  oZAppCoverView::coverAppWithMessageShowActivity("Matching...", true);
  const auto next = oZAppCoverView::currentCover();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->getMessageLabel()->text(), "Matching...");
  EXPECT_EQ(next->window(), &driver->window());
  settle(0.15);
  screenshot("reload_cover_next_screen");
  oZAppCoverView::uncover();
  settle(0.5);
  EXPECT_FALSE(oZAppCoverView::currentCover());
}

// A mask edit left unfinished (its steps on disk, nothing in the history)
// is rebuilt from the start mask and the steps when the project is reopened,
// becomes one "Edit Mask" step, and stays in the layer's files after that.
TEST_F(OpeningSessionsTest, AnUnfinishedMaskEditIsRebuiltFromItsStepsAndBecomesOneEditMaskStep) {
  using layertest::Rgba;
  makeTwoLayerSession();
  const auto masks = oZAppData::getAppData()->maskHistory();
  ASSERT_TRUE(masks);
  const auto target = layers().layerAtIndex(0);
  layers().setCurrentLayerIndex(0);
  // The mask as the edit began: the left half cut away. The layer itself is
  // opaque, so only a rebuild from these files can give the inverse.
  masks->setStartMask(layertest::paintedImage(60, 40, [](int x, int) {
    return Rgba{0, 0, 0, uint8_t(x < 30 ? 0 : 255)};
  }));
  masks->setStartMaskModified(true);
  masks->serializeStartMask();
  masks->waitForWrites();
  masks->setEditingMaskLayerID(target->layerID());
  oZMaskTool().invertMask();
  ASSERT_EQ(masks->numberOfUndo(), 1);
  const size_t stepsBefore = history()->undoList().size();

  const auto expectRebuilt = [&](const std::string& when) {
    const auto layer = layers().layerAtIndex(0);
    ASSERT_TRUE(layer) << when;
    EXPECT_EQ(layertest::pixelOf(layer->image(), 5, 20)[3], 255) << when;
    EXPECT_EQ(layertest::pixelOf(layer->image(), 50, 20)[3], 0) << when;
  };
  screen->reloadLastSession();
  settle(1.0);
  expectRebuilt("reopened");
  ASSERT_TRUE(history()->currentAction());
  EXPECT_EQ(history()->currentAction()->actionName(), "Edit Mask");
  EXPECT_EQ(currentActionType(), KPAction::kImageEdit);
  EXPECT_EQ(history()->undoList().size(), stepsBefore + 1);
  // The reopened project's own mask history, emptied.
  const auto reopenedMasks = oZAppData::getAppData()->maskHistory();
  EXPECT_EQ(reopenedMasks->numberOfUndo(), 0);
  EXPECT_EQ(reopenedMasks->editingMaskLayerID(), oZMaskHistory::kNoLayer);
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  EXPECT_EQ(presentedAlertTitle(), "");

  // Reopened again: nothing left to rebuild, the layer's own files say it.
  screen->reloadLastSession();
  settle(1.0);
  expectRebuilt("reopened again");
  EXPECT_EQ(history()->undoList().size(), stepsBefore + 1);
  EXPECT_EQ(presentedAlertTitle(), "");
}

TEST_F(OpeningSessionsTest, DeletingTheOpenSessionEmptiesTheCanvasAndClosingAboutOnNothingOpensTheBrowser) {
  makeTwoLayerSession();
  screen->photoBrowserCurrentSessionDeleted();
  EXPECT_EQ(layers().numberOfLayers(), 0);
  EXPECT_EQ(screen->imageView()->alpha(), 0);
  screen->settings();
  settle(0.6);
  ASSERT_TRUE(screen->aboutViewController());
  EXPECT_EQ(screen->presentedViewController(), screen->aboutViewController());
  screen->aboutViewController()->aboutViewController()->close();
  settle(1.0);
  EXPECT_FALSE(screen->aboutViewController());
  EXPECT_TRUE(screen->sessionsViewController()) << "closing the about screen over nothing opens the browser";
  screen->photoBrowserCancelled();
  EXPECT_FALSE(screen->isAddingLayer());
}
