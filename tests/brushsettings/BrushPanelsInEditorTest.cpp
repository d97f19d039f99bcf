// The brush panels in the classic editor: the Tools page starts each brush
// record of the draw section (its pass and view stood in for by recording
// ones) and hosts its panel; each brush keeps its own settings between
// features; a preset saved in the designer becomes UD1 and goes with a long
// press; a tip made from a photo of the library is used in a preset and
// deleted with it; and the session reopens.

#include "brushes/KPBrushSettingsLib.h"
#include "brushes/KPBrushTipLib.h"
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
#include "transform/oZCropViewController.h"
#include "uikit/KPEditToolCell.h"

namespace {

using plat::ui::IndexPath;

constexpr const char* kEditorLibrary = R"({
  "authorization": "authorized",
  "assets": [
    {"id": "leaf", "width": 240, "height": 160, "color": [20, 20, 20, 255], "created": 1}]
})";

std::shared_ptr<oZFeatureSettingsStore> editorStore() {
  return oZAppData::getAppData()->featureSettings();
}

class BrushPanelsInEditorTest : public ClassicScreenTest {
 protected:
  void SetUp() override {
    ClassicScreenTest::SetUp();
    startRun();
    KPBrushSettings::install();
    library = plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(kEditorLibrary),
                                                       folder_.path() / "Pictures");
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    KPPhotoLibraryManager::resetShared();
  }

  void TearDown() override {
    page.reset();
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

  // Until the brush passes exist, recording stand-ins take their names.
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
    for (const auto& category : page->toolsStrip()->toolDetails())
      for (const auto& feature : category)
        if (feature && feature->name() == name) return *feature;
    return std::nullopt;
  }

  // Starts the brush record of that name; its panel, which the page holds.
  KPBrushSettingsPanel* startBrush(const std::string& name) {
    const auto feature = record(name);
    EXPECT_TRUE(feature) << name;
    if (!feature) return nullptr;
    standInForPasses(*feature);
    page->bottomStripFeatureSelected(*feature);
    settle();
    return dynamic_cast<KPBrushSettingsPanel*>(page->toolSettings().get());
  }

  void closeBrush() {
    page->toolbarCancel();
    settle();
  }

  // Picks the library's one photo through the picker and its crop screen.
  void pickPhoto(const std::shared_ptr<KPPhotoBrowserViewController>& picker) {
    using Picker = KPPhotoBrowserViewController;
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
    driver->tapView(*firstCell());
    ASSERT_TRUE(runUntil([&] { return picker->cropViewController() != nullptr; }));
    settle(1);
    picker->cropViewController()->accept();
  }

  std::shared_ptr<KPEditToolCell> presetCell(KPBrushSettingsPanel& panel, int64_t row) {
    const auto strip = panel.presetCollectionView();
    strip->scrollToItemAtIndexPathAtScrollPositionAnimated(
        IndexPath::forItemInSection(row, 0), plat::ui::ScrollPositionCenteredHorizontally, false);
    settle(0.1);
    return std::dynamic_pointer_cast<KPEditToolCell>(
        strip->cellForItemAtIndexPath(IndexPath::forItemInSection(row, 0)));
  }

  std::shared_ptr<KPToolsFrontPage> page;
  std::shared_ptr<plat::photos::PhotoLibrary> library;
};

}  // namespace

TEST_F(BrushPanelsInEditorTest, TheToolsPageHostsEachBrushPanel) {
  struct Case {
    const char* name;
    const char* panelClass;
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
      if (!record(c.name)) {
        EXPECT_STREQ(c.name, "Retouch") << "only Retouch waits for the fast blur";
        continue;
      }
      const auto panel = startBrush(c.name);
      ASSERT_TRUE(panel);
      EXPECT_EQ(panel->design().className, c.panelClass);
      EXPECT_EQ(panel->delegate(), std::static_pointer_cast<KPToolSettingsDelegate>(page));
      if (!tablet) {
        EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), c.firstSize) << "the first opening in the run";
      }
      panel->selectCategory(1);
      panel->sliderValueWillChange(*panel->sliderView());
      panel->sliderView()->setValue(1);
      panel->sliderValueChanging(*panel->sliderView(), 1);
      panel->sliderValueChanged(*panel->sliderView(), 1);
      EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), c.factor + 1);
      settle(0.3);
      screenshot(std::string("brush_") + c.name + (tablet ? "_tablet" : "_phone"));
      closeBrush();
      EXPECT_FALSE(page->toolSettings());
      EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), 20) << "the group is back at its defaults";
    }
    screen.reset();
    page.reset();
    driver.reset();
  }
}

TEST_F(BrushPanelsInEditorTest, PresetsAndTipsMadeInTheDesignerReachThePaintPanel) {
  present();
  showToolsPage();
  auto paint = startBrush("Paint");
  ASSERT_TRUE(paint);
  paint->selectCategory(1);
  paint->sliderValueWillChange(*paint->sliderView());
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
  EXPECT_EQ(paint->currentPreset(), 21);

  // A tip made from a photo, used in a preset and deleted with it.
  paint->selectCategory(1);
  driver->tapView(*paint->settingsButton());
  settle(0.4);
  driver->tapView(*designer->addCustomBrushTipButton());
  settle(0.5);
  ASSERT_TRUE(designer->photoBrowser());
  pickPhoto(designer->photoBrowser());
  ASSERT_TRUE(runUntil([] { return KPBrushTipLib::getBrushTipLib()->numberOfCustomTips() == 1; }));
  ASSERT_TRUE(runUntil([] { return !oZAppCoverView::currentCover(); }));
  settle(0.3);
  const std::string tip =
      KPBrushTipLib::getBrushTipLib()->brushTipNameAtIndex(KPBrushTipLib::kBuiltInBrushCount);
  const auto grid = designer->brushTipCollectionView();
  const auto tipCell =
      grid->cellForItemAtIndexPath(IndexPath::forItemInSection(KPBrushTipLib::kBuiltInBrushCount, 0));
  ASSERT_TRUE(tipCell);
  driver->tapView(*tipCell);
  settle(0.2);
  EXPECT_EQ(editorStore()->paintBrushTips(), std::vector<std::string>{tip});
  screenshot("brush_designer_custom_tip_phone");
  designer->saveCurrentSettings();
  settle(0.2);
  EXPECT_EQ(paint->currentPreset(), 22);
  driver->longPressView(*tipCell, 0.4);
  settle(0.4);
  ASSERT_TRUE(designer->deleteQuestion());
  EXPECT_TRUE(driver->pressAlertAction("Delete"));
  settle(0.5);
  EXPECT_EQ(KPBrushTipLib::getBrushTipLib()->numberOfCustomTips(), 0);
  EXPECT_EQ(KPBrushSettingsLib::normalBrushSettingsLib()->numberOfCustomSettings(), 0);
  EXPECT_EQ(paint->numberOfPresets(), 22) << "the panel heard of the removal";
  EXPECT_EQ(paint->currentPreset(), 0);
  for (const auto& name : editorStore()->paintBrushTips())
    EXPECT_NE(name, tip) << "the store no longer names it";
  designer->hide();
  settle(0.4);
  closeBrush();

  // Paint comes back with 37 and red after another brush.
  startBrush("Clone");
  closeBrush();
  paint = startBrush("Paint");
  ASSERT_TRUE(paint);
  EXPECT_FLOAT_EQ(editorStore()->paintBrushSize(), 37);
  EXPECT_EQ(editorStore()->paintBrushColor(), (plat::graphics::Color{1, 0, 0, 1}));
  screenshot("brush_paint_back_phone");
  closeBrush();
}
