// The mask page's strip, its actions and the automatic masks, on a phone
// and a tablet.

#include "maskscreens/MaskPageFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/KPAppInfo.h"
#include "extraction/DeepLabV3_1.h"
#include "extraction/ISNet_8.h"
#include "extraction/KPAutoMask.h"
#include "extraction/KPPeopleMaskSettings.h"
#include "maskscreens/KPQuickMaskSelectorCommon.h"
#include "maskscreens/KPQuickMaskSelectoriPad.h"
#include "maskscreens/oZMaskBlurViewController.h"
#include "maskscreens/oZMaskSettingsContainer_iPhone.h"
#include "maskscreens/oZQuickToolSelector.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ml/SegmentationModel.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionView.h"
#include "support/WrittenSession.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZAppCoverView.h"

namespace {

// A masker that answers as told and notes the order of the calls.
class ScriptedMasker : public KPAutoMask {
 public:
  ScriptedMasker(std::string name, bool answer, std::vector<std::string>& calls)
      : name_(std::move(name)), answer_(answer), calls_(calls) {}
  bool maskCurrentLayer() override {
    // The list has no lock. The maskers run one after another on a worker, so a test should read
    // the list only when none of them is running.
    calls_.push_back(name_);
    coveredWhileRunning = oZAppCoverView::isCovered();
    ranOnMainThread = plat::DispatchQueue::main().isCurrent();
    // Set last, so a test that sees it may rely on the two values noted above.
    started = true;
    // Held as a long analysis is, at most a few seconds (a masker wrongly
    // run on the main thread must not hang the test).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (held && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return answer_;
  }
  // These are atomic because the masker uses them on its worker while the test reads or sets them
  // from the main thread.
  std::atomic<bool> coveredWhileRunning = false;
  std::atomic<bool> ranOnMainThread = false;
  std::atomic<bool> held = false;
  std::atomic<bool> started = false;

 private:
  std::string name_;
  bool answer_;
  // Held by reference and shared by the three maskers, which is how the order between them can be
  // seen. The list has to outlive them.
  std::vector<std::string>& calls_;
};

}  // namespace

class MaskPageActionsTest : public MaskPageFixture {
 protected:
  void TearDown() override {
    // The session is closed while the fixture it was opened through still stands.
    testsupport::closeWrittenSession();
    MaskPageFixture::TearDown();
  }
  // The photo session on the mask page with the current layer's alpha set
  // everywhere to `alpha`.
  void openOnMaskPage(uint8_t alpha, plat::Size size = kPhone,
                      plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    openPhotoSession(size, idiom);
    // The fill takes the alpha as a fraction, so 102 is passed as 0.4. It happens before the page
    // is shown, so the page opens on a layer that already has this alpha.
    currentLayer()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, alpha / 255.0F, 8);
    showPage(KPMainViewController::kMaskPage);
    ASSERT_TRUE(page());
  }
  // The arguments are the answers of two maskers, true for a mask found. The remote one would
  // succeed if asked, so an unwanted call to it shows up in the list.
  void useMaskers(bool object, bool saliency) {
    objectMasker = std::make_shared<ScriptedMasker>("object", object, calls);
    remoteMasker = std::make_shared<ScriptedMasker>("remote", true, calls);
    saliencyMasker = std::make_shared<ScriptedMasker>("saliency", saliency, calls);
    page()->setAutoMaskers(objectMasker, remoteMasker, saliencyMasker);
  }

  // Declared before the maskers and so destroyed after them, because they hold a reference to it.
  std::vector<std::string> calls;
  std::shared_ptr<ScriptedMasker> objectMasker, remoteMasker, saliencyMasker;
};

TEST_F(MaskPageActionsTest, TheStripOffersTheEditionsItemsAndTheToolItemKeepsItsHighlight) {
  struct Case {
    bool classic;
    std::vector<std::string> labels;
  };
  for (const auto& c : {Case{false, {"Clear", "Invert", "Clip Up", "Blur/Shrink", "Settings", "Mask Tool"}},
                        Case{true, {"View", "Clear", "Invert", "Blur/Shrink", "Settings", "Mask Tool"}}}) {
    plat::Bundle::setBundleIdentifierForTesting(
        std::string(c.classic ? oZAppData::kClassicEditionIdentifier : oZAppData::kKovaEditionIdentifier));
    // The edition is read when the app data is made, so the old instance must go before a strip is
    // built for the next case.
    oZAppData::releaseSharedInstance();
    const auto strip = plat::ui::ViewController::make<KPMaskBottomStrip>();
    // Asking for the view loads it, before the strip is asked for its names.
    strip->view();
    EXPECT_EQ(strip->toolNames(), c.labels) << "classic " << c.classic;
  }
  // Back to the default edition, as the page opened below should not depend on the last case of
  // the loop.
  plat::Bundle::setBundleIdentifierForTesting({});
  oZAppData::releaseSharedInstance();

  openOnMaskPage(255);
  const auto strip = page()->maskStrip();
  strip->selectMaskTool();
  settle(0.1);
  ASSERT_TRUE(strip->getCellForItem(KPMaskBottomStrip::kToolRow));
  // An ordinary cell is lit by hand beside the tool cell, to show that deselectAll clears the one
  // and spares the other.
  strip->getCellForItem(3)->setSelected(true);
  strip->deselectAll();
  settle(0.1);
  EXPECT_FALSE(strip->getCellForItem(3)->isSelected());
  EXPECT_TRUE(strip->getCellForItem(KPMaskBottomStrip::kToolRow)->isSelected())
      << "only deselectMaskTool clears it";
  strip->deselectMaskTool();
  settle(0.1);
  EXPECT_FALSE(strip->getCellForItem(KPMaskBottomStrip::kToolRow)->isSelected());
}

TEST_F(MaskPageActionsTest, AnAlphaOf254CountsAsNoMaskAndRefusesClearInvertAndBlur) {
  openOnMaskPage(254);
  EXPECT_FALSE(page()->currentLayerHasMask());
  struct Case {
    // Pointers to members let the three refused actions share one loop, each with the message it
    // has to show.
    void (KPMaskFrontPage::*action)();
    const char* toast;
  };
  for (const auto& c : {Case{&KPMaskFrontPage::bottomStripClearMask, "Layer has no mask"},
                        Case{&KPMaskFrontPage::bottomStripInvertMask, "Layer has no mask"},
                        Case{&KPMaskFrontPage::bottomStripBlurMask, "Layer has no mask to blur or shrink"}}) {
    ((*page()).*c.action)();
    settle(0.2);
    EXPECT_EQ(toastText(), c.toast);
  }
  EXPECT_FALSE(page()->maskBlurSettings()) << "the blur panel does not open";
  // A refused action must not leave a step behind that undo would then take back without effect.
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0);
  // The boundary from the other side: 254 everywhere is still no mask, while 253 is one.
  currentLayer()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 253 / 255.0F, 8);
  EXPECT_TRUE(page()->currentLayerHasMask());

  // A hidden layer and a missing layer below both stand in the way here. The message names the
  // hidden one, so that is checked first.
  currentLayer()->setHidden(true);
  page()->bottomStripClipMask();
  settle(0.2);
  EXPECT_EQ(toastText(), "Current layer is hidden");
  currentLayer()->setHidden(false);
  page()->bottomStripClipMask();
  settle(0.2);
  EXPECT_EQ(toastText(), "No layer below to clip from") << "the only layer is at index 0";
}

TEST_F(MaskPageActionsTest, ClearAndInvertAreOneStepEachThatThePagesUndoTakesBack) {
  openOnMaskPage(102);
  page()->bottomStripInvertMask();
  // The action may finish later than the call, so the test waits for its undo step and not for a
  // fixed time.
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
  // 102 inverted is 153; the margin of 2 leaves room for rounding on the way through fractions.
  EXPECT_NEAR(layerAlpha()[0], 255 - 102, 2);
  page()->bottomStripClearMask();
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 2; }));
  // Clearing a mask makes the layer fully opaque; it does not empty it.
  EXPECT_EQ(layerAlpha()[0], 255);
  driver->tapView(*screen->rowButton(0));
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 1; }));
  // Undo returns to the inverted 153 and not to the first 102, so clear and invert are separate
  // steps.
  EXPECT_NEAR(layerAlpha()[0], 255 - 102, 2);
}

TEST_F(MaskPageActionsTest, AutomaticMasksTryTheirMaskersInOrderUnderACoverThatAlwaysComesDown) {
  openOnMaskPage(255);
  struct Case {
    int kind;
    bool object, saliency;
    std::vector<std::string> calls;
    bool nothingFound;
  };
  // Outside the Kova edition the remote service is never asked, whatever is set.
  KPAppInfo::info().setBgRemoveType(KPBGRemovalType::Service2);
  // Kind 0 asks the object masker and turns to saliency only when that finds nothing; kind 1 asks
  // saliency alone. An unknown kind such as 7 asks no masker and shows no message.
  for (const auto& c :
       {Case{0, true, true, {"object"}, false}, Case{0, false, true, {"object", "saliency"}, false},
        Case{0, false, false, {"object", "saliency"}, true}, Case{1, true, false, {"saliency"}, true},
        Case{7, true, true, {}, false}}) {
    useMaskers(c.object, c.saliency);
    calls.clear();
    // Wipes the message of the case before, which could otherwise pass for this one's "Nothing
    // found".
    oZInfoView::showMessage("");
    page()->runAutoMask(c.kind);
    // Gives the run time to begin. Without it the wait below could end at once, before the cover
    // was even up.
    settle(0.5);
    EXPECT_TRUE(waitUntil([] { return !oZAppCoverView::isCovered(); }));
    settle(0.1);
    EXPECT_EQ(calls, c.calls) << "kind " << c.kind;
    // Comparing the two truth values checks both ways: the message has to appear when nothing was
    // found and stay away otherwise.
    EXPECT_EQ(toastText() == "Nothing found", c.nothingFound) << "kind " << c.kind;
    if (!c.calls.empty()) {
      // Either masker will do, as kind 1 does not run the object masker at all.
      EXPECT_TRUE(objectMasker->coveredWhileRunning || saliencyMasker->coveredWhileRunning)
          << "\"Analyzing...\"";
    }
  }
}

// An analysis takes seconds: it runs on a worker, and the cover's spinner
// turns on the main loop meanwhile.
TEST_F(MaskPageActionsTest, TheCoversSpinnerTurnsWhileAnAutomaticMaskRuns) {
  openOnMaskPage(255);
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    // The object masker finds nothing, so kind 0 has to go on to saliency after the held masker is
    // released.
    useMaskers(false, true);
    calls.clear();
    const auto running = kind == 0 ? objectMasker : saliencyMasker;
    // Held before the run starts, so the masker cannot finish before the spinner has been looked
    // at.
    running->held = true;
    page()->runAutoMask(kind);
    // Waits for the masker itself, since the cover alone would not prove that the analysis had
    // begun.
    ASSERT_TRUE(waitUntil([&] { return running->started.load(); }));
    const auto cover = oZAppCoverView::currentCover();
    ASSERT_TRUE(cover);
    // The spinner's position is kept, then compared after a quarter of a second in which the main
    // loop runs. A masker blocking the main thread would leave it unchanged.
    const int phase = cover->waitView()->phase();
    settle(0.25);
    EXPECT_TRUE(oZAppCoverView::isCovered()) << "the analysis still runs";
    EXPECT_TRUE(cover->waitView()->isAnimating());
    EXPECT_NE(cover->waitView()->phase(), phase) << "the spinner turned while the masker ran";
    EXPECT_FALSE(running->ranOnMainThread);
    // Lets the masker return; otherwise it would run on to its own limit of 3 seconds.
    running->held = false;
    ASSERT_TRUE(waitUntil([] { return !oZAppCoverView::isCovered(); }));
    settle(0.5);
    EXPECT_EQ(calls, (kind == 0 ? std::vector<std::string>{"object", "saliency"}
                                : std::vector<std::string>{"saliency"}));
  }
}

TEST_F(MaskPageActionsTest, PickersPanelsAndCoversOnAPhone) {
  openOnMaskPage(255);
  const auto maskPage = page();
  maskPage->bottomStripShowTools();
  settle(0.5);
  const auto picker = std::dynamic_pointer_cast<oZQuickToolSelector>(maskPage->quickSelector());
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isShown());
  EXPECT_TRUE(maskPage->maskView()->ignoreTouch()) << "a phone picker takes the canvas's touches";
  screenshot("mask_picker_phone");
  // The picker's tool choice switches the tool and closes the picker.
  picker->collectionViewDidSelectItemAtIndexPath(*picker->collectionView(),
                                                 plat::ui::IndexPath::forItemInSection(5, 0));
  settle(0.5);
  // The row in the picker is the tool's index, so choosing row 5 selects tool 5.
  EXPECT_EQ(oZAppData::getAppData()->currentMaskToolIndex(), 5);
  EXPECT_FALSE(picker->isShown());
  EXPECT_FALSE(maskPage->maskView()->ignoreTouch());

  maskPage->bottomStripMaskSettings();
  settle(0.5);
  ASSERT_TRUE(maskPage->maskSettings());
  EXPECT_TRUE(maskPage->maskSettings()->isShown());
  EXPECT_TRUE(maskPage->maskView()->ignoreTouch());
  screenshot("mask_settings_phone");
  // Calls the page's handler directly, in place of a real touch on the canvas.
  maskPage->maskViewTouched();
  settle(0.5);
  EXPECT_FALSE(maskPage->maskSettings()) << "a touch on the canvas closes the sheet";

  // The layer was opaque until now, and blur is refused for a layer without a mask. Half alpha
  // gives it one.
  currentLayer()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0.5F, 8);
  maskPage->bottomStripBlurMask();
  settle(0.5);
  ASSERT_TRUE(maskPage->maskBlurSettings());
  EXPECT_TRUE(maskPage->maskBlurSettings()->isShown());
  screenshot("mask_blur_panel_phone");
  // The same strip item closes the panel it opened. The panel object stays and is merely not
  // shown, unlike the settings sheet, which is gone after closing.
  maskPage->bottomStripBlurMask();
  settle(0.5);
  EXPECT_FALSE(maskPage->maskBlurSettings()->isShown());

  driver->tapView(*screen->rowButton(5));
  settle(0.3);
  // The mode is only pictured here; no check follows the tap.
  screenshot("mask_restore_mode_phone");
}

TEST_F(MaskPageActionsTest, PickersPanelsAndCoversOnATablet) {
  openOnMaskPage(255, kTablet, plat::InterfaceIdiom::Tablet);
  const auto maskPage = page();
  maskPage->bottomStripShowTools();
  settle(0.5);
  const auto picker = std::dynamic_pointer_cast<KPQuickMaskSelectoriPad>(maskPage->quickSelector());
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isShown());
  // This is where the tablet differs from the phone: the column stands beside the canvas, so
  // drawing goes on while it is open. The settings box below does take the touches.
  EXPECT_FALSE(maskPage->maskView()->ignoreTouch()) << "a tablet column leaves the canvas its touches";
  screenshot("mask_picker_tablet");
  // The current tool opens its box; a second tap on the column closes it.
  const auto current =
      plat::ui::IndexPath::forItemInSection(oZAppData::getAppData()->currentMaskToolIndex(), 0);
  picker->collectionViewDidSelectItemAtIndexPath(*picker->collectionView(), current);
  settle(0.5);
  ASSERT_TRUE(picker->maskSettings());
  EXPECT_TRUE(picker->isSettingsShowing());
  EXPECT_TRUE(maskPage->maskView()->ignoreTouch());
  screenshot("mask_settings_tablet");
  picker->collectionViewDidSelectItemAtIndexPath(*picker->collectionView(), current);
  // The call above selects the row without a touch, so the tap that belongs to it is sent on its
  // own. Together they must close the box and not leave a second one open.
  driver->tapView(*picker->collectionView());
  settle(0.6);
  EXPECT_FALSE(picker->maskSettings()) << "one box, closed by the touch on the column";
  EXPECT_FALSE(maskPage->maskView()->ignoreTouch());

  currentLayer()->image()->fillWithColorRedGreenBlueAlphaChannels(0, 0, 0, 0.5F, 8);
  maskPage->bottomStripBlurMask();
  settle(0.6);
  EXPECT_TRUE(maskPage->maskBlurSettings()->isShown());
  // On the tablet the blur panel and the tool column can be open together.
  EXPECT_TRUE(picker->isShown()) << "the tablet column stays";
  screenshot("mask_blur_panel_tablet");
  maskPage->maskViewTouched();
  settle(0.5);
  EXPECT_FALSE(maskPage->maskBlurSettings()->isShown());
  driver->tapView(*screen->rowButton(5));
  settle(0.3);
  screenshot("mask_restore_mode_tablet");
}

TEST_F(MaskPageActionsTest, AutoMaskRunsOnAShortPressOpensItsOptionsOnALongOneAndWaitsForThePicker) {
  openOnMaskPage(255);
  useMaskers(true, true);
  const auto maskPage = page();
  maskPage->bottomStripShowTools();
  const auto picker = std::dynamic_pointer_cast<oZQuickToolSelector>(maskPage->quickSelector());
  ASSERT_TRUE(picker);
  // No time has passed since the picker was asked for, so it is still moving in. This is asserted
  // because the first press below tests just that state.
  ASSERT_TRUE(picker->isAnimating());
  // touchedDown begins a press and humanMask ends it; the time between the two decides what the
  // press does.
  picker->touchedDown();
  picker->humanMask();
  settle(0.6);
  EXPECT_TRUE(calls.empty()) << "a press while the picker animates does nothing";
  EXPECT_TRUE(picker->isShown());

  // Held longer than 5 s: the options, no mask.
  picker->touchedDown();
  // Half a second past the limit, so the press clearly counts as long.
  settle(5.5);
  picker->humanMask();
  settle(0.5);
  EXPECT_TRUE(KPPeopleMaskSettings::shared());
  EXPECT_TRUE(calls.empty());
  // The options have to be closed before the next press. The test for null is needed because a
  // failed EXPECT above does not end the test.
  if (const auto options = KPPeopleMaskSettings::shared()) options->hide();
  settle(0.5);

  // A short press closes the picker, then runs the subject mask.
  picker->touchedDown();
  // No time passes between the two calls, so this counts as a short press.
  picker->humanMask();
  settle(0.6);
  EXPECT_FALSE(picker->isShown());
  ASSERT_TRUE(waitUntil([] { return !oZAppCoverView::isCovered(); })) << "the masker runs on a worker";
  // The object masker found its subject, so saliency was not asked.
  EXPECT_EQ(calls, (std::vector<std::string>{"object"}));
}

// Without its model files the object mask finds nothing: the saliency map is
// no object mask, so it is not put in its place. The saliency tool alone
// (kind 1) finds nothing in the photo with the default score window: the
// layer keeps its alpha there too.
TEST_F(MaskPageActionsTest, AnAutomaticMaskThatFindsNothingChangesNothingAndSaysSo) {
  // The test holds only where neither model is installed. With one present the object mask could
  // find something, so it stops here instead of failing later for an unclear reason.
  ASSERT_FALSE(plat::ml::SegmentationModel::find(ISNet_8::description()));
  ASSERT_FALSE(plat::ml::SegmentationModel::find(DeepLabV3_1::description()));
  openPhotoSession();
  showPage(KPMainViewController::kMaskPage);
  ASSERT_TRUE(page());
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    // The state before the run is taken anew for each kind, so a change made by the first cannot
    // be blamed on the second.
    const std::vector<uint8_t> alphaBefore = layerAlpha();
    const int maskSteps = maskHistory()->numberOfUndo();
    // The page and the document keep separate histories, and a run without a result must add to
    // neither of them.
    const size_t documentSteps = documentHistory()->undoList().size();
    // Cleared so that the second kind has to raise the message itself and cannot pass on the first
    // one's.
    oZInfoView::showMessage("");
    page()->runAutoMask(kind);
    ASSERT_TRUE(waitUntil([] { return !oZAppCoverView::isCovered(); }));
    settle(0.3);
    EXPECT_EQ(toastText(), "Nothing found");
    EXPECT_EQ(layerAlpha(), alphaBefore);
    EXPECT_EQ(maskHistory()->numberOfUndo(), maskSteps);
    EXPECT_EQ(documentHistory()->undoList().size(), documentSteps);
  }
}
