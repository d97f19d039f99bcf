// The text tool's pass: the text image over the layer as the accept draws
// the texts into it, and the dummy when the store holds no text image.

#include <cstdlib>

#include "support/AppliedPass.h"
#include "text/TextToolFixture.h"

using texttooltest::store;
using texttooltest::text;

namespace {

// Largest difference in a single channel, from 0 to 255. Different sizes give 256, which is above
// any real difference, so a check for an upper limit fails on them.
int largestDifference(const std::vector<testsupport::Rgba>& a, const std::vector<testsupport::Rgba>& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) largest = std::max(largest, std::abs(int(a[i][c]) - int(b[i][c])));
  return largest;
}

}  // namespace

TEST_F(TextToolScreenTest, WithEveryItemAcceptedThePassShowsWhatTheAcceptDraws) {
  // Between them the two items cover two lines of text, shadow, outline, turning, colour and
  // transparency, so that a difference in how the pass treats one of these would show.
  KPTextData shadowed = text("Shadow\nand outline", {0.45, 0.4}, 0.3, 0.6);
  shadowed.setShadowOpacity(0.8);
  shadowed.setOutlineWidth(-3);
  shadowed.setOutlineColor(plat::graphics::Color{0.9, 0.1, 0.2, 1});
  KPTextData faded = text("Faded", {0.6, 0.75}, -0.2, 0.5);
  faded.setAlpha(0.5);
  faded.setTextColor(plat::graphics::Color{0.1, 0.8, 0.3, 1});
  presentTextSession(oZBlendInfoMakeDefault(), {shadowed, faded});
  ASSERT_TRUE(startText());
  // Leaves nothing selected, the state in which the pass is compared with the accepted layer.
  view()->invokeShapeAccepted();
  // Both are read before accept, which draws the texts into the layer's image.
  const auto plain = testsupport::pixelsOf(photo->image());
  const auto editing = testsupport::runAppliedPass(*filter(), photo->image());
  EXPECT_GT(largestDifference(editing, plain), 100) << "the texts show";
  accept();
  const auto accepted = testsupport::pixelsOf(photo->image());
  // One step per channel is allowed for rounding between the two ways of drawing.
  EXPECT_LE(largestDifference(editing, accepted), 1);
}

TEST_F(TextToolScreenTest, WithoutATextImageTheDummyIsBoundAndTheLayerShowsAlone) {
  presentTextSession();
  ASSERT_TRUE(startText());
  store()->setTextToolTextImage(nullptr);
  const auto pass = filter();
  const auto plain = testsupport::pixelsOf(photo->image());
  // Compared exactly, with no rounding allowance: the dummy must leave the layer's pixels
  // untouched.
  EXPECT_EQ(testsupport::runAppliedPass(*pass, photo->image()), plain);
  ASSERT_TRUE(pass->dummyTexture());
  EXPECT_EQ(pass->dummyTexture()->size(), (plat::Size{2, 2}));
  page()->toolbarCancel();
  settle();
}
