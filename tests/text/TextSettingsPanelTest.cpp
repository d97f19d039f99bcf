// The text settings panel hosted by the Tools page's test feature: every
// control's stored value, shown number and snap, the categories' controls
// and marks, the host's calls, the font grid and pickers, the shadow
// sub-panel in both key sets, and a slider event after the store changed
// writing its own key alone; screenshots per category on phone and tablet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "features/ToolsPageFixture.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FontPickerViewController.h"
#include "platform/ui/Label.h"
#include "support/TestFeature.h"
#include "text/KPTextCell.h"
#include "text/KPTextExtension.h"
#include "text/KPTextSettings.h"
#include "text/KPTileTexturePicker.h"
#include "text/oZFontPickerViewController.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

using plat::graphics::Color;
using testsupport::RecordingSettingsHost;

// Looks the store up through the app data on each call. The tests seed it and read it back, and
// the panel's writes are seen here, so a value checked through this is one that reached the store.
std::shared_ptr<oZFeatureSettingsStore> panelStore() {
  return oZAppData::getAppData()->featureSettings();
}

// A drag as the slider reports it, ending at `value`.
template <class Panel>
void drag(Panel& panel, oZSlider& slider, float value) {
  // Plays the events in slider order. The slider holds its new value before the two later events,
  // so a handler that reads the slider and one that reads the argument get the same number.
  panel.sliderValueWillChange(slider);
  slider.setValue(value);
  panel.sliderValueChanging(slider, value);
  panel.sliderValueChanged(slider, value);
}

// Positions the value label before reading it, so the number can also be asked for when no drag
// came first, as the sub-panel test does.
std::string shown(oZSlider& slider) {
  slider.positionValueLabel();
  return slider.valueLabel()->text();
}

// The colour of a selected button's border. The tests expect it at full strength right after a
// colour or tile pick, and at 0.7 alpha for a mark set by loading or by a mode button.
Color primary() {
  return oZSettings::getSettings().getSchemeColorPrimary();
}

// The text group's slider keys, to see which ones a change wrote.
struct SliderKeys {
  // The defaulted comparison is exact, with no tolerance. Expected values are therefore read back
  // from the store or are numbers a float holds exactly, such as 0.75 and 3.
  double opacity;
  float spaceX, spaceY, shadowOpacity, curvature, outline;
  bool operator==(const SliderKeys&) const = default;
};
// The braces fill the struct by position. A new or moved field needs its getter at the same place
// here, as two swapped floats would still compile.
SliderKeys sliderKeys() {
  const auto s = panelStore();
  return {s->textToolTextOpacity(),   s->textToolSpacingX(),  s->textToolSpacingY(),
          s->textToolShadowOpacity(), s->textToolCurvature(), s->textToolOutlineWidth()};
}

// Opening the panel is a separate call and not part of the set-up, so a test can put values in the
// store first and see how the panel loads them.
class TextSettingsPanelTest : public ToolsPageTest {
 protected:
  // The Tools page over the test feature, whose panel is the text panel.
  void open(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    present(size, idiom);
    // The factory has to be registered before startFeature(), so that the page's toolSettings() is
    // a KPTextSettings when it is fetched and cast below.
    oZFeatureClassRegistry::registerSettings(record.settings(),
                                             [] { return plat::ui::ViewController::make<KPTextSettings>(); });
    startFeature();
    panel = std::dynamic_pointer_cast<KPTextSettings>(page->toolSettings());
    ASSERT_TRUE(panel);
    // The panel and its shadow sub-panel report to the same recorder, so the calls of both end up
    // in one list in the order they came.
    panel->setDelegate(host);
    if (auto extension = panel->getSettings()) extension->setDelegate(host);
    // Gives every test the same starting flag. The digit in a recorded call such as "changed:0" is
    // this flag, so tests set it to false before a step to see whether the step raises it.
    panelStore()->setFinalChange(true);
  }
  // Control alphas are compared with exactly 1 or 0 after a switch, so the panel is given time to
  // finish it before anything is read.
  void category(int64_t index) {
    panel->selectCategory(index);
    settle(0.3);
  }

  // Empty until open() has run.
  std::shared_ptr<KPTextSettings> panel;
  // Calls add up for the whole test, so each step clears the list just before the action whose
  // calls it checks.
  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

// All rows run on one panel and one store, one after another. A row therefore starts from what the
// rows before it left, and sets its own category and mode first.
TEST_F(TextSettingsPanelTest, EverySliderWritesItsKeyShowsItsNumberAndSnaps) {
  open();
  struct Row {
    std::string label;
    int64_t category;
    std::function<void()> before;
    // The slider and the stored value are functions because they are asked for late: the slider
    // after the category and mode are set, the value after the drag.
    std::function<std::shared_ptr<oZSlider>()> slider;
    float value;
    std::function<double()> stored;
    double expected;
    std::string shown;
  };
  // One slider serves both spacing axes, and spaceX() or spaceY() decides which key it writes. The
  // outline slider is shared in the same way between modes A and B.
  const auto space = [this] { return panel->spaceSlider(); };
  const auto outline = [this] { return panel->outlineWidthSlider(); };
  // Most keys store the slider value itself. Curvature stores 2 * value - 1, so 0 gives -1, 0.5
  // gives 0 and 1 gives 1. Outline stores 6 * value, negative in mode A: 0.5 gives -3 in A and 3
  // in B. At 0, mode B stores 0.2 while still showing "0"; a stored 0 would load as mode A.
  const std::vector<Row> rows{
      {"opacity", KPTextSettings::kBasic, [] {}, [this] { return panel->sliderView(); }, 0.25f,
       [] { return panelStore()->textToolTextOpacity(); }, 0.25, "25"},
      {"placement alpha", KPTextSettings::kBasic, [] {}, [this] { return panel->sliderView(); }, 0.75f,
       [] { return double(panelStore()->textToolTextBlendInfo().alpha); }, 0.75, "75"},
      {"spacing X", KPTextSettings::kSpacing, [this] { panel->spaceX(); }, space, 0.75f,
       [] { return double(panelStore()->textToolSpacingX()); }, 0.75, "75"},
      {"spacing Y", KPTextSettings::kSpacing, [this] { panel->spaceY(); }, space, 0.6f,
       [] { return double(panelStore()->textToolSpacingY()); }, 0.6, "60"},
      {"shadow opacity", KPTextSettings::kShadow, [] {}, [this] { return panel->shadowOpacitySlider(); },
       0.5f, [] { return double(panelStore()->textToolShadowOpacity()); }, 0.5, "50"},
      {"curvature right end", KPTextSettings::kCurve, [] {}, [this] { return panel->curvatureSlider(); }, 1,
       [] { return double(panelStore()->textToolCurvature()); }, 1, "100"},
      {"curvature left end", KPTextSettings::kCurve, [] {}, [this] { return panel->curvatureSlider(); }, 0,
       [] { return double(panelStore()->textToolCurvature()); }, -1, "-100"},
      {"curvature middle", KPTextSettings::kCurve, [] {}, [this] { return panel->curvatureSlider(); }, 0.5f,
       [] { return double(panelStore()->textToolCurvature()); }, 0, "0"},
      {"outline A", KPTextSettings::kOutline, [this] { panel->outlineA(); }, outline, 0.5f,
       [] { return double(panelStore()->textToolOutlineWidth()); }, -3, "50"},
      {"outline A at 0", KPTextSettings::kOutline, [this] { panel->outlineA(); }, outline, 0,
       [] { return double(panelStore()->textToolOutlineWidth()); }, 0, "0"},
      {"outline B", KPTextSettings::kOutline, [this] { panel->outlineB(); }, outline, 0.5f,
       [] { return double(panelStore()->textToolOutlineWidth()); }, 3, "50"},
      {"outline B at 0", KPTextSettings::kOutline, [this] { panel->outlineB(); }, outline, 0,
       [] { return double(panelStore()->textToolOutlineWidth()); }, 0.2, "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    category(row.category);
    row.before();
    // Cleared after before(), since the outline buttons called there report to the host
    // themselves.
    host->calls.clear();
    // Raised again so that the first recorded call has a known digit, the 1 in "changing:1".
    panelStore()->setFinalChange(true);
    const auto slider = row.slider();
    drag(*panel, *slider, row.value);
    // The tolerance covers keys kept as float: 0.6f widened to double is off from 0.6 by about
    // 2e-8.
    EXPECT_NEAR(row.stored(), row.expected, 1e-6);
    EXPECT_EQ(shown(*slider), row.shown);
    // Three slider events make four host calls. The first still carries the raised flag, the next
    // two carry 0 while the drag is under way, and the closing one carries 1.
    EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:1", "changing:0", "changing:0", "changed:1"}));
  }

  // Here the slider is a plain pointer, fetched when the list is built. Both spacing rows hold the
  // same one, so its snap point has to be read after before() has chosen the axis.
  struct Snap {
    std::string label;
    int64_t category;
    std::function<void()> before;
    std::shared_ptr<oZSlider> slider;
    bool snaps;
    float at;
  };
  // The curvature snaps at 0.5, which is stored as 0, a straight text. For opacity the last number
  // is a filler, as the snap point is compared just for sliders that snap.
  const std::vector<Snap> snaps{
      {"opacity", KPTextSettings::kBasic, [] {}, panel->sliderView(), false, 0},
      {"spacing X", KPTextSettings::kSpacing, [this] { panel->spaceX(); }, panel->spaceSlider(), true, 0.5f},
      {"spacing Y", KPTextSettings::kSpacing, [this] { panel->spaceY(); }, panel->spaceSlider(), true, 0.3f},
      {"curvature", KPTextSettings::kCurve, [] {}, panel->curvatureSlider(), true, 0.5f},
      {"outline", KPTextSettings::kOutline, [] {}, panel->outlineWidthSlider(), true, 0},
  };
  for (const Snap& snap : snaps) {
    SCOPED_TRACE(snap.label);
    category(snap.category);
    snap.before();
    EXPECT_EQ(snap.slider->enableSnap(), snap.snaps);
    if (snap.snaps) {
      EXPECT_FLOAT_EQ(snap.slider->snapAt(), snap.at);
    }
  }
}

TEST_F(TextSettingsPanelTest, OutlineButtonsStoreTheirWidthsAndTellTheHostOnce) {
  open();
  category(KPTextSettings::kOutline);
  // The button takes its width from the slider, so the slider is put at 0 to reach the edge case
  // of each mode.
  panel->outlineWidthSlider()->setValue(0);
  host->calls.clear();
  panelStore()->setFinalChange(false);
  panel->outlineB();
  // Pressing B with the slider at 0 stores 0.1, unlike a drag to 0 in that mode, which stores 0.2.
  // Both are above 0, so the text loads in mode B again.
  EXPECT_FLOAT_EQ(panelStore()->textToolOutlineWidth(), 0.1f);
  EXPECT_FALSE(panel->outlineASelected());
  EXPECT_EQ(panel->outlineBButton()->borderColor(), primary().withAlpha(0.7));
  EXPECT_EQ(panel->outlineAButton()->borderColor(), Color::white(0.3));
  // Neither button sets finalChange.
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:0"});
  panel->outlineA();
  // Mode A can store a plain 0, because loading takes 0 as mode A.
  EXPECT_FLOAT_EQ(panelStore()->textToolOutlineWidth(), 0);
  EXPECT_TRUE(panel->outlineASelected());
}

TEST_F(TextSettingsPanelTest, EachCategoryShowsItsControlsAndSetsTheKeepFlags) {
  open();
  struct Row {
    int64_t category;
    // Held as pointers and matched by identity against the panel's full list of controls. An empty
    // label means that the label's text is not compared for that category.
    std::vector<std::shared_ptr<plat::ui::View>> visible;
    std::string label;
    bool keepWidth, keepHeight;
  };
  const auto p = panel;
  const std::vector<Row> rows{
      {KPTextSettings::kBasic,
       {p->opacityLabel(), p->sliderView(), p->colorButton(), p->tileButton()},
       "Opacity",
       false,
       false},
      {KPTextSettings::kFont, {p->fontCollectionView(), p->systemFontsButton()}, "", false, false},
      {KPTextSettings::kSpacing, {p->spaceSlider(), p->spaceXButton(), p->spaceYButton()}, "", false, true},
      {KPTextSettings::kShadow,
       {p->opacityLabel(), p->shadowOpacitySlider(), p->colorButton(), p->settingsButton()},
       "Shadow opacity",
       false,
       false},
      {KPTextSettings::kCurve, {p->opacityLabel(), p->curvatureSlider()}, "Curvature", false, false},
      {KPTextSettings::kOutline,
       {p->colorButton(), p->outlineAButton(), p->outlineBButton(), p->outlineWidthSlider()},
       "",
       false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.category);
    // Both flags start as true in each row, so a false found afterwards comes from the category
    // switch.
    panelStore()->setTextToolKeepWidthConstant(true);
    panelStore()->setTextToolKeepHeightConstant(true);
    category(row.category);
    // Goes through all the controls and not just the row's own, so one left over from the category
    // before fails here too.
    for (const auto& control : panel->allControls()) {
      const bool expected = std::find(row.visible.begin(), row.visible.end(), control) != row.visible.end();
      EXPECT_EQ(control->alpha(), expected ? 1 : 0);
    }
    if (!row.label.empty()) {
      EXPECT_EQ(panel->opacityLabel()->text(), row.label);
    }
    EXPECT_EQ(panelStore()->textToolKeepWidthConstant(), row.keepWidth);
    EXPECT_EQ(panelStore()->textToolKeepHeightConstant(), row.keepHeight);
    screenshot("text_panel_phone_" + std::to_string(row.category));
  }
  // The Y axis keeps the width instead.
  category(KPTextSettings::kSpacing);
  panel->spaceY();
  // The two flags trade places: the category opens on the X axis with the height kept, and
  // choosing Y releases the height and keeps the width.
  EXPECT_TRUE(panelStore()->textToolKeepWidthConstant());
  EXPECT_FALSE(panelStore()->textToolKeepHeightConstant());
  EXPECT_EQ(panel->spaceYButton()->borderColor(), primary().withAlpha(0.7));
  EXPECT_EQ(panel->spaceXButton()->borderColor(), Color::white(0.3));
}

TEST_F(TextSettingsPanelTest, TabletPanelPerCategory) {
  open(kTablet, plat::InterfaceIdiom::Tablet);
  // The third custom font is stored before the Font category is reached, so its picture has a
  // selected cell. at() throws if there are fewer than three fonts.
  panelStore()->setTextToolFont(oZUtility::getCustomFonts().at(2));
  panelStore()->setTextToolUsingCustomFont(true);
  // Counts through the category numbers, so kBasic has to stay the lowest and kOutline the
  // highest, with no gaps between.
  for (int64_t c = KPTextSettings::kBasic; c <= KPTextSettings::kOutline; ++c) {
    category(c);
    screenshot("text_panel_tablet_" + std::to_string(c));
  }
}

TEST_F(TextSettingsPanelTest, ColourAndTileMarksFollowThePick) {
  // Stored before open(), since this part checks the marks set while loading.
  panelStore()->setTextTileTextureIndex(3);
  open();
  // Loaded with a texture, the tile button carries the mark.
  EXPECT_EQ(panel->tileButton()->borderColor(), primary().withAlpha(0.7));
  EXPECT_EQ(panel->colorButton()->borderColor(), Color::white(0.3));

  panel->color();
  ASSERT_TRUE(panel->colorPicker());
  host->calls.clear();
  // Lowered so that the two kinds of pick can be told apart: a colour pick raises the flag and is
  // recorded as "changed:1", while a tile pick further down leaves it and gives "changed:0".
  panelStore()->setFinalChange(false);
  panel->colorPickerColorChanged(oZRGBAColor{{255, 0, 0, 255}});
  // Colour and tile exclude each other. Picking a colour sets the tile index to -1, and the mark
  // moves from the tile button to the colour button.
  EXPECT_EQ(panelStore()->textTileTextureIndex(), -1);
  EXPECT_EQ(panelStore()->textToolColor(), (Color{1, 0, 0, 1}));
  EXPECT_EQ(panel->colorButton()->borderColor(), primary());
  EXPECT_EQ(panel->tileButton()->borderColor(), Color::white(0.3));
  EXPECT_EQ(panel->colorButton()->backgroundColor(), std::optional<Color>(Color{1, 0, 0, 1}));
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:1"});
  // A second tap while the picker is open does nothing.
  const auto picker = panel->colorPicker();
  panel->color();
  EXPECT_EQ(panel->colorPicker(), picker);
  // Reports the closing as the picker would. The panel then lets go of its picker, which is what
  // allows a later tap to open a new one.
  panel->colorPickerClosed();
  settle(0.3);
  EXPECT_FALSE(panel->colorPicker());

  panel->tileTexture();
  settle(0.3);
  ASSERT_TRUE(panel->tileTexturePicker());
  host->calls.clear();
  panelStore()->setFinalChange(false);
  panel->tileSelected(24);
  EXPECT_EQ(panelStore()->textTileTextureIndex(), 24);
  EXPECT_EQ(panel->tileButton()->borderColor(), primary());
  EXPECT_EQ(panel->colorButton()->borderColor(), Color::white(0.3));
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:0"});
  screenshot("text_panel_tile_strip");
}

TEST_F(TextSettingsPanelTest, TheTileButtonShowsTheChosenTileOrTheFirst) {
  // One pixel near the corner stands for the whole picture. The check is an EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value, so a missing image yields a default
  // pixel after the failure is noted.
  const auto firstPixel = [this] {
    const auto image = panel->tileButton()->backgroundImageForState(plat::ui::ControlStateNormal);
    EXPECT_TRUE(image);
    return image ? image->pixelAt(2, 2) : plat::graphics::Rgba8{};
  };
  // Image names count from 1 while stored indices count from 0, so index 6 is "tile7".
  const auto tilePixel = [](int number) {
    const auto tile = oZUtility::imageNamed("tile" + std::to_string(number));
    EXPECT_TRUE(tile);
    return tile ? tile->pixelAt(2, 2) : plat::graphics::Rgba8{};
  };
  open();
  EXPECT_EQ(firstPixel(), tilePixel(1));
  panel->tileSelected(6);
  EXPECT_EQ(firstPixel(), tilePixel(7));
}

TEST_F(TextSettingsPanelTest, FontGridCaptionsSelectionAndSystemFonts) {
  // A one-digit number is padded with a space, which keeps both captions four characters long.
  EXPECT_EQ(KPTextSettings::fontCaption(9), "FN 9");
  EXPECT_EQ(KPTextSettings::fontCaption(10), "FN10");
  open();
  category(KPTextSettings::kFont);
  const auto grid = panel->fontCollectionView();
  // Stops the test here if the grid is too short, as item 9 is asked for next.
  ASSERT_GE(panel->customFontNames().size(), 10u);
  EXPECT_EQ(grid->numberOfItemsInSection(0), int64_t(panel->customFontNames().size()));
  // Asks the panel for the cell directly, so it need not be scrolled into view. Item 9 carries
  // caption 10, as captions count from 1.
  const auto cell = std::dynamic_pointer_cast<KPTextCell>(
      panel->collectionViewCellForItemAtIndexPath(*grid, plat::ui::IndexPath::forItemInSection(9, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), "FN10");
  EXPECT_EQ(cell->textLabel()->text(), "Abc");

  host->calls.clear();
  panelStore()->setFinalChange(false);
  // Calls the selection handler without a tap. The grid's own selection is checked after
  // syncControls(), which sets it from the stored font name.
  panel->collectionViewDidSelectItemAtIndexPath(*grid, plat::ui::IndexPath::forItemInSection(2, 0));
  EXPECT_EQ(panelStore()->textToolFont(), panel->customFontNames()[2]);
  EXPECT_TRUE(panelStore()->textToolUsingCustomFont());
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:1"});
  EXPECT_EQ(panel->systemFontsButton()->borderColor(), Color::white(0.3));
  panel->syncControls();
  settle(0.3);
  ASSERT_EQ(grid->indexPathsForSelectedItems().size(), 1u);
  EXPECT_EQ(grid->indexPathsForSelectedItems()[0].item, 2);
  screenshot("text_panel_font_grid_selected");

  // A name that is not in the grid counts as the first font.
  panelStore()->setTextToolFont("NotACustomFont");
  panel->syncControls();
  ASSERT_EQ(grid->indexPathsForSelectedItems().size(), 1u);
  EXPECT_EQ(grid->indexPathsForSelectedItems()[0].item, 0);

  // The platform's picker chooses a system font.
  host->calls.clear();
  panel->systemFonts();
  settle();
  const auto system = panel->systemFontPicker();
  ASSERT_TRUE(system);
  ASSERT_FALSE(system->families().empty());
  const std::string family = system->families().front();
  system->pickFamily(family);
  settle();
  // A system font leaves the grid with no selected cell, unlike an unknown name in custom mode,
  // which falls back to the first. The stored name depends on the installed fonts, so it is merely
  // required not to be empty.
  EXPECT_FALSE(panelStore()->textToolUsingCustomFont());
  EXPECT_FALSE(panelStore()->textToolFont().empty());
  EXPECT_TRUE(grid->indexPathsForSelectedItems().empty());
  EXPECT_EQ(panel->systemFontsButton()->borderColor(), primary().withAlpha(0.7));
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:1"});
}

TEST_F(TextSettingsPanelTest, TheFloatingFontListStoresAPickAndCloses) {
  open();
  category(KPTextSettings::kFont);
  // The list has to open on the font in use, so a known name is stored first and expected back as
  // currentFont().
  panelStore()->setTextToolFont("DejaVuSans");
  panelStore()->setTextToolUsingCustomFont(false);
  panel->systemFontOld();
  settle(0.3);
  // Keeping this pointer lets the test look at the list's view after the panel has dropped it, to
  // see that the view left the screen as well.
  const auto list = panel->fontPickerViewController();
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->simplistic());
  EXPECT_EQ(list->currentFont(), std::optional<std::string>("DejaVuSans"));
  const plat::Rect card = list->view()->frame();
  EXPECT_EQ(card.size, list->getSize());
  // Never closer than 44 points to the bottom of the screen.
  EXPECT_LE(card.maxY(), kPhone.height - KPTextSettings::kFontListMargin + 1e-9);
  EXPECT_NEAR(card.midX(), kPhone.width / 2, 1e-9);

  host->calls.clear();
  panel->fontPickedFontName(*list, "LiberationSans");
  settle(0.3);
  EXPECT_FALSE(panel->fontPickerViewController());
  EXPECT_FALSE(list->view()->superview());
  EXPECT_EQ(panelStore()->textToolFont(), "LiberationSans");
  EXPECT_FALSE(panelStore()->textToolUsingCustomFont());
  EXPECT_EQ(host->calls, std::vector<std::string>{"changed:1"});
}

TEST_F(TextSettingsPanelTest, LoadingTakesTheOutlineModeFromTheStoredSign) {
  open();
  struct Case {
    float width;
    bool modeA;
  };
  for (const Case c : {Case{-3, true}, Case{3, false}, Case{0, true}}) {
    SCOPED_TRACE(c.width);
    // Stored before a fresh panel is made, because the mode is taken from the store when view() is
    // first asked for and the panel loads.
    panelStore()->setTextToolOutlineWidth(c.width);
    const auto loaded = plat::ui::ViewController::make<KPTextSettings>();
    loaded->view();
    EXPECT_EQ(loaded->outlineASelected(), c.modeA);
    loaded->selectCategory(KPTextSettings::kOutline);
    // The reverse of what a drag stores: the sign goes into the mode and the size is divided by 6,
    // so -3 and 3 both give 0.5.
    EXPECT_FLOAT_EQ(loaded->outlineWidthSlider()->value(), std::fabs(c.width) / 6);
    EXPECT_EQ(loaded->outlineAButton()->borderColor(),
              c.modeA ? primary().withAlpha(0.7) : Color::white(0.3));
  }
}

// Another text becomes current: the store changes and the panel syncs. A
// slider event then writes its own key and no other, and the outline keeps
// the new text's sign.
TEST_F(TextSettingsPanelTest, AfterASyncOneSliderWritesOnlyItsKey) {
  // Starts the panel in mode A, so that the positive width stored later forces a change of mode
  // during the sync.
  panelStore()->setTextToolOutlineWidth(-3);
  open();
  category(KPTextSettings::kShadow);
  // The other text.
  panelStore()->setTextToolTextOpacity(0.4);
  panelStore()->setTextToolSpacingX(0.9f);
  panelStore()->setTextToolCurvature(-0.5f);
  panelStore()->setTextToolOutlineWidth(1.5f);
  panel->syncControls();
  EXPECT_FALSE(panel->outlineASelected());
  // Read from the store and not written out by hand, so that exact comparison works for values
  // such as 0.9f. Each drag then changes the one field it is meant to write.
  SliderKeys expected = sliderKeys();
  drag(*panel, *panel->shadowOpacitySlider(), 0.75f);
  expected.shadowOpacity = 0.75f;
  EXPECT_EQ(sliderKeys(), expected);

  category(KPTextSettings::kOutline);
  drag(*panel, *panel->outlineWidthSlider(), 0.5f);
  // 0.5 * 6 = 3, positive because the sync moved the panel to mode B. A panel still in mode A
  // would store -3.
  expected.outline = 3;
  EXPECT_EQ(sliderKeys(), expected);
}

TEST_F(TextSettingsPanelTest, TheShadowSubPanelShowsAndWritesItsKeySet) {
  open();
  category(KPTextSettings::kShadow);
  panel->shadowSettings();
  settle(0.4);
  const auto extension = std::dynamic_pointer_cast<KPTextExtension>(panel->getSettings());
  ASSERT_TRUE(extension);
  EXPECT_TRUE(panel->extendedSettingsShowing());
  EXPECT_FALSE(extension->isShapeSettings());
  EXPECT_EQ(extension->getHeight(), 160);
  EXPECT_FALSE(extension->showAtStart());
  // These sliders show their distance from the middle, (value - 0.5) * 200: 0.57 reads 14, 0.5
  // reads 0 and 1 reads 100.
  EXPECT_EQ(shown(*extension->offsetXSlider()), "14");
  EXPECT_EQ(shown(*extension->offsetYSlider()), "14");
  EXPECT_EQ(shown(*extension->radiusSlider()), "0");
  screenshot("text_panel_shadow_subpanel");

  host->calls.clear();
  drag(*extension, *extension->offsetXSlider(), 1);
  EXPECT_FLOAT_EQ(panelStore()->textToolShadowOffsetX(), 1);
  EXPECT_EQ(shown(*extension->offsetXSlider()), "100");
  // A drag in the sub-panel makes two host calls, where the panel's own sliders make four.
  EXPECT_EQ(host->calls, (std::vector<std::string>{"changing:0", "changed:1"}));
  // The shape key set is a separate store group.
  extension->setIsShapeSettings(true);
  extension->syncSliders();
  // The text offset is 1 by now, so reading 0.57 shows that the slider was loaded from the shape
  // keys.
  EXPECT_FLOAT_EQ(extension->offsetXSlider()->value(), 0.57f);
  drag(*extension, *extension->radiusSlider(), 0.25f);
  EXPECT_DOUBLE_EQ(panelStore()->shapeShadowBlurAmount(), 0.25);
  // The text blur still has its earlier value, so the drag wrote to the shape group alone.
  EXPECT_FLOAT_EQ(panelStore()->textToolShadowBlurAmount(), 0.5f);
  // A category change hides the sub-panel.
  category(KPTextSettings::kCurve);
  settle(0.4);
  EXPECT_FALSE(panel->extendedSettingsShowing());
}

}  // namespace
