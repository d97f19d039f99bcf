/*
 * Drives the ways a picture or an empty layer enters the document: the photo picker's callback,
 * files dropped on the window, and the screen's own commands. A picture goes from one of these to
 * the layer stack, and the tests then read the stack, the undo history, the session list and
 * whatever toast or alert is on top. The canvas resizer, the shared photo library and the injected
 * save faults are process-wide, so tests set them for a short stretch and the fixtures clear them
 * in TearDown. The canvas context menu and the cutting of picked pixels are checked here as well.
 */
#include <chrono>
#include <fstream>
#include <ostream>
#include <system_error>
#include <thread>

#include "LayerPanelFixture.h"
#include "classic/layers/KPPickedPixels.h"
#include "core/oZCommon.h"
#include "document/KPSession.h"
#include "masks/oZMaskHistory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/ImageFiles.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ContextMenuInteraction.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuAction.h"
#include "support/FramesUntil.h"
#include "support/SaveFailureShown.h"
#include "support/TestFeature.h"
#include "uikit/YBBlurButton.h"
#include "uikit/oZVirtualScrollView.h"

namespace {

// One colour throughout, so a test can make a picture of any size without files on disk.
plat::graphics::Image flatPicture(int width, int height, plat::graphics::Rgba8 colour) {
  plat::graphics::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixelAt(x, y, colour);
  return image;
}

std::vector<std::string> rowTitles(const plat::ui::Menu& menu) {
  std::vector<std::string> titles;
  for (const auto& row : menu.children()) titles.push_back(row->title());
  return titles;
}

}  // namespace

class AddingLayersTest : public LayerPanelTest {
 protected:
  // The resizer goes first because a test may have installed a lambda that refers to its own local
  // variables, which are gone by the time TearDown runs. A library left behind would also be seen
  // by the next test.
  void TearDown() override {
    ViewController::setCanvasResizer(nullptr);
    plat::photos::PhotoLibrary::setShared(nullptr);
    LayerPanelTest::TearDown();
  }

  // Calls the screen as the photo picker would after a choice, so no picker has to be opened. The
  // crop rectangle is in fractions of the image, so {0, 0, 1, 1} takes all of it, and the settle
  // gives the add time to finish.
  void addPicture(int width, int height, plat::graphics::Rgba8 colour) {
    screen->photoBrowserLoadImageWithCropRectFixedSize(flatPicture(width, height, colour), {0, 0, 1, 1},
                                                       std::nullopt);
    settle(0.6);
  }

  // Gives an empty string when the topmost controller is not an alert, so comparing with "" checks
  // that none is showing.
  std::string presentedAlertTitle() const {
    const auto top = plat::ui::ViewController::topMostController();
    const auto alert = std::dynamic_pointer_cast<plat::ui::AlertController>(top);
    return alert ? alert->title() : "";
  }

  // Installs a library with a single asset, "a0". The first status is what the app finds; the
  // second is what a permission request turns it into, so NotDetermined with Denied plays a user
  // who refuses.
  void useLibrary(plat::photos::AuthorizationStatus status, plat::photos::AuthorizationStatus granted) {
    const std::string manifest =
        R"({"authorization": ")" + name(status) + R"(", "authorizationOnRequest": ")" + name(granted) +
        R"(", "assets": [{"id": "a0", "width": 60, "height": 40, "color": [200, 60, 60, 255],
                                 "created": 1}]})";
    library =
        plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(manifest), folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
  }
  // Spells a status as the manifest does. A status other than the first two becomes "authorized".
  static std::string name(plat::photos::AuthorizationStatus status) {
    switch (status) {
      case plat::photos::AuthorizationStatus::NotDetermined:
        return "notDetermined";
      case plat::photos::AuthorizationStatus::Denied:
        return "denied";
      default:
        return "authorized";
    }
  }
  // Advances the driver frame by frame until the condition holds, for results that take an unknown
  // number of frames. It returns whether the condition was met, so callers should check the
  // result.
  bool waitUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  void pressCanvasForMenu(double previewScale, const std::string& shot);

  std::shared_ptr<plat::photos::PhotoLibrary> library;
};

TEST_F(AddingLayersTest, TheFirstLayerStartsASessionAndTheSecondIsCentredAtEightyPercent) {
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  oZCommon::setSessionFolder("");
  const auto data = oZAppData::getAppData();
  // This action stands for history from before the new session. Without it, the empty undo list
  // checked below would prove nothing.
  data->history()->addAction(std::make_shared<KPAction>());
  addPicture(400, 300, {40, 90, 220, 255});
  ASSERT_EQ(layers().numberOfLayers(), 1);
  EXPECT_TRUE(KPSession::getSession().getCurrentSession());
  const auto first = layers().layerAtIndex(0);
  // The first picture defines the canvas: it fills it at scale 1 with no offset, and the base size
  // becomes its pixel size.
  EXPECT_EQ(first->blendInfo().scale, (plat::Size{1, 1}));
  EXPECT_EQ(first->blendInfo().offset, (plat::Point{0, 0}));
  EXPECT_EQ(layers().baseSize(), (plat::Size{400, 300}));
  EXPECT_TRUE(history()->undoList().empty()) << "the old history went with the new session";
  EXPECT_EQ(currentActionType(), KPAction::kAddLayer);
  EXPECT_TRUE(layertest::inSession("layerStack"));
  EXPECT_TRUE(data->displayLayerBorundary());

  addPicture(200, 200, {250, 140, 30, 255});
  ASSERT_EQ(layers().numberOfLayers(), 2);
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  // Scale and offset are fractions of the canvas. The fitted 300 x 300 picture shrinks to 240 x
  // 240, which is 240 / 400 = 0.6 wide and 240 / 300 = 0.8 high. The space left is shared equally:
  // 80 / 400 = 0.2 at the left and 30 / 300 = 0.1 at the top.
  const auto place = layers().layerAtIndex(1)->blendInfo();
  // Fitted 300 x 300 into 400 x 300, then 80 % of it, centred.
  EXPECT_NEAR(place.scale.width, 0.6, 1e-6);
  EXPECT_NEAR(place.scale.height, 0.8, 1e-6);
  EXPECT_NEAR(place.offset.x, 0.2, 1e-6);
  EXPECT_NEAR(place.offset.y, 0.1, 1e-6);
  // The first add became the current action with nothing behind it, so the second add leaves
  // exactly one step to undo.
  EXPECT_EQ(history()->undoList().size(), 1u);
  EXPECT_TRUE(KPSession::getSession().isSessionMarked(*KPSession::getSession().getCurrentSession()));
  settle(0.3);
  screenshot("adding_two_photos_phone");
}

TEST_F(AddingLayersTest, ALayerLargerThanTheCanvasIsOfferedANewCanvasOnlyWhereOneCanBeMade) {
  // The longer side of the canvas becomes side and the shape is kept: 1000 x 500 with side 2000
  // doubles to 2000 x 1000. The second case has the height as the longer side.
  struct Case {
    plat::Size canvas;
    double side;
    plat::Size fixed;
  };
  for (const Case c : {Case{{1000, 500}, 2000, {2000, 1000}}, Case{{500, 1000}, 2000, {1000, 2000}}})
    EXPECT_EQ(ViewController::fixedCanvasSize(c.canvas, c.side), c.fixed);

  present(kPhone, plat::InterfaceIdiom::Phone, false);
  // The canvas is now 100 x 50, so its longer side is 100. The next picture passes that by a
  // single pixel, the smallest excess there can be.
  addPicture(100, 50, {40, 90, 220, 255});
  addPicture(101, 20, {250, 140, 30, 255});
  EXPECT_EQ(presentedAlertTitle(), "") << "no canvas-size tool: no offer that could not be kept";

  std::vector<plat::Size> resized;
  // This resizer just records the size it is given and leaves the canvas at 100 x 50. That is why
  // the same 30 x 101 picture brings the offer up again each time below.
  ViewController::setCanvasResizer([&](plat::Size size) { resized.push_back(size); });
  // The picture is taller than the 50-pixel canvas, but only the longer sides are compared, and
  // both are 100.
  addPicture(100, 100, {60, 200, 90, 255});
  EXPECT_EQ(presentedAlertTitle(), "") << "the same longer side asks nothing";
  addPicture(30, 101, {60, 200, 90, 255});
  EXPECT_EQ(presentedAlertTitle(), "Canvas Size");
  screenshot("adding_canvas_size_offer_phone");
  ASSERT_TRUE(driver->pressAlertAction("Yes, fix it."));
  ASSERT_EQ(resized.size(), 1u);
  // The canvas grows by 101 / 100, so 100 x 50 becomes 101 x 50.5; the shorter side is not
  // rounded.
  EXPECT_EQ(resized[0], (plat::Size{101, 50.5}));
  EXPECT_EQ(shownToast(), "Canvas Resized");
  EXPECT_NE(layertest::analyticsLog().find("canvas_fixed"), std::string::npos);

  // Escape takes the answer that keeps the canvas, Return the one that fixes it.
  addPicture(30, 101, {60, 200, 90, 255});
  ASSERT_EQ(presentedAlertTitle(), "Canvas Size");
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Escape));
  settle(0.5);
  EXPECT_EQ(presentedAlertTitle(), "");
  EXPECT_EQ(resized.size(), 1u) << "Escape keeps the canvas";
  EXPECT_NE(layertest::analyticsLog().find("canvas_fix_cancelled"), std::string::npos);
  addPicture(30, 101, {60, 200, 90, 255});
  ASSERT_EQ(presentedAlertTitle(), "Canvas Size");
  EXPECT_TRUE(driver->pressKey(plat::ui::Key::Return));
  settle(0.5);
  EXPECT_EQ(presentedAlertTitle(), "");
  EXPECT_EQ(resized.size(), 2u) << "Return fixes it";
}

TEST_F(AddingLayersTest, TheCanvasContextMenuOffersTheCurrentLayersOperationsOnlyOnTheBareCanvas) {
  presentSession();
  layers().setCurrentLayerIndex(0);
  auto menu = screen->makeContextMenuForPosition({});
  EXPECT_EQ(menu->title(), "Current Layer");
  // The bottom layer has nothing under it, so Merge Down is missing from its menu.
  EXPECT_EQ(rowTitles(*menu), (std::vector<std::string>{"Hide Layer", "Duplicate Layer", "Auto Crop",
                                                        "Replace Image", "Delete Layer"}));
  EXPECT_TRUE(menu->children().back()->isDestructive());
  layers().setCurrentLayerIndex(2);
  // Hiding the layer turns the first row into Show Layer, and with layers beneath it Merge Down
  // appears.
  layers().layerAtIndex(2)->setHidden(true);
  menu = screen->makeContextMenuForPosition({});
  EXPECT_EQ(rowTitles(*menu), (std::vector<std::string>{"Show Layer", "Duplicate Layer", "Merge Down",
                                                        "Auto Crop", "Replace Image", "Delete Layer"}));

  const auto& interaction = *screen->contextInteraction();
  const std::shared_ptr<plat::ui::View> scroll = screen->scrollView();
  const plat::Point middle{scroll->bounds().size.width / 2, scroll->bounds().size.height / 2};
  EXPECT_TRUE(screen->contextMenuInteractionConfigurationForMenuAtLocation(
      const_cast<plat::ui::ContextMenuInteraction&>(interaction), middle));
  const auto button = screen->rowButton(0);
  // The interaction is asked about points in the scroll view, so the button's centre is converted
  // to that view's coordinates first. The button covers the canvas there, and no menu is offered.
  const plat::Point onButton = button->convertPointToView(
      {button->bounds().size.width / 2, button->bounds().size.height / 2}, scroll.get());
  EXPECT_FALSE(screen->contextMenuInteractionConfigurationForMenuAtLocation(
      const_cast<plat::ui::ContextMenuInteraction&>(interaction), onButton));
  // Asks again at the point that was accepted above, so the refusal can come only from the switch.
  screen->setEnableContextMenu(false);
  EXPECT_FALSE(screen->contextMenuInteractionConfigurationForMenuAtLocation(
      const_cast<plat::ui::ContextMenuInteraction&>(interaction), middle));
}

// A long press on the bare canvas: the current layer's thumbnail, rounded,
// centred under the finger (half size on tablets) over the dimmed screen,
// with the menu under it; closing the menu takes the preview away.
void AddingLayersTest::pressCanvasForMenu(double previewScale, const std::string& shot) {
  layers().setCurrentLayerIndex(1);
  const auto scroll = screen->scrollView();
  // Pressing at 30 % of the height keeps the finger in the upper part of the canvas, with room
  // below it for the preview and the menu. The point is in window coordinates, which the driver
  // takes.
  const plat::Point finger = scroll->convertPointToView(
      {scroll->bounds().size.width / 2, scroll->bounds().size.height * 0.3}, nullptr);
  driver->longPress(finger, 0.8);
  settle(0.1);
  const auto& interaction = screen->contextInteraction();
  ASSERT_TRUE(interaction->isMenuVisible());
  const auto preview = std::dynamic_pointer_cast<plat::ui::ImageView>(interaction->previewView());
  ASSERT_TRUE(preview);
  const auto thumbnail = layers().layerAtIndex(1)->thumbnailImage()->getUIImage();
  // Measured in window coordinates like the finger, so the two centres can be compared directly.
  const plat::Rect shown = preview->convertRectToView(preview->bounds(), nullptr);
  EXPECT_EQ(shown.size,
            (plat::Size{thumbnail->size().width * previewScale, thumbnail->size().height * previewScale}));
  EXPECT_NEAR(shown.midX(), finger.x, 0.01);
  EXPECT_NEAR(shown.midY(), finger.y, 0.01);
  EXPECT_EQ(preview->cornerRadius(), 10);
  EXPECT_TRUE(preview->clipsToBounds());
  EXPECT_FALSE(preview->image().isEmpty());
  const auto title = driver->findViewByLabel("Current Layer");
  ASSERT_TRUE(title);
  // The title's origin must lie below the preview's lower edge, so the menu does not cover the
  // picture.
  EXPECT_GT(title->convertPointToView({}, nullptr).y, shown.maxY());
  ASSERT_TRUE(driver->screenshotToPng(classictest::screenshotPath(shot)));
  // A tap in the corner of the screen, away from the menu, closes it.
  driver->tap({4, 4});
  EXPECT_FALSE(interaction->isMenuVisible());
  EXPECT_FALSE(preview->superview());
}

TEST_F(AddingLayersTest, ALongPressOnThePhoneCanvasPreviewsTheCurrentLayerUnderTheFinger) {
  presentSession();
  pressCanvasForMenu(1, "adding_context_menu_phone");
}

TEST_F(AddingLayersTest, ALongPressOnTheTabletCanvasPreviewsTheCurrentLayerAtHalfSize) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  pressCanvasForMenu(0.5, "adding_context_menu_tablet");
}

TEST_F(AddingLayersTest, ADropOfSeveralImagesStopsAtTheLayerLimitAndAFilterRefusesIt) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(folder_.path() / ("drop" + std::to_string(i) + ".png"));
    ASSERT_TRUE(plat::graphics::writePng(flatPicture(12, 8, {uint8_t(60 * i), 90, 200, 255}), files.back()));
  }
  // This session is for asking the screen directly whether it would take the files. The real drop
  // further down goes through the driver with the same files and the same point.
  const plat::ui::DropSession session(files, {500, 380});
  auto& stack = layers();
  oZAppData::getAppData()->setCurrentFilter(KPFilterProjector::create<testsupport::TestFeatureFilter>());
  const auto interaction =
      plat::ui::DropInteraction::make(std::static_pointer_cast<plat::ui::DropInteractionDelegate>(screen));
  EXPECT_FALSE(screen->dropInteractionCanHandleSession(*interaction, session)) << "not while a filter runs";
  // The refusal during a filter is silent; a toast appears only when the layer limit is what stops
  // the images.
  EXPECT_EQ(shownToast(), "");
  oZAppData::getAppData()->setCurrentFilter(nullptr);

  const int limit = static_cast<int>(oZAppData::getAppData()->maxNumLayerSupported());
  // Leaves exactly one free place for three dropped images, so the first one fits and the limit is
  // met partway through the drop.
  while (stack.numberOfLayers() < limit - 1)
    stack.addLayer(classictest::colourLayer({8, 8}, 0.5f, 0.5f, 0.5f, classictest::placement(0.1, 0.1)));
  ASSERT_TRUE(driver->dropFiles(files, {500, 380}));
  EXPECT_TRUE(waitUntil([&] { return shownToast() == "Maximum layers reached"; }));
  // Waits on after the toast, so that an image added late would still be counted.
  settle(1.0);
  EXPECT_EQ(stack.numberOfLayers(), limit) << "one layer per image up to the limit, none past it";
  EXPECT_FALSE(screen->dropInteractionCanHandleSession(*interaction, session));
}

// A broken picture (a command line's file is offered to the window as a
// drop is) is refused on screen, not only in the log, and adds nothing.
TEST_F(AddingLayersTest, AnImageFileThatCannotBeReadIsRefusedOnScreen) {
  presentSession(kTablet, plat::InterfaceIdiom::Tablet);
  const auto broken = folder_.path() / "broken.jpg";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before it is dropped.
  std::ofstream(broken, std::ios::binary) << "not a picture at all";
  // Counted before the drop, so the test does not depend on how many layers the session starts
  // with.
  const int before = layers().numberOfLayers();
  ASSERT_TRUE(driver->dropFiles({broken}, {500, 380}));
  EXPECT_TRUE(waitUntil([&] { return shownToast() == "This file cannot be opened"; }));
  screenshot("adding_broken_image_refused");
  settle(0.5);
  EXPECT_EQ(layers().numberOfLayers(), before);
}

TEST_F(AddingLayersTest, PhotoPermissionIsPolledAndARefusalOffersTheSettings) {
  using Status = plat::photos::AuthorizationStatus;
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  // Access has not been asked for yet, and the request will be answered with a refusal, which
  // leads to the alert.
  useLibrary(Status::NotDetermined, Status::Denied);
  screen->addPhotoLayer();
  EXPECT_TRUE(screen->isAddingLayer());
  EXPECT_TRUE(waitUntil([&] { return presentedAlertTitle() == "Permission"; }));
  settle(0.5);
  // The adding state is already cleared while the alert is still up, before the user has answered
  // it.
  EXPECT_FALSE(screen->isAddingLayer());
  screenshot("adding_permission_phone");
  ASSERT_TRUE(driver->pressAlertAction("Not now"));
  settle(1.0);
  EXPECT_TRUE(screen->photoBrowserController()) << "the picker handles the missing access itself";
  // Closes the picker so that the second round, with a library that grants access, starts from the
  // plain screen.
  screen->photoBrowserController()->cancel();
  settle(1.0);

  useLibrary(Status::NotDetermined, Status::Authorized);
  screen->addPhotoLayer();
  EXPECT_TRUE(waitUntil([&] { return screen->photoBrowserController() != nullptr; }));
  EXPECT_EQ(screen->photoPermission(), 1);
}

TEST_F(AddingLayersTest, AnAssetThatCannotBeReadOffersToPickAgain) {
  using Status = plat::photos::AuthorizationStatus;
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  useLibrary(Status::Authorized, Status::Authorized);
  screen->addPhotoLayer();
  settle(1.0);
  ASSERT_TRUE(screen->photoBrowserController());
  // The library holds only "a0", so this identifier finds no asset and the load fails.
  screen->photoBrowserLoadAssetWithCropRectFixedSize("missing", {0, 0, 1, 1}, std::nullopt);
  EXPECT_TRUE(waitUntil([&] { return presentedAlertTitle() == "Unable to load this image"; }));
  settle(0.5);
  EXPECT_TRUE(screen->isAddingLayer()) << "restored from before the load";
  // A failed load must not leave the canvas paused behind the alert.
  EXPECT_FALSE(screen->pauseRender());
  EXPECT_NE(layertest::analyticsLog().find("image_load_failed"), std::string::npos);
  ASSERT_TRUE(driver->pressAlertAction("Okay"));
  settle(1.0);
  EXPECT_TRUE(screen->photoBrowserController()) << "the picker opens again on Photos";
  EXPECT_EQ(layers().numberOfLayers(), 0);
}

// The reason set before the add decides what happens to the open document. With kReasonNewLayer
// the session's three layers become four; with kReasonNewSession one layer is left and the canvas
// takes the new picture's 30 x 30 size.
TEST_F(AddingLayersTest, AnImageAfterTheStartScreenReplacesTheDocumentAndOneAfterAnAddJoinsIt) {
  presentSession();
  screen->setPhotoPermissionReason(ViewController::kReasonNewLayer);
  addPicture(30, 30, {10, 200, 10, 255});
  EXPECT_EQ(layers().numberOfLayers(), 4);
  screen->setPhotoPermissionReason(ViewController::kReasonNewSession);
  addPicture(30, 30, {10, 200, 10, 255});
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_EQ(layers().baseSize(), (plat::Size{30, 30}));
}

// On a full disk an add cannot be saved: it is taken back, and an alert that
// stays until it is closed says why.
TEST_F(AddingLayersTest, AnAddThatCannotBeSavedIsTakenBackWithAnAlertThatStaysUntilClosed) {
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  oZCommon::setSessionFolder("");
  addPicture(400, 300, {40, 90, 220, 255});
  ASSERT_EQ(layers().numberOfLayers(), 1);

  // The fault covers only the second add: the first one must be saved so that there is a document
  // to fall back to, and the fault is lifted before the checks. The add has to reach its save
  // within addPicture's settle.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  addPicture(200, 200, {250, 140, 30, 255});
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  EXPECT_EQ(layers().numberOfLayers(), 1);
  // Lets five seconds pass before looking, so a message that fades by itself within that time
  // would fail the check.
  settle(5.0);
  const std::string shown = testsupport::saveFailureShown();
  EXPECT_TRUE(shown.starts_with(KPActionHistory::kUnsavedStepMessage)) << shown;
  screenshot("add_not_saved_alert_phone");
  testsupport::closeSaveFailure();
  settle(0.5);
  EXPECT_EQ(testsupport::saveFailureShown(), "");
}

namespace {

// One way for a new project to fail. folderFails picks which fault is injected, shownStart is how
// the alert's text must begin, and shownCause must occur somewhere in it. The cause is a
// std::string because one case takes it from an error code's message, which is returned by value.
struct NewProjectFault {
  const char* name;
  bool folderFails;
  const char* shownStart;
  std::string shownCause;
};

// Names the case in gtest's output and in the test list, in place of its bytes.
void PrintTo(const NewProjectFault& fault, std::ostream* out) {
  *out << fault.name;
}

}  // namespace

// A new project is not left open without a layer, whether its first layer's
// files cannot be written or its folder cannot be made (a read-only data
// folder): the alert says why, nothing is listed, the session browser is
// back, and the next picture starts a project of its own.
class NewProjectNotSavedTest : public AddingLayersTest,
                               public ::testing::WithParamInterface<NewProjectFault> {
 protected:
  // Sets just one of the two faults. With a folder fault the project's folder cannot be made;
  // otherwise the folder is made and writing the first layer's files stops before the rename.
  static void setFault(const NewProjectFault& fault) {
    if (fault.folderFails)
      oZCommon::setFolderFaultForTesting(kReadOnly);
    else
      plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename);
  }
  // Clears both faults whichever was set, so callers need not know the case. An empty error code
  // means no error.
  static void clearFaults() {
    oZCommon::setFolderFaultForTesting({});
    plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  }
  // Clears the faults again before the base class tears down, so a test that ends early does not
  // pass its fault on to the next one.
  void TearDown() override {
    clearFaults();
    AddingLayersTest::TearDown();
  }

 public:
  // Public because the parameter list below reads it from outside the class. The injected error
  // and the expected text come from this one value, so they cannot drift apart.
  static inline const std::error_code kReadOnly = std::make_error_code(std::errc::read_only_file_system);
};

TEST_P(NewProjectNotSavedTest, SaysWhyAndGoesBackToTheSessionBrowser) {
  const NewProjectFault& fault = GetParam();
  present(kPhone, plat::InterfaceIdiom::Phone, false);
  oZCommon::setSessionFolder("");
  // The number of projects already listed is read first, so the check holds however many there
  // are.
  const int32_t listed = KPSession::getSession().numberOfSessions();
  screen->setPhotoPermissionReason(ViewController::kReasonNewSession);
  setFault(fault);
  addPicture(200, 150, {40, 90, 220, 255});
  // The faults go before the settle, so the picture added at the end of the test can be saved.
  clearFaults();
  settle(1.0);
  EXPECT_EQ(layers().numberOfLayers(), 0);
  EXPECT_EQ(KPSession::getSession().numberOfSessions(), listed) << "no project is listed";
  EXPECT_TRUE(screen->sessionsViewController()) << "the session browser is back";
  const std::string shown = testsupport::saveFailureShown();
  EXPECT_TRUE(shown.starts_with(fault.shownStart)) << shown;
  EXPECT_NE(shown.find(fault.shownCause), std::string::npos) << shown;
  screenshot(std::string("new_project_not_saved_") + fault.name + "_phone");

  testsupport::closeSaveFailure();
  settle(0.5);
  addPicture(400, 300, {250, 140, 30, 255});
  EXPECT_EQ(layers().numberOfLayers(), 1);
  EXPECT_EQ(layers().baseSize(), (plat::Size{400, 300}));
  EXPECT_EQ(presentedAlertTitle(), "") << "no canvas-size offer over a project of its own";
}

INSTANTIATE_TEST_SUITE_P(Faults, NewProjectNotSavedTest,
                         ::testing::Values(NewProjectFault{"first_layer", false,
                                                           KPActionHistory::kUnsavedStepMessage,
                                                           "interrupted before rename"},
                                           NewProjectFault{"folder_read_only", true,
                                                           KPCommonViewController::kProjectNotCreatedMessage,
                                                           NewProjectNotSavedTest::kReadOnly.message()}),
                         [](const ::testing::TestParamInfo<NewProjectFault>& testInfo) {
                           // The name becomes part of the test's name, so googletest needs it to
                           // be unique and made of letters, digits and underscores only.
                           return std::string(testInfo.param.name);
                         });

TEST_F(AddingLayersTest, AnEmptyLayerIsTransparentGreyOfTheCanvasSize) {
  presentSession();
  screen->addEmptyLayer();
  settle(0.6);
  ASSERT_EQ(layers().numberOfLayers(), 4);
  const auto layer = layers().layerAtIndex(3);
  EXPECT_EQ(layer->image()->size(), layers().baseSize());
  // The fourth channel is alpha, and zero makes the pixel fully transparent.
  EXPECT_EQ(layertest::pixelOf(layer->image(), 3, 3)[3], 0);
  // An empty layer is placed at 80 % of the bottom layer's scale, the same share that a second
  // picture gets.
  EXPECT_EQ(layer->blendInfo().scale.width, layers().layerAtIndex(0)->blendInfo().scale.width * 0.8F);
  EXPECT_FALSE(screen->pauseRender());
}

TEST_F(AddingLayersTest, PickedPixelsAreCutInsideTheImageAndScaledToTheLimit) {
  // The rectangle runs from -0.1 to 1.2 across and is cut to 0 to 1. Its vertical part already
  // lies inside the image and stays as it is.
  EXPECT_EQ(KPPickedPixels::clampCropRect({-0.1, 0.2, 1.3, 0.5}), (plat::Rect{0, 0.2, 1, 0.5}));
  EXPECT_EQ(KPPickedPixels::maxSideFor(plat::Size{300, 800}), 800.0F);
  // Starting at half the width and asking for a full width more would run to 1.5, so only the
  // right half, 50 of 100 pixels, is taken. The limit of 4096 is far above that and changes
  // nothing.
  const auto pixels = KPPickedPixels::fromImage(flatPicture(100, 40, {1, 2, 3, 255}), {0.5, 0, 1, 1}, 4096);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->size(), (plat::Size{50, 40})) << "the cut stops at the right edge";
  // The longer side, 100, is over the limit of 50, so both sides are halved and 40 becomes 20.
  EXPECT_EQ(KPPickedPixels::fromImage(flatPicture(100, 40, {1, 2, 3, 255}), {0, 0, 1, 1}, 50)->size(),
            (plat::Size{50, 20}));
}
