// Lens blur from end to end on the classic editor's Tools page over a
// written cut-out: its panel's sections and aperture strip, an aperture
// picked, the size and image set, applied as one step whose pixels are the
// law's over the pass's dilation levels, and the session reopened.
// Screenshots of the strip and the shape.

#include "effects/blur/BlurToolScreenTest.h"
#include "effects/blur/KPLensBlurFilter.h"
#include "effects/blur/KPLensBlurSettings.h"
#include "effects/blur/KPLensBlurView.h"
#include "platform/ui/CollectionView.h"
#include "support/FramesUntil.h"
#include "uikit/oZAppCoverView.h"

namespace {

using colourtest::Rgba;
using colourtest::store;

using LensBlurScreenTest = BlurToolScreenTest;

}  // namespace

TEST_F(LensBlurScreenTest, LensBlurWithAnApertureIsTheLawAsOneStepAndSurvivesAReopen) {
  presentLayer(blurscreen::cutOutPixel);
  ASSERT_TRUE(startTool("Lens Blur"));
  const auto view = toolView<KPLensBlurView>();
  ASSERT_TRUE(view);
  const auto settings = panel<KPLensBlurSettings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings->getSettingNames(),
            (std::vector<std::string>{"Bokeh", "Blur", "Lights", "Image", "Shape"}));
  const auto strip = settings->presetCollectionView();
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->alpha(), 1) << "the strip shows first";
  EXPECT_EQ(strip->numberOfItemsInSection(0), KPLensBlurFilter::kShapeCount);
  settle(0.2);
  screenshot("blur_lens_bokeh_strip");
  // The selection is reported straight to the settings panel instead of through a touch, so cell
  // 13 does not have to be scrolled into view. Items count from 0, like the shape index in the
  // store.
  settings->collectionViewDidSelectItemAtIndexPath(*strip, plat::ui::IndexPath::forItemInSection(13, 0));
  settle(0.2);
  EXPECT_EQ(store()->lensBlurShapeIndex(), 13);
  EXPECT_EQ(settings->currentPreset(), 13);

  settings->selectCategory(KPLensBlurSettings::kBlur);
  EXPECT_EQ(strip->alpha(), 0);
  EXPECT_EQ(settings->sliderView()->alpha(), 1);
  colourtest::dragSlider(*settings, 0.2f);
  // The cover does not have to be up as soon as the slider is released, so the test first waits
  // for it to appear. Waiting only for it to be gone could succeed at once, before the work had
  // started.
  ASSERT_TRUE(testsupport::framesUntil([] { return oZAppCoverView::currentCover() != nullptr; },
                                       [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }))
      << "a released slider runs under the cover";
  ASSERT_TRUE(testsupport::framesUntil([] { return !oZAppCoverView::currentCover(); },
                                       [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }))
      << "the cover lifts when the pass is done";
  settings->selectCategory(KPLensBlurSettings::kLights);
  // The Gaussian radius has not been touched, so it still has its starting value of 0.2 and the
  // slider shows 0.8.
  EXPECT_FLOAT_EQ(settings->sliderView()->value(), 1 - 0.2f) << "lights show the Gaussian inverted";
  settings->selectCategory(KPLensBlurSettings::kShape);
  choose(*settings->shapeSegment(), *settings, 2);
  EXPECT_EQ(store()->lensBlurShapeType(), 2);
  settle(0.3);
  // Going through the lights and shape sections must leave the blur set earlier as it was.
  EXPECT_FLOAT_EQ(store()->lensBlurDilateRadius(), 0.2f);
  screenshot("blur_lens_radial");

  const auto pass = std::dynamic_pointer_cast<KPLensBlurFilter>(oZAppData::getAppData()->currentFilter());
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->shapeType(), 2);
  // The sharp pixels are taken before the step is applied, because applying it replaces the
  // layer's image.
  const auto before = testsupport::pixelsOf(top()->image());
  std::array<std::vector<Rgba>, 4> levels;
  for (size_t i = 0; i < 4; ++i) {
    // The levels are read in reverse, output 3 first, because that is the order blurref::focus
    // expects.
    ASSERT_TRUE(pass->dilateOutput()[3 - i]);
    levels[i] = testsupport::pixelsOf(pass->dilateOutput()[3 - i]);
  }
  const FocusShapeFSBuffer block = pass->makeBlock({blurscreen::kLayerWidth, blurscreen::kLayerHeight});
  // The image setting was left alone, so the law is computed for the foreground. The fixed shape 2
  // agrees with the pass's shape type checked above.
  const auto want = lawPixels([&](size_t i, float u, float v) {
    return blurref::focus(before[i], {levels[0][i], levels[1][i], levels[2][i], levels[3][i]},
                          blurref::focusAmount(2, block, u, v), true, 0);
  });
  applyAndReopen(want, "Lens Blur");
}
