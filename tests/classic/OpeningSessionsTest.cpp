#include <fstream>

#include "LayerPanelFixture.h"
#include "document/KPSession.h"
#include "document/KPSessionViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/AlertController.h"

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

TEST_F(OpeningSessionsTest, AReloadWithoutHistoryStartsItAndADamagedLayerIsReportedButKept) {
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
}

TEST_F(OpeningSessionsTest, DeletingTheOpenSessionEmptiesTheCanvasAndClosingAboutOnNothingOpensTheBrowser) {
  makeTwoLayerSession();
  screen->photoBrowserCurrentSessionDeleted();
  EXPECT_EQ(layers().numberOfLayers(), 0);
  EXPECT_EQ(screen->imageView()->alpha(), 0);
  screen->aboutViewControllerClosed();
  settle(1.0);
  EXPECT_TRUE(screen->sessionsViewController());
  screen->photoBrowserCancelled();
  EXPECT_FALSE(screen->isAddingLayer());
}
