// The classic editor from a cold start on a fresh data folder: the session
// browser, a new project from a library photo, a second photo through the
// add-layer menu, undo and redo, and the project reopened by "LastSession"
// in a fresh editor state; and a project from a camera photo carried out
// through the export dialog to the photo library, the share sheet and the
// mask library.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "ClassicFixture.h"
#include "classic/layers/KPAddLayerMenu.h"
#include "classic/layers/KPLayerStackViewer.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPActionHistory.h"
#include "document/KPSession.h"
#include "document/KPSessionBrowserContainer.h"
#include "document/KPSessionViewController.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "io/export/KPExportViewController.h"
#include "io/export/oZMetadata.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "io/photos/YBGridViewCell.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "io/photos/oZPhotoGridView.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "kova/main/KPLauncherViewController.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Json.h"
#include "platform/imageio/ImageFormat.h"
#include "platform/imageio/ImageSource.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/FramesUntil.h"
#include "support/TurnedPhoto.h"
#include "support/WhatsNewShown.h"
#include "transform/oZCropViewController.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"

using Picker = KPPhotoBrowserViewController;
using plat::ui::IndexPath;

namespace {

// The manifest holds two assets, which is the count pickPhoto waits for. The tests find them
// newest first: "top" (created 2) is grid item 0 and "base" (created 1) is item 1. Adding an asset
// here changes both the count and the item numbers used below.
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
  // Sampling every third pixel in both directions keeps the check quick: a 2048 x 1365 canvas
  // gives 683 x 455 samples. On that canvas the square runs from x 478 to 1570 and from y 136.5 to
  // 1228.5.
  for (int y = 0; y < h; y += 3) {
    for (int x = 0; x < w; x += 3) {
      // These are distances to the four edge lines at their full length, not just to the sides of
      // the square. The strips are therefore skipped across the whole canvas, and also when there
      // is no top layer.
      const bool nearEdge = std::abs(x - left) < 2 || std::abs(x - right) < 2 || std::abs(y - upper) < 2 ||
                            std::abs(y - lower) < 2;
      if (nearEdge) continue;
      // Without a top colour this is false at every pixel, so the whole canvas has to show the
      // base. It also guards the dereference of `top` on the next line.
      const bool inside = top && x > left && x < right && y > upper && y < lower;
      const Rgba want = inside ? *top : base;
      const Rgba got = pixel(image, x, y);
      // Alpha is compared as well, so a canvas that is not opaque fails even when its colours
      // match.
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

// Drives the whole program from its launcher on a headless device, unlike ClassicScreenTest, which
// makes the screen itself. Time passes for the interface when `driver` advances, so each action is
// followed by an advance or a wait. The photo library, its manager, the picker's cache, the
// session container and the app data are process-wide; SetUp, TearDown and closeEditor reset them
// so that one test does not meet another's state.
class ClassicEndToEndTest : public EditorStateTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the library below is placed inside its `folder_`.
    EditorStateTest::SetUp();
    plat::ui::ViewAnimator::reset();
    library =
        plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kLibrary), folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    // The shared library is replaced before the manager is reset, so a manager made from here on
    // finds the new photos.
    plat::photos::PhotoLibrary::setShared(library);
    KPPhotoLibraryManager::resetShared();
  }

  void TearDown() override {
    // The editor is closed while the library and the data folder are still in place; the base
    // fixture is torn down last.
    closeEditor();
    Picker::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    KPPhotoLibraryManager::resetShared();
    plat::photos::PhotoLibrary::setShared(nullptr);
    plat::ui::ViewAnimator::reset();
    EditorStateTest::TearDown();
  }

  // The window as the program starts it: the launcher, which presents the
  // classic screen and makes its start-up decision. `beforeLaunch` runs once
  // the driver has started the application and its run loop afresh, which
  // drops the display link of any editor state made before.
  void startEditor(plat::Size size, plat::InterfaceIdiom idiom,
                   const std::function<void()>& beforeLaunch = {}) {
    // The driver comes before any editor state, because it makes a new main run loop and the
    // state's display link has to tick on that loop. For the same reason `beforeLaunch` is run
    // after this line and not by the caller.
    driver = std::make_unique<plat::ui::HeadlessDriver>(plat::ui::HeadlessScreenOptions{size, idiom, 1});
    if (beforeLaunch) beforeLaunch();
    KPDataUIInterface::create();
    // Onboarding and the what's-new notice are marked as done before the launcher exists, since it
    // makes its start-up decision during the half second below.
    oZAppData::getAppData()->setOnboardingDone(true);
    testsupport::markWhatsNewShown();
    launcher = plat::ui::ViewController::make<KPLauncherViewController>();
    driver->window().setRootViewController(launcher);
    driver->advance(0.5);
    ASSERT_TRUE(launcher->mainScreen());
  }

  void closeEditor() {
    // The process-wide picker cache and session container are let go before the launcher, and the
    // launcher before the driver whose window shows it.
    Picker::resetProcessState();
    KPSessionViewController::releaseSharedContainer();
    launcher.reset();
    driver.reset();
  }

  // Looked up through the launcher on every call, so after a restart it gives the new screen and
  // not the closed one. It needs a launcher, and is null when the main screen is of another type.
  std::shared_ptr<ViewController> editor() const {
    return std::dynamic_pointer_cast<ViewController>(launcher->mainScreen());
  }
  // Refers into the current app data, so the reference must not be kept across
  // releaseSharedInstance.
  static KPLayerStack& layers() { return oZAppData::getAppData()->layerStack(); }

  // `done` is checked between frames while the headless clock moves on by one frame at a time. The
  // result is false when the condition was not met, which is why callers wrap it in an assertion.
  bool waitUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  // Taps the photo in the Photos source's grid of `picker` and accepts the crop dialog.
  void pickPhoto(const std::shared_ptr<Picker>& picker, int64_t item) {
    // The grid fills in over several frames, so the chain tests each link before it uses the next:
    // cached source, browser view, album, both assets, and finally the cell itself. The 2 must
    // match the number of assets in the manifest in use.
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
    // The crop dialog opens some frames after the tap. It is given a further second before it is
    // accepted, as accepting is what lets the photo go on into the project.
    ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
    driver->advance(1);
    picker->cropViewController()->accept();
  }

  // Reads the flattened stack back as pixels, independent of zoom and of the window. Null when the
  // stack yields no flattened image.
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

// The two halves share one data folder but not one editor state, so what the second half finds has
// come from files. Colours may differ by 2 while the layers are those just made, and by 12 once
// they may have been through the stored JPEG.
TEST_F(ClassicEndToEndTest, ANewProjectFromPhotosIsEditedUndoneAndReopenedAsTheLastSession) {
  const Rgba blue{40, 90, 220, 255};
  const Rgba orange{250, 140, 30, 255};
  startEditor({375, 667}, plat::InterfaceIdiom::Phone);
  // The data folder holds no session yet, so the start-up decision leads to the session browser.
  ASSERT_TRUE(waitUntil([&] { return editor()->sessionsViewController() != nullptr; }));
  driver->advance(1);
  screenshot("e2e_session_browser_phone");

  // A new project from the first photo.
  const auto sessions = editor()->sessionsViewController();
  driver->tapView(*KPSessionViewController::sharedContainer()->addButton());
  driver->advance(1);
  ASSERT_EQ(sessions->topViewController(), sessions->photoBrowser());
  // Item 1 is the older asset, the blue 300 x 200 photo.
  pickPhoto(sessions->photoBrowser(), 1);
  // The layer count alone is not enough, because the canvas may still be paused while the project
  // is being set up. Waiting for both means the checks below see a canvas that is allowed to draw.
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 1 && !editor()->pauseRender(); }));
  driver->advance(1);
  EXPECT_FALSE(editor()->presentedViewController());
  // A small photo comes in enlarged to 2048 on its longer side.
  EXPECT_EQ(layers().baseSize().width, 2048);
  // The photo is 300 x 200, a ratio of 1.5, so the height comes to 1365.33. The tolerance of 1
  // accepts either whole number beside it.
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
  // This picker belongs to the editor, not to the session browser. Both take their photos from the
  // same cached source, so pickPhoto serves for either.
  ASSERT_TRUE(waitUntil([&] { return editor()->photoBrowserController() != nullptr; }));
  pickPhoto(editor()->photoBrowserController(), 0);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 2 && !editor()->pauseRender(); }));
  driver->advance(1);
  const auto place = layers().layerAtIndex(1)->blendInfo();
  // Scale is a fraction of the canvas on each axis, so a square needs two different values. With a
  // 2048 x 1365 canvas the height is 0.8 and the width 0.8 / 2048 * 1365 = 0.533, and both come to
  // 1092 pixels.
  EXPECT_NEAR(place.scale.width, 0.8 / layers().baseSize().width * layers().baseSize().height, 1e-3);
  EXPECT_NEAR(place.scale.height, 0.8, 1e-6);
  pixels = composite();
  EXPECT_TRUE(matchesReference(*pixels, blue, orange, 2));
  screenshot("e2e_two_photos_phone");
  editor()->bottomBarItemSelected(KPMainViewController::kToolsPage);
  driver->advance(0.3);
  // The page is visited for its screenshot here, so another page type is passed over; the tablet
  // half below asserts it.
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
  // Adding the photo was a single step in the history, so one undo takes the whole second layer
  // away.
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_TRUE(matchesReference(*composite(), blue, std::nullopt, 2));
  driver->tapView(*editor()->rowButton(1));
  driver->advance(0.5);
  ASSERT_EQ(layers().numberOfLayers(), 2);
  // The tolerance rises to 12, as after the reopening below, because the layer has been through
  // the history and is no longer the one just made.
  EXPECT_TRUE(matchesReference(*composite(), blue, orange, 12));
  // Kept before the restart so that the reopened editor can be compared with it.
  const auto session = KPSession::getSession().getCurrentSession();
  ASSERT_TRUE(session);

  // A fresh editor state on the same folder reopens the project.
  closeEditor();
  // Released after the controllers that use it are gone. The next getAppData then starts without
  // the layers in memory and has to read the project from the folder.
  oZAppData::releaseSharedInstance();
  // The flag is set on the new app data, after the driver exists and before the launcher decides
  // between the browser and the last session. Setting it earlier would create the state on the old
  // run loop.
  startEditor({1024, 768}, plat::InterfaceIdiom::Tablet,
              [] { oZAppData::getAppData()->setLoadingLastSession(true); });
  // Two layers are expected because the project was closed after the redo, not after the undo.
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 2 && !editor()->pauseRender(); }));
  driver->advance(1);
  EXPECT_EQ(KPSession::getSession().getCurrentSession(), session);
  EXPECT_FALSE(editor()->sessionsViewController()) << "no browser when the last session opens";
  EXPECT_TRUE(matchesReference(*composite(), blue, orange, 12)) << "the stored colour is JPEG";
  ASSERT_TRUE(waitUntil([&] { return editor()->renderCount() > 0; })) << "the canvas draws its first frame";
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

namespace {

// "camera" names a file instead of a size and colour, so its picture must be written to the folder
// given to fromManifest. Order and count follow the first manifest: the older photo is item 1, the
// square item 0.
constexpr const char* kCameraLibrary = R"({
  "authorization": "authorized",
  "assets": [
    {"id": "camera", "file": "camera.jpg", "created": 1},
    {"id": "square", "width": 120, "height": 120, "color": [250, 140, 30, 255], "created": 2}]
})";

// Returns full paths in a set, so that two calls can be compared to find new files. The folder
// must exist, since this form of the iterator throws otherwise.
std::set<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path());
  return files;
}

// The largest channel difference between the saved picture and the composite
// on the CPU: the upright photo (red over blue) under the orange square that
// the centred 80 % fit places. Bands where the GPU filters an edge are left out.
int largestDifferenceFromReference(const plat::graphics::Image& saved) {
  // The fit is bound by the shorter side here, so the square is 0.8 of the width on an upright
  // picture. For 1500 x 2000 that is 1200, from x 150 to 1350 and y 400 to 1600.
  const double w = saved.pixelWidth(), h = saved.pixelHeight();
  const double side = 0.8 * std::min(w, h);
  const double left = (w - side) / 2, right = (w + side) / 2, upper = (h - side) / 2, lower = (h + side) / 2;
  const double band = 0.04 * h;
  int worst = 0;
  // The strides 17 and 13 share no factor with the 8-pixel JPEG block, so the samples fall on
  // varying positions within the blocks instead of repeating one.
  for (int y = 2; y < h - 2; y += 17) {
    for (int x = 2; x < w - 2; x += 13) {
      const bool nearSquare = std::abs(x - left) < 4 || std::abs(x - right) < 4 || std::abs(y - upper) < 4 ||
                              std::abs(y - lower) < 4;
      const bool inside = x > left && x < right && y > upper && y < lower;
      // The band around mid-height is where red meets blue. It is skipped outside the square only,
      // since inside it the orange covers the seam. At a height of 2000 it reaches 80 rows either
      // way.
      if (nearSquare || (!inside && std::abs(y - h / 2) < band)) continue;
      const uint8_t orange[3] = {250, 140, 30};
      const uint8_t* want =
          inside ? orange : (y < h / 2 ? testsupport::kTurnedPhotoRed : testsupport::kTurnedPhotoBlue);
      const auto got = saved.pixelAt(x, y);
      // The worst value is returned instead of a pass or fail, so a failing test shows how far off
      // the picture is. Alpha is left out because JPEG stores none.
      worst =
          std::max({worst, std::abs(got.r - want[0]), std::abs(got.g - want[1]), std::abs(got.b - want[2])});
    }
  }
  return worst;
}

}  // namespace

// Follows the photo's data as well as its pixels: the turned camera file must arrive upright, and
// its location must still be in the exported JPEG.
TEST_F(ClassicEndToEndTest, APhotoBecomesAProjectThatLeavesThroughTheExportDialog) {
  const auto pictures = folder_.path() / "Camera";
  std::filesystem::create_directories(pictures);
  // The file is written before the manifest that refers to it is loaded.
  ASSERT_TRUE(testsupport::writeTurnedPhoto(pictures / "camera.jpg"));
  library = plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kCameraLibrary), pictures);
  ASSERT_TRUE(library);
  // Replaces the library from SetUp, with the manager reset again in the same order. The editor
  // has not started yet, so nothing has listed the old photos.
  plat::photos::PhotoLibrary::setShared(library);
  KPPhotoLibraryManager::resetShared();
  auto& settings = oZSettings::getSettings();
  // The settings are fixed before the editor starts, so the export does not depend on defaults.
  settings.setExifPreserveMode(2);
  settings.setExportFileFormat(0);

  // A new project from the camera photo, and the square as a second layer.
  startEditor({375, 667}, plat::InterfaceIdiom::Phone);
  ASSERT_TRUE(waitUntil([&] { return editor()->sessionsViewController() != nullptr; }));
  driver->advance(1);
  driver->tapView(*KPSessionViewController::sharedContainer()->addButton());
  driver->advance(1);
  pickPhoto(editor()->sessionsViewController()->photoBrowser(), 1);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 1 && !editor()->pauseRender(); }));
  driver->advance(1);
  const auto panel = editor()->layerStackViewer();
  ASSERT_TRUE(panel);
  panel->addLayer();
  driver->advance(0.5);
  panel->addLayerMenu()->selectRow(KPAddLayerMenu::kPhotos);
  ASSERT_TRUE(waitUntil([&] { return editor()->photoBrowserController() != nullptr; }));
  pickPhoto(editor()->photoBrowserController(), 0);
  ASSERT_TRUE(waitUntil([&] { return layers().numberOfLayers() == 2 && !editor()->pauseRender(); }));
  driver->advance(1);
  // The layer panel is closed only when it is open, because the call is a toggle and would
  // otherwise bring it up.
  if (editor()->layerStackVisible()) editor()->showHideLayers();
  driver->advance(0.5);
  const plat::Size canvas = layers().baseSize();
  // Taller than wide shows that the turn recorded in the camera file was applied on the way in.
  ASSERT_GT(canvas.height, canvas.width) << "the photo stands upright";

  // The blended image as JPEG-HQ into the photo library.
  const auto before = filesIn(pictures);
  driver->tapView(*editor()->exportButton());
  driver->advance(0.5);
  auto dialog = editor()->exportViewController();
  ASSERT_TRUE(dialog);
  // The dialog's two previews arrive some frames after it opens, and the export is not started
  // before both are there.
  ASSERT_TRUE(waitUntil([&] { return dialog->blendedImage() && dialog->currentLayerImage(); }));
  driver->advance(0.1);
  screenshot("e2e_export_card_phone");
  dialog->formatSegmentedControl()->setSelectedSegmentIndex(1);
  // The segment is set and the dialog's handler is then called directly, so together the two lines
  // do the work of a tap on it.
  dialog->segmentControlSegmentSelected(*dialog->formatSegmentedControl(), 1);
  driver->tapView(*dialog->cameraRollButton());
  // The cover has to be seen up before its end is awaited. Waiting just for its absence would
  // succeed at once, before the save had begun.
  ASSERT_TRUE(waitUntil([&] { return oZAppCoverView::currentCover() != nullptr; }));
  ASSERT_TRUE(waitUntil([&] { return !oZAppCoverView::currentCover(); }));
  std::vector<std::filesystem::path> saved;
  for (const auto& file : filesIn(pictures))
    if (!before.contains(file)) saved.push_back(file);
  // Exactly one new file also rules out a second copy or a temporary file left beside the picture.
  ASSERT_EQ(saved.size(), 1u);
  const auto source = plat::imageio::ImageSource::createWithFile(saved[0]);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->format(), plat::imageio::ImageFormat::Jpeg);
  // Orientation 1 means the rows are stored upright. With the old tag kept on pixels already
  // turned, viewers would turn the picture again.
  EXPECT_EQ(source->orientation(), 1);
  const plat::Value& properties = source->properties();
  // The expected text is built by the same function from the current edition and build, so a new
  // version number does not break the test.
  EXPECT_EQ(properties["{TIFF}"]["Software"].asString(),
            oZMetadata::softwareForEdition(oZAppData::getAppData()->isClassicVersion(),
                                           oZAppData::getAppData()->isKovaVersion(),
                                           oZCommon::getAppVersionBuildString()));
  EXPECT_NEAR(properties["{GPS}"]["Latitude"].asDouble(), testsupport::kTurnedPhotoLatitude, 1e-6);
  // EXIF keeps the hemisphere apart from the degrees, so it is checked separately.
  EXPECT_EQ(properties["{GPS}"]["LongitudeRef"], plat::Value("E"));
  const auto written = source->createImage();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->pixelWidth(), canvas.width) << "saved at the canvas size";
  EXPECT_EQ(written->pixelHeight(), canvas.height);
  EXPECT_LE(largestDifferenceFromReference(*written), 12) << "JPEG at 0.99 of the composite";

  // The project package and the PSD file, each offered by the share sheet.
  struct Offer {
    // A pointer to the export method lets one loop run both exports through the same steps.
    void (KPExportViewController::*choose)();
    std::string prefix;
    std::string extension;
  };
  for (const Offer& offer : {Offer{&KPExportViewController::exportProject, "PRJ_", ".vdl"},
                             Offer{&KPExportViewController::exportPSD, "Vorandel ", ".psd"}}) {
    // Names the extension in every failure inside the loop, as both passes share the same lines.
    SCOPED_TRACE(offer.extension);
    driver->tapView(*editor()->exportButton());
    driver->advance(0.5);
    dialog = editor()->exportViewController();
    ASSERT_TRUE(dialog);
    ((*dialog).*offer.choose)();
    std::shared_ptr<plat::ui::ActivityViewController> sheet;
    // The cast gives null while something else is on top, so the sheet is taken once it is
    // frontmost and the cover is gone. `sheet` is declared outside because the lines below go on
    // using it.
    ASSERT_TRUE(waitUntil([&] {
      sheet = std::dynamic_pointer_cast<plat::ui::ActivityViewController>(
          plat::ui::ViewController::topMostController());
      return sheet && !oZAppCoverView::currentCover();
    }));
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The path is copied out, so it can still be checked after the sheet has gone.
    const auto file = sheet->activityItems().front().file.value_or(std::filesystem::path());
    EXPECT_TRUE(file.filename().string().starts_with(offer.prefix)) << file;
    EXPECT_EQ(file.extension(), offer.extension);
    EXPECT_GT(std::filesystem::file_size(file), 0u);
    driver->advance(0.5);  // the sheet settles before it can be dismissed
    sheet->presentingViewController()->dismissViewControllerAnimatedCompletion(true);
    driver->advance(1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "gone with the sheet";
  }

  // The current layer's mask into the mask library.
  const int items = oZMaskLibrary().getMaskItemCount();
  driver->tapView(*editor()->exportButton());
  driver->advance(0.5);
  dialog = editor()->exportViewController();
  ASSERT_TRUE(dialog);
  driver->tapView(*dialog->currentLayerButtonView());
  driver->tapView(*dialog->maskLibButton());
  // The check mark is screenshot a few frames after it arrives, once drawn.
  int framesWithCheckMark = 0;
  // The counter rises once per frame in which the cover shows an image. Comparing with 15 by
  // equality takes a single screenshot although counting goes on, and the wait ends when the cover
  // is gone after at least that many frames.
  ASSERT_TRUE(waitUntil([&] {
    const auto cover = oZAppCoverView::currentCover();
    if (cover && !cover->getImageView()->image().isEmpty() && ++framesWithCheckMark == 15)
      screenshot("e2e_mask_library_check_mark_phone");
    return framesWithCheckMark >= 15 && !cover;
  }));
  // A new oZMaskLibrary object is made for each count, so the added item is not just remembered by
  // the object asked before.
  EXPECT_EQ(oZMaskLibrary().getMaskItemCount(), items + 1);

  // Once the session browser reports the open project deleted, the stack is
  // empty and there is nothing to export.
  editor()->photoBrowserCurrentSessionDeleted();
  driver->advance(0.5);
  ASSERT_EQ(layers().numberOfLayers(), 0);
  driver->tapView(*editor()->exportButton());
  // Just a tenth of a second, so that the toast is still there to be read.
  driver->advance(0.1);
  EXPECT_FALSE(editor()->exportViewController());
  ASSERT_TRUE(oZInfoView::sharedToast());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Nothing to export");
}
