// The picker's Colors source on a headless phone: the sizes it makes, the
// custom-size keys, the painted gradient against its formula, the stored
// choice, and an image delivered through the picker.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "PickerFixture.h"
#include "core/oZSettings.h"
#include "io/picker/KPPatternBrowser.h"
#include "io/picker/KPPatternCell.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "uikit/KPGradientInfo.h"

using Picker = KPPhotoBrowserViewController;
using plat::ui::IndexPath;

namespace {

// Items of section 0 in the preview grid, the same numbers that are stored as the aspect type;
// kRadial instead counts in the gradient grid and equals the stored gradient type.
constexpr int kRatio3To2 = 3;
constexpr int kRatio16To9 = 5;
constexpr int kRatio10To16 = 9;
constexpr int kCover2037 = 16;
constexpr int kTumblrProfile128 = 29;
constexpr int kRadial = 3;

class ColorsSourceTest : public PickerFixture {
 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    useLibrary(R"({"assets": []})");
  }
  // Gives null when the cached source is of another type, so callers assert on the result before
  // use.
  std::shared_ptr<KPPatternBrowser> open() {
    launch(Picker::kTypeColors, Picker::kTypeColors);
    return std::dynamic_pointer_cast<KPPatternBrowser>(Picker::cachedSource(Picker::kTypeColors));
  }
  // A collection view gives no cell for an item out of sight, so the item is scrolled into view
  // and frames are run before the cell is asked for. The assertion ends just this helper; the test
  // goes on after it.
  void tapItem(plat::ui::CollectionView& grid, int item) {
    grid.scrollToItemAtIndexPathAtScrollPositionAnimated(IndexPath::forItemInSection(item, 0),
                                                         plat::ui::ScrollPositionCenteredVertically, false);
    driver->advance(0.1);
    auto cell = grid.cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0));
    ASSERT_TRUE(cell) << "item " << item;
    driver->tapView(*cell);
    driver->advance(0.1);
  }
  // Takes several digits at once too, as in "200", and needs a field that has the keyboard:
  // without one typeText gives false, which fails here.
  void typeKey(const std::string& key) {
    ASSERT_TRUE(driver->typeText(key));
    driver->advance(0.05);
  }
  bool acceptOffered() { return !picker->navigationItem()->rightBarButtonItems().empty(); }
};

TEST_F(ColorsSourceTest, ReducesARatioToASmallFraction) {
  struct Case {
    float x;
    double numerator, denominator;
  };
  // The fraction is a near one with small terms, not the exact one: 3000 / 1055 is 600 / 211,
  // about 2.844, and 17 / 6, about 2.833, is expected. A negative ratio keeps its sign in the
  // numerator.
  const Case cases[] = {{0.8F, 4, 5},     {1.4F, 7, 5}, {3000.0F / 1055.0F, 17, 6},
                        {0.5625F, 9, 16}, {1.0F, 1, 1}, {1920.0F / 1080.0F, 16, 9},
                        {-0.8F, -4, 5}};
  for (const Case& c : cases) {
    const KPAspectInfo fraction = KPPatternBrowser::convertDecimalToFraction(c.x);
    EXPECT_EQ(fraction.width(), c.numerator) << c.x;
    EXPECT_EQ(fraction.height(), c.denominator) << c.x;
    EXPECT_FALSE(fraction.name().has_value());
  }
}

// Ratios fill the largest side and round their short side down; pixel
// formats keep their size and are handed over as the fixed size.
TEST_F(ColorsSourceTest, PresetsGiveTheirSizesAndPixelFormatsAFixedSize) {
  auto source = open();
  ASSERT_TRUE(source);
  // The long side is 4096, so the short one is 4096 * 2 / 3 = 2730.67, cut to 2730.
  tapItem(*source->previewCollectionView(), kRatio3To2);
  EXPECT_TRUE(acceptOffered());
  auto image = source->getImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 4096);
  EXPECT_EQ(image->pixelHeight(), 2730);
  EXPECT_FALSE(source->getFixedSize());

  tapItem(*source->previewCollectionView(), kCover2037);
  image = source->getImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 2037);
  EXPECT_EQ(image->pixelHeight(), 754);
  EXPECT_EQ(source->getFixedSize(), KPNumberPair::pairWithAB(2037, 754));

  // Changed with the source already open, so the tap has to work the size out anew: the long side
  // is now 6000 and the short one 6000 * 10 / 16 = 3750, while the pixel format keeps its size.
  oZSettings::getSettings().setUseHighResolutionImport(true);
  tapItem(*source->previewCollectionView(), kRatio10To16);
  EXPECT_EQ(source->getDimensions(), (plat::Size{3750, 6000}));
  tapItem(*source->previewCollectionView(), kCover2037);
  EXPECT_EQ(source->getDimensions(), (plat::Size{2037, 754}));
}

// Colour 1 at the centre to colour 2 at half the diagonal, every pixel
// opaque whatever the stored alpha bytes.
TEST_F(ColorsSourceTest, ARadialGradientMatchesItsFormulaAndIsOpaque) {
  // Written before open() so that the source starts from it. Alpha bytes of 40 and 0 would show up
  // in the pixels if they were not ignored.
  KPGradientInfo{kRadial, kTumblrProfile128, {{250, 20, 10, 40}}, {{10, 30, 240, 0}}}.write();
  auto source = open();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->currentGradientType(), kRadial);
  tapItem(*source->previewCollectionView(), kTumblrProfile128);
  const auto image = source->getImage();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->pixelWidth(), 128);
  const double radius = std::sqrt(128.0 * 128 + 128 * 128) / 2;
  int worst = 0;
  // A step of 7 samples 19 by 19 pixels, measured from their centres; the largest channel error is
  // checked once after the loops.
  for (int y = 0; y < 128; y += 7) {
    for (int x = 0; x < 128; x += 7) {
      const double t = std::min(1.0, std::hypot(x + 0.5 - 64, y + 0.5 - 64) / radius);
      const auto pixel = channelsOf(image->pixelAt(x, y));
      const int expected[3] = {int(std::lround(250 + (10 - 250) * t)), int(std::lround(20 + (30 - 20) * t)),
                               int(std::lround(10 + (240 - 10) * t))};
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(pixel[c]) - expected[c]));
      EXPECT_EQ(pixel[3], 255);
    }
  }
  EXPECT_LE(worst, 3);
  // The centre of a corner pixel is 89.8 from the middle, against a radius of 90.5, so t is 0.992
  // and red is 250 - 240 * 0.992 = 11.9, within 3 of colour 2's 10.
  for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) {
    const auto corner = channelsOf(image->pixelAt(x, y));
    EXPECT_NEAR(corner[0], 10, 3);
    EXPECT_NEAR(corner[2], 240, 3);
  }
}

// A second tap on the chosen swatch opens the entry; the keys show on the
// width and height buttons and the swatch follows the typed ratio.
TEST_F(ColorsSourceTest, TypedSizesFollowTheKeysWithinTheLimits) {
  auto source = open();
  ASSERT_TRUE(source);
  auto& grid = *source->previewCollectionView();
  tapItem(grid, 0);
  tapItem(grid, 0);
  ASSERT_TRUE(source->useCustomSize());
  EXPECT_EQ(source->buttonContainerView()->alpha(), 1);
  EXPECT_TRUE(source->aspectLocked());
  // With the lock off, the width can change while the height stays at 4096, which the loop below
  // counts on.
  driver->tapView(*source->aspectLockButton());
  EXPECT_FALSE(source->aspectLocked());
  driver->tapView(*source->widthButton());

  struct Key {
    const char* key;
    double width;
  };
  // The keys add up to 5, 50 and 500; a fourth would make 5000, above the 4096 of the largest
  // side, and the width falls to 1.
  for (const Key& k : {Key{"5", 5}, {"0", 50}, {"0", 500}, {"0", 1}}) {
    typeKey(k.key);
    EXPECT_EQ(source->editedSize().width, k.width) << "after " << k.key;
    EXPECT_EQ(source->editedSize().height, 4096);
  }
  // The field is emptied while the button shows 1, so the next keys start a new number: "200"
  // gives 200, not 1200.
  EXPECT_EQ(source->textFieldWidth()->text(), "");
  EXPECT_EQ(source->widthButton()->titleForState(plat::ui::ControlStateNormal), "1");

  // 200 by 100, locked, then a width of 1 would leave 0.5: it becomes 2 by 1.
  typeKey("200");
  driver->tapView(*source->heightButton());
  typeKey("100");
  EXPECT_EQ(source->editedSize(), (plat::Size{200, 100}));
  const auto swatch = std::dynamic_pointer_cast<KPPatternCell>(
      grid.cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0)));
  ASSERT_TRUE(swatch);
  EXPECT_EQ(swatch->nameLabel()->text(), "2 : 1");
  screenshot("colors_custom_size");
  driver->tapView(*source->aspectLockButton());
  driver->tapView(*source->widthButton());
  typeKey("1");
  EXPECT_EQ(source->editedSize(), (plat::Size{2, 1}));
  EXPECT_EQ(source->getImage()->pixelWidth(), 2);

  // A tap on the dimmed backdrop goes back to the preset.
  driver->tap({20, 400});
  driver->advance(0.5);
  EXPECT_FALSE(source->useCustomSize());
  EXPECT_EQ(swatch->nameLabel()->text(), "1 : 1");
  EXPECT_EQ(source->getImage()->pixelWidth(), 4096);
}

TEST_F(ColorsSourceTest, APixelFormatOpensTheEntryWithoutKeyboardAndKeepsItsLock) {
  auto source = open();
  ASSERT_TRUE(source);
  tapItem(*source->previewCollectionView(), kCover2037);
  tapItem(*source->previewCollectionView(), kCover2037);
  EXPECT_TRUE(source->useCustomSize());
  EXPECT_FALSE(source->textFieldWidth()->isFirstResponder());
  // No field has the keyboard, so the key has nowhere to go.
  EXPECT_FALSE(driver->typeText("5"));
  // The same tap released the lock for a ratio in the test above; for a pixel format it must have
  // no effect.
  driver->tapView(*source->aspectLockButton());
  EXPECT_TRUE(source->aspectLocked());
}

// The stored file is outside input: indices out of range fall back to the
// defaults; a missing file leaves the defaults.
TEST_F(ColorsSourceTest, AStoredChoiceOutOfRangeFallsBackToTheDefaults) {
  {
    auto source = open();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->currentGradientType(), 0);
    EXPECT_EQ(source->currentAspectIndex(), 0);
    EXPECT_EQ(source->color1(), (oZRGBAColor{{102, 221, 255, 255}}));
    EXPECT_EQ(source->color2(), (oZRGBAColor{{171, 110, 254, 255}}));
    close();
  }
  // Forgets the source kept from the first opening, so that the second one reads the file written
  // below.
  KPPhotoBrowserViewController::resetProcessState();
  // Gradient 7 and aspect 31 are both out of range. Both fall back to 0, yet the colours beside
  // them are still taken from the file.
  KPGradientInfo{7, 31, {{1, 2, 3, 4}}, {{5, 6, 7, 8}}}.write();
  auto source = open();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->currentGradientType(), 0);
  EXPECT_EQ(source->currentAspectIndex(), 0);
  EXPECT_EQ(source->color1(), (oZRGBAColor{{1, 2, 3, 4}}));
  EXPECT_FALSE(source->getFixedSize());
}

TEST_F(ColorsSourceTest, OneSwatchColumnHasNoLineSpacing) {
  auto source = open();
  ASSERT_TRUE(source);
  // At 100 wide one column fits and the item takes the whole width. At 375 there are two, with 5
  // between them: (375 - 5) / 2 = 185.
  source->updatePreviewFlowLayoutForSize({100, 400});
  EXPECT_EQ(source->previewFlowLayout()->itemSize().width, 100);
  EXPECT_EQ(source->previewFlowLayout()->minimumLineSpacing(), 0);
  source->updatePreviewFlowLayoutForSize({375, 400});
  EXPECT_EQ(source->previewFlowLayout()->itemSize().width, 185);
  EXPECT_EQ(source->previewFlowLayout()->minimumLineSpacing(), 5);
}

// Through the picker: a 16 : 9 radial gradient arrives whole at the largest
// side, with no fixed size, and the choice is stored.
TEST_F(ColorsSourceTest, ThePickerDeliversTheChosenGradient) {
  auto source = open();
  ASSERT_TRUE(source);
  EXPECT_FALSE(acceptOffered());
  tapItem(*source->gradientCollectionView(), kRadial);
  EXPECT_EQ(source->currentGradientType(), kRadial);
  EXPECT_EQ(source->color2Button()->alpha(), 1);
  tapItem(*source->previewCollectionView(), kRatio16To9);
  ASSERT_TRUE(acceptOffered());
  screenshot("colors_swatch_chosen");
  driver->tapView(*source->color1Button());
  driver->advance(0.5);
  ASSERT_TRUE(source->rainbowViewController());
  screenshot("colors_colour_panel");
  // The colour is handed straight to the source's callbacks rather than picked by touch; the
  // second call closes the panel, after which the view must take touches again.
  source->colorChanged({{240, 80, 20, 255}});
  source->colorPickerTouchedOutside();
  driver->advance(0.5);
  EXPECT_TRUE(source->view()->isUserInteractionEnabled());

  const auto& bar = picker->navigationController()->navigationBar();
  driver->tapView(*bar->viewForItem(picker->navigationItem()->rightBarButtonItems().front().get()));
  driver->advance(1);
  ASSERT_EQ(delegate->results.size(), 1u);
  const auto& result = delegate->results[0];
  EXPECT_EQ(result.kind, "image");
  EXPECT_EQ(result.image.pixelWidth(), 4096);
  EXPECT_EQ(result.image.pixelHeight(), 2304);
  EXPECT_EQ(result.cropRect, (plat::Rect{0, 0, 1, 1}));
  EXPECT_FALSE(result.fixedSize);
  // This pixel touches the middle of the image, where a radial gradient is all colour 1, so the
  // red of 240 set above shows that the changed colour was painted.
  EXPECT_NEAR(result.image.pixelAt(2048, 1152).r, 240, 2);

  KPGradientInfo stored;
  ASSERT_TRUE(stored.read());
  EXPECT_EQ(stored.gradientType, kRadial);
  EXPECT_EQ(stored.aspectType, kRatio16To9);
  EXPECT_EQ(stored.color1, (oZRGBAColor{{240, 80, 20, 255}}));
}

}  // namespace
