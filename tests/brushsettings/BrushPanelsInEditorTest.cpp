// The brush panels in the classic editor: the Tools page starts each brush
// record of the draw section (its pass and view stood in for by recording
// ones) and hosts its panel; each brush keeps its own settings between
// features; a preset saved in the designer becomes UD1 and goes with a long
// press; a tip made from a photo of the library is used in a preset and
// deleted with it; and a painted layer survives the reopened session.

#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
#include "brushes/KPBrushes.h"
#include "brushsettings/KPBrushChooser.h"
#include "brushsettings/KPBrushSettings.h"
#include "brushsettings/KPBrushSettingsPanel.h"
#include "brushsettings/KPBrushSnapshot.h"
#include "classic/ClassicFixture.h"
#include "classic/KPMainViewController.h"
#include "features/KPToolsBottomStrip.h"
#include "features/KPToolsFrontPage.h"
#include "features/oZFeatureClassRegistry.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "io/photos/KPPhotoLibraryManager.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "io/photos/oZPhotoGridView.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "support/TestFeature.h"
#include "support/WrittenSession.h"
#include "transform/oZCropViewController.h"
#include "uikit/KPEditToolCell.h"

namespace {

using plat::ui::IndexPath;

// The library holds exactly one photo, which pickPhoto relies on when it waits for a fetched count
// of 1.
constexpr const char* kEditorLibrary = R"({
  "authorization": "authorized",
  "assets": [
    {"id": "leaf", "width": 240, "height": 160, "color": [20, 20, 20, 255], "created": 1}]
})";

std::shared_ptr<oZFeatureSettingsStore> editorStore() {
  return oZAppData::getAppData()->featureSettings();
}

// Runs the brush panels inside the real editor screen. A test presents the editor, calls
// showToolsPage() to fill `page`, and then pairs startBrush() with closeBrush(); the helpers
// between those work on the brush that is running.
class BrushPanelsInEditorTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    // Drops tips, presets and snapshots left by an earlier test before the panels are registered,
    // so preset counts and first sizes start from known values.
    startRun();
    KPBrushSettings::install();
    library = plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kEditorLibrary),
                                                       folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    // Reset after the new library is in place, so that nothing the manager kept from an earlier
    // library is used.
    KPPhotoLibraryManager::resetShared();
  }

  // Takes things down from the outside in: the page and screen go before the driver, and the
  // session closes once no view uses its layers. The shared photo state and the brush libraries
  // follow, and the base fixture comes last.
  void TearDown() override {
    page.reset();
    screen.reset();
    driver.reset();
    testsupport::closeWrittenSession();
    KPPhotoBrowserViewController::resetProcessState();
    KPPhotoLibraryManager::resetShared();
    plat::photos::PhotoLibrary::setShared(nullptr);
    startRun();
    ClassicScreenTest::TearDown();
  }

  static void startRun() {
    KPBrushChooser::releaseSharedInstance();
    KPBrushSnapshot::forgetAll();
    KPBrushTipLib::releaseSharedInstance();
    KPBrushSettingsLib::releaseSharedInstances();
  }

  // A written one-layer session, so that it can be reopened from its files.
  void presentWrittenSession() {
    // The order counts: the session and its layer exist before the screen is shown, and the
    // history starts only after that, so the layer is part of the starting state and not a step to
    // undo.
    startDriver();
    testsupport::openWrittenSession();
    testsupport::addWrittenLayer(
        testsupport::paintedImage(
            240, 180,
            [](int x, int y) {
              // The gradient stays within a byte: the largest red is 60 + 239 / 2 = 179 and the
              // largest green 90 + 179 / 2 = 179. It is opaque throughout, so a stroke shows as a
              // change of color.
              return testsupport::Rgba{uint8_t(60 + x / 2), uint8_t(90 + y / 2), 140, 255};
            }),
        oZBlendInfoMakeDefault());
    showScreen();
    testsupport::startHistory();
    settle();
  }

  // Recording stand-ins take the names of the passes the brushes have no
  // registration for yet.
  static void standInForPasses(const oZEditFeature& feature) {
    oZFeatureClassRegistry::registerFilter(feature.core(),
                                           [] { return std::make_shared<testsupport::TestFeatureFilter>(); });
    oZFeatureClassRegistry::registerView(feature.view(), [](plat::Rect frame) {
      return plat::ui::View::make<testsupport::TestFeatureView>(frame);
    });
  }

  void showToolsPage() {
    screen->bottomBarItemSelected(KPMainViewController::kToolsPage);
    settle();
    page = std::dynamic_pointer_cast<KPToolsFrontPage>(screen->currentFrontPage());
    ASSERT_TRUE(page);
  }

  std::optional<oZEditFeature> record(const std::string& name) const {
    // Categories can hold empty entries, which are skipped. The result is a copy, so it does not
    // depend on the strip staying as it is.
    for (const auto& category : page->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) return *feature;
    return std::nullopt;
  }

  // Starts the brush record of that name; its panel, which the page holds.
  KPBrushSettingsPanel* startBrush(const std::string& name, bool standIn = true) {
    // The returned pointer is borrowed: the page owns the panel, and the pointer is dead after
    // closeBrush(). It is null when the record is missing or when the page holds no brush panel.
    const auto feature = record(name);
    EXPECT_TRUE(feature) << name;
    if (!feature) return nullptr;
    if (standIn) standInForPasses(*feature);
    page->bottomStripFeatureSelected(*feature);
    settle();
    return dynamic_cast<KPBrushSettingsPanel*>(page->toolSettings().get());
  }

  void closeBrush() {
    // Cancels instead of accepting, so the layer stays unpainted; the brush's settings are kept
    // for its next opening all the same.
    page->toolbarCancel();
    settle();
  }

  // One finger across the current layer, from and to layer points.
  void paintStroke(plat::Point from, plat::Point to) {
    // Goes from the layer to the tool view and from there to the window, where the driver's
    // touches are given. Worked out for each touch, so it follows the layer's present position.
    const auto windowPoint = [&](plat::Point layerPoint) {
      const auto inView = KPDataUIInterface::getDataUIInterface()
                              ->convertCurrentLayerPointToViewPoint(layerPoint)
                              .value_or(plat::Point{});
      return page->toolView()->convertPointToView(inView, nullptr);
    };
    constexpr int kMoves = 8;
    const int finger = driver->touchDown(windowPoint(from));
    // Moves in eight equal steps with time between them, as a finger would. From x 0.2 to 0.8 each
    // step is 0.075, so the first move goes to 0.275 and the last one ends exactly on `to`.
    for (int i = 1; i <= kMoves; ++i) {
      driver->advance(0.02);
      driver->touchMove(finger, windowPoint({from.x + (to.x - from.x) * i / kMoves,
                                             from.y + (to.y - from.y) * i / kMoves}));
    }
    driver->touchUp(finger);
    settle();
  }

  // Picks the library's one photo through the picker and its crop screen.
  void pickPhoto(const std::shared_ptr<KPPhotoBrowserViewController>& picker) {
    using Picker = KPPhotoBrowserViewController;
    // Null until the picker has its photo source, view, album, single fetched asset and laid-out
    // cell. Each of these can arrive later than the one before, so the whole chain is tested again
    // on every poll.
    const auto firstCell = [] {
      const auto source =
          std::dynamic_pointer_cast<oZPhotoBrowserContainer>(Picker::cachedSource(Picker::kTypePhotos));
      const auto grid = source && source->browserView() ? source->browserView()->grid() : nullptr;
      return grid && grid->album() && grid->fetchedAssets().count() == 1
                 ? grid->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0))
                 : nullptr;
    };
    ASSERT_TRUE(runUntil([&] { return firstCell() != nullptr; }));
    settle(0.3);
    // The cell is looked up afresh, because the grid may have replaced it while the screen
    // settled.
    driver->tapView(*firstCell());
    ASSERT_TRUE(runUntil([&] { return picker->cropViewController() != nullptr; }));
    settle(1);
    picker->cropViewController()->accept();
  }

  std::shared_ptr<KPEditToolCell> presetCell(KPBrushSettingsPanel& panel, int64_t row) {
    // Scrolls without animation and lets the layout run, as a preset at the far end of the strip
    // has no cell before that. Null if the row shows no cell of this kind.
    const auto strip = panel.presetCollectionView();
    strip->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(row, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    settle(0.1);
    return std::dynamic_pointer_cast<KPEditToolCell>(
        strip->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  }

  // Shared with the screen that shows it, so it is released whenever the screen is; a page kept
  // longer would outlive the editor it belongs to.
  std::shared_ptr<KPToolsFrontPage> page;
  std::shared_ptr<plat::photos::PhotoLibrary> library;
};

}  // namespace

TEST_F(BrushPanelsInEditorTest, TheToolsPageHostsEachBrushPanel) {
  struct Case {
    const char* name;
    const char* panelClass;
    // The size a brush has on its first opening, and the range of its size slider: size = 1 +
    // value * factor, so Paint at full is 101 and at 0.36 is 37.
    float firstSize;
    float factor;
  };
  const Case cases[] = {{"Paint", "KPPaintSettings", 10, 100},
                        {"Effect", "KPEffectBrushSettings", 20, 180},
                        {"Smudge", "KPSmudgeSettings", 50, 200},
                        {"Clone", "KPCloneSettings", 40, 100},
                        {"Retouch", "KPRetouchSettings", 90, 150}};
  for (const bool tablet : {false, true}) {
    present(tablet ? kTablet : kPhone, tablet ? plat::InterfaceIdiom::Tablet : plat::InterfaceIdiom::Phone);
    showToolsPage();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tablet ? " tablet" : " phone"));
      // A record absent from the strip is accepted for Retouch alone; any other name fails here.
      if (!record(c.name)) {
        EXPECT_STREQ(c.name, "Retouch") << "only Retouch waits for the fast blur";
        continue;
      }
      const auto panel = startBrush(c.name);
      ASSERT_TRUE(panel);
      EXPECT_EQ(panel->design().className, c.panelClass);
      EXPECT_EQ(panel->delegate(), std::static_pointer_cast<KPToolSettingsDelegate>(page));
      // Checked on the phone only. The snapshots are kept when the tablet round begins, so by then
      // each brush opens with the full size it was given on the phone.
      if (!tablet) {
        EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), c.firstSize) << "the first opening in the run";
      }
      panel->selectCategory(1);
      panel->sliderValueWillChange(*panel->sliderView());
      panel->sliderView()->setValue(1);
      panel->sliderValueChanging(*panel->sliderView(), 1);
      panel->sliderValueChanged(*panel->sliderView(), 1);
      // The slider is at 1, its top, which gives the whole factor plus one.
      EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), c.factor + 1);
      settle(0.3);
      screenshot(std::string("brush_") + c.name + (tablet ? "_tablet" : "_phone"));
      closeBrush();
      EXPECT_FALSE(page->toolSettings());
      // The brushes share one group in the store. Closing puts it back to the defaults, and what
      // the brush had lives on in its snapshot, so the next brush does not inherit it.
      EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), 20) << "the group is back at its defaults";
    }
    // The phone editor is fully gone before the tablet one is presented in the next round.
    screen.reset();
    page.reset();
    driver.reset();
  }
}

TEST_F(BrushPanelsInEditorTest, PresetsAndTipsMadeInTheDesignerReachThePaintPanel) {
  presentWrittenSession();
  showToolsPage();
  auto paint = startBrush("Paint");
  ASSERT_TRUE(paint);
  paint->selectCategory(1);
  paint->sliderValueWillChange(*paint->sliderView());
  // 0.36 * 100 + 1 gives size 37. Together with the red below it is looked for again at the end,
  // after another brush has been open.
  paint->sliderView()->setValue(0.36f);
  paint->sliderValueChanging(*paint->sliderView(), 0.36f);
  paint->sliderValueChanged(*paint->sliderView(), 0.36f);
  paint->colorPickerColorChanged(oZRGBAColor{{255, 0, 0, 255}});

  // A preset saved in the designer is UD1, selected; a long press deletes it.
  driver->tapView(*paint->settingsButton());
  settle(0.4);
  auto designer = KPBrushChooser::sharedInstance();
  ASSERT_TRUE(designer);
  screenshot("brush_designer_over_paint_phone");
  driver->tapView(*designer->saveCurrentSettingsButton());
  settle(0.2);
  // 22 built-in presets and the new one; counted from 0, the new one is cell 22.
  EXPECT_EQ(paint->numberOfPresets(), 23);
  EXPECT_EQ(paint->currentPreset(), 22);
  designer->hide();
  settle(0.4);
  paint->selectCategory(0);
  auto cell = presetCell(*paint, 22);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->label()->text(), "UD1");
  driver->longPressView(*cell, 0.4);
  settle(0.4);
  screenshot("brush_delete_preset_phone");
  EXPECT_TRUE(driver->pressAlertAction("Delete"));
  settle(0.5);
  EXPECT_EQ(paint->numberOfPresets(), 22);
  // The deleted preset was the selected last cell, so the selection moves to the cell that is now
  // last.
  EXPECT_EQ(paint->currentPreset(), 21);

  // A tip made from a photo, used in a preset and deleted with it.
  paint->selectCategory(1);
  driver->tapView(*paint->settingsButton());
  settle(0.4);
  // This time the tip goes the whole way a user takes, through the picker and its crop screen.
  driver->tapView(*designer->addCustomBrushTipButton());
  settle(0.5);
  ASSERT_TRUE(designer->photoBrowser());
  pickPhoto(designer->photoBrowser());
  ASSERT_TRUE(runUntil([] { return KPBrushTipLib::getBrushTipLib()->numberOfCustomTips() == 1; }));
  // The cover lies over the whole app while the tip is made, so the taps below wait until it has
  // gone.
  ASSERT_TRUE(runUntil([] { return !oZAppCoverView::currentCover(); }));
  settle(0.3);
  const std::string tip =
      KPBrushTipLib::getBrushTipLib()->brushTipNameAtIndex(KPBrushTipLib::kBuiltInBrushCount);
  const auto grid = designer->brushTipCollectionView();
  const auto tipCell =
      grid->cellForItemAtIndexPath(IndexPath::forItemInSection(KPBrushTipLib::kBuiltInBrushCount, 0));
  ASSERT_TRUE(tipCell);
  // The brush had a single tip, so the tap replaces it and the preset saved next uses the new tip
  // alone.
  driver->tapView(*tipCell);
  settle(0.2);
  EXPECT_EQ(editorStore()->paintBrushTips(), std::vector<std::string>{tip});
  screenshot("brush_designer_custom_tip_phone");
  designer->saveCurrentSettings();
  settle(0.2);
  EXPECT_EQ(paint->currentPreset(), 22);
  // The same cell again: saving the preset has not changed the tip grid.
  driver->longPressView(*tipCell, 0.4);
  settle(0.4);
  ASSERT_TRUE(designer->deleteQuestion());
  EXPECT_TRUE(driver->pressAlertAction("Delete"));
  settle(0.5);
  EXPECT_EQ(KPBrushTipLib::getBrushTipLib()->numberOfCustomTips(), 0);
  EXPECT_EQ(KPBrushSettingsLib::normalBrushSettingsLib()->numberOfCustomSettings(), 0);
  EXPECT_EQ(paint->numberOfPresets(), 22) << "the panel heard of the removal";
  // Here the removal comes from the designer and not from a long press on the preset, and the
  // panel goes back to its first preset instead of the nearest one.
  EXPECT_EQ(paint->currentPreset(), 0);
  for (const auto& name : editorStore()->paintBrushTips())
    EXPECT_NE(name, tip) << "the store no longer names it";
  designer->hide();
  settle(0.4);
  closeBrush();

  // Paint comes back with 37 and red after another brush.
  startBrush("Clone");
  // Clone has written its own values into the shared group and closing it has reset them, so Paint
  // can get 37 and red only from its snapshot.
  closeBrush();
  paint = startBrush("Paint");
  ASSERT_TRUE(paint);
  EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), 37);
  EXPECT_EQ(editorStore()->paintBrushColor(), (plat::graphics::Color{1, 0, 0, 1}));
  screenshot("brush_paint_back_phone");
  closeBrush();

  // Painted with the panel's 37 and red, accepted: the reopened session
  // shows the painted layer and offers its brushes again.
  KPBrushes::install();
  paint = startBrush("Paint", false);
  ASSERT_TRUE(paint);
  ASSERT_TRUE(page->isRunning());
  // Taken before the stroke, so that the stored pixels can be shown to differ from it.
  const auto unpainted = testsupport::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image());
  paintStroke({0.2, 0.5}, {0.8, 0.5});
  // Accept is pressed again until the page stops running, as it may still be finishing the stroke.
  // At most 20 rounds, so a page that never closes fails the check below instead of hanging the
  // test.
  for (int round = 0; round < 20 && page->isRunning(); ++round) {
    page->toolbarAccept();
    settle(0.1);
  }
  ASSERT_FALSE(page->isRunning());
  // Reads what the session stored for the layer, which is what the reopened session must give back
  // pixel for pixel.
  const auto painted = testsupport::storedPixelsOf(*oZAppData::getAppData()->getCurrentLayer());
  ASSERT_FALSE(painted.empty());
  EXPECT_NE(painted, unpainted) << "the stroke reached the layer";
  // The page belongs to the screen that reopening replaces, so it is let go first; showToolsPage()
  // fetches the new one.
  page.reset();
  reopenLastSession();
  ASSERT_TRUE(oZAppData::getAppData()->getCurrentLayer());
  EXPECT_EQ(testsupport::pixelsOf(oZAppData::getAppData()->getCurrentLayer()->image()), painted);
  showToolsPage();
  // Started with the real pass again, which shows that the brush records still work on a session
  // read from its files.
  EXPECT_TRUE(startBrush("Paint", false));
  screenshot("brush_paint_after_reopen_phone");
  closeBrush();
}
