// The older text-to-image path: recolouring with the record's two colours,
// the label's size limit, the font-size search (which stops for an empty
// text), the whole record drawn, and the older painter's uniform block and
// one painting on the GPU.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayerStack.h"
#include "features/FeatureScreenTest.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPDataUIInterface.h"
#include "gpu/KPMetalContext.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "support/EditorStateTest.h"
#include "support/FramesUntil.h"
#include "support/WrittenSession.h"
#include "text/KPTextFilter.h"
#include "text/KPTextPainter.h"
#include "text/KPTextView.h"
#include "text/oZTextCreator.h"
#include "text/oZTextData.h"
#include "text/oZTextPickerViewController.h"
#include "transform/YBTransformView.h"
#include "uikit/oZInfoView.h"

namespace {

using plat::graphics::Color;
using testsupport::Rgba;

// Colour 1 gives three different channel values, 255, 127 and 63 once cut to bytes, so swapped
// channels show. Colour 2 is pure blue with the alpha the caller picks.
oZTextData twoColours(float alpha2) {
  oZTextData record;
  record.text = "Ab";
  record.red1 = 1, record.green1 = 0.5f, record.blue1 = 0.25f, record.alpha1 = 1;
  record.red2 = 0, record.green2 = 0, record.blue2 = 1, record.alpha2 = alpha2;
  return record;
}

// The grey is the share of colour 1, the rest is colour 2, and results are cut rather than
// rounded. Grey 51 is a share of 0.2: red 0.2 * 255 = 51, green 0.1 * 255 = 25.5, so 25, and blue
// (0.05 + 0.8) * 255 = 216.75, so 216. With colour 2 at alpha 0.05 nothing is mixed: the grey
// becomes the alpha instead.
TEST(OlderTextCreatorTest, WhiteTakesColourOneAndBlackColourTwo) {
  struct Case {
    float alpha2;
    uint8_t grey;
    Rgba expected;
  };
  const std::vector<Case> cases{
      {1, 255, {255, 127, 63, 255}},
      {1, 0, {0, 0, 255, 255}},
      {1, 51, {51, 25, 216, 255}},
      // Colour 2 nearly transparent: colour 1 without alpha.
      {0.05f, 0, {255, 127, 63, 0}},
      {0.05f, 255, {255, 127, 63, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.grey));
    oZImage image(1, 1);
    uint8_t* pixel = image.getPixelY(0, 0);
    pixel[0] = pixel[1] = pixel[2] = c.grey;
    pixel[3] = 255;
    // The image is recoloured in place, so the same pixel is read again afterwards.
    oZTextCreator::colorTextImageWithTextData(image, twoColours(c.alpha2));
    const uint8_t* out = image.getPixelY(0, 0);
    EXPECT_EQ((Rgba{out[0], out[1], out[2], out[3]}), c.expected);
  }
}

// Both sides shrink by one factor, which keeps the shape: 3072 / 6144 = 0.5, so 1000 becomes 500.
TEST(OlderTextCreatorTest, ALabelIsAtMost3072ASide) {
  oZAddTextData description;
  description.text = "Label";
  description.relFontSize = 0.1f;
  description.textColor = Color::white();
  description.backgroundColor = Color::black();
  const auto image = oZTextCreator::imageFromTextDataOfSize(description, {6144, 1000});
  EXPECT_EQ(image.pixelWidth(), 3072);
  EXPECT_EQ(image.pixelHeight(), 500);
}

TEST(OlderTextCreatorTest, TheFontSizeSearchEndsEvenForAnEmptyText) {
  const auto empty = oZTextCreator::getTextInfoForDimensionWithFontName("", 100, "DejaVuSans");
  // An empty text never gets as large as the 100 asked for, so the search runs through its sizes
  // and stops one past the largest. It still counts as one line.
  EXPECT_EQ(empty.fontSize, oZTextCreator::kLargestFontSize + 1);
  EXPECT_EQ(empty.numberOfLines, 1);

  const auto lines = oZTextCreator::getTextInfoForDimensionWithFontName("ab\nlonger\nxyz", 120, "DejaVuSans");
  EXPECT_EQ(lines.numberOfLines, 3);
  // The search stops once the larger side of the line reaches the wanted 120. Six letters are
  // wider than one is high, so that happens at a font size below 120.
  EXPECT_GE(std::max(lines.lineSize.width, lines.lineSize.height), 120);
  EXPECT_LT(lines.fontSize, 120);
  // The longest line decides.
  const auto below = oZTextCreator::getTextInfoForDimensionWithFontName("longer", 120, "DejaVuSans");
  // The three-line text and its longest line alone get the same size, so the number of lines has
  // no influence on it.
  EXPECT_EQ(below.fontSize, lines.fontSize);
}

// The same record is drawn twice, coloured and in black and white, to show both ends of the path
// from record to image.
TEST(OlderTextCreatorTest, ARecordBecomesAColouredImageOfItsLargestSide) {
  oZTextCreator creator;
  const auto coloured = creator.createTextForDataWithMaxDimension(twoColours(1), 200);
  ASSERT_TRUE(coloured);
  // The 200 applies to whichever side is longer; the other follows from the shape of the text.
  EXPECT_EQ(std::max(coloured->width(), coloured->height()), 200);
  int letters = 0, background = 0;
  for (int y = 0; y < coloured->height(); ++y)
    for (int x = 0; x < coloured->width(); ++x) {
      const uint8_t* p = coloured->getPixelY(x, y);
      const Rgba pixel{p[0], p[1], p[2], p[3]};
      // Just the exact colours count, each comparison adding 0 or 1. Pixels on the smoothed edges
      // of the letters are mixtures and fall into neither count.
      letters += pixel == Rgba{255, 127, 63, 255};
      background += pixel == Rgba{0, 0, 255, 255};
    }
  EXPECT_GT(letters, 50);
  EXPECT_GT(background, letters);
  const auto plain = creator.createBWTextForDataWithMaxDimension(twoColours(1), 200);
  ASSERT_TRUE(plain);
  const uint8_t* corner = plain->getPixelY(0, 0);
  // Before recolouring the background is opaque black, the grey that turns into colour 2.
  EXPECT_EQ((Rgba{corner[0], corner[1], corner[2], corner[3]}), (Rgba{0, 0, 0, 255}));
  // A record left at its defaults yields no image at all, so callers have to check the result.
  EXPECT_FALSE(creator.createTextForDataWithMaxDimension(oZTextData{}, 200));
}

// An offset of 0.5 is the neutral middle. From there to 1 or 0 the shadow moves 32 pixels, given
// as a share of the image: 32 / 128 = 0.25 across and -32 / 256 = -0.125 down the other axis. A
// tile of -1 means no texture, while 0 is already a real tile and sets the flag.
TEST(OlderTextPainterTest, TheUniformBlock) {
  struct Case {
    plat::Point offset;
    int32_t tile;
    float x, y, flag;
  };
  const std::vector<Case> cases{
      {{0.5, 0.5}, -1, 0, 0, 0},
      {{0.5, 0.5}, 3, 0, 0, 1},
      {{1, 0}, 0, 32.0f / 128, -32.0f / 256, 1},
  };
  for (const Case& c : cases) {
    // The second argument, left empty here, is the shadow colour.
    const auto block =
        KPTextPainter::uniformsFor(Color{1, 0, 0, 1}, std::nullopt, c.offset, {128, 256}, 0.5f, c.tile);
    EXPECT_FLOAT_EQ(block.shadowOffset[0], c.x);
    EXPECT_FLOAT_EQ(block.shadowOffset[1], c.y);
    EXPECT_EQ(block.useTexture, c.flag);
    EXPECT_EQ(block.shadowOpacity, 0.5f);
    // Without a shadow colour the text colour's values stand in.
    EXPECT_EQ(block.shadowColor[0], 1);
    EXPECT_EQ(block.shadowColor[3], 1);
  }
  // With no colour given at all, the text is opaque white.
  const auto white = KPTextPainter::uniformsFor(std::nullopt, std::nullopt, {0.5, 0.5}, {}, 0, -1);
  EXPECT_EQ(std::vector<float>(white.textColor, white.textColor + 4), (std::vector<float>{1, 1, 1, 1}));
}

class OlderTextPainterGpuTest : public EditorStateTest {};

// The letters come from the text image's opaque left half, their colour from the painter. The
// target starts out filled with 9s, so a painting that left old pixels standing would be noticed
// on the empty right half.
TEST_F(OlderTextPainterGpuTest, PaintsTheLettersInTheirColourOverAClearTarget) {
  KPTextPainter painter;
  ASSERT_TRUE(painter.hasPipeline());
  // Letters on the left half.
  const auto text = testsupport::paintedImage(8, 4, [](int x, int) {
    return x < 4 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
  });
  painter.textColor = Color{0, 1, 0, 1};
  painter.setText(text);
  const auto target = testsupport::paintedImage(8, 4, [](int, int) { return Rgba{9, 9, 9, 9}; });
  painter.paintTextOn(target);
  const auto pixels = testsupport::pixelsOf(target);
  // Pixels come row by row, so of the 8 * 4 = 32 values index 0 is the left end of the top row and
  // index 7 its right end.
  ASSERT_EQ(pixels.size(), 32u);
  EXPECT_EQ(pixels[0], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixels[7], (Rgba{0, 0, 0, 0}));

  // Tile 4 is loaded for index 3.
  painter.tileTextureIndex = 3;
  painter.paintTextOn(target);
  EXPECT_EQ(painter.lastTileIndex, 3);
  ASSERT_TRUE(painter.tileImage());
  EXPECT_EQ(painter.uniforms().useTexture, 1);
}

// Compares scale and offset with a small tolerance, because they come out of divisions such as 2 /
// 3. Angle and alpha are left to the caller.
void expectPlacement(const oZBlendInfo& info, plat::Size scale, plat::Point offset) {
  EXPECT_NEAR(info.scale.width, scale.width, 1e-6);
  EXPECT_NEAR(info.scale.height, scale.height, 1e-6);
  EXPECT_NEAR(info.offset.x, offset.x, 1e-6);
  EXPECT_NEAR(info.offset.y, offset.y, 1e-6);
}

TEST(OlderTextToolPlacementTest, KeepingTheCentre) {
  oZBlendInfo old = oZBlendInfoMakeDefault();
  old.scale = {0.5, 0.25};
  old.offset = {0.25, 0.375};
  old.angle = 0.5f;
  old.alpha = 0.5f;
  struct Case {
    bool keepWidth, keepHeight;
    plat::Size scale;
  };
  // From 200 x 100 to 300 x 100.
  const std::vector<Case> cases{
      {false, true, {0.75, 0.25}},
      {true, false, {0.5, 0.25 * 2.0 / 3.0}},
      // Both already fit into 512: neither is normalised.
      {false, false, {0.75, 0.25}},
  };
  for (const Case& c : cases) {
    // The trace number tells the cases apart: 1 keeps the height, 2 the width, 0 neither.
    SCOPED_TRACE(c.keepWidth * 2 + c.keepHeight);
    const auto updated =
        KPTextView::getUpdatedBlendInfoForSize(old, {200, 100}, {300, 100}, c.keepWidth, c.keepHeight);
    // Half of what the scale gains is taken from the offset, which is the corner and not the
    // middle.
    expectPlacement(updated, c.scale,
                    {0.25 + (0.5 - c.scale.width) / 2, 0.375 + (0.25 - c.scale.height) / 2});
    EXPECT_EQ(updated.angle, 0.5f);
    EXPECT_EQ(updated.alpha, 0.5f);
  }
}

// A 100 x 100 text on a 400 x 200 canvas grows to 200 x 200: half the width, the full height, and
// a quarter of the width free on each side. The centre fit takes 80% of that, 160 x 160, which
// gives the scales 0.4 and 0.8 and the margins 0.3 and 0.1.
TEST(OlderTextToolPlacementTest, AspectFitAndCentreFit) {
  oZBlendInfo info = oZBlendInfoMakeDefault();
  info.angle = 1;
  info.alpha = 0.5f;
  const plat::Size canvas{400, 200};
  const auto narrow = KPTextView::getAspectFitBlendInfoForSize(info, {100, 100}, canvas);
  expectPlacement(narrow, {0.5, 1}, {0.25, 0});
  // Fitting turns the text upright again but leaves its transparency alone.
  EXPECT_EQ(narrow.angle, 0);
  EXPECT_EQ(narrow.alpha, 0.5f);
  // Here the width is the limit: the text fills it, takes half the height and leaves a quarter
  // above and below.
  expectPlacement(KPTextView::getAspectFitBlendInfoForSize(info, {400, 100}, canvas), {1, 0.5}, {0, 0.25});
  expectPlacement(KPTextView::getCenterFitBlendInfoForSize(info, {100, 100}, canvas), {0.4, 0.8}, {0.3, 0.1});
}

class OlderTextToolTest : public EditorStateTest {};

// One run as a host would drive it: a low-resolution image, the dialog's
// change at full resolution, and the store's text group reset when the view
// goes.
TEST_F(OlderTextToolTest, RendersPlacesAndResetsTheStoreWhenItGoes) {
  const auto values = oZAppData::getAppData()->featureSettings();
  // The base size is the canvas the text is measured against, so it is set before the view is
  // made.
  oZAppData::getAppData()->getLayerStack()->updateBaseSize({400, 200});
  values->setTextToolText("Older");
  auto view = plat::ui::View::make<KPTextView>(plat::Rect{0, 0, 400, 200});
  ASSERT_TRUE(view->createImageForCurrentParamsWithLowRes(true));
  const auto source = values->textToolSourceImage();
  ASSERT_TRUE(source);
  // Low resolution is a quarter of the canvas's longer side, 400 / 4 = 100. The full-resolution
  // image further down has all 400.
  EXPECT_EQ(std::max(source->size().width, source->size().height), 100);
  ASSERT_TRUE(values->textToolPaintedImage());
  EXPECT_EQ(values->textToolPaintedImage()->size(), source->size());
  // The expected placement is worked out from the source's actual size, since the shape of the
  // text depends on the font.
  const oZBlendInfo centred =
      KPTextView::getCenterFitBlendInfoForSize(oZBlendInfoMakeDefault(), source->size(), {400, 200});
  expectPlacement(values->textToolTextBlendInfo(), centred.scale, centred.offset);
  // Letters were painted in the text colour.
  const auto painted = testsupport::pixelsOf(values->textToolPaintedImage());
  EXPECT_TRUE(std::any_of(painted.begin(), painted.end(), [](const Rgba& p) { return p[3] == 255; }));

  // Called directly, as the dialog's delegate would be, this draws the text again at full
  // resolution.
  view->textPickerTextModified();
  EXPECT_EQ(
      std::max(values->textToolSourceImage()->size().width, values->textToolSourceImage()->size().height),
      400);
  EXPECT_EQ(view->lastParamID(), 1);
  // This drops the test's reference to the view. The store outlives it through the test's own
  // pointer, so the reset can be read from there.
  view.reset();
  EXPECT_NE(values->textToolText(), "Older");
  EXPECT_FALSE(values->textToolPaintedImage());
}

// The pass shows the layer alone until a painted text exists, then the
// text over it where its placement puts it.
TEST_F(OlderTextToolTest, TheFilterLaysThePaintedTextOverTheLayer) {
  const auto values = oZAppData::getAppData()->featureSettings();
  const auto input = testsupport::paintedImage(8, 4, [](int, int) { return Rgba{0, 0, 255, 255}; });
  auto pass = KPFilterProjector::create<KPTextFilter>();
  pass->setApplying(true);
  // Each run draws into a new target, so the second result can't contain pixels of the first.
  const auto run = [&] {
    auto target = KPMetalImage::createWithSizeAndUsage(input->size(), KPMetalImage::kReadWriteRenderUsage);
    auto commandBuffer = KPMetalContext::defaultContext()->newCommandBuffer();
    pass->runFilterBlendInfoBaseSizeViewSizeContentOffsetZoomOnTargetCommandBuffer(
        input, oZBlendInfoMakeDefault(), input->size(), input->size(), {0, 0}, 1, target, commandBuffer);
    commandBuffer->commit();
    // The pixels may be read only once the GPU has finished the commands.
    commandBuffer->waitUntilCompleted();
    return testsupport::pixelsOf(target);
  };
  const auto alone = run();
  EXPECT_TRUE(std::all_of(alone.begin(), alone.end(), [](const Rgba& p) {
    return p == Rgba{0, 0, 255, 255};
  }));

  values->setTextToolPaintedImage(testsupport::paintedImage(8, 4, [](int, int) {
    return Rgba{255, 0, 0, 255};
  }));
  // The default placement stretches the text over the whole layer, and the text is opaque, so no
  // blue pixel may remain.
  values->setTextToolTextBlendInfo(oZBlendInfoMakeDefault());
  const auto covered = run();
  EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](const Rgba& p) {
    return p == Rgba{255, 0, 0, 255};
  }));
}

// The keyboard and the dialog are shared by the whole process. They are put back before and after
// each test, or one test's open dialog or keyboard would carry over into the next.
class OlderTextToolScreenTest : public FeatureScreenTest {
 protected:
  void SetUp() override {
    // The base set-up runs first and the base tear-down last, so the steps added here happen while
    // the screen still exists.
    FeatureScreenTest::SetUp();
    plat::ui::Keyboard::shared().reset();
    KPDataUIInterface::create();
    oZAppData::getAppData()->getLayerStack()->updateBaseSize({400, 200});
  }
  void TearDown() override {
    oZTextPickerViewController::hide();
    plat::ui::Keyboard::shared().reset();
    FeatureScreenTest::TearDown();
  }
};

// Walks through the gizmo's callbacks in one session: a double tap opens the text dialog, the zoom
// toggle gives the touches to the canvas and takes them back, and a rotation ends up in the stored
// placement.
TEST_F(OlderTextToolScreenTest, TheGizmoOpensTheDialogHandsOverTheCanvasAndTurns) {
  auto view = plat::ui::View::make<KPTextView>(plat::Rect{{0, 0}, kPhone});
  screen->view()->addSubview(view);
  driver->advance(0.1);
  // Made with the view: the painted text and the gizmo without size grips.
  ASSERT_TRUE(view->transformView());
  EXPECT_TRUE(view->transformView()->hideSizeControls);
  EXPECT_TRUE(oZAppData::getAppData()->featureSettings()->textToolPaintedImage());

  view->transformViewDoubleTapped(*view->transformView());
  const auto dialog = oZTextPickerViewController::current();
  ASSERT_TRUE(dialog);
  // The view is cast to its delegate base, because the address of a base within an object can
  // differ from the object's own.
  EXPECT_EQ(dialog->delegate().get(), static_cast<oZTextPickerViewControllerDelegate*>(view.get()));
  oZTextPickerViewController::hide();

  // While the image is being zoomed the gizmo is hidden and the view takes no touches, so they can
  // go to the canvas. The toast tells the user which of the two a gesture moves.
  view->toggleImageZooming();
  driver->advance(0.05);
  EXPECT_TRUE(view->isImageZooming());
  EXPECT_TRUE(view->transformView()->isHidden());
  EXPECT_FALSE(view->isUserInteractionEnabled());
  ASSERT_TRUE(oZInfoView::sharedToast());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Move/Scale image");
  view->toggleImageZooming();
  driver->advance(0.05);
  EXPECT_FALSE(view->transformView()->isHidden());
  EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), "Move/Scale text");

  // The angle goes to the store unchanged, where the text's placement is kept.
  view->transformViewRotatedToAngle(*view->transformView(), 0.5f);
  EXPECT_EQ(oZAppData::getAppData()->featureSettings()->textToolTextBlendInfo().angle, 0.5f);
  EXPECT_FALSE(view->transformViewTouched(*view->transformView()));
}

// A missing image counts as 0, so a wait for a larger image simply goes on until there is one.
int longestSide(const std::shared_ptr<KPMetalImage>& image) {
  return image ? static_cast<int>(std::max(image->size().width, image->size().height)) : 0;
}

// The full-resolution text of the view's start is drawn off the main loop:
// while its drawing waits, the main loop keeps turning (the placement timer
// repaints the low-resolution text in a new colour); once it lands, the view
// holds what the same start drawn on the main thread holds.
TEST_F(OlderTextToolScreenTest, TheStartDrawsTheLongTextOffTheMainLoop) {
  const auto values = oZAppData::getAppData()->featureSettings();
  std::string text;
  for (int line = 0; line < 40; ++line) text += "A long text to draw, line " + std::to_string(line) + "\n";
  values->setTextToolText(text);
  const plat::DispatchQueue drawing("older text drawing");
  plat::Semaphore held;
  // This job occupies the queue before the view is made, so the view's own drawing has to line up
  // behind it.
  drawing.async([&held] { held.wait(); });
  // Signals when the test ends, so that a failed assertion can't leave the queue blocked for good.
  // It is declared after the semaphore and therefore destroyed before it. On the normal path this
  // is a second signal nobody waits for.
  struct Release {
    plat::Semaphore& semaphore;
    ~Release() { semaphore.signal(); }
  } release{held};

  auto view = plat::ui::View::make<KPTextView>(plat::Rect{{0, 0}, kPhone}, drawing);
  screen->view()->addSubview(view);
  const int low = longestSide(values->textToolSourceImage());
  ASSERT_GT(low, 0);
  // The colour changes only in the store; the view has to pick it up by itself while time
  // advances.
  values->setTextToolColor(Color{1, 0, 0, 1});
  driver->advance(0.1);
  EXPECT_EQ(longestSide(values->textToolSourceImage()), low) << "the full resolution waits";
  const auto recoloured = testsupport::pixelsOf(values->textToolPaintedImage());
  EXPECT_TRUE(std::any_of(recoloured.begin(), recoloured.end(), [](const Rgba& p) {
    // Green at zero with some red tells the new colour from the old, also on half-transparent edge
    // pixels.
    return p[3] > 0 && p[0] > 0 && p[1] == 0;
  })) << "the timer repainted the letters red meanwhile";

  held.signal();
  // Frames have to be driven while waiting, because the finished image reaches the view through
  // the main loop.
  ASSERT_TRUE(testsupport::framesUntil([&] { return longestSide(values->textToolSourceImage()) > low; },
                                       [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); }));
  const int full = longestSide(values->textToolSourceImage());
  // The division cuts, so the full size need not be an exact multiple of the low one.
  EXPECT_EQ(full / KPTextView::kLowResolutionDivisor, low);
  const auto landed = testsupport::pixelsOf(values->textToolPaintedImage());
  const oZBlendInfo placed = values->textToolTextBlendInfo();

  // Without clearing the image first, the comparison below could pass on the one that is already
  // there.
  values->setTextToolPaintedImage(nullptr);
  // Low resolution first and then full repeats the order of the view's start, so the placement
  // goes through the same two steps.
  ASSERT_TRUE(view->createImageForCurrentParamsWithLowRes(true));
  ASSERT_TRUE(view->createImageForCurrentParamsWithLowRes(false));
  EXPECT_EQ(longestSide(values->textToolSourceImage()), full);
  // Compared as one truth value, so a failure doesn't print every pixel.
  EXPECT_TRUE(testsupport::pixelsOf(values->textToolPaintedImage()) == landed);
  expectPlacement(values->textToolTextBlendInfo(), placed.scale, placed.offset);
}

}  // namespace
