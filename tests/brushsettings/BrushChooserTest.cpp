// The brush designer: its slider rows per type and how they write the
// store, the tip grid's selection rules, the preview's fixed seed, saving
// presets (only where a library takes them, and only reported when
// stored), custom tips from photos and their deletion with the presets
// using them; screenshots of types 0, 2 and 3 with a custom tip.

#include <atomic>
#include <thread>

#include "BrushPanelFixture.h"
#include "core/oZImage.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalImage.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "support/FramesUntil.h"
#include "support/SaveFailureShown.h"
#include "uikit/KPTouchObserver.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace {

using brushtest::store;
using plat::photos::AuthorizationStatus;
using plat::ui::IndexPath;

// One dark 240 by 160 photo; its id is what the photo test hands to the designer as the chosen
// asset.
constexpr const char* kLibrary = R"({
  "authorization": "authorized",
  "assets": [
    {"id": "leaf", "width": 240, "height": 160, "color": [30, 30, 30, 255], "created": 1}]
})";

// Adds to the panel fixture what the designer needs: showing it for a type, moving its sliders,
// tapping its tips and reading the toast. The designer is a shared instance that outlives hide(),
// so a test may keep its pointer across several showings until the instance is released.
class BrushChooserTest : public BrushPanelTest {
 protected:
  // The photo library and the picker's state belong to the process, so they are put back here
  // before the base fixture closes the panel; otherwise the next test would start with this one's
  // photos.
  void TearDown() override {
    plat::photos::PhotoLibrary::setShared(nullptr);
    KPPhotoBrowserViewController::resetProcessState();
    BrushPanelTest::TearDown();
  }

  // Advances past the opening animation before handing out the instance, so that taps and frame
  // checks meet a settled panel.
  std::shared_ptr<KPBrushChooser> showDesigner(int type) {
    KPBrushChooser::showBrushChooserWithType(type);
    driver->advance(0.4);
    return KPBrushChooser::sharedInstance();
  }

  // Moves row `row` (1 to 7) as a finger does.
  static void moveSlider(KPBrushChooser& designer, int row, float value) {
    auto& slider = *designer.slider(row);
    // The calls follow the order of a real drag: the announcement comes before the value moves,
    // and the final call comes after the value is in place.
    designer.sliderValueWillChange(slider);
    slider.setValue(value);
    designer.sliderValueChanging(slider, value);
    designer.sliderValueChanged(slider, value);
  }

  // Rows count from 0 and tip names from 1, so brushPattern3.png is row 2.
  std::vector<int64_t> selectedTips(KPBrushChooser& designer) {
    std::vector<int64_t> rows;
    for (const auto& path : designer.brushTipCollectionView()->indexPathsForSelectedItems())
      rows.push_back(path.item);
    return rows;
  }

  // Scrolls the row into view first, because the grid has cells only for rows near the visible
  // part. A failed ASSERT leaves just this helper, not the test that called it.
  void tapTip(KPBrushChooser& designer, int64_t row) {
    const auto grid = designer.brushTipCollectionView();
    grid->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(row, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    driver->advance(0.05);
    const auto cell = grid->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0));
    ASSERT_TRUE(cell) << row;
    driver->tapView(*cell);
    driver->advance(0.05);
  }

  // Empty when no toast has been made, so a comparison with an expected text fails cleanly instead
  // of reading through null.
  static std::string toast() {
    const auto shared = oZInfoView::sharedToast();
    return shared && shared->label() ? shared->label()->text() : "";
  }

  template <typename Done>
  bool waitFor(Done done) {
    // Each round moves the driver's clock by 0.05, which lets work finished on another thread be
    // picked up between two looks at the condition.
    return testsupport::framesUntil(done, [&] { driver->advance(0.05); });
  }
};

}  // namespace

TEST_F(BrushChooserTest, RowsFollowTheType) {
  struct Case {
    // Expected layout for one type: how many slider rows show, the sixth row's label (null where
    // that row is hidden) and the scroll content's height. Each row more adds 63 to the height:
    // 230 for five, 293 for six, 356 for seven.
    int type;
    int rows;
    const char* row6;
    double contentHeight;
  };
  // Type 0 comes again at the end, after the types with fewer rows, to show that rows 6 and 7
  // reappear and that row 6 gets its label back after having read "Canvas Wetness". One designer
  // is reused throughout, so state left from the previous type would show.
  const Case cases[] = {{0, 7, "Color Shade Jitter", 356},
                        {1, 7, "Color Shade Jitter", 356},
                        {2, 6, "Canvas Wetness", 293},
                        {3, 5, nullptr, 230},
                        {0, 7, "Color Shade Jitter", 356}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const auto designer = showDesigner(c.type);
    ASSERT_TRUE(designer);
    EXPECT_EQ(designer->type(), c.type);
    for (int row = 1; row <= KPBrushChooser::kRowCount; ++row) {
      // Hidden rows keep their slider and label and only turn transparent, which is why all
      // kRowCount rows can be asked for whatever the type.
      EXPECT_EQ(designer->slider(row)->alpha(), row <= c.rows ? 1 : 0) << row;
      EXPECT_EQ(designer->sliderLabel(row)->alpha(), row <= c.rows ? 1 : 0) << row;
    }
    if (c.row6) {
      EXPECT_EQ(designer->sliderLabel(6)->text(), c.row6);
    }
    EXPECT_EQ(designer->sliderLabel(1)->text(), "Spacing");
    EXPECT_EQ(designer->scrollView()->contentSize().height, c.contentHeight);
    designer->hide();
    driver->advance(0.4);
  }
}

TEST_F(BrushChooserTest, SlidersWriteEveryRowOfTheType) {
  // 25 / 50 gives the 0.5 expected on slider 6; moving it to 0.2 later must write 0.2 * 50 = 10.
  store()->setPaintBrushCanvasPickInterval(25);
  auto designer = showDesigner(2);
  EXPECT_FLOAT_EQ(designer->slider(6)->value(), 0.5f) << "canvas wetness shows the interval / 50";
  // Changes the store behind the open designer, whose first slider still holds the old spacing.
  // Moving row 6 then overwrites the 0.9, which shows that one move writes all the rows and not
  // just the one touched.
  store()->setPaintBrushSpacing(0.9f);
  moveSlider(*designer, 6, 0.2f);
  EXPECT_FLOAT_EQ(store()->paintBrushCanvasPickInterval(), 10);
  EXPECT_NE(store()->paintBrushSpacing(), 0.9f) << "row 1 was written from its slider";
  EXPECT_TRUE(designer->dirty());
  designer->hide();
  driver->advance(0.4);

  // Hue jitter belongs to row 7, which type 2 does not show. Moving row 2 writes row 7 as well, so
  // the value survives only if its slider was loaded from the store on showing.
  store()->setPaintBrushHueJitter(0.25f);
  designer = showDesigner(0);
  EXPECT_FLOAT_EQ(designer->slider(7)->value(), 0.25f);
  moveSlider(*designer, 2, 0.7f);
  EXPECT_FLOAT_EQ(store()->paintBrushPressure(), 0.7f);
  EXPECT_FLOAT_EQ(store()->paintBrushHueJitter(), 0.25f);
}

TEST_F(BrushChooserTest, OneToFiveTipsMayBeSelected) {
  // Two tips in the store when the designer opens are what turns multiple selection on; the last
  // part of the test opens it with one tip and gets single selection.
  store()->setPaintBrushTips({"brushPattern3.png", "brushPattern5.png"});
  const auto designer = showDesigner(0);
  EXPECT_TRUE(designer->enabledMultipleBrushSelection());
  EXPECT_EQ(selectedTips(*designer), (std::vector<int64_t>{2, 4}));
  // Rows 2 and 4 are already selected, so these three taps reach the limit of five and the tap on
  // row 9 must be refused without changing the store.
  for (int64_t row : {6, 7, 8}) tapTip(*designer, row);
  EXPECT_EQ(store()->paintBrushTips().size(), 5u);
  tapTip(*designer, 9);
  EXPECT_EQ(store()->paintBrushTips().size(), 5u);
  EXPECT_EQ(toast(), "Max 5 brushes can be selected");
  // Taps on selected rows deselect them. Of 2, 4, 6, 7 and 8 only row 8 is left, which is
  // brushPattern9; names chosen in the grid are stored without the ".png" the test began with.
  for (int64_t row : {2, 4, 6, 7}) tapTip(*designer, row);
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern9"});
  // This is the last selected tip, so the tap must leave it selected; a brush without a tip could
  // not paint.
  tapTip(*designer, 8);
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern9"});
  EXPECT_EQ(toast(), "At least 1 brushe should be selected");
  designer->hide();
  driver->advance(0.4);

  // A single-tip brush is designed in single selection: a tap replaces it.
  designer->showBrushChooserWithType(0);
  driver->advance(0.4);
  EXPECT_FALSE(designer->enabledMultipleBrushSelection());
  // Row 11 replaces brushPattern9 instead of joining it, so the store holds one name again.
  tapTip(*designer, 11);
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern12"});
}

TEST_F(BrushChooserTest, ThePreviewIsTheSameOnEveryRedraw) {
  // Two tips together with scatter, size jitter and angle jitter give the painter plenty to choose
  // at random, so redraws match only if the random sequence starts over each time.
  store()->setPaintBrushTips({"brushPattern21.png", "brushPattern22.png"});
  store()->setPaintBrushScatter(1);
  store()->setPaintBrushSizeJitter(1);
  store()->setPaintBrushAngleJitter(1);
  const auto designer = showDesigner(1);
  std::vector<std::vector<uint8_t>> drawn;
  // The observer is set after the designer has opened, so the drawing done on opening is not
  // counted. It copies the pixels, because keeping the target itself would let the second redraw
  // change what was kept of the first.
  designer->setPreviewObserver([&](const std::shared_ptr<KPMetalImage>& target) {
    const auto pixels = target->getPixelRepresentation();
    drawn.emplace_back(pixels->pixelArray(),
                       pixels->pixelArray() + size_t(pixels->width()) * size_t(pixels->height()) * 4);
  });
  for (int redraw = 0; redraw < 2; ++redraw) {
    designer->runPainter();
  }
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], drawn[1]);
  size_t painted = 0;
  // Starts at byte 3 and steps by 4 to look at alpha only. Two blank previews would also be equal,
  // so the count proves that there was a stroke to compare.
  for (size_t i = 3; i < drawn[0].size(); i += 4) painted += drawn[0][i] != 0;
  EXPECT_GT(painted, 100u) << "the stroke was drawn";
  const auto& points = designer->brushPoints();
  ASSERT_GT(points.size(), 10u);
  EXPECT_EQ(points[0].x, 15);
  EXPECT_EQ(points[1].x - points[0].x, 5);
}

TEST_F(BrushChooserTest, SavingReportsOnlyWhatTheLibraryStored) {
  const auto paint = open("KPPaintSettings");
  // The button that opens the designer is reached from this category of the panel.
  paint->selectCategory(1);
  driver->tapView(*paint->settingsButton());
  driver->advance(0.4);
  const auto designer = KPBrushChooser::sharedInstance();
  ASSERT_TRUE(designer);
  // The panel is several bases at once; the cast gives the address of its delegate part, which is
  // the one the designer holds.
  EXPECT_EQ(designer->delegate().get(), static_cast<KPBrushChooserDelegate*>(paint));
  EXPECT_FALSE(designer->saveCurrentSettingsButton()->isHidden());
  driver->tapView(*designer->saveCurrentSettingsButton());
  driver->advance(0.1);
  EXPECT_EQ(KPBrushSettingsLib::normalBrushSettingsLib()->numberOfCustomSettings(), 1);
  EXPECT_EQ(toast(), "Preset added");
  EXPECT_EQ(paint->currentPreset(), 22) << "the new preset is the last cell";

  // Makes the write fail just before the new file takes the old one's place. The count must stay
  // at 1 and the panel's selection at 22, which shows that the delegate is told only after a
  // successful store.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::BeforeRename, 0);
  designer->saveCurrentSettings();
  // Cleared right after the one save, since the fault point is shared by all file writes and would
  // make later ones fail as well.
  plat::AtomicFile::setFaultPointForTesting(plat::AtomicFile::FaultPoint::None);
  driver->advance(0.1);
  EXPECT_EQ(KPBrushSettingsLib::normalBrushSettingsLib()->numberOfCustomSettings(), 1);
  EXPECT_EQ(testsupport::readAndCloseSaveFailure(*driver), "The preset could not be saved");
  EXPECT_EQ(paint->currentPreset(), 22);
  designer->hide();
  driver->advance(0.4);

  // The smudge and clone designers have no library to save into.
  for (int type : {2, 3}) {
    const auto delegate = std::make_shared<brushtest::RecordingChooserDelegate>();
    KPBrushChooser::setDelegate(delegate);
    showDesigner(type);
    EXPECT_TRUE(designer->saveCurrentSettingsButton()->isHidden()) << type;
    // Called directly because the button is hidden; the method itself must refuse too, without
    // telling the delegate.
    designer->saveCurrentSettings();
    EXPECT_EQ(delegate->added, 0) << type;
    designer->hide();
    driver->advance(0.4);
  }
  EXPECT_EQ(KPBrushSettingsLib::normalBrushSettingsLib()->numberOfCustomSettings(), 1);
  EXPECT_EQ(KPBrushSettingsLib::effectBrushSettingsLib()->numberOfCustomSettings(), 0);
}

// Deleting a custom tip deletes the presets using it, tells the delegate
// once, and leaves no brush naming the tip.
TEST_F(BrushChooserTest, DeletingACustomTipTakesItsPresetsAndItsNameAlong) {
  const std::string used = brushtest::addCustomTip();
  const std::string unused = brushtest::addCustomTip();
  ASSERT_FALSE(used.empty());
  const auto normal = KPBrushSettingsLib::normalBrushSettingsLib();
  const auto effect = KPBrushSettingsLib::effectBrushSettingsLib();
  // Builds three presets that use the tip, two normal and one effect, and then one normal preset
  // with a built-in tip only. Deleting the tip must remove the first three and leave the fourth.
  store()->setPaintBrushTips({"brushPattern2.png", used});
  ASSERT_TRUE(normal->addCurrentSettings());
  ASSERT_TRUE(normal->addCurrentSettings());
  ASSERT_TRUE(effect->addCurrentSettings());
  store()->setPaintBrushTips({"brushPattern7.png"});
  ASSERT_TRUE(normal->addCurrentSettings());

  const auto delegate = std::make_shared<brushtest::RecordingChooserDelegate>();
  KPBrushChooser::setDelegate(delegate);
  // The current brush names the tip as well, so the deletion also has to take it out of the store,
  // keeping brushPattern2.png.
  store()->setPaintBrushTips({"brushPattern2.png", used});
  const auto designer = showDesigner(0);
  const auto grid = designer->brushTipCollectionView();
  // Custom tips follow the built-in ones in the order they were added, so the first one added sits
  // at this row.
  const int64_t usedRow = KPBrushTipLib::kBuiltInBrushCount;

  designer->deleteCustomTip(3);
  EXPECT_FALSE(designer->deleteQuestion()) << "built-in tips stay";
  grid->scrollToItemAtIndexPathAtScrollPositionAnimated(IndexPath::forItemInSection(usedRow, 0),
                                                        plat::ui::ScrollPositionCenteredHorizontally, false);
  driver->advance(0.1);
  const auto cell = grid->cellForItemAtIndexPath(IndexPath::forItemInSection(usedRow, 0));
  ASSERT_TRUE(cell);
  // Held long enough to count as a long press, which asks the question; nothing is deleted before
  // the alert's action is pressed.
  driver->longPressView(*cell, 0.4);
  driver->advance(0.4);
  const auto question = designer->deleteQuestion();
  ASSERT_TRUE(question);
  EXPECT_TRUE(designer->actionSheetActive());
  EXPECT_EQ(question->title(), "Delete Brush");
  EXPECT_EQ(
      question->message(),
      "You have user defined brush presets that use this brush tip. They will be deleted too, if you delete "
      "this brush tip.\nAre you sure you want to delete the brush?");
  shot("designer_delete_tip_phone");
  designer->touchedOutside(*KPTouchObserver::create());
  EXPECT_TRUE(designer->view()->superview()) << "a touch outside leaves the panel open while asking";
  EXPECT_TRUE(driver->pressAlertAction("Delete"));
  driver->advance(0.4);
  EXPECT_FALSE(designer->actionSheetActive());
  EXPECT_EQ(KPBrushTipLib::getBrushTipLib()->numberOfCustomTips(), 1);
  EXPECT_EQ(normal->numberOfCustomSettings(), 1);
  EXPECT_EQ(effect->numberOfCustomSettings(), 0);
  // Three presets went from two libraries, yet the delegate hears of it once.
  EXPECT_EQ(delegate->removed, 1);
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern2.png"})
      << "the store forgets it";

  // A tip no preset uses: no delegate call; the last tip of the brush gone
  // leaves the first built-in tip.
  store()->setPaintBrushTips({unused});
  // The same row as before: with the first custom tip gone, the second one has moved up into its
  // place.
  designer->deleteCustomTip(usedRow);
  driver->advance(0.4);
  EXPECT_EQ(designer->deleteQuestion()->message(), "Are you sure you want to delete the brush?");
  EXPECT_TRUE(driver->pressAlertAction("Delete"));
  driver->advance(0.4);
  EXPECT_EQ(delegate->removed, 1);
  // Taking out the only tip would leave the brush with none, so the fallback name is put in.
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{KPBrushChooser::kFallbackTip});
  EXPECT_TRUE(KPBrushTipLib::getBrushTipLib()->areBrushTipsValid(store()->paintBrushTips()));
}

TEST_F(BrushChooserTest, APhotoBecomesATipOnceAccessIsGranted) {
  // The access at the start, the answer the user gives when asked, and whether the photo picker
  // opens in the end. Limited access is enough for the picker; a refusal, old or new, leads to the
  // alert.
  struct Case {
    AuthorizationStatus status;
    AuthorizationStatus onRequest;
    bool picker;
  };
  const Case cases[] = {
      {AuthorizationStatus::NotDetermined, AuthorizationStatus::Limited, true},
      {AuthorizationStatus::Denied, AuthorizationStatus::Denied, false},
      {AuthorizationStatus::NotDetermined, AuthorizationStatus::Denied, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.status));
    // Each case gets its own library, because the access status lives in it and an answer given in
    // one case would carry over to the next.
    plat::photos::PhotoLibrary::setShared(std::make_shared<plat::photos::PhotoLibrary>(
        folder_.path() / "library", plat::photos::LibraryModel{}, c.status, c.onRequest));
    const auto designer = showDesigner(0);
    designer->addCustomBrushTip();
    // The answer to the permission request arrives later, so the outcome may be checked only once
    // the designer has stopped waiting.
    ASSERT_TRUE(waitFor([&] { return !designer->isWaitingForPermission(); }));
    driver->advance(0.3);
    EXPECT_EQ(bool(designer->photoBrowser()), c.picker);
    const auto top = plat::ui::ViewController::topMostController();
    if (c.picker) {
      designer->photoBrowser()->cancel();
    } else {
      const auto alert = std::dynamic_pointer_cast<plat::ui::AlertController>(top);
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), "Permission");
      EXPECT_TRUE(driver->pressAlertAction("Okay"));
    }
    driver->advance(0.5);
    designer->hide();
    driver->advance(0.4);
  }

  const auto library =
      plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kLibrary), folder_.path() / "Pictures");
  ASSERT_TRUE(library);
  plat::photos::PhotoLibrary::setShared(library);
  const auto designer = showDesigner(0);
  designer->addCustomBrushTip();
  driver->advance(0.5);
  ASSERT_TRUE(designer->photoBrowser());
  // Calls the designer as the picker does after a choice, with no tap and no crop screen; the
  // editor test goes through those.
  designer->photoBrowserLoadAssetWithCropRectFixedSize("leaf", {0, 0, 1, 1}, std::nullopt);
  // The tip is made in the background. The cover is waited for separately, since it can still be
  // up when the library already counts the tip.
  ASSERT_TRUE(waitFor([] { return KPBrushTipLib::getBrushTipLib()->numberOfCustomTips() == 1; }));
  ASSERT_TRUE(waitFor([] { return !oZAppCoverView::currentCover(); }));
  EXPECT_EQ(designer->brushTipCollectionView()->numberOfItemsInSection(0),
            KPBrushTipLib::kBuiltInBrushCount + 1);
}

// No slider row is cut at the designer's bottom edge: on a phone, on a
// tablet (where every row of every type shows) and in a window too short
// for all of them (the rest scroll in whole); the panel keeps between the
// top bar and the bottom bars.
TEST_F(BrushChooserTest, NoRowIsCutAtThePanelsEdge) {
  struct Case {
    const char* name;
    plat::Size size;
    // Set where there is room for all rows, so that being scrolled out of sight is not accepted
    // there.
    bool allRows;
  };
  for (const Case& c : {Case{"phone", kPhone, false}, Case{"tablet", kTablet, true},
                        Case{"short_window", {1000, 560}, false}}) {
    SCOPED_TRACE(c.name);
    // Both wide cases need the tablet driver; the short window is that tablet resized to 1000 by
    // 560.
    if (c.size.width != kPhone.width) {
      useTablet();
      driver->resizeScreen(c.size);
      driver->advance(0.3);
    }
    const auto bars = KPDataUIInterface::getDataUIInterface();
    for (const int type : {0, 2, 3}) {
      SCOPED_TRACE(type);
      const auto designer = showDesigner(type);
      ASSERT_TRUE(designer);
      // Converting to a null view gives window coordinates, so the panel, the rows' area and the
      // bars can be compared directly.
      const plat::Rect frame = designer->view()->convertRectToView(designer->view()->bounds(), nullptr);
      EXPECT_GE(frame.minY(), bars->topMargin() + bars->topBarHeight() - 0.5);
      EXPECT_LE(frame.maxY(), c.size.height - bars->bottomBarHeight() - bars->bottomStripHeight() + 0.5);
      const auto scroll = designer->scrollView();
      const plat::Rect shown = scroll->convertRectToView(scroll->bounds(), nullptr);
      EXPECT_LE(shown.maxY(), frame.maxY() + 0.5);
      int whole = 0;
      for (int row = 1; row <= KPBrushChooser::rowCountForType(type); ++row) {
        const auto slider = designer->slider(row);
        const plat::Rect at = slider->convertRectToView(slider->bounds(), nullptr);
        // A row must lie wholly inside or wholly outside the visible area, give or take half a
        // point. With an area from 100 to 300, a row from 300 to 320 is outside and passes, while
        // one from 290 to 310 is neither and fails.
        const bool inside = at.minY() >= shown.minY() - 0.5 && at.maxY() <= shown.maxY() + 0.5;
        const bool outside = at.minY() >= shown.maxY() - 0.5 || at.maxY() <= shown.minY() + 0.5;
        EXPECT_TRUE(inside || outside) << "row " << row << " from " << at.minY() << " to " << at.maxY()
                                       << ", the rows' area ends at " << shown.maxY();
        whole += inside ? 1 : 0;
      }
      // Without this, an area too small for any row would pass, as every row would count as
      // outside.
      EXPECT_GE(whole, 3);
      if (c.allRows) {
        EXPECT_EQ(whole, KPBrushChooser::rowCountForType(type));
      }
      shot("designer_rows_type" + std::to_string(type) + "_" + c.name);
      designer->hide();
      driver->advance(0.4);
    }
    // The shared designer would otherwise be carried over to the next window size.
    KPBrushChooser::releaseSharedInstance();
  }
}

TEST_F(BrushChooserTest, ScreenshotsOfTheDesignerTypes) {
  const std::string tip = brushtest::addCustomTip();
  store()->setPaintBrushTips({"brushPattern2.png", tip});
  for (const bool tablet : {false, true}) {
    if (tablet) useTablet();
    for (int type : {0, 2, 3}) {
      const auto designer = showDesigner(type);
      // Brings the first custom tip into view, so the picture shows a photo tip beside the
      // built-in ones.
      designer->brushTipCollectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
          IndexPath::forItemInSection(KPBrushTipLib::kBuiltInBrushCount, 0),
          plat::ui::ScrollPositionCenteredHorizontally, false);
      driver->advance(0.2);
      shot("designer_type" + std::to_string(type) + (tablet ? "_tablet" : "_phone"));
      designer->hide();
      driver->advance(0.4);
    }
    KPBrushChooser::releaseSharedInstance();
  }
}
