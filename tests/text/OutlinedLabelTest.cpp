// The outlined label of the older text path: the glyph outlines stroked in
// the border colour under the text as the plain label draws it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Font.h"
#include "platform/ui/HeadlessDriver.h"
#include "support/EditorStateTest.h"
#include "text/oZOutlinedLabel.h"

namespace {

using plat::graphics::Color;

// Serves both as the label's frame and as the size of the bitmap it is drawn into, so nothing is
// cut off by a mismatch.
constexpr plat::Rect kFrame{0, 0, 160, 60};

// Both kinds of label are set up here identically, so any difference between their pixels comes
// from the outline.
template <class L>
std::shared_ptr<L> sample() {
  auto label = plat::ui::View::make<L>(kFrame);
  label->setText("Hi!");
  label->setFont(plat::graphics::Font::boldSystemFont(36));
  label->setTextColor(Color::white());
  label->setTextAlignment(plat::graphics::TextAlignment::Center);
  return label;
}

std::vector<uint8_t> drawn(plat::ui::Label& label) {
  auto context = plat::graphics::BitmapContext::create(int(kFrame.size.width), int(kFrame.size.height));
  label.draw(*context);
  const auto bytes = context->data();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < context->height(); ++y) {
    // A bitmap row may be longer than its pixels, so only width * 4 bytes of each are taken. That
    // makes two drawings comparable byte by byte.
    const auto row = bytes.subspan(size_t(y) * size_t(context->bytesPerRow()), size_t(context->width()) * 4);
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  return pixels;
}

using OutlinedLabelTest = EditorStateTest;

// The plain label is the map for judging the outlined one: where it has no ink, red must show, and
// where it is solid, the letters must still be white. Its half-transparent edge pixels are left
// out, since text and outline blend there.
TEST_F(OutlinedLabelTest, TheOutlineShowsAroundTheGlyphsWhichKeepTheirColour) {
  const auto plain = sample<plat::ui::Label>();
  const auto outlined = sample<oZOutlinedLabel>();
  outlined->setBorderThickness(6);
  outlined->setBorderColor({1, 0, 0, 1});
  const auto a = drawn(*plain);
  const auto b = drawn(*outlined);
  ASSERT_EQ(a.size(), b.size());
  int ring = 0;
  int whiteInside = 0;
  int redInside = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    const bool plainInk = a[i + 3] > 0;
    const bool plainSolid = a[i + 3] == 255;
    const bool red = b[i] > 200 && b[i + 1] < 60 && b[i + 2] < 60 && b[i + 3] > 200;
    if (!plainInk && red) ++ring;
    // Anything other than pure white counts as red here, even a slight tint.
    if (plainSolid) (b[i] == 255 && b[i + 1] == 255 && b[i + 2] == 255 ? whiteInside : redInside)++;
  }
  EXPECT_GT(ring, 100) << "the outer half of the stroke shows around the glyphs";
  EXPECT_GT(whiteInside, 100);
  EXPECT_EQ(redInside, 0) << "the text is drawn over its outline";

  // No thickness, no outline: the plain label's pixels.
  outlined->setBorderThickness(0);
  EXPECT_EQ(drawn(*outlined), a);
}

// Checks only that the picture can be written; its look is left to a person.
TEST_F(OutlinedLabelTest, Screenshot) {
  plat::ui::HeadlessDriver driver(
      plat::ui::HeadlessScreenOptions{{200, 100}, plat::InterfaceIdiom::Phone, 2});
  driver.window().setBackgroundColor(Color{0.2, 0.3, 0.45, 1});
  const auto outlined = sample<oZOutlinedLabel>();
  outlined->setFrame({20, 20, 160, 60});
  outlined->setBorderThickness(4);
  outlined->setBorderColor({0.9, 0.1, 0.1, 1});
  driver.window().addSubview(outlined);
  // One frame has to pass so that the label is drawn before the picture is taken.
  driver.advance(plat::ui::HeadlessDriver::kFrame);
  const auto folder = std::filesystem::current_path() / "screenshots" / "text";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(driver.screenshotToPng(folder / "outlined_label.png"));
}

}  // namespace
