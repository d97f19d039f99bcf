// "Match layer color" from the layer panel with the real colour matcher: a
// warm layer with a transparent band matched to a cool one underneath.

#include <array>
#include <cmath>
#include <vector>

#include "LayerPanelFixture.h"
#include "classic/layers/KPLayerSelectorViewController.h"
#include "classic/layers/oZLayerInfoViewController.h"
#include "colortools/KPColorMatchLink.h"
#include "support/StackComposite.h"
#include "uikit/oZAppCoverView.h"

namespace {

using layertest::Rgba;

// Both layers are squares of this side, so y * kSide + x finds the same spot in either one's pixel
// list.
constexpr int kSide = 40;
constexpr int kBand = 8;  // the warm layer's transparent left columns

// Red runs 20 to 59, green 60 to 138 and blue 150 to 239, so nothing wraps in uint8_t. Every pixel
// is opaque.
Rgba coolPixel(int x, int y) {
  return {uint8_t(20 + x), uint8_t(60 + 2 * y), uint8_t(150 + (x * y) % 90), 255};
}
// Red stays within 180 to 249 and blue within 10 to 49, well clear of the cool layer's ranges, so
// the match has a wide gap to close.
Rgba warmPixel(int x, int y) {
  return {uint8_t(180 + (x + y) % 70), uint8_t(120 + x / 2), uint8_t(10 + y), uint8_t(x < kBand ? 0 : 255)};
}

struct Statistics {
  // Must start at zero, because statisticsOf adds straight into both arrays.
  std::array<double, 3> mean{}, spread{};
};

// Over the opaque pixels only.
Statistics statisticsOf(const std::vector<Rgba>& pixels) {
  Statistics s;
  // A double, so the divisions keep their fractions. With no opaque pixel the results are NaN, and
  // every EXPECT_LT on them fails.
  double n = 0;
  for (const Rgba& p : pixels)
    if (p[3] == 255) {
      n += 1;
      for (size_t c = 0; c < 3; ++c) s.mean[c] += p[c];
    }
  // The means must be final before the second pass, which measures distances from them.
  for (auto& m : s.mean) m /= n;
  for (const Rgba& p : pixels)
    if (p[3] == 255)
      for (size_t c = 0; c < 3; ++c) s.spread[c] += (p[c] - s.mean[c]) * (p[c] - s.mean[c]);
  // Population standard deviation: 10 and 14 have mean 12, squares summing to 8, and spread sqrt(8
  // / 2) = 2.
  for (auto& v : s.spread) v = std::sqrt(v / n);
  return s;
}

std::vector<uint8_t> alphaOf(const std::vector<Rgba>& pixels) {
  std::vector<uint8_t> out;
  for (const Rgba& p : pixels) out.push_back(p[3]);
  return out;
}

}  // namespace

TEST_F(LayerPanelTest, MatchingWithTheRealMatcherBringsTheColoursCloserAndSurvivesUndoRedoAndReopen) {
  KPColorMatchLink::install(21);
  presentSession(kPhone, plat::InterfaceIdiom::Phone, [] {
    // Added first, so it is index 0; the warm layer above it is the current one, which the match
    // changes.
    addWrittenLayer(layertest::paintedImage(kSide, kSide, coolPixel), oZBlendInfoMakeDefault());
    addWrittenLayer(layertest::paintedImage(kSide, kSide, warmPixel), oZBlendInfoMakeDefault());
  });
  auto current = layers().getCurrentLayer();
  const auto original = testsupport::pixelsOf(current->image());
  // The live pixels show later that the match has not begun; the stored ones are what undo must
  // bring back.
  const auto storedBefore = testsupport::storedPixelsOf(*current);
  const Statistics chosen = statisticsOf(testsupport::pixelsOf(layers().layerAtIndex(0)->image()));
  const Statistics before = statisticsOf(original);
  screenshot("match_colour_before");

  openPanel();
  tapRow(1);
  const auto menu = panel()->infoViewController();
  ASSERT_TRUE(menu);
  // Stays -1 if no row offers the action, which stops the test before a wrong row is chosen.
  int matchRow = -1;
  for (int row = 0; row < menu->numberOfOptions(); ++row)
    if (menu->actionAtRow(row) == oZLayerInfoViewController::kMatchColor) matchRow = row;
  ASSERT_GE(matchRow, 0);
  menu->chooseRow(matchRow);
  settle(0.4);
  const auto selector = panel()->layerSelector();
  ASSERT_TRUE(selector);
  driver->tapView(*selector->layerList()->cellForIndex(1));  // the cool layer, listed last
  // The cover goes up when the picker has gone, and the match runs shortly
  // after under it.
  ASSERT_TRUE(runUntil([] { return oZAppCoverView::currentCover() != nullptr; })) << toast();
  const auto cover = oZAppCoverView::currentCover();
  EXPECT_EQ(cover->getMessageLabel()->text(), "Matching...");
  // Nearly faded in, the match not yet begun.
  settle(0.08);
  ASSERT_EQ(oZAppCoverView::currentCover(), cover);
  EXPECT_EQ(testsupport::pixelsOf(layers().getCurrentLayer()->image()), original);
  screenshot("match_colour_matching");
  settle(0.6);
  EXPECT_FALSE(oZAppCoverView::currentCover());
  screenshot("match_colour_after");

  current = layers().getCurrentLayer();
  const auto matched = testsupport::pixelsOf(current->image());
  const Statistics after = statisticsOf(matched);
  for (size_t c = 0; c < 3; ++c) {
    // As painted, the green means are 131.5 and 99, a gap of 32.5 that must shrink below 16.25.
    EXPECT_LT(std::abs(after.mean[c] - chosen.mean[c]), std::abs(before.mean[c] - chosen.mean[c]) / 2) << c;
    // Spread only has to come closer: painted green varies by about 4.6 here against 23.1 in the
    // cool layer.
    EXPECT_LT(std::abs(after.spread[c] - chosen.spread[c]), std::abs(before.spread[c] - chosen.spread[c]))
        << c;
  }
  EXPECT_EQ(alphaOf(matched), alphaOf(original));
  EXPECT_EQ(history()->currentAction()->actionName(), "Match layer color");
  // Read before the undo, as both the redo and the reopened session are held to it.
  const auto storedMatched = testsupport::storedPixelsOf(*current);

  ASSERT_TRUE(history()->undo());
  EXPECT_EQ(testsupport::pixelsOf(layers().getCurrentLayer()->image()), storedBefore);
  ASSERT_TRUE(history()->redo());
  EXPECT_EQ(testsupport::pixelsOf(layers().getCurrentLayer()->image()), storedMatched);

  reopenLastSession();
  const auto composite = testsupport::screenComposite(layers(), {kSide, kSide});
  ASSERT_TRUE(composite);
  int checked = 0;
  // Six rows by seven columns gives 42 samples, starting right of the transparent band.
  for (int y = 0; y < kSide; y += 7)
    for (int x = kBand; x < kSide; x += 5) {
      const uint8_t* shown = composite->getPixelY(x, y);
      const Rgba expected = storedMatched[size_t(y * kSide + x)];
      for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], expected[c], 2) << x << "," << y << " " << c;
      ++checked;
    }
  // Keeps the loop from passing without having compared anything.
  EXPECT_GT(checked, 20);
  // The band shows the cool layer beneath, as its files hold it.
  const uint8_t* band = composite->getPixelY(2, 20);
  const Rgba cool = testsupport::storedPixelsOf(*layers().layerAtIndex(0))[size_t(20 * kSide + 2)];
  for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(band[c], cool[c], 2) << c;
}
