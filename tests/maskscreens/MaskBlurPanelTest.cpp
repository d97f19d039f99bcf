// The mask blur and shrink panel: its quantities, the morphology step, and
// the panel on the mask page from opening to the one committed step.

#include <opencv2/imgproc.hpp>

#include "maskscreens/MaskPageFixture.h"

#include "maskscreens/oZMaskBlurViewController.h"
#include "maskscreens/oZMaskShrinkExpand.h"
#include "platform/foundation/Bundle.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZSlider.h"

namespace {

// A 200 x 120 alpha: opaque inside (60..140) x (30..90), clear elsewhere.
std::vector<uint8_t> boxAlpha(int width, int height) {
  // Every pixel starts fully clear, so only the box loops below put opacity in.
  std::vector<uint8_t> alpha(size_t(width) * size_t(height), 0);
  // The end bounds are exclusive and scale with the size. At 200 x 120 the box covers columns 60
  // to 139 and rows 30 to 89; at 6000 x 60 it covers columns 1800 to 4199 and rows 15 to 44.
  for (int y = height / 4; y < 3 * height / 4; ++y)
    for (int x = 3 * width / 10; x < 7 * width / 10; ++x) alpha[size_t(y) * size_t(width) + size_t(x)] = 255;
  return alpha;
}

oZImage imageWithAlpha(const std::vector<uint8_t>& alpha, int width, int height) {
  oZImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = image.getPixelY(x, y);
      // The three colour bytes differ from one another, so a channel that is swapped or
      // overwritten shows up when the colours are compared.
      p[0] = 10, p[1] = 20, p[2] = 30, p[3] = alpha[size_t(y) * size_t(width) + size_t(x)];
    }
  return image;
}

std::vector<uint8_t> alphaChannel(const oZImage& image) {
  // Pixels are gathered row by row, the layout boxAlpha uses, so the vectors can be compared
  // directly.
  std::vector<uint8_t> alpha;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) alpha.push_back(image.getPixelY(x, y)[3]);
  return alpha;
}

std::vector<uint8_t> colourChannels(const oZImage& image) {
  std::vector<uint8_t> colour;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      colour.insert(colour.end(), image.getPixelY(x, y), image.getPixelY(x, y) + 3);
  return colour;
}

std::vector<uint8_t> openCvReference(const std::vector<uint8_t>& alpha, int width, int height, int k,
                                     bool expand) {
  // The input matrix wraps the caller's bytes without copying them. The cast only satisfies the
  // constructor: the input is read, and OpenCV allocates the output separately.
  cv::Mat in(height, width, CV_8UC1, const_cast<uint8_t*>(alpha.data())), out;
  const cv::Mat kernel = cv::Mat::ones(k, k, CV_8U);
  // With the default anchor at k / 2 an even kernel is lopsided: k = 20 reaches 10 pixels to one
  // side and 9 to the other. The code under test must place its kernel the same way to match byte
  // for byte.
  if (expand) {
    cv::dilate(in, out, kernel);
  } else {
    cv::erode(in, out, kernel);
  }
  return {out.begin<uint8_t>(), out.end<uint8_t>()};
}

}  // namespace

TEST(MaskBlurQuantitiesTest, RadiusKernelAndTheTwoChangeTestsFollowTheirOwnScales) {
  // Both expected radii fit 10 times the first argument plus 200 times the second: 5 + 50 = 55
  // here, and 10 + 200 = 210 below.
  EXPECT_FLOAT_EQ(oZMaskBlurViewController::blurRadiusFor(0.5F, 0.25F), 55);
  EXPECT_FLOAT_EQ(oZMaskBlurViewController::blurRadiusFor(1, 1), 210);
  struct Case {
    float shrink;
    int kernel;
    bool changed;
  };
  // The kernel counts in hundredths, the change test in fiftieths: 0.506
  // gives k = 1 (no change to the mask) and fails the test.
  for (const auto& c : {Case{0.5F, 0, false}, Case{0.506F, 1, false}, Case{0.52F, 2, true},
                        Case{0.3F, 20, true}, Case{0.75F, 25, true}, Case{0, 50, true}, Case{1, 50, true}}) {
    // Distance from the neutral 0.5 counts, not direction: 0.3 lies 0.2 below and gives 20, 0.75
    // lies 0.25 above and gives 25, and both ends of the slider give 50.
    EXPECT_EQ(oZMaskShrinkExpand::kernelSize(c.shrink), c.kernel) << c.shrink;
    // The first argument stays at 0, so shrink alone decides. 0.52 is one full fiftieth from
    // neutral and counts as a change, while 0.506 is less than a third of one.
    EXPECT_EQ(oZMaskBlurViewController::changeTestFor(0, c.shrink), c.changed) << c.shrink;
  }
  // With shrink at neutral the first argument decides alone, and the step from 0.49 to 0.5 is
  // where it begins to count.
  EXPECT_TRUE(oZMaskBlurViewController::changeTestFor(0.5F, 0.5F));
  EXPECT_FALSE(oZMaskBlurViewController::changeTestFor(0.49F, 0.5F));
}

// The input is stored once, while source carries the result of one move into the next. Shrinking
// by 20 turns the 80 x 60 box into 61 x 41. Expanding the stored box by 10 gives 89 x 69;
// expanding the shrunken one would give only 70 x 50, so the comparison tells the two apart.
TEST(MaskShrinkExpandTest, MovesStartFromTheSameInputAndMatchOpenCv) {
  const int w = 200, h = 120;
  const auto alpha = boxAlpha(w, h);
  oZMaskShrinkExpand morphology;
  morphology.setInput(alpha, w, h);
  oZImage source = imageWithAlpha(alpha, w, h);
  const auto colour = colourChannels(source);
  morphology.applyTo(source, 20, false);
  EXPECT_EQ(alphaChannel(source), openCvReference(alpha, w, h, 20, false));
  morphology.applyTo(source, 10, true);
  EXPECT_EQ(alphaChannel(source), openCvReference(alpha, w, h, 10, true))
      << "the second move does not build on the first";
  EXPECT_EQ(colourChannels(source), colour) << "colour untouched";
  // Source still holds the expanded alpha here, so these sizes must write the stored input back
  // rather than merely skip the work. A 1 x 1 kernel maps each pixel to itself.
  for (int k : {0, 1}) {
    morphology.applyTo(source, k, true);
    EXPECT_EQ(alphaChannel(source), alpha) << "k " << k;
  }
}

TEST(MaskShrinkExpandTest, ALayerLargerThanTheWorkingSizeGetsTheResultAtItsOwnSize) {
  const int w = 6000, h = 60;
  const auto alpha = boxAlpha(w, h);
  oZImage source = imageWithAlpha(alpha, w, h);
  oZMaskShrinkExpand morphology;
  // Here the alpha is taken from the image itself, and the check below shows that the longer side
  // is brought down to the working limit.
  morphology.setInputFromSource(source);
  EXPECT_EQ(morphology.inputWidth(), oZMaskShrinkExpand::kMaxSide);
  morphology.applyTo(source, 21, true);
  ASSERT_EQ(source.width(), w);
  const auto result = alphaChannel(source);
  // Row 30 runs through the box, which spans rows 15 to 44, so only the left and right edges
  // matter to the probes.
  const int row = h / 2;
  // Expanded by about 10 working pixels, that is about 15 layer pixels, on each side.
  EXPECT_EQ(result[size_t(row) * w + 1800 - 12], 255);
  // The expected edge lies about 15 pixels outside the box. The probes at 12 and 18 stand 3 pixels
  // to either side of it, which leaves room for the softening caused by scaling down and back up.
  EXPECT_EQ(result[size_t(row) * w + 1800 - 18], 0);
  EXPECT_EQ(result[size_t(row) * w + 4200 + 12], 255);
  EXPECT_EQ(result[size_t(row) * w + 4200 + 18], 0);
}

// Tests call openPanel first: it fills the panel pointer that drag uses. Both helpers advance the
// driver, because the page, the panel and the previews need frames to run.
class MaskBlurPanelTest : public MaskPageFixture {
 protected:
  void openPanel() {
    openPhotoSession();
    // A hard-edged opaque middle third, the page's start mask.
    const auto size = currentLayer()->image()->size();
    // The alpha is put into the layer before the mask page is shown, because the page takes its
    // start mask from the layer.
    oZImage pixels(int(size.width), int(size.height));
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x) {
        uint8_t* p = pixels.getPixelY(x, y);
        p[0] = p[1] = p[2] = 100;
        // Both comparisons are strict, so a layer 300 pixels wide would be opaque from column 101
        // to 199.
        p[3] = x > pixels.width() / 3 && x < 2 * pixels.width() / 3 ? 255 : 0;
      }
    currentLayer()->image()->updateTexture(pixels);
    showPage(KPMainViewController::kMaskPage);
    ASSERT_TRUE(page());
    page()->bottomStripBlurMask();
    settle(0.5);
    panel = page()->maskBlurSettings();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->isShown());
  }
  // Replays one slider drag as the panel sees it: will change, changing, changed. The slider's own
  // value is set before the changing call, so the slider and the argument agree whichever one the
  // panel reads.
  void drag(oZSlider& slider, float value) {
    panel->sliderValueWillChange(slider);
    slider.setValue(value);
    panel->sliderValueChanging(slider, value);
    settle(0.1);
    panel->sliderValueChanged(slider, value);
    settle(0.3);
  }

  std::shared_ptr<oZMaskBlurViewController> panel;
};

TEST_F(MaskBlurPanelTest, OpeningResetsTwoSlidersAndKeepsMoreBlurAndRequestsDuringAnimationAreRefused) {
  openPanel();
  const auto original = layerAlpha();
  drag(*panel->sliderMoreBlur(), 0.1F);
  drag(*panel->sliderBlur(), 0.5F);
  // The blurred preview arrives some frames after the drag, so the test waits for it before
  // reading the alpha.
  ASSERT_TRUE(waitUntil([&] { return panel->maskBlurred(); }));
  const auto blurred = layerAlpha();
  EXPECT_NE(blurred, original) << "the preview is in the layer's alpha";
  EXPECT_TRUE(panel->isDirty());
  EXPECT_EQ(maskHistory()->numberOfUndo(), 0) << "nothing committed while open";
  screenshot("mask_blur_preview_phone");

  // The same call closes an open panel and opens a closed one, and its result tells whether the
  // request was accepted. The panel already counts as not shown while it is still sliding away.
  EXPECT_TRUE(panel->showHideSettings());
  EXPECT_FALSE(panel->showHideSettings()) << "refused during the hide animation";
  EXPECT_FALSE(panel->isShown());
  settle(0.5);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1) << "one replace step on closing";
  EXPECT_FALSE(panel->isDirty());

  EXPECT_TRUE(panel->showHideSettings());
  settle(0.5);
  // The shrink slider rests at 0.5, its neutral point, whereas blur rests at 0.
  EXPECT_FLOAT_EQ(panel->sliderBlur()->value(), 0);
  EXPECT_FLOAT_EQ(panel->sliderShrink()->value(), 0.5F);
  EXPECT_FLOAT_EQ(panel->sliderMoreBlur()->value(), 0.1F) << "more blur is kept";
  // Blur back to zero restores the snapshot; nothing is recorded on closing.
  drag(*panel->sliderMoreBlur(), 0);
  EXPECT_TRUE(panel->showHideSettings());
  settle(0.5);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1) << "no change, no step";
}

TEST_F(MaskBlurPanelTest, ShrinkMovesDoNotAccumulateAndTheClassicPanelOffersOneSlider) {
  openPanel();
  // 0.3 asks for a shrink with kernel 20, and 0.6 further down for an expansion with kernel 10.
  drag(*panel->sliderShrink(), 0.3F);
  settle(0.3);
  EXPECT_FALSE(oZAppCoverView::isCovered());
  drag(*panel->sliderShrink(), 0.6F);
  settle(0.3);
  const auto twice = layerAlpha();
  panel->showHideSettings();
  settle(0.5);
  EXPECT_EQ(maskHistory()->numberOfUndo(), 1);
  // This tap undoes the committed step, as the wait below confirms, so the panel reopens on the
  // mask it started from and the two results can be compared.
  driver->tapView(*screen->rowButton(0));
  ASSERT_TRUE(waitUntil([] { return maskHistory()->numberOfUndo() == 0; }));
  panel->showHideSettings();
  settle(0.5);
  drag(*panel->sliderShrink(), 0.6F);
  settle(0.3);
  EXPECT_EQ(layerAlpha(), twice) << "one move to +10 gives what -20 then +10 gave";
  panel->showHideSettings();
  settle(0.5);

  screen.reset();
  driver.reset();
  // The identifier changes before the shared app data is dropped, so an instance made from here on
  // starts under the classic identifier.
  plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kClassicEditionIdentifier));
  oZAppData::releaseSharedInstance();
  const auto classic = plat::ui::ViewController::make<oZMaskBlurViewController>();
  classic->view();
  EXPECT_EQ(classic->getSize().height, oZMaskBlurViewController::kClassicHeight);
  // The two unused sliders still exist in the classic panel and are hidden through their alpha, so
  // the accessors stay usable.
  EXPECT_EQ(classic->sliderMoreBlur()->alpha(), 0);
  EXPECT_EQ(classic->sliderShrink()->alpha(), 0);
  EXPECT_EQ(classic->sliderBlur()->alpha(), 1);
}
