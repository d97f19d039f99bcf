// Glitch from end to end on the classic editor's Tools page over a written
// session: one preset of each law picked from the panel's strip, distort
// and colour set with its sliders, applied as one step whose pixels are the
// law's over the pass's own blur, bands and overlay; undone.

#include <cstring>

#include "GlitchReference.h"
#include "classic/ToolsPageScreenTest.h"
#include "colortools/ColourToolFixture.h"
#include "document/KPActionHistory.h"
#include "effects/stylise/KPGlitchFilter.h"
#include "effects/stylise/KPGlitchSettings.h"
#include "effects/stylise/KPStyliseTools.h"
#include "platform/ui/CollectionView.h"

namespace {

using colourtest::store;

// Sides that divide the overlay's 512 pixels, so that no lookup falls on a texel edge.
constexpr int kGlitchLayerW = 32;
constexpr int kGlitchLayerH = 16;

// Over 32 × 16 pixels no channel wraps: red ends at 186, green at 183 and blue at 85.
layertest::Rgba glitchPhotoPixel(int x, int y) {
  return {uint8_t(6 * x), uint8_t(12 * y + 3), uint8_t(240 - 5 * x), 255};
}

glitchref::Picture glitchPicture(const std::shared_ptr<KPMetalImage>& image) {
  glitchref::Picture picture;
  // A null image gives an empty picture, so a preset without an overlay needs no special case
  // below.
  if (!image) return picture;
  picture.width = int(image->size().width);
  picture.height = int(image->size().height);
  for (const auto& p : testsupport::pixelsOf(image)) picture.pixels.push_back(p);
  return picture;
}

size_t glitchSteps() {
  const auto history = oZAppData::getAppData()->history();
  // The current action is not in the undo list, so it is added; otherwise the first step of a
  // session would go uncounted.
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

}  // namespace

class GlitchScreenTest : public ToolsPageScreenTest {
 protected:
  void SetUp() override {
    ToolsPageScreenTest::SetUp();
    KPStyliseTools::install();
  }
};

TEST_F(GlitchScreenTest, APresetOfEachLawAppliesAsItsReferenceInOneStep) {
  presentToolsSession(
      {{layertest::paintedImage(kGlitchLayerW, kGlitchLayerH, glitchPhotoPixel), oZBlendInfoMakeDefault()}});
  // One preset for each law: 0 is recolour, 4 is shake and 10 is VSH. The undo at the end of a
  // round gives the next one the untouched layer again.
  for (const int preset : {0, 4, 10}) {
    SCOPED_TRACE(preset);
    const auto layer = top();
    const auto before = testsupport::pixelsOf(layer->image());
    // Taken separately from the image's pixels: the law is worked out from those, while the undo
    // is compared with the stored ones.
    const auto storedBefore = testsupport::storedPixelsOf(*layer);
    const size_t steps = glitchSteps();
    ASSERT_TRUE(startTool("Glitch"));
    const auto panel = this->panel<KPGlitchSettings>();
    ASSERT_TRUE(panel);
    const auto strip = panel->presetCollectionView();
    // Goes through the strip's delegate, which also checks that the panel is connected to it.
    strip->delegate()->collectionViewDidSelectItemAtIndexPath(
        *strip, plat::ui::IndexPath::forItemInSection(preset, 0));
    panel->selectCategory(KPGlitchSettings::kDistort);
    colourtest::dragSlider(*panel, 0.7f);
    panel->selectCategory(KPGlitchSettings::kColorX);
    colourtest::dragSlider(*panel, 0.9f);
    settle(0.2);
    // Fetched before applying and held to the end of the round, because the block, blur, bands and
    // overlay are all read from it after the tool has finished.
    const auto filter = std::dynamic_pointer_cast<KPGlitchFilter>(oZAppData::getAppData()->currentFilter());
    ASSERT_TRUE(filter);
    apply();
    // The pick and both slider drags must together add a single step.
    EXPECT_EQ(glitchSteps(), steps + 1);
    GlitchFSBuffer block{};
    const auto bytes = filter->blockBytes();
    ASSERT_EQ(bytes.size(), sizeof block);
    std::memcpy(&block, bytes.data(), sizeof block);
    EXPECT_FLOAT_EQ(block.colorShiftX, 0.9f);
    glitchref::Images images{{kGlitchLayerW, kGlitchLayerH, {before.begin(), before.end()}},
                             glitchPicture(filter->blurredImage()),
                             {},
                             glitchPicture(filter->overlayTexture())};
    ASSERT_TRUE(filter->shiftImagePixels());
    images.shift = {1, 1024, {}};
    // Copies the bands of the pass itself. They come from random draws and no seed is set here, so
    // they could not be worked out independently.
    for (int row = 0; row < 1024; ++row) {
      const uint8_t* p = filter->shiftImagePixels()->getPixelY(0, row);
      images.shift.pixels.push_back({p[0], p[1], p[2], p[3]});
    }
    std::vector<glitchref::Bytes> want;
    for (int y = 0; y < kGlitchLayerH; ++y)
      for (int x = 0; x < kGlitchLayerW; ++x)
        want.push_back(glitchref::pixel(glitchref::lawOf(preset), block, images, x, y));
    const auto applied = testsupport::pixelsOf(layer->image());
    EXPECT_EQ(colourtest::offByMoreThanOne(applied, want), 0) << "the law's pixels";
    // Guards against a pass and a law that both leave the layer as it was.
    EXPECT_NE(colourtest::offByMoreThanOne(applied, before), 0);
    if (preset == 10) screenshot("glitch_applied_vsh04");
    page()->undo();
    settle();
    // The top layer is looked up again after the undo instead of relying on the pointer from
    // before it.
    EXPECT_EQ(testsupport::pixelsOf(top()->image()), storedBefore) << "undo";
  }
}
