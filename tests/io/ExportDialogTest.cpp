// The export dialog over a two-layer stack, shown by a test host as the
// classic card and as the Kova sheet: previews, the choice of image and
// format, and the one outcome each dialog reports.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/KPApplication.h"
#include "core/KPEditorStartupState.h"
#include "core/oZImage.h"
#include "core/oZSettings.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPDataUIInterface.h"
#include "io/export/KPExportViewController.h"
#include "platform/foundation/Analytics.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PresentationController.h"
#include "support/FramesUntil.h"
#include "uikit/UIKitScreenTest.h"
#include "uikit/oZInfoView.h"
#include "uikit/oZSegmentedControl.h"

namespace {

// Keeps one line for each report the dialog makes, in order, such as "cameraRoll 1" for the
// current layer and "cameraRoll 0" for the blended image; reports without a choice have the name
// alone.
class RecordingExportHost : public KPExportViewControllerDelegate {
 public:
  void exportDialogCameraRoll(bool currentLayer) override { record("cameraRoll", currentLayer); }
  void exportDialogShare(bool currentLayer) override { record("share", currentLayer); }
  void exportDialogOpenWith(bool currentLayer) override { record("openWith", currentLayer); }
  void exportDialogExportPSD() override { record("psd"); }
  void exportDialogExportProject() override { record("project"); }
  void exportDialogMaskLibrary() override { record("maskLibrary"); }
  void exportDialogClosed() override { record("closed"); }

  void record(const std::string& what, std::optional<bool> flag = std::nullopt) {
    outcomes.push_back(flag ? what + (*flag ? " 1" : " 0") : what);
    // Looked up at the moment of the report, so a test can tell whether the card had already left
    // the screen. Both vectors grow together, one entry each.
    dialogStillShown.push_back(dialog && dialog->view()->superview() != nullptr);
  }
  std::shared_ptr<KPExportViewController> dialog;
  std::vector<std::string> outcomes;
  std::vector<bool> dialogStillShown;
};

// A gradient with a transparent top-left corner of 20 by 20.
std::shared_ptr<oZImage> cornerlessGradientPixels(int width, int height) {
  // At 120 by 90 red runs from 40 to 218 and green from 60 to 178, so no channel overflows its
  // byte; blue is 200 everywhere, which a test compares with. The corner keeps its colour and
  // loses just its alpha.
  auto pixels = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels->setPixelAndAlphaXY({uint8_t(40 + 180 * x / width), uint8_t(60 + 120 * y / height), 200,
                                  uint8_t(x < 20 && y < 20 ? 0 : 255)},
                                 x, y);
  return pixels;
}

// Orange, its left half transparent.
std::shared_ptr<oZImage> halfOrangePixels(int width, int height) {
  auto pixels = std::make_shared<oZImage>(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels->setPixelAndAlphaXY({240, 140, 30, uint8_t(x < width / 2 ? 0 : 255)}, x, y);
  return pixels;
}

class ExportDialogTest : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    // The editor's application hands every touch to the touch observers.
    const auto state = std::make_shared<KPEditorStartupState>(oZAppData::getAppData());
    application = std::make_unique<KPApplication>(plat::ui::Application::shared(), [state] { return state; });
    KPDataUIInterface::create();
    auto& stack = oZAppData::getAppData()->layerStack();
    auto bottom = KPLayer::initWithPixels(*cornerlessGradientPixels(120, 90));
    bottom->setBlendInfo(oZBlendInfoMakeDefault());
    stack.addLayer(bottom);
    top = KPLayer::initWithPixels(*halfOrangePixels(60, 40));
    // The tests read (5, 5), (10, 60) and (60, 80) of the 120 by 90 canvas as places with just the
    // bottom layer, so a different placement here can break them.
    oZBlendInfo place = oZBlendInfoMakeDefault();
    place.scale = {0.5, 0.5};
    place.offset = {0.25, 0.25};
    top->setBlendInfo(place);
    stack.addLayer(top);
    // Index 1 is the orange layer, added second; it is the one the dialog offers as the current
    // layer.
    stack.setCurrentLayerIndex(1);
    // Format numbers are 0 for JPEG, 1 for JPEG-HQ, 2 for PNG and 3 for HEIC. The settings are
    // shared, so each test is given the same start.
    oZSettings::getSettings().setExportFileFormat(0);
    oZSettings::getSettings().setExportMaskFormat(2);
  }
  void TearDown() override {
    // Previews still in work must finish before the GPU goes.
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    // Also done here because a test that stops at a failed assertion never reaches its own reset,
    // and the override would last into later tests.
    oZSetHEICWritingSupportedForTesting(std::nullopt);
    // The host holds the dialog strongly, so it is let go before the application and the screen
    // are taken down.
    host->dialog.reset();
    application.reset();
    UIKitScreenTest::TearDown();
  }

  std::shared_ptr<KPExportViewController> makeDialog() {
    auto dialog = plat::ui::ViewController::make<KPExportViewController>();
    dialog->setDelegate(host);
    host->dialog = dialog;
    return dialog;
  }
  std::shared_ptr<KPExportViewController> showCard(plat::Rect invokingRect = {300, 20, 40, 30}) {
    auto dialog = makeDialog();
    dialog->setInvokingRect(invokingRect);
    dialog->showDialog();
    waitForPreviews(*dialog);
    return dialog;
  }
  // The previews are made on the background queue and stored on the main thread.
  void waitForPreviews(KPExportViewController& dialog) {
    // The frames have to be run from here: the main thread stores the previews, and a plain
    // blocking wait would keep it from doing so.
    EXPECT_TRUE(testsupport::framesUntil(
        [&] { return dialog.currentLayerImage() && dialog.blendedImage() && dialog.otherBlendedImage(); },
        [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }));
    driver->advance(0.3);
  }
  static std::array<uint8_t, 4> pixel(const oZImage& image, int x, int y) {
    const uint8_t* p = image.getPixelY(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  std::shared_ptr<RecordingExportHost> host = std::make_shared<RecordingExportHost>();
  std::shared_ptr<KPLayer> top;
  std::unique_ptr<KPApplication> application;
};

// JPEG previews over black, PNG over the checkerboard; JPEG-HQ keeps the
// preview of JPEG. Switching only swaps the two stored previews.
TEST_F(ExportDialogTest, AFormatSwitchSwapsTheBlendedPreviews) {
  const auto dialog = showCard();
  ASSERT_TRUE(dialog->blendedImage());
  // Both pointers are kept so that the checks below can compare identity: a preview made again
  // with equal pixels would fail them.
  const auto overBlack = dialog->blendedImage();
  const auto overChecker = dialog->otherBlendedImage();
  EXPECT_EQ(overBlack->width(), 120) << "a small canvas is not enlarged";
  // (5, 5) lies in the transparent 20 by 20 corner, so the background alone decides its colour:
  // opaque black here, a checker colour in the other preview.
  EXPECT_EQ(pixel(*overBlack, 5, 5), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_NE(pixel(*overChecker, 5, 5), pixel(*overBlack, 5, 5));
  EXPECT_EQ(pixel(*overChecker, 5, 5)[3], 255);
  screenshot("export_card_jpeg");

  EXPECT_EQ(pixel(*overBlack, 60, 80)[3], 255) << "the bottom layer shows";
  EXPECT_NEAR(pixel(*overBlack, 10, 60)[2], 200, 2);
  auto& control = *dialog->formatSegmentedControl();
  EXPECT_EQ(control.numberOfSegments(), plat::imageio::ImageDestination::canWriteHeic() ? 4u : 3u);
  driver->tapView(*control.viewsArray()[1]);
  EXPECT_EQ(oZSettings::getSettings().exportFileFormat(), 1);
  EXPECT_EQ(dialog->blendedImage(), overBlack);
  driver->tapView(*control.viewsArray()[2]);
  EXPECT_EQ(dialog->blendedImage(), overChecker);
  EXPECT_EQ(oZSettings::getSettings().exportFileFormat(), 2);
  driver->advance(0.1);
  screenshot("export_card_png");
  dialog->segmentControlSegmentSelected(control, 0);
  EXPECT_EQ(dialog->blendedImage(), overBlack);
}

// The current layer's preview is the layer over the checkerboard; the mask
// library is offered only for it; an adjustment layer is refused.
TEST_F(ExportDialogTest, TheCurrentLayerIsChosenUnlessItIsAnAdjustment) {
  const auto dialog = showCard();
  EXPECT_FALSE(dialog->maskLibButton()->isEnabled());
  driver->tapView(*dialog->currentLayerButtonView());
  EXPECT_TRUE(dialog->isCurrentLayerSelected());
  EXPECT_TRUE(dialog->maskLibButton()->isEnabled());
  // The two JPEG choices are gone for a single layer, leaving PNG and, where it can be written,
  // HEIC.
  EXPECT_EQ(dialog->formatSegmentedControl()->numberOfSegments(),
            plat::imageio::ImageDestination::canWriteHeic() ? 2u : 1u);
  const auto layerPreview = dialog->currentLayerImage();
  EXPECT_EQ(layerPreview->width(), 60);
  // The preview has the layer's own width of 60, not the canvas's 120: x = 45 is in the orange
  // half, x = 5 in the transparent one.
  EXPECT_EQ(pixel(*layerPreview, 45, 20), (std::array<uint8_t, 4>{240, 140, 30, 255}));
  EXPECT_NE(pixel(*layerPreview, 5, 20), pixel(*layerPreview, 45, 20)) << "the checkerboard shows through";
  screenshot("export_card_current_layer");
  // Back to the blended image first, so that a refused tap can be told from one that was accepted.
  driver->tapView(*dialog->blendButtonView());
  EXPECT_FALSE(dialog->isCurrentLayerSelected());

  // An adjustmentParams entry in the attributes is what turns the same layer into an adjustment.
  top->setAttributes(
      plat::Value::dictionary({{"adjustmentParams", plat::Value::dictionary({{"objectType", 4}})}}));
  driver->tapView(*dialog->currentLayerButtonView());
  driver->advance(0.1);
  EXPECT_FALSE(dialog->isCurrentLayerSelected());
  ASSERT_TRUE(oZInfoView::sharedToast());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Adjustment layer cannot be saved.");
}

// One outcome per dialog, after it has left the screen.
TEST_F(ExportDialogTest, ReportsTheTargetOnceTheCardHasGone) {
  auto dialog = showCard();
  driver->tapView(*dialog->currentLayerButtonView());
  driver->tapView(*dialog->cameraRollButton());
  EXPECT_TRUE(host->outcomes.empty());
  driver->advance(0.5);
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"cameraRoll 1"}));
  EXPECT_EQ(host->dialogStillShown, (std::vector<bool>{false}));
  EXPECT_FALSE(dialog->backgroundView()->superview());

  host->outcomes.clear();
  dialog = showCard();
  // The second tap lands while the card is leaving and must not add another "closed".
  driver->tap({20, 600});
  driver->tap({20, 600});
  driver->advance(0.5);
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"closed"}));
  EXPECT_EQ(dialog->buttonIndex(), -1);

  host->outcomes.clear();
  dialog = showCard();
  driver->tapView(*dialog->cameraRollButton());
  driver->advance(0.5);
  // The blended image is chosen again in a new dialog: the choice of the first one, reported as 1,
  // is not carried over.
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"cameraRoll 0"}));
}

TEST_F(ExportDialogTest, TheCardStaysOnTheScreenUnderTheExportButton) {
  struct Case {
    plat::Rect button;
    double x;
  };
  const double card = oZCommon::getiPhoneWidth();
  // The screen is 375 wide. A button at 350 would push the card past the right edge, so it stops
  // at 375 less its width; a button at 0 keeps it at the left edge.
  for (const Case& c : {Case{{350, 20, 20, 30}, 375 - card}, {{0, 20, 20, 30}, 0}}) {
    auto dialog = makeDialog();
    dialog->setInvokingRect(c.button);
    dialog->showDialog();
    dialog->showDialog();  // a second call while shown is ignored
    driver->advance(0.5);
    EXPECT_EQ(dialog->view()->frame().x(), c.x);
    EXPECT_EQ(dialog->view()->frame().height(), dialog->getSize().height);
    driver->tap({20, 600});
    driver->advance(0.5);
  }
}

// A stored HEIC choice where HEIC cannot be written reads as PNG.
TEST_F(ExportDialogTest, AStoredHeicChoiceWithoutHeicReadsAsPng) {
  oZSetHEICWritingSupportedForTesting(false);
  oZSettings::getSettings().setExportFileFormat(3);
  oZSettings::getSettings().setExportMaskFormat(3);
  const auto dialog = showCard();
  EXPECT_EQ(dialog->formatSegmentedControl()->selectedSegmentIndex(), 2u);
  EXPECT_EQ(oZSettings::getSettings().exportFileFormat(), 2);
  driver->tapView(*dialog->currentLayerButtonView());
  // Segment and format number part here: with PNG as the first segment, index 0 stands for format
  // 2.
  EXPECT_EQ(dialog->formatSegmentedControl()->selectedSegmentIndex(), 0u);
  EXPECT_EQ(oZSettings::getSettings().exportMaskFormat(), 2);
  EXPECT_EQ(dialog->formatSegmentedControl()->numberOfSegments(), 1u);
  oZSetHEICWritingSupportedForTesting(std::nullopt);
}

// The Kova sheet, presented by the host: closing it any way reports closed.
TEST_F(ExportDialogTest, TheKovaSheetReportsClosedWhenDismissed) {
  oZSettings::getSettings().setUseKovaUI(true);
  auto dialog = makeDialog();
  screen->presentViewControllerAnimatedCompletion(dialog, true);
  dialog->presentationController()->setDelegate(dialog);
  waitForPreviews(*dialog);
  screenshot("export_kova_sheet");
  EXPECT_FALSE(dialog->closeButton()->isHidden());
  driver->tapView(*dialog->closeButton());
  driver->advance(1);
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"closed"}));
  EXPECT_FALSE(screen->presentedViewController());

  host->outcomes.clear();
  dialog = makeDialog();
  screen->presentViewControllerAnimatedCompletion(dialog, false);
  driver->advance(0.5);
  // Stands for a swipe that closes the sheet: UIKit makes this call after the user dismisses a
  // sheet, not after code does. The sheet itself is still up, so it is dismissed below before the
  // next one is presented.
  dialog->presentationControllerDidDismiss(*dialog->presentationController());
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"closed"}));

  host->outcomes.clear();
  // Clearing the list first means that a "closed" from this dismissal would show up in the last
  // check, which allows "share 0" alone.
  screen->dismissViewControllerAnimatedCompletion(false);
  dialog = makeDialog();
  screen->presentViewControllerAnimatedCompletion(dialog, false);
  driver->advance(0.5);
  driver->tapView(*dialog->shareButton());
  driver->advance(1);
  EXPECT_EQ(host->outcomes, (std::vector<std::string>{"share 0"}));
}

}  // namespace
