// The classic editor from a cold start on a fresh data folder: the session
// browser, a new project from a library photo, a second photo through the
// add-layer menu, undo and redo, and the project reopened by "LastSession"
// in a fresh editor state.

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ClassicFixture.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "core/oZImage.h"
#include "document/KPActionHistory.h"
#include "document/KPSession.h"
#include "document/KPSessionBrowserContainer.h"
#include "document/KPSessionViewController.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "io/photos/YBGridViewCell.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "io/photos/oZPhotoGridView.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/main/KPLauncherViewController.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "transform/oZCropViewController.h"
#include "uikit/YBBlurButton.h"

using Picker = KPPhotoBrowserViewController;
using plat::ui::IndexPath;

namespace {

constexpr const char* kLibrary = R"({
  "authorization": "authorized",
  "assets": [
    {"id": "base", "width": 300, "height": 200, "color": [40, 90, 220, 255], "created": 1},
    {"id": "top", "width": 120, "height": 120, "color": [250, 140, 30, 255], "created": 2}]
})";

using Rgba = std::array<int, 4>;

Rgba pixel(const oZImage& image, int x, int y) {
  const uint8_t* p = image.getPixelY(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// The composite on the CPU: the base colour over the canvas, the top square
// where its centred 80 % fit places it. Pixels within two of an edge are
// left out (the GPU filters them).
::testing::AssertionResult matchesReference(const oZImage& image, const Rgba& base,
                                            const std::optional<Rgba>& top, int slack) {
  const int w = static_cast<int>(image.size().width);
  const int h = static_cast<int>(image.size().height);
  // 120 x 120 fitted into 300 x 200 is 200 x 200; 80 % is 160 x 160, centred.
  const double left = (w - 0.8 * h) / 2, right = (w + 0.8 * h) / 2, upper = 0.1 * h, lower = 0.9 * h;
  for (int y = 0; y < h; y += 3) {
    for (int x = 0; x < w; x += 3) {
      const bool nearEdge = std::abs(x - left) < 2 || std::abs(x - right) < 2 || std::abs(y - upper) < 2 ||
                            std::abs(y - lower) < 2;
      if (nearEdge) continue;
      const bool inside = top && x > left && x < right && y > upper && y < lower;
      const Rgba want = inside ? *top : base;
      const Rgba got = pixel(image, x, y);
      for (size_t c = 0; c < 4; ++c) {
        if (std::abs(got[c] - want[c]) > slack)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " channel " << c << " is "
                                               << got[c] << ", the reference " << want[c];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

class ClassicEndToEndTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    plat::ui::ViewAnimator::reset();
    library =
        plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kLibrary), folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    KPPhotoLibraryManager::resetShared();
  }

  void TearDown() override {
    closeEditor();
    Picker::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    KPPhotoLibraryManager::resetShared();
    plat::photos::PhotoLibrary::setShared(nullptr);
    plat::ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // The window as the program starts it: the launcher, which presents the
  // classic screen and makes its start-up decision.
  void startEditor(plat::Size size, plat::InterfaceIdiom idiom) {
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    KPDataUIInterface::create();
    launcher = plat::ui::ViewController::make<KPLauncherViewController>();
    driver->window().setRootViewController(launcher);
    driver->advance(0.5);
    ASSERT_TRUE(launcher->mainScreen());
  }

  void closeEditor() {
    Picker::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    launcher.reset();
    driver.reset();
  }

  std::shared_ptr<ViewController> editor() const { return launcher->mainScreen(); }
  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }

  bool waitUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 600; ++round) {
      if (done()) return true;
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }

  // Taps the photo in the Photos source's grid of `picker` and accepts the crop dialog.
  void pickPhoto(const std::shared_ptr<Picker>& picker, int64_t item) {
    ASSERT_TRUE(waitUntil([&] {
      const auto source =
          std::dynamic_pointer_cast<oZPhotoBrowserContainer>(Picker::cachedSource(Picker::kTypePhotos));
      const auto grid = source && source->browserView() ? source->browserView()->grid() : nullptr;
      return grid && grid->album() && grid->fetchedAssets().count() == 2 &&
             grid->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0));
    }));
    driver->advance(0.3);
    const auto source =
        std::dynamic_pointer_cast<oZPhotoBrowserContainer>(Picker::cachedSource(Picker::kTypePhotos));
    const auto& grid = *source->browserView()->grid();
    driver->tapView(*grid.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
    ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
    driver->advance(1);
    picker->cropViewController()->accept();
  }

  std::shared_ptr<oZImage> composite() {
    const auto flat = layers().getFlattenImage();
    return flat ? flat->getPixelRepresentation() : nullptr;
  }

  void screenshot(const std::string& name) {
    const auto path = classictest::screenshotPath(name);
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

  std::shared_ptr<plat::photos::PhotoLibrary> library;
  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<KPLauncherViewController> launcher;
};

TEST_F(ClassicEndToEndTest, ANewProjectFromPhotosIsEditedUndoneAndReopenedAsTheLastSession) {
  const Rgba blue{40, 90, 220, 255};
  const Rgba orange{250, 140, 30, 255};
  startEditor({375, 667}, plat::InterfaceIdiom::Phone);
  ASSERT_TRUE(waitUntil([&] { return editor()->sessionsViewController() != nullptr; }));
  driver->advance(1);
  screenshot("e2e_session_browser_phone");

  // A new project from the first photo.
  const auto sessions = editor()->sessionsViewController();
  driver->tapView(*KPSessionViewController::sharedContainer()->addButton());
  driver->advance(1);
  ASSERT_EQ(sessions->topViewController(), sessions->photoBrowser());
  pickPhoto(sessions->photoBrowser(), 1);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 1 && !editor()->pauseRender(); }));
  driver->advance(1);
  EXPECT_FALSE(editor()->presentedViewController());
  // A small photo comes in enlarged to 2048 on its longer side.
  EXPECT_EQ(layers().baseSize().width, 2048);
  EXPECT_NEAR(layers().baseSize().height, 2048 / 1.5, 1);
  auto pixels = composite();
  ASSERT_TRUE(pixels);
  EXPECT_TRUE(matchesReference(*pixels, blue, std::nullopt, 2));
  EXPECT_GT(editor()->renderCount(), 0) << "the canvas shows it";
  screenshot("e2e_first_photo_phone");

  // A second photo through the layer panel's add-layer menu, centred at 80 %.
  const auto panel = editor()->layerStackViewer();
  ASSERT_TRUE(panel) << "the panel opens with the first photo";
  panel->addLayer();
  driver->advance(0.5);
  ASSERT_TRUE(panel->addLayerMenu());
  screenshot("e2e_add_layer_menu_phone");
  panel->addLayerMenu()->selectRow(KPAddLayerMenu::kPhotos);
  ASSERT_TRUE(waitUntil([&] { return editor()->photoBrowserController() != nullptr; }));
  pickPhoto(editor()->photoBrowserController(), 0);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 2 && !editor()->pauseRender(); }));
  driver->advance(1);
  const auto place = layers().layerAtIndex(1)->blendInfo();
  EXPECT_NEAR(place.scale.width, 0.8 / layers().baseSize().width * layers().baseSize().height, 1e-3);
  EXPECT_NEAR(place.scale.height, 0.8, 1e-6);
  pixels = composite();
  EXPECT_TRUE(matchesReference(*pixels, blue, orange, 2));
  screenshot("e2e_two_photos_phone");
  editor()->bottomBarItemSelected(KPMainViewController::kToolsPage);
  driver->advance(0.3);
  if (const auto tools = std::dynamic_pointer_cast<KPToolsFrontPage>(editor()->currentFrontPage())) {
    tools->toolsStrip()->expandAtIndex(0);
    driver->advance(0.5);
    screenshot("e2e_tools_category_phone");
  }
  editor()->bottomBarItemSelected(KPMainViewController::kHomePage);
  driver->advance(0.3);

  // Undo and redo.
  driver->tapView(*editor()->rowButton(0));
  driver->advance(0.5);
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_TRUE(matchesReference(*composite(), blue, std::nullopt, 2));
  driver->tapView(*editor()->rowButton(1));
  driver->advance(0.5);
  ASSERT_EQ(layers().numberOfLayers(), 2);
  EXPECT_TRUE(matchesReference(*composite(), blue, orange, 12));
  const auto session = KPSession::getSession().getCurrentSession();
  ASSERT_TRUE(session);

  // A fresh editor state on the same folder reopens the project.
  closeEditor();
  oZAppData::releaseSharedInstance();
  oZAppData::getAppData()->setLoadingLastSession(true);
  startEditor({1024, 768}, plat::InterfaceIdiom::Tablet);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 2 && !editor()->pauseRender(); }));
  driver->advance(1);
  EXPECT_EQ(KPSession::getSession().getCurrentSession(), session);
  EXPECT_FALSE(editor()->sessionsViewController()) << "no browser when the last session opens";
  EXPECT_TRUE(matchesReference(*composite(), blue, orange, 12)) << "the stored colour is JPEG";
  screenshot("e2e_reopened_tablet");
  driver->tapView(*editor()->rowButton(0));
  driver->advance(0.5);
  EXPECT_EQ(layers().numberOfLayers(), 1) << "the reopened history undoes";

  // The Tools tab over the reopened project, a category open.
  editor()->bottomBarItemSelected(KPMainViewController::kToolsPage);
  driver->advance(0.3);
  const auto tools = std::dynamic_pointer_cast<KPToolsFrontPage>(editor()->currentFrontPage());
  ASSERT_TRUE(tools);
  tools->toolsStrip()->expandAtIndex(0);
  driver->advance(0.5);
  EXPECT_EQ(tools->toolsStrip()->expandIndex(), 0);
  screenshot("e2e_tools_category_tablet");
}
