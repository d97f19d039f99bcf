// Camera Fill from end to end on the classic screen over a written session,
// with the synthetic camera: from the Tools page (live, snap, apply: the
// layer becomes the still as the fitting places it, one step that undoes),
// and as the Home tool (live, swap to the mirrored front camera, snap,
// accept: one step that survives a reopen and undoes after it; closing
// changes nothing). Denied access shows the "Permission" alert and no
// camera the toast "No camera found"; neither changes the layer.

#include "CameraReference.h"
#include "classic/ToolsPageScreenTest.h"
#include "classic/pages/KPHomeBottomStrip.h"
#include "classic/pages/KPHomeFrontPage.h"
#include "colortools/ColourToolFixture.h"
#include "document/KPActionHistory.h"
#include "effects/stylise/KPCameraCapturer.h"
#include "effects/stylise/KPCameraFillBottomBar.h"
#include "effects/stylise/KPCameraFillFilter.h"
#include "effects/stylise/KPCameraFillSettings.h"
#include "effects/stylise/KPCameraToLayerRenderer.h"
#include "effects/stylise/KPStyliseTools.h"
#include "platform/foundation/Analytics.h"
#include "platform/media/CameraSystem.h"
#include "platform/media/SyntheticCameraSystem.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "support/StackComposite.h"
#include "uikit/oZInfoView.h"

namespace {

using colourtest::store;
using plat::media::SyntheticCameraSystem;

// The photo is 4 : 3, the same shape as the camera's 96 × 72 still, so a fitted still covers it
// without any crop.
constexpr int kPhotoW = 32;
constexpr int kPhotoH = 24;

// Red falls by 5 a column (200 down to 45 at x = 31) and green rises by 8 a row (20 up to 204 at y
// = 23). Neither wraps in eight bits and no two pixels are alike, so a shift or a flip would show
// up in a comparison.
layertest::Rgba cameraPhotoPixel(int x, int y) {
  return {uint8_t(200 - 5 * x), uint8_t(20 + 8 * y), 90, 255};
}

// The history keeps its current action apart from the undo list, so both are counted. Tests
// compare the count before and after a run, not its absolute value.
size_t stepsTaken() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

// Gives an empty string both when there is no toast and when its text was cleared. The toast is
// shared and keeps its last text, so a test clears it before the run it wants to check.
std::string toastText() {
  const auto toast = oZInfoView::sharedToast();
  return toast ? toast->label()->text() : "";
}

// Null unless the topmost controller is an alert, so callers assert the result before they use it.
std::shared_ptr<plat::ui::AlertController> presentedAlert() {
  return std::dynamic_pointer_cast<plat::ui::AlertController>(plat::ui::ViewController::topMostController());
}

}  // namespace

// Drives the tool through the real screen while the camera is synthetic. A test needs a camera
// from useCamera() before it starts the tool, and a session from presentPhoto() before it touches
// layers or pages. After that, time moves only through settle() and pictures arrive only through
// frame() or a snap.
class CameraFillScreenTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPStyliseTools::install();
  }
  void TearDown() override {
    // The current camera system is global, so it is cleared here and does not carry over into the
    // next test.
    plat::media::CameraSystem::setCurrent(nullptr);
    ToolsPageScreenTest::TearDown();
  }

  // Sets the member and the global system to the same object: frame() delivers through the member,
  // while the tool gets its camera from the global one. Calling it again replaces both, which is
  // how one test runs several cases.
  void useCamera(SyntheticCameraSystem::Settings settings = {}) {
    camera = std::make_shared<SyntheticCameraSystem>(settings);
    plat::media::CameraSystem::setCurrent(camera);
  }
  void presentPhoto() {
    presentToolsSession(
        {{layertest::paintedImage(kPhotoW, kPhotoH, cameraPhotoPixel), oZBlendInfoMakeDefault()}});
  }
  void showHomePage() {
    screen->bottomBarItemSelected(KPMainViewController::kHomePage);
    settle();
  }
  // Null while another page is in front, so it is of use only after showHomePage().
  std::shared_ptr<KPHomeFrontPage> home() const {
    return std::dynamic_pointer_cast<KPHomeFrontPage>(screen->currentFrontPage());
  }
  // The Home strip's last item, "Camera Fill", tapped as a user would.
  void tapCameraFillItem() {
    // The assertions here end only this helper, not the test that calls it; the caller still has
    // to check that the bar opened.
    const auto strip = home()->homeStrip();
    ASSERT_EQ(strip->toolNames().back(), "Camera Fill");
    const auto items = strip->collectionView();
    const auto cell = items->cellForItemAtIndexPath(
        plat::ui::IndexPath::forItemInSection(static_cast<int64_t>(strip->toolNames().size()) - 1, 0));
    ASSERT_TRUE(cell);
    driver->tapView(*cell);
  }
  // Looked up afresh on each call, because the bar goes away when the tool is accepted or closed.
  // Null also when the open bar belongs to another tool.
  std::shared_ptr<KPCameraFillBottomBar> bar() const {
    const auto page = home();
    return page ? std::dynamic_pointer_cast<KPCameraFillBottomBar>(page->homeToolBottomBar()) : nullptr;
  }
  // One synthetic frame, handed over on the main queue and drawn.
  void frame() {
    camera->deliverFrame();
    // Runs the main queue so that the delivered frame reaches the tool. The drawing may still be
    // under way afterwards, so tests call waitUntilDrawn() before they read pixels.
    settle(0.05);
  }
  // What the pass draws of `source` onto the current layer with `corners`.
  static std::vector<camref::Rgba> drawn(const plat::media::CameraFrame& source,
                                         const KPCameraFitting::Coordinates& corners) {
    // The pass keeps the layer's alpha and the photo is opaque, so the reference's default alpha
    // of 255 fits.
    return camref::draw(source, corners, kPhotoW, kPhotoH);
  }
  // Built from the camera's settings, not captured from the tool, so the expected picture stays
  // independent of the code under test.
  plat::media::CameraFrame liveFrame() const {
    const auto& s = camera->settings();
    return SyntheticCameraSystem::pattern(s.width, s.height, s.rowPadding);
  }
  plat::media::CameraFrame stillFrame() const {
    const auto& s = camera->settings();
    return SyntheticCameraSystem::pattern(s.stillWidth, s.stillHeight, s.rowPadding);
  }
  static KPCameraFitting::Coordinates liveCorners(int position) {
    // The case is dereferenced unchecked, so the orientation must be one that has a case. The size
    // 36 × 48 is the 48 × 36 frame after turning. On the 4 : 3 photo a landscape case uses the
    // whole frame, while a portrait case crops u to (3/4) / (4/3) = 0.5625, from 0.21875 to
    // 0.78125.
    const auto orientationCase = KPCameraFitting::currentCase(KPCameraFitting::currentStatusBarOrientation());
    return KPCameraFitting::live({kPhotoW, kPhotoH}, {36, 48}, position, *orientationCase);
  }

  // Null until useCamera() runs; frame(), liveFrame() and stillFrame() all dereference it.
  std::shared_ptr<SyntheticCameraSystem> camera;
};

TEST_F(CameraFillScreenTest, FromTheToolsPageASnapIsAppliedAsTheFittedStillInOneStep) {
  useCamera();
  presentPhoto();
  const auto layer = top();
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  const size_t steps = stepsTaken();
  ASSERT_TRUE(startTool("Camera Fill"));
  const auto panel = this->panel<KPCameraFillSettings>();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(store()->cameraFillHasPermission());
  EXPECT_FALSE(panel->snapButton()->isHidden());
  const auto filter = std::dynamic_pointer_cast<KPCameraFillFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->cameraPosition(), 1) << "the back camera first";
  frame();
  ASSERT_TRUE(filter->cameraImage());
  filter->cameraPass().waitUntilDrawn();
  // differing() returns -1 when the pixel counts differ, so expecting 0 checks the size too.
  // Channels may be off by up to 2, which leaves room for the GPU's rounding.
  EXPECT_EQ(
      camref::differing(testsupport::pixelsOf(filter->cameraImage()), drawn(liveFrame(), liveCorners(1))), 0)
      << "the live frame, turned and cropped";
  // A live picture alone is no change to the layer; the filter turns dirty only once a still is
  // taken, as checked below.
  EXPECT_FALSE(filter->isDirty());
  screenshot("camera_fill_panel_live");

  panel->takeSnap();
  // Checked before any settling, so the swap cannot depend on the still having arrived.
  EXPECT_EQ(panel->snapButton()->alpha(), 0) << "the buttons swap at once";
  EXPECT_EQ(panel->resetButton()->alpha(), 1);
  settle(0.3);
  ASSERT_TRUE(filter->isDirty()) << "a still makes the result appliable";
  EXPECT_TRUE(filter->isPaused());
  frame();
  filter->cameraPass().waitUntilDrawn();
  // With equal shapes the corners span 0 to 1. Each layer pixel x reads the still at (x + 0.5) *
  // 96 / 32 - 0.5 = 3x + 1, a whole texel, so the filtering blends nothing here.
  const auto still = drawn(stillFrame(), KPCameraFitting::still({kPhotoW, kPhotoH}, {96, 72}, 1));
  EXPECT_EQ(camref::differing(testsupport::pixelsOf(filter->cameraImage()), still), 0)
      << "the still replaced the picture; paused frames are dropped";
  screenshot("camera_fill_panel_snapped");
  apply();
  EXPECT_EQ(stepsTaken(), steps + 1) << "one step";
  EXPECT_EQ(camref::differing(testsupport::pixelsOf(layer->image()), still), 0) << "the layer is the still";
  page()->undo();
  settle();
  // Compared exactly, without a tolerance: undo has to bring back the stored pixels themselves,
  // not a redrawn likeness.
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "undo";
}

TEST_F(CameraFillScreenTest, TheHomeToolTakesTheMirroredFrontStillAsAStepThatSurvivesAReopen) {
  useCamera();
  presentPhoto();
  showHomePage();
  ASSERT_TRUE(home());
  const auto layer = top();
  const auto storedBefore = testsupport::storedPixelsOf(*layer);
  const plat::Value attributesBefore = layer->attributes();
  const size_t steps = stepsTaken();
  home()->launchFillCameraTool();
  // This wait must stay below the 0.2 s start delay for the next check to hold; the following 0.2
  // s brings the total to 0.3 s, past the delay.
  settle(0.1);
  ASSERT_TRUE(bar());
  EXPECT_FALSE(bar()->renderer()->camera()) << "the camera starts 0.2 s after the bar";
  settle(0.2);
  ASSERT_TRUE(bar()->renderer()->camera());
  EXPECT_EQ(bar()->renderer()->camera()->position(), 1) << "the back camera";
  frame();
  // editedImage() is the same object as image() when no edit copy exists, so comparing the
  // pointers tells whether the tool made one.
  const auto live = layer->editedImage();
  ASSERT_NE(live, layer->image()) << "the picture goes to the layer's edit copy";
  bar()->renderer()->cameraPass().waitUntilDrawn();
  EXPECT_EQ(camref::differing(testsupport::pixelsOf(live), drawn(liveFrame(), liveCorners(1))), 0);
  // The canvas's composite shows the edit copy, not the layer's own pixels.
  auto& stack = oZAppData::getAppData()->layerStack();
  const auto shown = testsupport::screenComposite(stack, stack.baseSize());
  ASSERT_TRUE(shown);
  const uint8_t* centre = shown->getPixelY(shown->width() / 2, shown->height() / 2);
  // The centre pixel is index 12 * 32 + 16 = 400. The photo has (120, 116, 90) there.
  const auto picture = testsupport::pixelsOf(live)[size_t(kPhotoH / 2 * kPhotoW + kPhotoW / 2)];
  const auto photo = cameraPhotoPixel(kPhotoW / 2, kPhotoH / 2);
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], picture[c], 12) << c;
  // Shows that the match above is no coincidence: the composite must also be clearly unlike the
  // photo. Blue is left out, as it is a constant 90 in the photo.
  EXPECT_GT(std::abs(int(centre[0]) - int(photo[0])) + std::abs(int(centre[1]) - int(photo[1])), 40);
  screenshot("camera_fill_home_live");

  bar()->swapCamera();
  settle(0.3);
  ASSERT_TRUE(bar()->renderer()->camera());
  EXPECT_EQ(bar()->renderer()->camera()->position(), 2) << "the front camera";
  // A new frame is needed after the swap, or the edit copy could still hold the back camera's
  // picture.
  frame();
  bar()->renderer()->cameraPass().waitUntilDrawn();
  EXPECT_EQ(
      camref::differing(testsupport::pixelsOf(layer->editedImage()), drawn(liveFrame(), liveCorners(2))), 0)
      << "mirrored";

  bar()->takeSnap();
  settle(0.3);
  EXPECT_TRUE(bar()->snapped());
  EXPECT_EQ(bar()->resetButtn()->alpha(), 1);
  bar()->renderer()->cameraPass().waitUntilDrawn();
  // Position 2 mirrors the still: u runs from 1 on the left to 0 on the right, and v is unchanged.
  const auto still = drawn(stillFrame(), KPCameraFitting::still({kPhotoW, kPhotoH}, {96, 72}, 2));
  EXPECT_EQ(camref::differing(testsupport::pixelsOf(layer->editedImage()), still), 0);
  screenshot("camera_fill_home_snapped");

  bar()->homeToolToolbarAccept();
  settle();
  EXPECT_FALSE(home()->homeToolBottomBar());
  EXPECT_EQ(stepsTaken(), steps + 1) << "one step";
  EXPECT_EQ(layer->editedImage(), layer->image()) << "no edit copy left";
  EXPECT_EQ(camref::differing(testsupport::pixelsOf(layer->image()), still), 0);
  // Taken after the accept, so the reopened layer can be compared exactly with what was stored,
  // not within the reference's tolerance.
  const auto storedApplied = testsupport::storedPixelsOf(*layer);

  // The running application is dropped first, so the checks below see what was written to the
  // session. The old layer pointer belongs to the earlier run, which is why top() is asked again.
  application.reset();
  reopenLastSession();
  showHomePage();
  const auto reopened = top();
  ASSERT_TRUE(reopened);
  EXPECT_EQ(testsupport::pixelsOf(reopened->image()), storedApplied) << "the reopened session has the still";
  ASSERT_TRUE(home());
  home()->undo();
  settle();
  EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "undo after the reopen";
  // Pixels alone would not show that undo also restores the layer's attributes.
  EXPECT_EQ(top()->attributes(), attributesBefore);
}

// The Home strip offers the tool after its listed items; a tap opens it.
TEST_F(CameraFillScreenTest, TheHomeStripsLastItemOpensTheTool) {
  useCamera();
  presentPhoto();
  showHomePage();
  ASSERT_TRUE(home());
  tapCameraFillItem();
  settle(0.3);
  ASSERT_TRUE(bar());
  EXPECT_TRUE(bar()->renderer()->camera());
  frame();
  screenshot("camera_fill_from_home_strip");
  bar()->homeToolToolbarClose();
  settle();
  EXPECT_FALSE(home()->homeToolBottomBar());
}

TEST_F(CameraFillScreenTest, ClosingTheHomeToolAfterASnapLeavesTheLayerAlone) {
  useCamera();
  presentPhoto();
  showHomePage();
  const auto layer = top();
  const auto before = testsupport::pixelsOf(layer->image());
  const size_t steps = stepsTaken();
  home()->launchFillCameraTool();
  settle(0.3);
  ASSERT_TRUE(bar());
  frame();
  // The snap puts a still in the edit copy, so closing has something to discard.
  bar()->takeSnap();
  settle(0.3);
  bar()->homeToolToolbarClose();
  settle();
  EXPECT_FALSE(home()->homeToolBottomBar()) << "closed, on the render thread, without waiting on itself";
  EXPECT_EQ(layer->editedImage(), layer->image());
  EXPECT_EQ(testsupport::pixelsOf(layer->image()), before);
  EXPECT_EQ(stepsTaken(), steps);
}

TEST_F(CameraFillScreenTest, DeniedAccessAndNoCameraAreToldAndChangeNothing) {
  struct Case {
    std::string name;
    SyntheticCameraSystem::Settings settings;
    bool alert;
  };
  SyntheticCameraSystem::Settings denied;
  denied.denied = true;
  SyntheticCameraSystem::Settings none;
  // Access stays granted here and both cameras are missing, which leads to the toast and not to
  // the alert.
  none.back = false;
  none.front = false;
  presentPhoto();
  const auto layer = top();
  const auto before = testsupport::pixelsOf(layer->image());
  const size_t steps = stepsTaken();
  for (const auto& each : std::vector<Case>{{"denied", denied, true}, {"no camera", none, false}}) {
    SCOPED_TRACE(each.name);
    useCamera(each.settings);
    if (const auto toast = oZInfoView::sharedToast()) toast->label()->setText("");
    ASSERT_TRUE(startTool("Camera Fill"));
    const auto panel = this->panel<KPCameraFillSettings>();
    ASSERT_TRUE(panel);
    settle(0.3);
    EXPECT_FALSE(store()->cameraFillHasPermission());
    EXPECT_TRUE(panel->snapButton()->isHidden());
    EXPECT_EQ(camera->opened(), 0) << "no camera ran";
    if (each.alert) {
      const auto alert = presentedAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), "Permission");
      EXPECT_EQ(alert->message(),
                "You have not granted permission to access your camera. Would you like to do it now?");
      EXPECT_TRUE(alert->actionWithTitle("Sure"));
      screenshot("camera_fill_permission_alert");
      const auto notNow = alert->actionWithTitle("Not now");
      ASSERT_TRUE(notNow);
      // The alert has to go before the page is cancelled, and presentedAlert() looks only at the
      // topmost controller.
      alert->pressAction(notNow);
      settle(0.3);
    } else {
      EXPECT_EQ(toastText(), "No camera found");
      screenshot("camera_fill_no_camera");
    }
    const auto filter =
        std::dynamic_pointer_cast<KPCameraFillFilter>(oZAppData::getAppData()->currentFilter());
    ASSERT_TRUE(filter);
    EXPECT_FALSE(filter->isDirty()) << "nothing to apply";
    // Leaves the tool, so the next case starts it anew with its own camera.
    page()->toolbarCancel();
    settle();
    EXPECT_EQ(testsupport::pixelsOf(layer->image()), before);
  }
  showHomePage();
  for (const auto& each : std::vector<Case>{{"denied", denied, true}, {"no camera", none, false}}) {
    SCOPED_TRACE("home " + each.name);
    useCamera(each.settings);
    // Without this the "No camera found" left by the Tools page loop would satisfy the check below
    // even if the Home tool showed nothing.
    if (const auto toast = oZInfoView::sharedToast()) toast->label()->setText("");
    home()->launchFillCameraTool();
    settle(0.3);
    ASSERT_TRUE(bar());
    EXPECT_FALSE(bar()->renderer()->camera());
    if (each.alert) {
      const auto alert = presentedAlert();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), "Permission");
      alert->pressAction(alert->actionWithTitle("Not now"));
      settle(0.3);
    } else {
      EXPECT_EQ(toastText(), "No camera found");
    }
    // The bar stays open without a camera, so a snap can still be asked for and must not count as
    // taken.
    bar()->takeSnap();
    EXPECT_FALSE(bar()->snapped()) << "no camera, no snap";
    bar()->homeToolToolbarClose();
    settle();
    EXPECT_EQ(layer->editedImage(), layer->image());
    EXPECT_EQ(testsupport::pixelsOf(layer->image()), before);
  }
  // Counted across both loops: four refused runs together add no step.
  EXPECT_EQ(stepsTaken(), steps);
}
