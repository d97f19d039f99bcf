// The shape settings panel hosted by the Tools page's test feature: the
// grid of 61 shape kinds and its cells, every slider's stored value, the
// colour button per category, the turn of the previews, the shadow
// sub-panel on the shape keys, and the store reset when the panel goes;
// screenshots per category.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/oZSettings.h"
#include "features/ToolsPageFixture.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "shapes/KPShapeData.h"
#include "shapes/KPShapePreview.h"
#include "shapes/KPShapeSettings.h"
#include "shapes/KPShapeToolCell.h"
#include "support/TestFeature.h"
#include "text/KPTextExtension.h"
#include "uikit/KPColorPicker.h"
#include "uikit/oZSlider.h"

namespace {

using plat::graphics::Color;
using testsupport::RecordingSettingsHost;
using Calls = std::vector<std::string>;

// Looked up anew on each call. The tests read and write the same store the panel works on, so a
// value set here reaches the panel and a slider's result can be read back.
std::shared_ptr<oZFeatureSettingsStore> panelStore() {
  return oZAppData::getAppData()->featureSettings();
}

// A drag as the slider reports it, ending at `value`.
void drag(oZSliderDelegate& panel, oZSlider& slider, float value) {
  // The order is that of a real drag. The slider already holds the value when the panel hears of
  // it, so it makes no difference whether the panel reads the argument or the slider.
  panel.sliderValueWillChange(slider);
  slider.setValue(value);
  panel.sliderValueChanging(slider, value);
  panel.sliderValueChanged(slider, value);
}

Color primary() {
  return oZSettings::getSettings().getSchemeColorPrimary();
}

// The grid has its kinds in section 0, so the item index alone is the kind's number.
plat::ui::IndexPath item(int64_t index) {
  return plat::ui::IndexPath::forItemInSection(index, 0);
}

// Each test calls open() first, apart from the last one, which makes its own panel. The helpers
// below go straight through `panel` and need it to be set.
class ShapeSettingsPanelTest : public ToolsPageTest {
 protected:
  // The Tools page over the test feature, whose panel is the shape panel.
  void open(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    present(size, idiom);
    // Registered before startFeature(), so that the panel made for the test feature's settings
    // comes from this factory and the cast below finds a KPShapeSettings.
    oZFeatureClassRegistry::registerSettings(
        record.settings(), [] { return plat::ui::ViewController::make<KPShapeSettings>(); });
    startFeature();
    panel = std::dynamic_pointer_cast<KPShapeSettings>(page->toolSettings());
    ASSERT_TRUE(panel);
    // The panel and its sub-panel report to the same recorder, so a test can compare the whole
    // sequence of calls in one list.
    panel->setDelegate(host);
    if (auto extension = panel->getSettings()) extension->setDelegate(host);
    panelStore()->setFinalChange(true);
  }
  // The wait lets the change of category finish before a test reads alphas or takes a screenshot.
  void category(int64_t index) {
    panel->selectCategory(index);
    settle(0.3);
  }
  // Asks the panel as the grid's data source, not the grid itself, which knows only the cells on
  // screen. So it works for item 60 too, but the cell returned need not be the one on display.
  std::shared_ptr<KPShapeToolCell> cell(int64_t index) const {
    const auto grid = panel->shapeCollectionView();
    return std::dynamic_pointer_cast<KPShapeToolCell>(
        panel->collectionViewCellForItemAtIndexPath(*grid, item(index)));
  }

  // Null until open() has run. A failed ASSERT inside open() leaves only open(), not the test that
  // called it.
  std::shared_ptr<KPShapeSettings> panel;
  std::shared_ptr<RecordingSettingsHost> host = std::make_shared<RecordingSettingsHost>();
};

TEST_F(ShapeSettingsPanelTest, TheGridHoldsTheSixtyOneKindsAndAChoiceTellsTheHostOnce) {
  open();
  const auto grid = panel->shapeCollectionView();
  EXPECT_EQ(grid->indexPathsForSelectedItems(), std::vector<plat::ui::IndexPath>{item(0)})
      << "the line at first";
  ASSERT_EQ(panel->collectionViewNumberOfItemsInSection(*grid, 0), 61);
  for (int64_t i = 0; i < 61; ++i) {
    SCOPED_TRACE(i);
    const auto shapeCell = cell(i);
    ASSERT_TRUE(shapeCell);
    // Captions count from 1: item 0 reads "SH1" and item 60 reads "SH61".
    EXPECT_EQ(shapeCell->label()->text(), "SH" + std::to_string(i + 1));
    EXPECT_EQ(shapeCell->shapeData()->shapeToolID(), i);
    // From kind 7 on the vectorID is the index less 7: kind 12 has 5, kind 60 has 53. Below 7 the
    // value is compared with itself, so whatever it holds passes.
    EXPECT_EQ(shapeCell->shapeData()->vectorID(), i >= 7 ? i - 7 : shapeCell->shapeData()->vectorID());
    EXPECT_NE(shapeCell->dataInternal(), shapeCell->shapeData()) << "the cell recolours its own copy";
  }
  // The box samples: symmetric ones square, the others 0.8 by 0.6.
  const auto& params = panel->params();
  EXPECT_EQ(params[3]->size(), (plat::Size{0.7, 0.7}));
  EXPECT_EQ(params[4]->size(), (plat::Size{0.8, 0.6}));
  EXPECT_EQ(params[2]->center(), (plat::Point{0.5, 0.4}));
  EXPECT_EQ(params[30]->size(), (plat::Size{0.9, 0.9}));

  // Drops whatever opening the panel reported, so the list below holds the tap's calls alone.
  host->calls.clear();
  // Starts false here, while the slider test starts it true: each begins opposite to the digit
  // expected in the first host call.
  panelStore()->setFinalChange(false);
  // The tap needs the cell that is really in the grid, so it is taken from the grid and not from
  // cell(). Item 4 has to be on screen for that.
  driver->tapView(*grid->cellForItemAtIndexPath(item(4)));
  settle(0.2);
  EXPECT_EQ(panelStore()->shapeToolIndex(), 4);
  EXPECT_EQ(panel->currentShape(), 4);
  EXPECT_EQ(host->calls, Calls{"changed:1"});

  // The store chose another kind: the panel follows on a sync.
  panelStore()->setShapeToolIndex(12);
  // The sync has to replace the selection, not add to it: item 4 was chosen by the tap, and the
  // list below may hold item 12 only.
  panel->syncControls();
  EXPECT_EQ(panel->currentShape(), 12);
  EXPECT_EQ(grid->indexPathsForSelectedItems(), std::vector<plat::ui::IndexPath>{item(12)});
  screenshot("shape_panel_phone_0");
}

TEST_F(ShapeSettingsPanelTest, ACellFollowsItsSelectionAndItsExpansion) {
  open();
  const auto shapeCell = cell(5);
  shapeCell->setSelected(true);
  EXPECT_EQ(shapeCell->label()->textColor(), primary());
  EXPECT_EQ(shapeCell->dataInternal()->strokeColor(), primary());
  EXPECT_EQ(shapeCell->shapeView()->data()->strokeColor(), primary()) << "the preview draws the copy";
  EXPECT_EQ(shapeCell->shapeData()->strokeColor(), panel->params()[5]->strokeColor()) << "the sample is kept";
  shapeCell->setSelected(false);
  EXPECT_EQ(shapeCell->label()->textColor(), Color::white());
  // A preview keeps its own copy of the shape it is given, so the new colour shows only if the
  // cell hands its data over again after recolouring it.
  EXPECT_EQ(shapeCell->shapeView()->data()->strokeColor(), Color::white());

  shapeCell->setExpandedCell(true);
  EXPECT_EQ(shapeCell->baseView()->backgroundColor(),
            oZSettings::getSettings().getSchemeColorButtonHighlight().withAlpha(0.08));
  shapeCell->setExpandedCell(false);
  EXPECT_EQ(shapeCell->baseView()->backgroundColor(), Color::clear());

  // The preview sits 3 points down, the caption in the bottom 13 points 3 above the edge.
  const plat::Rect base = shapeCell->baseView()->bounds();
  EXPECT_EQ(shapeCell->shapeView()->frame().origin.y, 3);
  // The 19 points are 3 above the preview, 13 for the caption and 3 below it. The preview thus
  // ends at height - 16, exactly where the caption starts.
  EXPECT_EQ(shapeCell->shapeView()->frame().size.height, base.size.height - 19);
  EXPECT_EQ(shapeCell->label()->frame().origin.y, base.size.height - 16);
  EXPECT_EQ(shapeCell->label()->frame().size.height, 13);
}

TEST_F(ShapeSettingsPanelTest, EverySliderWritesItsKeyAndTellsTheHost) {
  open();
  // The slider and the stored value are functions, so each is fetched when its row runs, after the
  // category was selected and the drag made.
  struct Row {
    std::string label;
    int64_t category;
    std::function<std::shared_ptr<oZSlider>()> slider;
    float value;
    std::function<double()> stored;
    double expected;
  };
  const auto width = [this] { return panel->sliderView(); };
  const auto strokeWidth = [] { return double(panelStore()->shapeStrokeWidth()); };
  // The width is stored as 1 + 100 × the slider's value: 0 gives 1, 0.25 gives 26 and 1 gives 101.
  // Opacities are stored as they are. The order matters, since the checks after the loop expect
  // the 26 of the last width row.
  const std::vector<Row> rows{
      {"width at 0", KPShapeSettings::kWidthColor, width, 0, strokeWidth, 1},
      {"width at 1", KPShapeSettings::kWidthColor, width, 1, strokeWidth, 101},
      {"width at 0.25", KPShapeSettings::kWidthColor, width, 0.25f, strokeWidth, 26},
      {"opacity", KPShapeSettings::kOpacity, [this] { return panel->opacitySlider(); }, 0.4f,
       [] { return double(panelStore()->shapeOpacity()); }, 0.4},
      {"shadow opacity", KPShapeSettings::kShadow, [this] { return panel->shadowOpacitySlider(); }, 0.3f,
       [] { return panelStore()->shapeShadowOpacity(); }, 0.3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    category(row.category);
    // Cleared after the category change, so that only the drag's own calls are compared.
    host->calls.clear();
    panelStore()->setFinalChange(true);
    drag(*panel, *row.slider(), row.value);
    EXPECT_NEAR(row.stored(), row.expected, 1e-6);
    EXPECT_EQ(host->calls, (Calls{"changing:0", "changed:1"}));
  }
  // The other keys stayed where the rows left them.
  EXPECT_NEAR(panelStore()->shapeStrokeWidth(), 26, 1e-6);
  EXPECT_NEAR(panelStore()->shapeOpacity(), 0.4, 1e-6);

  // A stored width of 2 shows the slider at 0.01.
  panelStore()->setShapeStrokeWidth(2);
  // Selecting the category brings the slider in line with the store, by the inverse of the rule
  // above: (2 - 1) / 100 = 0.01.
  category(KPShapeSettings::kWidthColor);
  EXPECT_NEAR(panel->sliderView()->value(), 0.01, 1e-6);
  // The shadow opacity shows in hundredths.
  category(KPShapeSettings::kShadow);
  panel->shadowOpacitySlider()->positionValueLabel();
  // The last row left 0.3 in the store, and 0.3 × 100 is shown with one decimal.
  EXPECT_EQ(panel->shadowOpacitySlider()->valueLabel()->text(), "30.0");
}

TEST_F(ShapeSettingsPanelTest, EachCategoryShowsItsControls) {
  // Both colours are stored before the panel opens and differ from each other, so the button's
  // colour tells which key it was taken from.
  panelStore()->setShapeStrokeColor({0.2, 0.6, 1, 1});
  panelStore()->setShapeShadowColor({1, 0.9, 0, 1});
  open();
  const auto p = panel;
  // Indexed by category, 0 to 3. The entries are the panel's own controls, and the search below
  // compares pointers.
  const std::vector<std::vector<std::shared_ptr<plat::ui::View>>> visible{
      {p->shapeCollectionView()},
      {p->sliderView(), p->colorButton()},
      {p->opacitySlider()},
      {p->shadowOpacitySlider(), p->opacityLabel(), p->settingsButton(), p->colorButton()},
  };
  // The button follows the stroke colour in the first three categories, even where it is hidden,
  // and the shadow colour in the last.
  const std::vector<Color> buttonColour{{0.2, 0.6, 1, 1}, {0.2, 0.6, 1, 1}, {0.2, 0.6, 1, 1}, {1, 0.9, 0, 1}};
  ASSERT_EQ(panel->getSettingNames()->size(), 4u);
  EXPECT_EQ(*panel->getSettingNames(),
            (std::vector<std::string>{"Shapes", "Width / Color", "Opacity", "Shadow"}));
  for (int64_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    category(c);
    // Controls are hidden by alpha, not removed. Going through all of them also catches one left
    // visible by the category before.
    for (const auto& control : panel->allControls()) {
      const bool expected = std::find(visible[size_t(c)].begin(), visible[size_t(c)].end(), control) !=
                            visible[size_t(c)].end();
      EXPECT_EQ(control->alpha(), expected ? 1 : 0);
    }
    EXPECT_EQ(panel->colorButton()->backgroundColor(), buttonColour[size_t(c)]);
    screenshot("shape_panel_phone_" + std::to_string(c));
  }
  EXPECT_EQ(panel->opacityLabel()->text(), "Opacity");
  // The shadow category was shown last, so the title is the inverse of {1, 0.9, 0}, which is {0,
  // 0.1, 1}. 1 - 0.9 is not exactly 0.1 in floating point, hence the tolerance.
  const Color title = panel->colorButton()->titleColorForState(plat::ui::ControlStateNormal);
  EXPECT_NEAR(title.red, 0, 1e-9) << "the title shows the inverse colour";
  EXPECT_NEAR(title.green, 0.1, 1e-9);
  EXPECT_NEAR(title.blue, 1, 1e-9);
}

TEST_F(ShapeSettingsPanelTest, TabletPanelPerCategory) {
  open(kTablet, plat::InterfaceIdiom::Tablet);
  for (int64_t c = 0; c < 4; ++c) {
    category(c);
    screenshot("shape_panel_tablet_" + std::to_string(c));
  }
}

TEST_F(ShapeSettingsPanelTest, TheColourPickerStartsWithTheCategorysColourAndWritesIt) {
  panelStore()->setShapeStrokeColor({1, 0.5, 0, 1});
  panelStore()->setShapeShadowColor({0, 0, 0.5, 1});
  open();
  struct Row {
    int64_t category;
    oZRGBAColor start;
    std::function<Color()> written;
    std::function<Color()> untouched;
  };
  // The start colours are bytes cut down, not rounded: 0.5 × 255 = 127.5 becomes 127. The
  // untouched colour is the other category's key, which the picker must leave alone.
  const std::vector<Row> rows{
      {KPShapeSettings::kWidthColor,
       {{255, 127, 0, 255}},
       [] { return panelStore()->shapeStrokeColor(); },
       [] { return panelStore()->shapeShadowColor(); }},
      {KPShapeSettings::kShadow,
       {{0, 0, 127, 255}},
       [] { return panelStore()->shapeShadowColor(); },
       [] { return panelStore()->shapeStrokeColor(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.category);
    category(row.category);
    panel->color();
    const auto picker = panel->colorPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->colorViewOld()->backgroundColor(), oZColorFromRGBA(row.start));
    panel->color();
    EXPECT_EQ(panel->colorPicker(), picker) << "a second press opens nothing";
    if (row.category == KPShapeSettings::kShadow) screenshot("shape_panel_colour_picker");

    // Read before the picker reports anything, to compare with after both callbacks.
    const Color untouched = row.untouched();
    host->calls.clear();
    // The store is written while the colour is still changing, not only at the end. The alpha byte
    // of 40 is dropped both times.
    panel->colorPickerColorChanging(oZRGBAColor{{255, 0, 0, 40}});
    EXPECT_EQ(row.written(), (Color{1, 0, 0, 1})) << "stored with alpha 1";
    panel->colorPickerColorChanged(oZRGBAColor{{0, 255, 0, 40}});
    EXPECT_EQ(row.written(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(row.untouched(), untouched);
    EXPECT_EQ(panel->colorButton()->backgroundColor(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(host->calls, (Calls{"changing:0", "changed:1"}));
    // The panel has to let go of the picker before the next row, because color() opens nothing
    // while one is there.
    panel->colorPickerClosed();
    settle(0.4);
    EXPECT_FALSE(panel->colorPicker());
  }

  // Closing the panel with the picker open takes the picker away.
  panel->color();
  // This reference keeps the picker alive after the panel drops it, so its view can still be asked
  // whether it left the screen.
  const auto picker = panel->colorPicker();
  ASSERT_TRUE(picker);
  panel->settingWillHideWithApply(false);
  EXPECT_FALSE(panel->colorPicker());
  EXPECT_FALSE(picker->view()->superview());
}

TEST_F(ShapeSettingsPanelTest, PreviewsTurnWithTheOrientation) {
  open();
  const auto grid = panel->shapeCollectionView();
  // The grid makes its cells during layout, so without this the list of visible cells could be
  // empty.
  grid->layoutIfNeeded();
  const auto cells = grid->visibleCells();
  ASSERT_FALSE(cells.empty());
  // Orientations 2 and 4 share the turn of minus a quarter. They run one after the other, so the
  // last row also checks that the turn is set and not added to the one before.
  const struct {
    int64_t orientation;
    double turn;
  } rows[] = {{3, std::numbers::pi / 2}, {1, 0}, {4, -std::numbers::pi / 2}, {2, -std::numbers::pi / 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.orientation);
    panel->changeOrientationTo(row.orientation);
    settle(0.4);
    EXPECT_EQ(panel->currentOrientation(), row.orientation);
    for (const auto& visible : cells) {
      const auto shapeCell = std::dynamic_pointer_cast<KPShapeToolCell>(visible);
      ASSERT_TRUE(shapeCell);
      EXPECT_EQ(shapeCell->orientation(), row.orientation);
      // Bounds are not affected by the transform. The frame would have its width and height
      // swapped after a quarter turn.
      EXPECT_EQ(shapeCell->shapeView()->bounds().size.height, 40) << "previews 40 points high";
      // For a plain rotation a is the cosine and b the sine, so atan2(b, a) gives the angle with
      // its sign.
      const auto t = shapeCell->shapeView()->transform();
      EXPECT_NEAR(std::atan2(t.b, t.a), row.turn, 1e-9);
    }
    // A cell handed out later takes the orientation too.
    EXPECT_EQ(cell(60)->orientation(), row.orientation);
  }
}

TEST_F(ShapeSettingsPanelTest, TheShadowSubPanelWritesTheShapeKeys) {
  open();
  category(KPShapeSettings::kShadow);
  // The call works as a switch: the first opens the sub-panel, the next one closes it.
  panel->shadowSettings();
  settle(0.4);
  const auto extension = std::dynamic_pointer_cast<KPTextExtension>(panel->getSettings());
  ASSERT_TRUE(extension);
  EXPECT_TRUE(panel->extendedSettingsShowing());
  EXPECT_TRUE(extension->isShapeSettings());
  screenshot("shape_panel_shadow_subpanel");
  // The drag is reported to the sub-panel, its slider's delegate, and has to end up in the shape's
  // shadow key.
  drag(*extension, *extension->offsetYSlider(), 0.9f);
  EXPECT_NEAR(panelStore()->shapeShadowOffsetY(), 0.9, 1e-6);
  panel->shadowSettings();
  settle(0.4);
  EXPECT_FALSE(panel->extendedSettingsShowing());
  // Another category hides it as well.
  panel->shadowSettings();
  settle(0.4);
  // The sub-panel is open again at this point, so here the change of category alone must close it.
  category(KPShapeSettings::kOpacity);
  EXPECT_FALSE(panel->extendedSettingsShowing());
}

TEST_F(ShapeSettingsPanelTest, LettingThePanelGoResetsTheShapeKeys) {
  // Made here and not hosted by the page, so that the reset() below can drop the last reference
  // and end the panel.
  auto standAlone = plat::ui::ViewController::make<KPShapeSettings>();
  standAlone->view();
  const auto values = panelStore();
  // Each value differs from the default expected below (9 from 0, 40 from 2, red from white, 0.7
  // from 0), so a key that was not reset is noticed.
  values->setShapeToolIndex(9);
  values->setShapeStrokeWidth(40);
  values->setShapeStrokeColor({1, 0, 0, 1});
  values->setShapeShadowOpacity(0.7);
  standAlone.reset();
  EXPECT_EQ(values->shapeToolIndex(), 0);
  EXPECT_EQ(values->shapeStrokeWidth(), 2);
  EXPECT_EQ(values->shapeStrokeColor(), Color::white());
  EXPECT_EQ(values->shapeShadowOpacity(), 0);
}

}  // namespace
