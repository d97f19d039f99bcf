// The Kova filter section over a two-layer document: edits in several
// categories, Reset, Compare, a pick and the close leave every pixel file as
// it was and leave each layer's pixels in memory baked as the filter's CPU
// reference gives them; a Reset with the panel open goes on with a fresh
// snapshot; text layers get their own buttons and no filter; the pick takes
// effect on the main thread only.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "classic/KPFilterView.h"
#include "effects/stylise/FilterReference.h"
#include "effects/stylise/KPActiveFilterRecord.h"
#include "effects/stylise/oZFilterSettingsViewController.h"
#include "io/export/KPExportViewController.h"
#include "kova/main/KovaSectionsTest.h"
#include "kova/panels/KPBottomPanelFilter.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Label.h"
#include "support/OneShape.h"
#include "text/KPTextData.h"

namespace {

constexpr int64_t kSet = KPFilterSection::filterContextButtonSetID;

}  // namespace

class KovaFilterSectionTest : public KovaSectionsTest {
 protected:
  std::shared_ptr<KPFilterSection> openFilter() {
    auto section = openSection<KPFilterSection>(KPSectionType::filter);
    EXPECT_TRUE(section);
    return section;
  }

  static std::shared_ptr<KPActiveFilterRecord> filterOf(const std::shared_ptr<KPLayer>& layer) {
    return KPActiveFilterRecord::initWithLayer(layer);
  }

  // A category opened, a value set as its panel sets it, the change ended.
  static void edit(KPFilterSection& section, int64_t category,
                   const std::function<void(KPActiveFilterRecord&)>& change) {
    section.selectCategory(category);
    change(*filterOf(current()));
    section.filterParamsChanged();
  }

  // The panel's show and hide animations over.
  void closePanel(KPFilterSection& section) {
    settle();
    section.closeSettingsAndCommit();
    settle();
  }

  // The layer's pixels in memory equal its stored pixels through its filter.
  static void expectBaked(const std::shared_ptr<KPLayer>& layer, const std::string& when) {
    const auto stored = testsupport::storedPixelsOf(*layer);
    const auto shown = testsupport::pixelsOf(layer->image());
    ASSERT_EQ(stored.size(), shown.size()) << when;
    const auto filter = filterOf(layer);
    const auto table = filterref::lookupTable(*filter);
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto want =
          filterref::filterPixel(*filter, table, {stored[i][0], stored[i][1], stored[i][2], stored[i][3]});
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(shown[i][c]) - int(want[c])));
    }
    EXPECT_LE(worst, 3) << when << ": layer " << layer->layerID();
  }
};

TEST_F(KovaFilterSectionTest, EditsResetComparePickAndCloseLeaveTheFilesAndBakeAsTheReference) {
  startTwoLayers();
  const auto files = pixelFiles();
  const auto top = current();
  const auto bottom = layers().layerAtIndex(0);
  auto section = openFilter();
  ASSERT_TRUE(section);
  EXPECT_TRUE(oZAppData::getAppData()->enableActiveFilter());
  const size_t start = steps();

  edit(*section, 0, [](KPActiveFilterRecord& f) { f.setBrightness(0.2f); });
  settle();
  // A tap on the canvas closes the panel; it picks no layer.
  driver->tap(currentLayerCentreOnScreen());
  settle();
  EXPECT_FALSE(section->filterSettings()->isShown());
  EXPECT_EQ(steps(), start + 1) << "closing the panel records the run";
  EXPECT_EQ(layers().currentLayerIndex(), 1);
  edit(*section, 2, [](KPActiveFilterRecord& f) { f.setSaturation(0.4f); });
  edit(*section, 1, [](KPActiveFilterRecord& f) { f.setRed(0.7f); });
  settle();
  screenshot("filter_section_category_panel");
  closePanel(*section);
  ASSERT_EQ(steps(), start + 2);
  section->undo();
  EXPECT_NEAR(filterOf(top)->red(), 1, 0.01) << "the step holds the change made after Balance opened";
  EXPECT_NEAR(filterOf(top)->saturation(), 0.4, 0.01);
  section->redo();
  finishWork();

  section->contextButtonTouchedDown(5, kSet);
  EXPECT_FALSE(oZAppData::getAppData()->enableActiveFilter());
  section->contextButtonReleasedOutside(5, kSet);
  EXPECT_TRUE(oZAppData::getAppData()->enableActiveFilter());

  section->contextButtonTapped(4, kSet);
  EXPECT_EQ(steps(), start + 3) << "Reset is one step at once";
  EXPECT_FALSE(filterOf(top)->isFilterActive());
  section->contextButtonTapped(0, kSet);
  finishWork();
  EXPECT_NEAR(filterOf(top)->brightness(), 0.2, 0.01);

  // A pick of the bottom layer bakes the top one and edits the bottom one.
  driver->tap(canvasPointOnScreen(0.04, 0.04));
  ASSERT_TRUE(runUntil([&] { return layers().currentLayerIndex() == 0; }));
  finishWork();
  expectBaked(top, "after the pick");
  edit(*section, 0, [](KPActiveFilterRecord& f) { f.setContrast(0.3f); });
  closePanel(*section);
  EXPECT_EQ(steps(), start + 3) << "the undone Reset gave way to the bottom layer's step";
  EXPECT_EQ(section->currentEditingLayerID(), bottom->layerID());

  closeSection(KPSectionType::filter);
  EXPECT_FALSE(oZAppData::getAppData()->enableActiveFilter());
  expectBaked(top, "after closing");
  expectBaked(bottom, "after closing");
  EXPECT_EQ(pixelFiles(), files) << "the section writes no pixel file";
  expectCanvasShowsStack("closed");
}

// An export flattens the pixels in memory: the section ends its edit as the
// sheet opens, so they carry the filter the screen shows, and the next
// change edits the layer again without a second bake.
TEST_F(KovaFilterSectionTest, AnExportFindsTheEditedLayerBakedAndTheNextChangeEditsItAgain) {
  startTwoLayers();
  const auto top = current();
  auto section = openFilter();
  ASSERT_TRUE(section);
  edit(*section, 0, [](KPActiveFilterRecord& f) { f.setBrightness(0.3f); });
  settle();
  screen->mainToolbarExport();
  const auto sheet = std::dynamic_pointer_cast<KPExportViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  expectBaked(top, "as the export sheet opens");
  settle();
  expectBaked(top, "while the sheet is up");
  sheet->close();
  settle();

  edit(*section, 1, [](KPActiveFilterRecord& f) { f.setRed(0.7f); });
  settle();
  EXPECT_TRUE(oZAppData::getAppData()->enableActiveFilter()) << "the live filter is back";
  EXPECT_EQ(section->currentEditingLayerID(), top->layerID());
  closePanel(*section);
  closeSection(KPSectionType::filter);
  expectBaked(top, "after closing");
}

TEST_F(KovaFilterSectionTest, ResetWithThePanelOpenGoesOnFromAFreshSnapshotAndUndoKeepsTheShapes) {
  startTwoLayers();
  current()->setShapeData(testsupport::oneShape());
  current()->serializeAttributes();
  auto section = openFilter();
  ASSERT_TRUE(section);
  const size_t start = steps();
  edit(*section, 0, [](KPActiveFilterRecord& f) { f.setBrightness(0.3f); });
  settle();
  section->resetLayerFilter();
  ASSERT_EQ(steps(), start + 1);
  ASSERT_TRUE(section->filterSettings() && section->filterSettings()->isShown());
  ASSERT_TRUE(section->attributesOld());
  filterOf(current())->setContrast(0.4f);
  section->filterParamsChanged();
  closePanel(*section);
  ASSERT_EQ(steps(), start + 2) << "the change after the reset is a step of its own";
  for (const float brightness : {0.0f, 0.3f}) {
    section->undo();
    finishWork();
    EXPECT_TRUE(current()->hasShape());
    EXPECT_NEAR(filterOf(current())->brightness(), brightness, 0.01);
  }
  EXPECT_NEAR(filterOf(current())->contrast(), 0, 0.01);
}

TEST_F(KovaFilterSectionTest, ATextLayerGetsUndoAndRedoOnlyNoLiveFilterAndNoBake) {
  startTwoLayers();
  KPTextData item;
  item.setText("Hi");
  item.setCenter({0.5, 0.5});
  item.setScale(0.4);
  current()->setTextData(plat::Value::array({item.getData()}));
  filterOf(current())->setBrightness(0.4f);
  const auto pixels = testsupport::pixelsOf(current()->image());
  const size_t setsBefore = screen->pushedContextButtons().size();
  auto section = openFilter();
  ASSERT_TRUE(section);
  ASSERT_EQ(screen->pushedContextButtons().size(), setsBefore + 2);
  const auto& guard = screen->pushedContextButtons().back();
  EXPECT_EQ(guard.ID, kSet);
  EXPECT_TRUE(guard.left[0].iconName && guard.left[1].iconName);
  EXPECT_FALSE(guard.right[1].iconName || guard.right[2].iconName);
  EXPECT_FALSE(oZAppData::getAppData()->enableActiveFilter());
  EXPECT_EQ(section->filterPanel()->textInfoLabel()->alpha(), 1);
  screenshot("filter_section_text_layer");
  closeSection(KPSectionType::filter);
  EXPECT_EQ(screen->pushedContextButtons().size(), setsBefore);
  EXPECT_EQ(testsupport::pixelsOf(current()->image()), pixels);
}

TEST_F(KovaFilterSectionTest, ThePickChangesTheStackOnTheMainThreadOnly) {
  startTwoLayers();
  auto section = openFilter();
  ASSERT_TRUE(section);
  std::promise<void> release;
  const auto gate = release.get_future().share();
  const auto& queue = oZAppData::getAppData()->backgroundQueue();
  queue.async([gate] { gate.wait(); });
  driver->tap(canvasPointOnScreen(0.04, 0.04));
  settle(0.5);
  release.set_value();
  queue.sync([] {});
  EXPECT_EQ(layers().currentLayerIndex(), 1) << "the lookup has run, the pick waits for the main thread";
  ASSERT_TRUE(runUntil([&] { return layers().currentLayerIndex() == 0; }));
  EXPECT_EQ(section->currentEditingLayerID(), current()->layerID());
}

// The edition comes from the bundle identifier, read when the editor state
// is made, so each edition runs in a fixture of its own.
struct FilterEditionCase {
  const char* name;
  std::string_view identifier;
  bool classic;
};

class KovaFilterSectionEditionTest : public KovaFilterSectionTest,
                                     public ::testing::WithParamInterface<FilterEditionCase> {
 protected:
  void SetUp() override {
    plat::Bundle::setBundleIdentifierForTesting(std::string(GetParam().identifier));
    KovaFilterSectionTest::SetUp();
  }
};

TEST_P(KovaFilterSectionEditionTest, AStackChangeKeepsOrHidesThePanelAndTheCloseChoosesTheTopLayer) {
  const bool classic = GetParam().classic;
  startTwoLayers();
  ASSERT_EQ(oZAppData::getAppData()->isClassicVersion(), classic);
  auto section = openFilter();
  ASSERT_TRUE(section);
  section->selectCategory(0);
  settle();
  ASSERT_TRUE(section->filterSettings() && section->filterSettings()->isShown());
  // The bottom layer made current as the screen changes the stack.
  section->layerStackWillModify();
  layers().setCurrentLayerIndex(0);
  section->layerStackModified();
  settle();
  EXPECT_EQ(section->filterSettings()->isShown(), classic)
      << "a stack change closes the panel outside the classic edition";
  EXPECT_EQ(section->currentEditingLayerID(), layers().layerAtIndex(0)->layerID());

  closeSection(KPSectionType::filter);
  EXPECT_EQ(layers().currentLayerIndex(), classic ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Editions, KovaFilterSectionEditionTest,
    ::testing::Values(FilterEditionCase{"Main", "", false},
                      FilterEditionCase{"Kova", oZAppData::kKovaEditionIdentifier, false},
                      FilterEditionCase{"Classic", oZAppData::kClassicEditionIdentifier, true}),
    [](const auto& row) { return std::string(row.param.name); });
