// The Effect, Gradient and Color Map panels in the adjustment-layer editor on
// the classic screen: what the user does in them reaches the adjustment and
// the canvas.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <vector>

#include "LookupTable.h"
#include "adjust/KPAdjustColorMapSettings.h"
#include "adjust/KPAdjustEffectSettings.h"
#include "adjust/KPAdjustGradientLSettings.h"
#include "adjust/KPEffectPreviewRenderer.h"
#include "adjust/KPImageRenderCell.h"
#include "adjust/KPLayerAdjustColorMap.h"
#include "adjust/KPLayerAdjustEditor.h"
#include "adjust/KPLayerAdjustEffect.h"
#include "adjust/KPLayerAdjustGradientL.h"
#include "adjust/KPLayerAdjustSelector.h"
#include "adjust/oZCurveDB.h"
#include "adjust/oZCurvePresetDB.h"
#include "classic/LayerPanelFixture.h"
#include "core/oZAppData.h"
#include "document/KPSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "support/AdjustReference.h"
#include "uikit/KPColorPicker.h"
#include "uikit/KPLinearGradientMaker.h"
#include "uikit/oZSlider.h"

namespace {

// Works through the shared editor: adding an adjustment layer opens it, and the panel under test
// is its bottom bar. Most tests change something in the panel, then compare the flattened canvas
// with a result computed on the CPU, both while editing and after accepting.
class PresetPanelsEditorTest : public LayerPanelTest {
 protected:
  void SetUp() override {
    LayerPanelTest::SetUp();
    KPSession::getSession();
    KPLayerAdjustEditor::installLinks();
    presentSession();
  }
  void TearDown() override {
    // A preview step still running would draw after the GPU has gone.
    if (const auto editor = KPLayerAdjustEditor::shared()) {
      const auto effects = std::dynamic_pointer_cast<KPAdjustEffectSettings>(editor->bottomBar());
      if (effects && effects->renderer()) effects->renderer()->stop();
    }
    // The empty block returns once the work queued before it is done, so a preview step already
    // under way when stop() was called has ended before the editor and the fixture are torn down.
    oZAppData::getAppData()->backgroundQueue().sync([] {});
    KPLayerAdjustEditor::releaseShared();
    KPLayerAdjustSelector::releaseShared();
    LayerPanelTest::TearDown();
  }

  // Gives null when no editor opened or when its bottom bar is not a Panel, so callers assert on
  // the result before using it.
  template <class Panel>
  std::shared_ptr<Panel> addLayerOfKind(uint64_t type) {
    KPLayerNeighbours::addAdjustmentLayer(type, {});
    settle(0.3);
    const auto editor = KPLayerAdjustEditor::shared();
    EXPECT_TRUE(editor && KPLayerAdjustEditor::isEditorActive());
    return editor ? std::dynamic_pointer_cast<Panel>(editor->bottomBar()) : nullptr;
  }
  static std::shared_ptr<KPLayer> topLayer() { return layers().layerAtIndex(layers().numberOfLayers() - 1); }

  // Calls the strip's delegate as a tap would, without hit testing, so the row does not have to be
  // scrolled into view.
  static void choose(plat::ui::CollectionView& strip, int64_t row) {
    strip.delegate()->collectionViewDidSelectItemAtIndexPath(strip,
                                                             plat::ui::IndexPath::forItemInSection(row, 0));
  }
  // Plays a whole drag with one stop halfway: from 1 to 0.6 it sends a provisional 0.8 and then
  // the final 0.6. The slider is set before each message because the panel may read the value from
  // either place.
  static void dragSlider(KPToolSettings& panel, float to) {
    auto slider = panel.sliderView();
    panel.sliderValueWillChange(*slider);
    slider->setValue((slider->value() + to) / 2);
    panel.sliderValueChanging(*slider, slider->value());
    slider->setValue(to);
    panel.sliderValueChanged(*slider, to);
  }

  // The flatten against the composite below the top layer put through the
  // top lookup adjustment on the CPU.
  static void expectCanvasMatchesReference(const std::string& stage) {
    SCOPED_TRACE(stage);
    auto& stack = layers();
    const auto top = topLayer();
    // Hiding the top layer makes the flatten give the adjustment's input. It must be visible again
    // before the second flatten, and before the assertion below, which can leave this function
    // early.
    top->setHidden(true);
    const auto below = stack.getFlattenImage()->getPixelRepresentation();
    top->setHidden(false);
    const auto flat = stack.getFlattenImage()->getPixelRepresentation();
    const auto lookup = std::dynamic_pointer_cast<KPLayerAdjustLookup>(top->getAdjustment());
    ASSERT_TRUE(below && flat && lookup);
    // The reference gets the function name, parameters and lookup table from the live object, so
    // it checks how the canvas is drawn with them and not whether the panel chose the right
    // values.
    adjustref::Adjustment adjustment{lookup->getAdjustFunctionName(), {}, lookupTableOf(*lookup)};
    lookup->fillParamsIntoStartIndex(adjustment.params.data(), 0);
    int worst = 0;
    for (int y = 0; y < flat->height(); ++y) {
      for (int x = 0; x < flat->width(); ++x) {
        const uint8_t* b = below->getPixelY(x, y);
        const auto expected =
            adjustref::adjustPixel(adjustment, {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f});
        // Only red, green and blue are compared; alpha is left out. The worst channel of the whole
        // image is kept, so a single wrong pixel is enough to fail.
        for (size_t c = 0; c < 3; ++c)
          worst =
              std::max(worst, std::abs(int(std::lround(expected[c] * 255)) - int(flat->getPixelY(x, y)[c])));
      }
    }
    // Leaves 4 of 255 levels for rounding differences between the GPU and the CPU.
    EXPECT_LE(worst, 4);
  }

  // Returns a copy, four bytes to the pixel, so it can be held and compared after the canvas has
  // changed.
  static std::vector<uint8_t> canvasBytes() {
    const auto flat = layers().getFlattenImage()->getPixelRepresentation();
    return {flat->pixelArray(), flat->pixelArray() + 4 * flat->width() * flat->height()};
  }

  // Waits for `count` previews (all by default), moving the amount slider
  // meanwhile.
  void fillPreviewsWhileDragging(KPAdjustEffectSettings& panel, int count = -1) {
    if (count < 0) count = int(panel.effects().size());
    panel.selectCategory(1);
    // Each turn drags to the next tenth, 0 to 0.9 and round again, then runs one frame. The limit
    // of 4000 turns ends the loop if previews stop coming, so callers must check numValidIcons()
    // afterwards.
    for (int step = 0; step < 4000 && panel.numValidIcons() < count; ++step) {
      dragSlider(panel, float(step % 10) / 10);
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    }
    panel.selectCategory(0);
  }
};

// A table in which no curve is missing: each index in range gets the real table's mapping 0, and
// others get null. That is enough for the question of which effects are offered, which depends on
// whether a mapping exists.
class FullCurveDB : public oZCurveDB {
 public:
  std::shared_ptr<oZImage> getMappingForIndex(int index) const override {
    return index >= 0 && index < kNumberOfCurves ? real.getMappingForIndex(0) : nullptr;
  }
  oZCurvePresetDB real;
};

}  // namespace

TEST_F(PresetPanelsEditorTest, TheEffectStripOffersTheTablesPresetsAndFollowsTheStoredNumber) {
  // The table is global, so it is put back after the loop; the panel opened later in this test has
  // to find the usual seven effects.
  const auto saved = oZCurveDB::getCurveDB();
  const struct {
    std::shared_ptr<oZCurveDB> table;
    // An empty list stands for all 64 effects and is filled in inside the loop. Without a table
    // only effect 0, which needs no curve, is left.
    std::vector<int32_t> offered;
  } tables[] = {{saved, {0, 1, 2, 35, 46, 51, 56}}, {nullptr, {0}}, {std::make_shared<FullCurveDB>(), {}}};
  for (const auto& t : tables) {
    oZCurveDB::setCurveDB(t.table);
    auto offered = t.offered;
    if (offered.empty())
      for (int32_t e = 0; e < 64; ++e) offered.push_back(e);
    EXPECT_EQ(KPAdjustEffectSettings::offeredEffects(), offered);
  }
  oZCurveDB::setCurveDB(saved);

  const auto panel = addLayerOfKind<KPAdjustEffectSettings>(8);
  ASSERT_TRUE(panel);
  const auto strip = panel->presetCollectionView();
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustEffect>(topLayer()->getAdjustment());
  EXPECT_EQ(panel->getSettingNames(), (std::vector<std::string>{"Effect", "Amount"}));
  EXPECT_EQ(strip->numberOfItemsInSection(0), 7);
  const auto captionOf = [&](int64_t row) {
    const auto cell = std::dynamic_pointer_cast<KPImageRenderCell>(
        strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(row, 0)));
    return cell ? cell->label()->text() : "";
  };
  // The caption is the effect's number plus one, not its row: row 3 holds effect 35 and reads
  // FX36.
  EXPECT_EQ(captionOf(0), "FX01");
  EXPECT_EQ(captionOf(3), "FX36");
  // A stored effect is looked up among those offered: 35 is found in row 3, while 64 is past the
  // last effect and 3 has no curve in this table, so neither selects a row.
  const struct {
    int32_t stored;
    std::vector<plat::ui::IndexPath> selected;
  } selections[] = {{35, {plat::ui::IndexPath::forItemInSection(3, 0)}},
                    {64, {}},
                    {3, {}},
                    {0, {plat::ui::IndexPath::forItemInSection(0, 0)}}};
  for (const auto& s : selections) {
    kind->effectIndex = s.stored;
    // The field was written without the panel knowing, so leaving the strip and coming back makes
    // it read the stored number again.
    panel->selectCategory(1);
    panel->selectCategory(0);
    EXPECT_EQ(strip->indexPathsForSelectedItems(), s.selected) << s.stored;
  }
  // Turning the device turns the visible captions over 0.3 s.
  const auto first = std::dynamic_pointer_cast<KPImageRenderCell>(
      strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(first);
  // The b entry of a rotation is its sine, so 1 and -1 are quarter turns in opposite directions
  // and 0 is upright.
  for (const auto& [orientation, sine] : {std::pair{3, 1.0}, std::pair{4, -1.0}, std::pair{1, 0.0}}) {
    panel->changeOrientationTo(orientation);
    settle(0.4);
    EXPECT_EQ(first->orientation(), orientation);
    EXPECT_NEAR(first->baseView()->transform().b, sine, 1e-9) << orientation;
  }
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(PresetPanelsEditorTest, AChosenEffectAndAmountReachTheCanvas) {
  const auto panel = addLayerOfKind<KPAdjustEffectSettings>(8);
  ASSERT_TRUE(panel);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustEffect>(topLayer()->getAdjustment());
  fillPreviewsWhileDragging(*panel);
  ASSERT_EQ(panel->numValidIcons(), 7);
  choose(*panel->presetCollectionView(), 3);
  EXPECT_EQ(kind->effectIndex, 35);
  panel->selectCategory(1);
  dragSlider(*panel, 0.6f);
  EXPECT_FLOAT_EQ(float(kind->effectStrength), 0.6f);
  expectCanvasMatchesReference("effect 35 at 0.6");
  // Only the effect changes here; the amount set before must survive the choice of another preset.
  choose(*panel->presetCollectionView(), 5);
  expectCanvasMatchesReference("effect 51 at 0.6");
  KPLayerAdjustEditor::shared()->toolbarAccept();
  settle(0.3);
  expectCanvasMatchesReference("accepted");
  // Accepting must leave the last choice in the layer's saved attributes, not just in the live
  // object.
  EXPECT_EQ(topLayer()->attributes()[KPLayer::kAdjustmentParamsKey]["effectIndex"].asInt(), 51);
}

// The previews read copies taken before they are queued, while the user
// drags the amount (which rewrites the live layer's record); under the
// thread sanitizer this shows no race.
TEST_F(PresetPanelsEditorTest, TheStripFillsWhileTheUserDrags) {
  const auto panel = addLayerOfKind<KPAdjustEffectSettings>(8);
  ASSERT_TRUE(panel);
  const auto strip = panel->presetCollectionView();
  const auto first = std::dynamic_pointer_cast<KPImageRenderCell>(
      strip->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(first);
  // Opening the panel must not wait for the previews; they come in while frames run.
  EXPECT_LT(panel->numValidIcons(), 7);
  fillPreviewsWhileDragging(*panel, 3);
  if (panel->numValidIcons() < 7) screenshot("adjust_effect_strip_filling");
  fillPreviewsWhileDragging(*panel);
  ASSERT_EQ(panel->numValidIcons(), 7);
  EXPECT_FALSE(panel->renderer()->needsUpdateIcons());
  // Cells on screen got their previews as they arrived.
  EXPECT_TRUE(first->image().has_value());
  settle(0.3);
  screenshot("adjust_effect_strip_complete");
  // Full strength, whatever the slider says: the no-preset preview is the
  // plain stack and the presets' previews differ from it.
  const auto& pixels = panel->iconPixels();
  ASSERT_EQ(pixels.size(), 7u);
  // Compares as many bytes as the first image holds, so both must have the same size, as previews
  // of one stack do.
  const auto same = [](const oZImage& a, const oZImage& b) {
    return std::equal(a.pixelArray(), a.pixelArray() + 4 * a.width() * a.height(), b.pixelArray());
  };
  for (size_t row = 1; row < pixels.size(); ++row) EXPECT_FALSE(same(*pixels[0], *pixels[row])) << row;
  EXPECT_LE(std::max(pixels[0]->width(), pixels[0]->height()), KPEffectPreviewRenderer::kPreviewSide);
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

// The previews are drawn from the snapshot alone. The renderer's queue is
// held while the main thread changes everything a preview reads (pixels,
// records, placements, visibility, the current layer); the previews that
// come out once it runs are those of the stack as it was when they were
// queued, byte for byte.
TEST_F(PresetPanelsEditorTest, PreviewsQueuedBeforeTheStackChangesShowTheStackAsQueued) {
  const auto panel = addLayerOfKind<KPAdjustEffectSettings>(8);
  ASSERT_TRUE(panel && panel->renderer());
  // The panel's own renderer is halted and its queue emptied first, so that from here on only the
  // renderers made in this test draw previews.
  panel->renderer()->stop();
  oZAppData::getAppData()->backgroundQueue().sync([] {});
  const std::vector<int32_t> effects{0, 35, 51};
  const auto changeEverythingAPreviewReads = [] {
    for (int index = 0; index < layers().numberOfLayers(); ++index) {
      const auto layer = layers().layerAtIndex(index);
      // The last argument makes the fill wait for its completion, so the pixels have really
      // changed before the queue is let go.
      layer->image()->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(1, 0, 1, 1, 15, true);
      oZBlendInfo placement = layer->blendInfo();
      placement.alpha = 0.3f;
      placement.scale = {0.4, 0.4};
      layer->setBlendInfo(placement);
      layer->setHidden(index == 1);
    }
    // Replaces the effect's record with one of another kind, so a preview that looked at the live
    // layer would not even find an effect there.
    topLayer()->setAttributes(
        plat::Value::dictionary({{KPLayer::kAdjustmentParamsKey,
                                  plat::Value::dictionary({{"objectType", 3}, {"saturationValue", 0.9}})}}));
    layers().setCurrentLayerIndex(0);
  };
  const auto render = [&](const std::function<void()>& whileHeld) {
    const plat::DispatchQueue queue("effect previews under test");
    std::promise<void> release;
    // This block occupies the queue until the promise is fulfilled. The renderer's work lines up
    // behind it and cannot start before whileHeld has run.
    queue.async([held = release.get_future().share()] { held.wait(); });
    // Taken before whileHeld changes anything; from here on the previews may depend on nothing
    // else.
    const auto snapshot = KPEffectPreviewRenderer::takeSnapshot(layers(), false);
    EXPECT_TRUE(snapshot);
    std::vector<std::vector<uint8_t>> previews(effects.size());
    size_t delivered = 0;
    const auto renderer = std::make_shared<KPEffectPreviewRenderer>();
    renderer->startOnQueue(*snapshot, effects, queue, [&](int row, std::shared_ptr<oZImage> pixels) {
      previews[size_t(row)].assign(
          pixels->pixelArray(),
          pixels->pixelArray() + size_t(pixels->width()) * size_t(pixels->height()) * 4);
      ++delivered;
    });
    whileHeld();
    release.set_value();
    queue.sync([] {});
    // Drawing is over once sync returns, but the finished previews are handed over while frames
    // run. The count is bounded so that a lost preview fails the check below instead of hanging.
    for (int frame = 0; frame < 100 && delivered < effects.size(); ++frame)
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    EXPECT_EQ(delivered, effects.size());
    renderer->stop();  // nothing is handed over after this function
    return previews;
  };
  // The undisturbed run has to come first, because the changes made during the second run are
  // never undone.
  const auto asQueued = render([] {});
  // Without a visible difference between no effect and effect 35, equal bytes further down would
  // prove little.
  ASSERT_NE(asQueued[0], asQueued[1]) << "the effects draw differently";
  const auto whileChanged = render(changeEverythingAPreviewReads);
  ASSERT_EQ(whileChanged.size(), asQueued.size());
  for (size_t row = 0; row < asQueued.size(); ++row)
    EXPECT_TRUE(whileChanged[row] == asQueued[row]) << "preview " << row << " shows the changed stack";
  KPLayerAdjustEditor::shared()->toolbarCancel();
  settle(0.3);
}

TEST_F(PresetPanelsEditorTest, GradientStopsReachTheAdjustmentAndTheCanvas) {
  const auto panel = addLayerOfKind<KPAdjustGradientLSettings>(16);
  ASSERT_TRUE(panel);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustGradientL>(topLayer()->getAdjustment());
  const auto bar = panel->gradientPreview();
  // Gives the touch point for a fraction of the bar's width. The second argument counts upwards
  // from the bar's top edge: the default -9 lands 9 points inside the bar, and 9 lands as far
  // above it.
  const auto at = [&](double fraction, double above = -9) {
    return bar->convertPointToView({bar->bounds().size.width * fraction, -above}, nullptr);
  };
  // The canvas down the ramp's axis (p1 to p2, the middle column) against
  // the stops painted on the CPU.
  const auto expectCanvasShowsStops = [&](const std::string& stage) {
    SCOPED_TRACE(stage);
    const auto flat = layers().getFlattenImage()->getPixelRepresentation();
    oZImage ramp(256, 1);
    const std::vector<float> colors(kind->colors.begin(), kind->colors.end());
    const std::vector<float> positions(kind->positions.begin(), kind->positions.end());
    KPLinearGradientMaker::paintGradientOnForColorsAtPositions(ramp, colors, positions);
    int worst = 0;
    for (int y = 0; y < flat->height(); ++y) {
      // Projects the pixel's centre onto the axis using y alone, which works because the ramp runs
      // vertically. With p1.y at 0 and p2.y at 1, row 49 of 100 gives 0.495, which is column 126
      // of the ramp.
      const double t = ((y + 0.5) / flat->height() - kind->p1.y) / (kind->p2.y - kind->p1.y);
      // Skips rows beyond the axis and the 5% next to each end.
      if (t < 0.05 || t > 0.95) continue;
      const uint8_t* expected = ramp.getPixelY(int(t * 255), 0);
      const uint8_t* shown = flat->getPixelY(flat->width() / 2, y);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(expected[c]) - int(shown[c])));
    }
    EXPECT_LE(worst, 24);
  };
  expectCanvasShowsStops("opened");
  // positions lists the inner stops only, while colors also holds both ends, four numbers each.
  // One stop therefore means 12 colour numbers.
  ASSERT_EQ(kind->positions, (std::vector<double>{0.5}));
  // Add a stop at 0.2, in the colour the ramp has there.
  driver->touchUp(driver->touchDown(at(0.2)));
  ASSERT_EQ(kind->positions.size(), 2u);
  EXPECT_NEAR(kind->positions[0], 0.2, 0.01);
  // Colours 0 to 3 belong to the left end, so the new first inner stop has 4 to 7.
  const std::vector<double> added(kind->colors.begin() + 4, kind->colors.begin() + 8);
  expectCanvasShowsStops("added");
  // Drag it past the middle stop: it keeps its colour.
  const int finger = driver->touchDown(at(0.2));
  // Twelve steps of 0.05 take the stop from 0.2 to 0.8, across its neighbour at 0.5.
  for (int i = 1; i <= 12; ++i) driver->touchMove(finger, at(0.2 + 0.05 * i));
  driver->touchUp(finger);
  ASSERT_EQ(kind->positions.size(), 2u);
  // The stops stay sorted by position, so the dragged one is now the second inner stop and its
  // colour has moved along to numbers 8 to 11.
  EXPECT_DOUBLE_EQ(kind->positions[0], 0.5);
  EXPECT_NEAR(kind->positions[1], 0.8, 0.01);
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(kind->colors[8 + c], added[c], 1e-6);
  expectCanvasShowsStops("moved past");
  // Recolour it through the picker.
  driver->touchUp(driver->touchDown(at(kind->positions[1], 9)));
  ASSERT_TRUE(panel->colorPicker());
  // The index counts the left end as 0, so the second inner stop is 2.
  EXPECT_EQ(panel->editingSliderIndex(), 2);
  settle(0.3);
  screenshot("adjust_editor_gradient_stops_picker");
  panel->colorPickerColorChanged(oZRGBAColor{{255, 0, 200, 255}});
  const std::array<double, 4> chosen{1, 0, 200 / 255.0, 1};
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(kind->colors[8 + c], chosen[c], 1e-6);
  expectCanvasShowsStops("recoloured");
  panel->colorPickerClosed();
  settle(0.3);
  // Delete it from the long-press menu.
  driver->longPress(at(kind->positions[1]), 0.3);
  auto& menu = plat::ui::MenuController::sharedMenuController();
  ASSERT_TRUE(menu.isMenuVisible());
  screenshot("adjust_editor_gradient_stops_menu");
  // The action is copied out before the menu is hidden, so running it does not depend on the menu
  // still having its items.
  const auto remove = menu.menuItems().at(1).action;
  menu.hideMenu();
  remove();
  settle(0.5);
  EXPECT_EQ(kind->positions, (std::vector<double>{0.5}));
  EXPECT_EQ(kind->colors.size(), 12u);
  expectCanvasShowsStops("deleted");
  KPLayerAdjustEditor::shared()->toolbarAccept();
  settle(0.3);
  expectCanvasShowsStops("accepted");
}

TEST_F(PresetPanelsEditorTest, ColourMapPresetsAndLevelReachTheCanvas) {
  const auto panel = addLayerOfKind<KPAdjustColorMapSettings>(12);
  ASSERT_TRUE(panel);
  const auto kind = std::dynamic_pointer_cast<KPLayerAdjustColorMap>(topLayer()->getAdjustment());
  expectCanvasMatchesReference("opened");
  panel->selectCategory(2);
  for (int row = 0; row < KPAdjustColorMapSettings::kPresetCount; ++row) {
    choose(*panel->presetCollectionView(), row);
    ASSERT_EQ(kind->positions.size(), 5u);
    // Five inner positions and two ends at four numbers each make 28.
    ASSERT_EQ(kind->colors.size(), 28u);
    expectCanvasMatchesReference(fmt::format("preset {}", row));
  }
  // Taken with the last preset at the old level. The later comparison shows that the drag changed
  // the canvas, which agreement with the reference alone would not.
  const auto before = canvasBytes();
  panel->selectCategory(1);
  dragSlider(*panel, 0.8f);
  EXPECT_FLOAT_EQ(float(kind->level), 0.8f);
  expectCanvasMatchesReference("level 0.8");
  EXPECT_NE(canvasBytes(), before);
  KPLayerAdjustEditor::shared()->toolbarAccept();
  settle(0.3);
  expectCanvasMatchesReference("accepted");
}
