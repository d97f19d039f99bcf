/*
 * Takes the gradient picker through its life: opened with no file, edited, reopened from what it
 * saved, fed bad data, resized and rendered. open() puts a picker on the fixture's screen,
 * selectType() imitates a tap on the type strip, and saved() reads the property list the picker
 * writes. Persistence is tested by dropping one picker and opening another, so the file carries
 * the state between them. Rendered images are compared pixel by pixel with a ramp computed by
 * mix().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "UIKitScreenTest.h"
#include "core/oZCommon.h"
#include "gpu/KPDataUIInterface.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "uikit/KPGradientPicker.h"
#include "uikit/oZGradientView.h"
#include "uikit/oZRainbowColorViewController.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;

namespace {

oZRGBAColor bytes(int r, int g, int b, int a = 255) {
  oZRGBAColor c;
  oZSetRGBA(c, r, g, b, a);
  return c;
}

class GradientPickerTest : public UIKitScreenTest {
 protected:
  std::filesystem::path infoFile() const {
    return oZCommon::getLibraryPathForFileForSession(KPGradientPicker::kFileName, false);
  }

  std::shared_ptr<KPGradientPicker> open() {
    auto picker = plat::ui::ViewController::make<KPGradientPicker>();
    picker->view()->setFrame(screen->view()->bounds());
    screen->view()->addSubview(picker->view());
    driver->advance(0.3);
    return picker;
  }

  // EXPECT does not stop the test, so a missing or unreadable file is reported here and then read
  // as an empty dictionary, for which at() returns -1.
  plat::Value::Dictionary saved() const {
    const auto value = plat::PropertyList::read(infoFile());
    EXPECT_TRUE(value && value->isDictionary());
    return value && value->isDictionary() ? *value->getDictionary() : plat::Value::Dictionary{};
  }

  static int64_t at(const plat::Value::Dictionary& info, const char* key) {
    const auto* value = info.find(key);
    return value ? value->asInt(-1) : -1;
  }

  // As a tap on the strip does: the item is selected, then reported.
  void selectType(KPGradientPicker& picker, int type) {
    auto& strip = *picker.collectionView();
    const auto item = plat::ui::IndexPath::forItemInSection(type, 0);
    strip.selectItemAtIndexPathAnimatedScrollPosition(item, false, plat::ui::ScrollPositionNone);
    strip.delegate()->collectionViewDidSelectItemAtIndexPath(strip, item);
    driver->advance(0.3);
  }
};

// The colour a two-stop gradient shows a fraction t of the way, per channel.
uint8_t mix(uint8_t a, uint8_t b, double t) {
  // The bytes are promoted to int, so b - a may be negative: a = 240, b = 10, t = 0.5 gives 240 -
  // 115 = 125. The clamp keeps the result between a and b for any t.
  return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

}  // namespace

TEST_F(GradientPickerTest, WithoutASavedFileItShowsSolidColourInALandscapeFrameAndWritesTheFile) {
  auto picker = open();
  EXPECT_EQ(picker->currentGradientType(), 0);
  EXPECT_EQ(picker->currentAspectIndex(), 2);
  EXPECT_EQ(picker->color1(), bytes(0, 200, 255));
  EXPECT_EQ(picker->getPreviewPanel()->color1(), bytes(0, 200, 255));
  EXPECT_DOUBLE_EQ(picker->getPreviewPanel()->alpha(), 1.0);
  const auto info = saved();
  // The type, the preset and the eight colour bytes, nothing else.
  EXPECT_EQ(info.size(), 10U);
  for (const char* key : {"gradientType", "aspectType", "colorRed1", "colorGreen1", "colorBlue1",
                          "colorAlpha1", "colorRed2", "colorGreen2", "colorBlue2", "colorAlpha2"})
    EXPECT_TRUE(info.contains(key)) << key;
  EXPECT_EQ(at(info, "gradientType"), 0);
  EXPECT_EQ(at(info, "aspectType"), 2);
  EXPECT_EQ(at(info, "colorGreen1"), 200);
  // Colour 2 is stored although a solid fill does not show it.
  EXPECT_EQ(at(info, "colorBlue2"), 100);
  // Solid Color: both buttons show colour 1 and the second changes nothing.
  EXPECT_EQ(picker->pickedColorView2()->backgroundColor(), Color::fromBytes(0, 200, 255));
  picker->color2Selected();
  EXPECT_TRUE(picker->isColor1Selected());
  screenshot("gradient_picker_solid");
}

TEST_F(GradientPickerTest, ChoicesRoundTripThroughTheFileAndColourEditsFollowTheSelectedButton) {
  {
    auto picker = open();
    selectType(*picker, 3);
    picker->color2Selected();
    EXPECT_FALSE(picker->isColor1Selected());
    picker->colorChanged(bytes(250, 20, 10, 7));
    // The alpha of 7 is not taken over: bytes() fills in 255 here, so the stored colour is opaque.
    EXPECT_EQ(picker->color2(), bytes(250, 20, 10));
    picker->selectAspect(8);
    driver->advance(0.3);  // the preview's resize
    screenshot("gradient_picker_radial");
    // Back to Solid Color: colour 1 is what the rainbow panel edits now.
    selectType(*picker, 0);
    EXPECT_EQ(picker->rainbowViewController()->currentColor(), bytes(0, 200, 255));
    picker->colorChanged(bytes(10, 20, 30));
    EXPECT_EQ(picker->color1(), bytes(10, 20, 30));
    EXPECT_EQ(picker->color2(), bytes(250, 20, 10));
    selectType(*picker, 1);
    // The view leaves the screen and the first picker's pointer ends with the block, so what the
    // second picker shows has to come from the file.
    picker->view()->removeFromSuperview();
  }
  auto again = open();
  EXPECT_EQ(again->currentGradientType(), 1);
  EXPECT_EQ(again->getPreviewPanel()->gradientType(), 1);
  EXPECT_EQ(again->currentAspectIndex(), 8);
  EXPECT_EQ(again->color1(), bytes(10, 20, 30));
  EXPECT_EQ(again->color2(), bytes(250, 20, 10));
  // The restored type must also be marked in the strip, as the one selected item.
  EXPECT_EQ(again->collectionView()->indexPathsForSelectedItems(),
            std::vector<plat::ui::IndexPath>{plat::ui::IndexPath::forItemInSection(1, 0)});
  screenshot("gradient_picker_horizontal");
}

TEST_F(GradientPickerTest, TheSavedFileIsOutsideInput) {
  plat::Value::Dictionary info;
  info.set("gradientType", plat::Value(int64_t{9}));
  // 300 is 256 + 44, so the low byte expected below is 44.
  info.set("colorRed1", plat::Value(int64_t{300}));
  info.set("colorGreen1", plat::Value("lots"));
  // A valid entry among the bad ones is still used; the file is not rejected as a whole.
  info.set("aspectType", plat::Value(int64_t{5}));
  ASSERT_TRUE(plat::PropertyList::write(plat::Value(info), infoFile()));
  {
    auto picker = open();
    EXPECT_EQ(picker->currentGradientType(), 0);  // unknown type: Solid Color
    EXPECT_EQ(picker->currentAspectIndex(), 5);
    EXPECT_EQ(picker->color1(), bytes(44, 200, 255));  // low byte; the bad green keeps its value
    EXPECT_EQ(picker->color2(), bytes(0, 0, 100));     // missing keys keep the defaults
    picker->view()->removeFromSuperview();
  }
  {
    // The end of this block closes the stream, which flushes the text before the next picker reads
    // the file.
    std::ofstream garbage(infoFile(), std::ios::trunc);
    garbage << "not a property list";
  }
  auto picker = open();
  // The unreadable file has been replaced with the defaults: preset 2 again, not the 5 stored
  // earlier, in a form saved() can parse.
  EXPECT_EQ(at(saved(), "aspectType"), 2);
  EXPECT_EQ(at(saved(), "colorBlue1"), 255);
}

TEST_F(GradientPickerTest, OutputSizesFollowThePresetOrTheExplicitSize) {
  auto picker = open();
  const int m = oZCommon::getMaxSupportedGPUDim();
  picker->selectAspect(2);
  // The longer side takes the whole GPU limit and the other is scaled by integer division: a limit
  // of 4096 would give 4096 x 3072 here and 2304 x 4096 for preset 8.
  EXPECT_EQ(picker->getDimensions(), (Size{static_cast<double>(m), static_cast<double>(3 * m / 4)}));
  picker->selectAspect(8);
  EXPECT_EQ(picker->getDimensions(), (Size{static_cast<double>(9 * m / 16), static_cast<double>(m)}));
  picker->selectAspect(42);
  EXPECT_EQ(picker->getDimensions(), (Size{static_cast<double>(m), static_cast<double>(m)}));

  picker->selectDimensions({3000, 1000});
  driver->advance(0.3);
  const double side = picker->displayMaxSize().width;
  const double topBar = KPDataUIInterface::getDataUIInterface()->topBarHeight();
  const double panelTop = picker->rainbowViewController()->view()->frame().y();
  // The preview's square is the gap between the top bar and the rainbow panel, at most 375, less
  // 20. A gap of 300 would give a side of 280 and, at 3 to 1, a preview about 93 high.
  EXPECT_DOUBLE_EQ(side, std::min(375.0, panelTop - topBar) - 20);
  EXPECT_DOUBLE_EQ(picker->getPreviewPanel()->frame().width(), side);
  EXPECT_DOUBLE_EQ(picker->getPreviewPanel()->frame().height(), side / 3);
  const auto image = picker->getImage();
  EXPECT_EQ(image.pixelWidth(), 3000);
  EXPECT_EQ(image.pixelHeight(), 1000);
  // An explicit size leaves the saved preset at the last one selected.
  EXPECT_EQ(at(saved(), "aspectType"), 42);

  // A side of 0 or less is refused: the size and the preview stay as they were.
  const Rect before = picker->getPreviewPanel()->frame();
  picker->selectDimensions({0, 1000});
  picker->selectDimensions({500, -3});
  driver->advance(0.3);
  EXPECT_EQ(picker->getDimensions(), (Size{3000, 1000}));
  EXPECT_EQ(picker->getPreviewPanel()->frame(), before);
}

TEST_F(GradientPickerTest, TheImageMatchesTheTwoColourRampOfEachType) {
  auto picker = open();
  auto& preview = *picker->getPreviewPanel();
  const oZRGBAColor second = bytes(240, 10, 60);
  const int w = 64;
  const int h = 40;
  // Unequal sides keep a horizontal ramp from passing for a vertical one.
  picker->selectDimensions({w, h});
  for (int type = 0; type < 4; ++type) {
    selectType(*picker, type);
    // Solid Color ignores the second button, so an edit made here would change colour 1 instead.
    if (type != 0) {
      picker->color2Selected();
      picker->colorChanged(second);
    }
    const oZRGBAColor first = picker->color1();
    const oZRGBAColor end = type == 0 ? first : picker->color2();
    ASSERT_EQ(preview.gradientType(), type);
    const auto image = picker->getImage();
    ASSERT_EQ(image.pixelWidth(), w);
    int worst = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Sampled at pixel centres: in type 1 the leftmost column has t = 0.5 / 64 and the
        // rightmost 63.5 / 64.
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        double t = 0;
        if (type == 1) t = cx / w;
        if (type == 2) t = cy / h;
        // The radial ramp reaches colour 2 at the corners: half the diagonal is 37.7, and the
        // centre of a corner pixel, 37.0 away, gives t = 0.98.
        if (type == 3) t = std::hypot(cx - w / 2.0, cy - h / 2.0) / (std::hypot(w, h) / 2);
        const auto pixel = image.pixelAt(x, y);
        // Alpha counts too, as its distance from opaque. Keeping one maximum gives a single
        // failure message for a type instead of one for each bad pixel.
        worst = std::max({worst, std::abs(pixel.r - mix(first.color[0], end.color[0], t)),
                          std::abs(pixel.g - mix(first.color[1], end.color[1], t)),
                          std::abs(pixel.b - mix(first.color[2], end.color[2], t)), 255 - pixel.a});
      }
    }
    EXPECT_LE(worst, 3) << "type " << type;
  }
}
