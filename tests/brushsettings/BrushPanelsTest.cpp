// The five brush panels: the first opening of each in a run, each brush
// keeping its own settings through its snapshot, the size ranges, the
// sections, user presets and their deletion, the colour picker, the size
// preview, turning, the retouch tools and the clone flips; screenshots of
// every panel in every section on phone and tablet.

#include <set>

#include "BrushPanelFixture.h"
#include "brushsettings/KPBrushPresetTables.h"
#include "brushsettings/KPRetouchSettings.h"
#include "gpu/KPDataUIInterface.h"
#include "maskscreens/oZBrushSizePreview.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PopoverPresentationController.h"
#include "uikit/KPColorPicker.h"
#include "uikit/KPEditToolCell.h"
#include "uikit/oZBrushSizeDisplayView.h"
#include "uikit/oZCheckButtonView.h"

namespace {

using brushtest::dragSlider;
using brushtest::store;
using plat::graphics::Color;
using plat::ui::IndexPath;

constexpr Color kRed{1, 0, 0, 1};
// A colour none of the panels writes on a first opening, so finding it afterwards shows the panel
// left the store's colour alone.
constexpr Color kGreen{0, 1, 0, 1};

// Gathers the brush parameters a preset holds, so tests can compare a whole preset with one ==.
// Size, colour, outline and the zoom option are left out, which is why the tests check those
// separately.
KPBrushPreset presetInStore() {
  const auto s = store();
  return {.isSmudge = s->paintBrushIsSmudge(),
          .pressure = s->paintBrushPressure(),
          .tailLength = s->paintBrushTailLength(),
          .scatter = s->paintBrushScatter(),
          .angleJitter = s->paintBrushAngleJitter(),
          .randomFlipH = s->paintBrushRandomFlipH(),
          .sizeJitter = s->paintBrushSizeJitter(),
          .colorShadeJitter = s->paintBrushColorShadeJitter(),
          .hueJitter = s->paintBrushHueJitter(),
          .followFlowAngle = s->paintBrushFollowFlowAngle(),
          .canvasPickInterval = s->paintBrushCanvasPickInterval(),
          .spacing = s->paintBrushSpacing(),
          .dottedLineInterval = s->paintBrushDottedLineInterval(),
          .tips = s->paintBrushTips(),
          .useCanvasAsPaintColor = s->paintUseCanvasAsPaintColor()};
}

// Scrolls without animation and forces a layout first, because a collection view hands out cells
// just for the rows on screen. A row without a cell, or with a cell of another class, gives an
// empty string, so a comparison fails instead of crashing.
std::string cellLabel(KPBrushSettingsPanel& panel, int64_t row) {
  const auto strip = panel.presetCollectionView();
  strip->scrollToItemAtIndexPathAtScrollPositionAnimated(IndexPath::forItemInSection(row, 0),
                                                         plat::ui::ScrollPositionCenteredHorizontally, false);
  strip->layoutIfNeeded();
  const auto cell = std::dynamic_pointer_cast<KPEditToolCell>(
      strip->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  return cell ? cell->label()->text() : "";
}

// Returns the whole selection, so comparing it with a one-element vector also proves that no
// second cell is marked.
std::vector<int64_t> selectedRows(KPBrushSettingsPanel& panel) {
  std::vector<int64_t> rows;
  for (const auto& path : panel.presetCollectionView()->indexPathsForSelectedItems())
    rows.push_back(path.item);
  return rows;
}

// What one panel must show on its first opening in a run. The factor sets the size range: a slider
// value v stands for size v * factor + 1.
struct PanelCase {
  const char* className;
  float firstSize;
  std::optional<Color> firstColor;  // unset: the store's colour is kept
  KPBrushPreset first;
  bool outline;
  int64_t stripCount;
  const char* firstLabel;
  int64_t sizeSection;
  float factor;
};

// Presets come from the tables, so a changed table entry changes the expectation with it. Strip
// counts are those without user presets; a test that has added some must count them on top.
std::vector<PanelCase> panelCases() {
  return {
      {"KPPaintSettings", 10, Color::black(), KPBrushPresetTables::paintPresets()[0], true, 22, "PR1", 1,
       100},
      {"KPEffectBrushSettings", 20, kRed, KPBrushPresetTables::effectPresets()[0], false, 12, "PR1", 1, 180},
      {"KPSmudgeSettings", 50, Color::black(), KPBrushPresetTables::smudgePresets()[0], true, 8, "PR1", 1,
       200},
      {"KPCloneSettings", 40, std::nullopt, KPBrushPresetTables::clonePresets()[0], true, 21, "PR1", 1, 100},
      {"KPRetouchSettings", 90, Color::black(), KPBrushPresetTables::retouchDab(), true, 7, "Desaturate", 1,
       150},
  };
}

}  // namespace

TEST_F(BrushPanelTest, FirstOpeningInARunWritesPresetOneAndTheFirstValues) {
  for (const auto& c : panelCases()) {
    SCOPED_TRACE(c.className);
    // Colour and outline are set to something other than the expected result, so the checks below
    // cannot pass on values left from before. For Clone, which has no first colour, the green has
    // to survive the opening.
    store()->setPaintBrushColor(kGreen);
    store()->setPaintBrushShowOutline(!c.outline);
    const auto shown = open(c.className);
    ASSERT_TRUE(shown);
    EXPECT_EQ(presetInStore(), c.first);
    EXPECT_EQ(store()->paintBrushSize(), c.firstSize);
    EXPECT_EQ(store()->paintBrushColor(), c.firstColor.value_or(kGreen));
    EXPECT_EQ(store()->paintBrushShowOutline(), c.outline);
    EXPECT_TRUE(shown->hasBrushSnapshot());
    EXPECT_EQ(shown->numberOfPresets(), c.stripCount);
    EXPECT_EQ(shown->presetCollectionView()->numberOfItemsInSection(0), c.stripCount);
    EXPECT_EQ(cellLabel(*shown, 0), c.firstLabel);
    // A panel opens on its first section, so the strip is visible and the slider checked below is
    // still transparent.
    EXPECT_EQ(selectedRows(*shown), std::vector<int64_t>{0}) << "the strip marks the first cell";
    EXPECT_EQ(shown->sliderView()->alpha(), 0);
    // Closing here lets the next panel start from a released group instead of this one's values.
    close();
  }
}

// Paint closed at 37 and red, Clone used, Paint reopened: 37 and red, the
// first preset marked, "Change size with zoom" back at the store's default.
TEST_F(BrushPanelTest, EachBrushComesBackWithItsOwnSettings) {
  auto paint = open("KPPaintSettings");
  paint->selectCategory(1);
  // Slider 0.36 with the Paint factor of 100 gives 0.36 * 100 + 1 = 37.
  dragSlider(*paint, 0.36f);
  EXPECT_FLOAT_EQ(store()->paintBrushSize(), 37);
  paint->colorPickerColorChanged(oZRGBAColor{{255, 0, 0, 255}});
  paint->selectCategory(2);
  paint->changeSizeWithZoomCheckbutton()->setChecked(false);
  // The slider is moved while the size section is not selected. The size must not follow: 0 would
  // mean size 1, yet the reopening below expects 37.
  dragSlider(*paint, 0);
  EXPECT_FALSE(store()->paintBrushSizeChangeWithZoom());
  paint->selectCategory(0);
  paint->collectionViewDidSelectItemAtIndexPath(*paint->presetCollectionView(),
                                                IndexPath::forItemInSection(5, 0));
  // Row 5 is recorded as values, not as an index, because reopening brings back the parameters but
  // not the marked row.
  const KPBrushPreset chosen = presetInStore();
  close();
  EXPECT_EQ(store()->paintBrushSize(), 20) << "releasing a panel returns the group to its defaults";

  open("KPCloneSettings");
  EXPECT_EQ(store()->paintBrushSize(), 40);
  // Clone writes no colour on a first opening, so black shows that Paint's red went away when
  // Paint closed.
  EXPECT_EQ(store()->paintBrushColor(), Color::black());
  close();

  paint = open("KPPaintSettings");
  EXPECT_FLOAT_EQ(store()->paintBrushSize(), 37);
  EXPECT_EQ(store()->paintBrushColor(), kRed);
  // The parameters are those of row 5 although row 0 is marked: the snapshot restores the brush,
  // and the selection starts again at the first cell.
  EXPECT_EQ(presetInStore(), chosen);
  EXPECT_EQ(paint->currentPreset(), 0);
  EXPECT_EQ(selectedRows(*paint), std::vector<int64_t>{0});
  paint->selectCategory(2);
  EXPECT_TRUE(paint->changeSizeWithZoomCheckbutton()->checked()) << "the option is not part of the brush";
  close();

  open("KPCloneSettings");
  // The second opening of Clone takes its size from what Clone had when it closed, not from the 37
  // Paint has just used.
  EXPECT_EQ(store()->paintBrushSize(), 40) << "Clone's own snapshot";
}

// Checks the mapping both ways: slider to store at the two ends, then store to slider in the
// middle.
TEST_F(BrushPanelTest, TheSizeSliderCoversEachPanelsRange) {
  for (const auto& c : panelCases()) {
    SCOPED_TRACE(c.className);
    const auto shown = open(c.className);
    ASSERT_TRUE(shown);
    shown->selectCategory(c.sizeSection);
    EXPECT_EQ(shown->sliderView()->alpha(), 1);
    EXPECT_FLOAT_EQ(shown->sliderView()->scale(), 100) << "the bubble shows 0 to 100 whatever the range";
    // Dropped after the section change, so the list below holds just what the two drags cause.
    host->calls.clear();
    dragSlider(*shown, 0);
    EXPECT_FLOAT_EQ(store()->paintBrushSize(), 1);
    dragSlider(*shown, 1);
    // The ends are 1 and factor + 1: Paint and Clone reach 101, Effect 181, Smudge 201 and Retouch
    // 151.
    EXPECT_FLOAT_EQ(store()->paintBrushSize(), c.factor + 1);
    // Each drag must report one start and one end to the host, in that order. The exact comparison
    // also fails on a repeated or additional call.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1", "changing:0", "changed:1"}));
    // The middle of the range: for Paint 100 / 2 + 1 = 51, and (51 - 1) / 100 gives the slider
    // value 0.5.
    store()->setPaintBrushSize(c.factor / 2 + 1);
    // The size was written straight to the store, so the section is left and entered again to make
    // the slider take its value from there.
    shown->selectCategory(0);
    shown->selectCategory(c.sizeSection);
    EXPECT_FLOAT_EQ(shown->sliderView()->value(), 0.5f);
    close();
  }
}

// Hidden controls stay in the panel with alpha 0, so the test reads alpha instead of looking for
// missing views.
TEST_F(BrushPanelTest, SectionsShowTheirControlsByAlpha) {
  using P = KPBrushSettingsPanel;
  // The shown field is a bit mask of the controls that must be visible; a control whose bit is not
  // set must be transparent.
  struct Row {
    const char* className;
    int64_t section;
    uint32_t shown;
  };
  const std::vector<Row> rows{
      {"KPPaintSettings", 0, P::kPresetStrip},
      {"KPPaintSettings", 1, P::kSlider | P::kSizeLabel | P::kColorButton | P::kDesignerButton},
      {"KPPaintSettings", 2, P::kZoomCheck},
      {"KPEffectBrushSettings", 1, P::kSlider | P::kSizeLabel | P::kColorButton | P::kDesignerButton},
      {"KPSmudgeSettings", 1, P::kSlider | P::kSizeLabel | P::kDesignerButton},
      {"KPCloneSettings", 1, P::kSlider | P::kSizeLabel},
      {"KPCloneSettings", 2, P::kDesignerButton | P::kFlipH | P::kFlipV},
      {"KPRetouchSettings", 0, P::kPresetStrip},
      {"KPRetouchSettings", 3, P::kSlider},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.className) + " " + std::to_string(row.section));
    const auto shown = open(row.className);
    shown->selectCategory(row.section);
    // Pairs each control with its bit so one loop can check both the visible and the hidden ones.
    const std::vector<std::pair<std::shared_ptr<plat::ui::View>, uint32_t>> controls{
        {shown->presetCollectionView(), P::kPresetStrip},
        {shown->sliderView(), P::kSlider},
        {shown->brushSizeLabel(), P::kSizeLabel},
        {shown->colorButton(), P::kColorButton},
        {shown->settingsButton(), P::kDesignerButton},
        {shown->changeSizeWithZoomCheckbutton(), P::kZoomCheck},
        {shown->flipHCheckButton(), P::kFlipH},
        {shown->flipVCheckButton(), P::kFlipV}};
    for (const auto& [control, bit] : controls) {
      // A panel may lack a control altogether, such as a flip button. That is accepted as long as
      // the row does not expect the control to be shown.
      if (!control) {
        EXPECT_FALSE(row.shown & bit) << "control " << bit << " is missing";
        continue;
      }
      EXPECT_EQ(control->alpha(), (row.shown & bit) ? 1 : 0) << "control " << bit;
    }
    const double slider = shown->sliderView()->alpha();
    // Section 7 is not one of the panel's sections. The slider's alpha is taken beforehand, since
    // it is 1 in some rows and 0 in others.
    shown->selectCategory(7);
    EXPECT_EQ(shown->sliderView()->alpha(), slider) << "an unknown section changes nothing";
  }
}

// A user preset carries the zoom option; a built-in one leaves it alone.
TEST_F(BrushPanelTest, UserPresetsFollowTheBuiltInOnes) {
  // These three values are put in the store before saving because addCurrentSettings takes the
  // preset from the store's current state.
  store()->setPaintBrushSizeChangeWithZoom(false);
  store()->setPaintBrushExtraSize(4);
  store()->setPaintBrushTips({"brushPattern30.png"});
  ASSERT_TRUE(KPBrushSettingsLib::normalBrushSettingsLib()->addCurrentSettings());
  // Without this reset the saved values would still be in the store, and the checks after choosing
  // the preset would pass even if nothing had been applied.
  store()->resetPaintBrushParams();

  auto paint = open("KPPaintSettings");
  ASSERT_EQ(paint->numberOfPresets(), 23);
  // The 22 built-in presets take rows 0 to 21, so the first user preset is row 22 and its label
  // counts from 1.
  EXPECT_EQ(cellLabel(*paint, 22), "UD1");
  // Set before the presets are chosen, to show below that neither the user preset nor the built-in
  // one touches size and colour.
  store()->setPaintBrushSize(37);
  store()->setPaintBrushColor(kRed);
  paint->collectionViewDidSelectItemAtIndexPath(*paint->presetCollectionView(),
                                                IndexPath::forItemInSection(22, 0));
  EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern30.png"})
      << "the library's preset";
  EXPECT_FALSE(store()->paintBrushSizeChangeWithZoom());
  EXPECT_EQ(store()->paintBrushExtraSize(), 4);
  paint->collectionViewDidSelectItemAtIndexPath(*paint->presetCollectionView(),
                                                IndexPath::forItemInSection(3, 0));
  EXPECT_EQ(store()->paintBrushDottedLineInterval(), 80);
  EXPECT_FALSE(store()->paintBrushSizeChangeWithZoom()) << "a built-in preset does not write it";
  EXPECT_EQ(store()->paintBrushSize(), 37);
  EXPECT_EQ(store()->paintBrushColor(), kRed);

  // Saved in the designer while the panel is open: the new last cell.
  ASSERT_TRUE(KPBrushSettingsLib::normalBrushSettingsLib()->addCurrentSettings());
  // Taken after saving and before the panel is told, so any preset applied by settingsAdded would
  // show as a difference.
  const KPBrushPreset before = presetInStore();
  paint->settingsAdded();
  // There are now 22 built-in and 2 user presets, 24 cells in all, so the last index is 23.
  EXPECT_EQ(paint->currentPreset(), 23);
  EXPECT_EQ(selectedRows(*paint), std::vector<int64_t>{23});
  EXPECT_EQ(presetInStore(), before) << "nothing is applied again";
}

// Runs three deletions per panel: a current preset with a user preset before it, a current one
// with just built-ins before it, and one that is not current.
TEST_F(BrushPanelTest, ALongPressDeletesAUserPresetAfterAsking) {
  struct Case {
    const char* className;
    // A pointer to the library's getter, called inside the loop, so the table itself does not
    // touch a library.
    std::shared_ptr<KPBrushSettingsLib> (*library)();
    // The number of built-in presets, which is also the row of the first user preset.
    int64_t builtIn;
    plat::ui::AlertControllerStyle style;
    bool tablet;
  };
  // The tablet case stands last because nothing in the loop switches back to the phone. It can
  // reuse the normal library, since the first case has deleted all it added.
  const Case cases[] = {
      {"KPPaintSettings", &KPBrushSettingsLib::normalBrushSettingsLib, 22,
       plat::ui::AlertControllerStyle::ActionSheet, false},
      {"KPEffectBrushSettings", &KPBrushSettingsLib::effectBrushSettingsLib, 12,
       plat::ui::AlertControllerStyle::Alert, false},
      {"KPPaintSettings", &KPBrushSettingsLib::normalBrushSettingsLib, 22,
       plat::ui::AlertControllerStyle::ActionSheet, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.className) + (c.tablet ? " tablet" : " phone"));
    if (c.tablet) useTablet();
    const auto lib = c.library();
    // Every preset gets a different tip, so the store's tips tell which one was applied. For Paint
    // they land in rows 22, 23 and 24.
    for (const char* tip : {"brushPattern40.png", "brushPattern41.png", "brushPattern42.png"}) {
      store()->setPaintBrushTips({tip});
      ASSERT_TRUE(lib->addCurrentSettings());
    }
    const auto shown = open(c.className);
    const auto strip = shown->presetCollectionView();
    // Not in the size section, nor on a built-in preset.
    shown->selectCategory(1);
    // The recognizer is refused outside the preset section, where the strip is transparent but
    // still in the panel.
    EXPECT_FALSE(shown->gestureRecognizerShouldBegin(*shown->longPressRecognizer()));
    shown->selectCategory(0);
    EXPECT_TRUE(shown->gestureRecognizerShouldBegin(*shown->longPressRecognizer()));
    // The point is in the panel's coordinates, hence the strip's origin is added. The strip has
    // not been scrolled yet, so its left end shows built-in presets.
    shown->longPressedAt({5, strip->frame().origin.y + 5});
    EXPECT_FALSE(shown->deletionQuestion()) << "a built-in preset cannot be deleted";

    // The second user preset, current: the first one takes its place.
    const int64_t second = c.builtIn + 1;
    // User presets lie at the far end of the strip. The row must be on screen, or there is no cell
    // to press or to point the popover at.
    strip->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(second, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    shown->collectionViewDidSelectItemAtIndexPath(*strip, IndexPath::forItemInSection(second, 0));
    driver->advance(0.3);
    const auto cell = strip->cellForItemAtIndexPath(IndexPath::forItemInSection(second, 0));
    ASSERT_TRUE(cell);
    // This deletion goes through a real touch on the cell; the two below call the panel directly.
    driver->longPressView(*cell, 0.4);
    driver->advance(0.4);
    const auto question = shown->deletionQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title(), "Delete Preset");
    EXPECT_EQ(question->message(), "Are you sure you want to delete the preset?");
    EXPECT_EQ(question->preferredStyle(), c.style);
    if (c.tablet) {
      ASSERT_TRUE(question->popoverPresentationController());
      EXPECT_EQ(question->popoverPresentationController()->sourceView(), cell)
          << "the popover points at the cell";
    }
    shot(std::string("delete_preset_") + c.className + (c.tablet ? "_tablet" : "_phone"));
    EXPECT_TRUE(driver->pressAlertAction("Delete"));
    driver->advance(0.5);
    // Three presets were saved and one is gone. The next check expects the selection one row
    // lower, for Paint 22 instead of 23.
    EXPECT_EQ(lib->numberOfCustomSettings(), 2);
    EXPECT_EQ(shown->currentPreset(), c.builtIn);
    EXPECT_EQ(store()->paintBrushTips(), std::vector<std::string>{"brushPattern40.png"}) << "UD1 is applied";
    // The third user preset has moved up into the deleted one's row, so its label must change from
    // UD3 to UD2.
    EXPECT_EQ(cellLabel(*shown, second), "UD2") << "the cells are relabelled";

    // Deleting UD1 while current applies the last built-in preset.
    shown->deleteCustomSettingsAt(c.builtIn);
    driver->advance(0.4);
    EXPECT_TRUE(driver->pressAlertAction("Delete"));
    driver->advance(0.5);
    // No user preset lies before this one, so the selection steps back to the last built-in row,
    // for Paint from 22 to 21.
    EXPECT_EQ(shown->currentPreset(), c.builtIn - 1);
    // The built-in count tells the cases apart: 22 belongs to Paint, and the other case here is
    // the effect brush.
    const auto& table =
        c.builtIn == 22 ? KPBrushPresetTables::paintPresets() : KPBrushPresetTables::effectPresets();
    EXPECT_EQ(presetInStore(), table.back());

    // Deleting one that is not current changes nothing else.
    const KPBrushPreset kept = presetInStore();
    // The same row again: after two deletions it holds the last saved preset, while the current
    // row is the built-in one just before it.
    shown->deleteCustomSettingsAt(c.builtIn);
    driver->advance(0.4);
    EXPECT_TRUE(driver->pressAlertAction("Delete"));
    driver->advance(0.5);
    // An empty library is also what the next case needs, because its counts and rows assume that
    // no user presets exist at the start.
    EXPECT_EQ(lib->numberOfCustomSettings(), 0);
    EXPECT_EQ(shown->currentPreset(), c.builtIn - 1);
    EXPECT_EQ(presetInStore(), kept);
    close();
  }
}

TEST_F(BrushPanelTest, TheDesignerRemovingPresetsResetsAUserPresetToTheFirst) {
  ASSERT_TRUE(KPBrushSettingsLib::normalBrushSettingsLib()->addCurrentSettings());
  const auto paint = open("KPPaintSettings");
  paint->collectionViewDidSelectItemAtIndexPath(*paint->presetCollectionView(),
                                                IndexPath::forItemInSection(22, 0));
  // The index counts the built-in presets too, so the single user preset is removed as 22, not as
  // 0.
  KPBrushSettingsLib::normalBrushSettingsLib()->removeCustomSettingsAt(22);
  // The library was changed without the panel, so the panel has to be told. Unlike a deletion made
  // in the panel, this sends a lost selection to the first preset, not to the previous row.
  paint->settingsRemoved();
  EXPECT_EQ(paint->currentPreset(), 0);
  EXPECT_EQ(presetInStore(), KPBrushPresetTables::paintPresets()[0]);
  EXPECT_EQ(paint->presetCollectionView()->numberOfItemsInSection(0), 22);

  paint->collectionViewDidSelectItemAtIndexPath(*paint->presetCollectionView(),
                                                IndexPath::forItemInSection(6, 0));
  // Moves the store away from preset 6, so the comparison below holds just when the preset is
  // written again; otherwise the 0.1 would remain.
  store()->setPaintBrushPressure(0.1f);
  paint->settingsRemoved();
  EXPECT_EQ(paint->currentPreset(), 6);
  EXPECT_EQ(presetInStore(), KPBrushPresetTables::paintPresets()[6])
      << "a built-in current preset is applied again";
}

TEST_F(BrushPanelTest, TheColourButtonOpensThePickerAboveThePanel) {
  // The first opening in a run writes black. The colour is therefore set while the panel is open
  // and kept by closing it, so the second opening restores it.
  open("KPPaintSettings");
  store()->setPaintBrushColor({0.5, 0.2, 0.9, 1});
  close();
  const auto paint = open("KPPaintSettings");
  paint->selectCategory(1);
  EXPECT_EQ(paint->colorButton()->backgroundColor(), std::optional<Color>(Color{0.5, 0.2, 0.9, 1}));
  paint->color();
  const auto picker = paint->colorPicker();
  ASSERT_TRUE(picker);
  driver->advance(0.5);
  shot("paint_colour_picker_phone");
  // Red 0.5 is byte 127: truncated, not rounded.
  const auto opened = picker->colorViewOld()->backgroundColor();
  ASSERT_TRUE(opened);
  EXPECT_NEAR(opened->red, 127 / 255.0, 1e-9);
  // Blue goes the same way: 0.9 * 255 = 229.5 becomes byte 229.
  EXPECT_NEAR(opened->blue, 229 / 255.0, 1e-9);
  paint->color();
  EXPECT_EQ(paint->colorPicker(), picker) << "a second picker is not opened";

  // While the finger moves, just the button follows the colour; the store is written by the final
  // call below.
  paint->colorPickerColorChanging(oZRGBAColor{{0, 0, 255, 255}});
  EXPECT_EQ(paint->colorButton()->backgroundColor(), std::optional<Color>(Color{0, 0, 1, 1}));
  EXPECT_EQ(store()->paintBrushColor(), (Color{0.5, 0.2, 0.9, 1})) << "the store waits for the final colour";
  paint->colorPickerColorChanged(oZRGBAColor{{255, 0, 0, 255}});
  EXPECT_EQ(store()->paintBrushColor(), kRed);
  paint->settingWillHideWithApply(true);
  EXPECT_FALSE(paint->colorPicker());
  // The picker is still held by the test, so its view can be examined after the panel has let it
  // go.
  EXPECT_FALSE(picker->view()->superview());
}

TEST_F(BrushPanelTest, TheSizePreviewShowsWhileTheSizeIsDraggedAndGoesWhenThePanelMoves) {
  const auto paint = open("KPPaintSettings");
  paint->selectCategory(1);
  auto& slider = *paint->sliderView();
  // The slider callbacks are called one by one instead of through dragSlider, so the preview can
  // be examined in the middle of a drag.
  paint->sliderValueWillChange(slider);
  driver->advance(0.3);
  ASSERT_TRUE(paint->sizePreview());
  EXPECT_TRUE(paint->sizePreview()->isShown());
  // The display view holds functions, not numbers, hence the second pair of brackets, which asks
  // for the present value.
  EXPECT_EQ(paint->sizePreview()->displayView()->getBrushSize()(), store()->paintBrushSize());
  EXPECT_FLOAT_EQ(paint->sizePreview()->displayView()->getSmoothness()(), 0.01f);
  // The callback does not move the slider, so the value is set first and the two agree as they
  // would in a real drag.
  slider.setValue(0.6f);
  paint->sliderValueChanging(slider, 0.6f);
  driver->advance(0.1);
  shot("paint_size_preview_phone");
  paint->sliderValueChanged(slider, 0.6f);
  driver->advance(0.3);
  EXPECT_FALSE(paint->sizePreview()->isShown());

  // This time no end of the drag is reported. Moving the panel's frame has to be enough to hide
  // the preview, or it would stay behind at the old place.
  paint->sliderValueWillChange(slider);
  driver->advance(0.05);
  plat::Rect frame = paint->view()->frame();
  frame.origin.y += 40;
  paint->view()->setFrame(frame);
  driver->advance(0.35);
  EXPECT_FALSE(paint->sizePreview()->isShown()) << "the panel slid while the slider was held";
}

TEST_F(BrushPanelTest, TurningTheDeviceTurnsThePresetCells) {
  close();
  // Autorotation is turned on with a fresh phone driver and before the panel is opened, so the
  // panel lives under that setting from the start.
  startDriver(kPhone, plat::InterfaceIdiom::Phone);
  oZSettings::getSettings().setEnableAutorotateForiPhone(true);
  const auto paint = open("KPPaintSettings");
  const auto cell = std::dynamic_pointer_cast<KPEditToolCell>(
      paint->presetCollectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->orientation(), 1);
  oZAppData::getAppData()->deviceOrientationDidChange(3);
  driver->advance(0.4);
  EXPECT_EQ(cell->orientation(), 3);
  // The cell is turned back by hand while the panel still counts 3 as applied. A second turn to 3
  // that did any work would set the cell to 3 again.
  cell->setOrientation(1);
  paint->changeOrientationTo(3);
  driver->advance(0.4);
  EXPECT_EQ(cell->orientation(), 1) << "a turn to the orientation already applied does nothing";
}

TEST_F(BrushPanelTest, RetouchToolsKeepTheirOwnStrengths) {
  auto retouch = open<KPRetouchSettings>("KPRetouchSettings");
  EXPECT_EQ(retouch->currentPreset(), 0);
  const auto strip = retouch->presetCollectionView();
  // Cleared first, so the flag can be true afterwards just because choosing the tool set it.
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(false);
  retouch->collectionViewDidSelectItemAtIndexPath(*strip, IndexPath::forItemInSection(2, 0));
  EXPECT_TRUE(KPDataUIInterface::getDataUIInterface()->needsRender()) << "choosing a tool renders at once";
  // The tool type stored is the row number itself.
  EXPECT_EQ(store()->retouchBrushToolType(), 2);
  retouch->selectCategory(3);
  dragSlider(*retouch, 0.8f);
  EXPECT_FLOAT_EQ(store()->retouchBrushLightenStrength(), 0.8f) << "Darken keeps its strength here";
  retouch->selectCategory(0);
  // Row 3 uses another strength field, so the 0.8 just set for row 2 must not appear; the slider
  // shows the untouched 0.5.
  retouch->collectionViewDidSelectItemAtIndexPath(*strip, IndexPath::forItemInSection(3, 0));
  retouch->selectCategory(3);
  EXPECT_FLOAT_EQ(retouch->sliderView()->value(), 0.5f) << "Lighten shows retouchBrushDarkenStrength";
  retouch->selectCategory(0);
  retouch->collectionViewDidSelectItemAtIndexPath(*strip, IndexPath::forItemInSection(2, 0));
  retouch->selectCategory(3);
  EXPECT_FLOAT_EQ(retouch->sliderView()->value(), 0.8f);

  retouch->selectCategory(2);
  KPDataUIInterface::getDataUIInterface()->setNeedsRender(false);
  dragSlider(*retouch, 0.3f);
  // Smoothness is stored as the slider gives it, without the scaling used for the size.
  EXPECT_FLOAT_EQ(store()->retouchBrushSmoothness(), 0.3f);
  EXPECT_TRUE(KPDataUIInterface::getDataUIInterface()->needsRender());
  retouch->selectCategory(1);
  dragSlider(*retouch, 0.2f);
  // With the Retouch factor of 150, slider 0.2 gives 0.2 * 150 + 1 = 31.
  EXPECT_FLOAT_EQ(store()->paintBrushSize(), 31);
  close();

  retouch = open<KPRetouchSettings>("KPRetouchSettings");
  EXPECT_FLOAT_EQ(store()->paintBrushSize(), 31) << "the size comes back";
  // Of the values changed above, the size returns; tool, smoothness and strength start again from
  // their defaults.
  EXPECT_EQ(store()->retouchBrushToolType(), 0);
  EXPECT_EQ(retouch->currentPreset(), 0);
  EXPECT_FLOAT_EQ(store()->retouchBrushSmoothness(), 1);
  EXPECT_FLOAT_EQ(store()->retouchBrushLightenStrength(), 0.5f);
}

TEST_F(BrushPanelTest, CloneFlipsLastUntilThePanelCloses) {
  auto clone = open("KPCloneSettings");
  clone->selectCategory(2);
  EXPECT_FALSE(clone->flipHCheckButton()->checked());
  driver->tapView(*clone->flipHCheckButton());
  EXPECT_TRUE(store()->cloneFlipHorizontal());
  EXPECT_FALSE(store()->cloneFlipVertical());
  // Written past the button, so the check below passes just if entering the section reads the
  // store.
  store()->setCloneFlipVertical(true);
  clone->selectCategory(0);
  clone->selectCategory(2);
  EXPECT_TRUE(clone->flipVCheckButton()->checked()) << "the section shows the store's values";
  close();
  // The flips belong to the open panel and not to the brush, so closing clears them and the
  // reopened panel shows them off.
  EXPECT_FALSE(store()->cloneFlipHorizontal());
  clone = open("KPCloneSettings");
  clone->selectCategory(2);
  EXPECT_FALSE(clone->flipHCheckButton()->checked());
}

// A brush naming a custom tip that is gone falls back to preset 1 at
// loading, the Smudge brush as well, and keeps that.
TEST_F(BrushPanelTest, ABrushWhoseTipIsGoneFallsBackToPresetOne) {
  for (const char* className :
       {"KPPaintSettings", "KPSmudgeSettings", "KPCloneSettings", "KPEffectBrushSettings"}) {
    SCOPED_TRACE(className);
    const std::string tip = brushtest::addCustomTip();
    ASSERT_FALSE(tip.empty());
    // The tip and the size are set while the panel is open, so closing puts both into the brush's
    // snapshot.
    open(className);
    store()->setPaintBrushTips({tip});
    store()->setPaintBrushSize(33);
    close();
    // The tip is removed between closing and reopening, which leaves the snapshot naming a tip
    // that no longer exists. Index 0 is right because each pass removes the one custom tip it
    // added.
    KPBrushTipLib::getBrushTipLib()->removeCustomBrushTipAt(0);
    const auto shown = open(className);
    EXPECT_EQ(shown->currentPreset(), 0);
    EXPECT_TRUE(KPBrushTipLib::getBrushTipLib()->areBrushTipsValid(store()->paintBrushTips()));
    EXPECT_EQ(store()->paintBrushSize(), 33) << "only the preset falls back";
    // The kept snapshot must hold the replacement tips too, or the missing tip would come up again
    // at the next opening.
    EXPECT_EQ(KPBrushSnapshot::kept(className)->paintBrushTips, store()->paintBrushTips())
        << "the snapshot is refreshed";
    close();
  }
}

TEST_F(BrushPanelTest, ScreenshotsOfEverySection) {
  // One saved preset puts a user cell into the Paint strip as well.
  ASSERT_TRUE(KPBrushSettingsLib::normalBrushSettingsLib()->addCurrentSettings());
  // The phone comes first, since the loop does not return from the tablet.
  for (const bool tablet : {false, true}) {
    if (tablet) useTablet();
    for (const auto& c : panelCases()) {
      const auto shown = open(c.className);
      // A panel that gives no section names yields an empty list and so no screenshots.
      const auto names = shown->getSettingNames().value_or(std::vector<std::string>{});
      for (size_t section = 0; section < names.size(); ++section) {
        shown->selectCategory(int64_t(section));
        driver->advance(0.1);
        // The name joins class, section and device, for example KPPaintSettings_0_phone, so no two
        // shots share one.
        shot(std::string(c.className) + "_" + std::to_string(section) + (tablet ? "_tablet" : "_phone"));
      }
      close();
    }
  }
}
