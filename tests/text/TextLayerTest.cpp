// A layer's texts drawn over its image in memory and merged into its files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/oZAppData.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "gpu/KPMetalImage.h"
#include "support/EditorStateTest.h"
#include "support/WrittenSession.h"
#include "text/KPTextData.h"

using plat::Value;
using testsupport::Rgba;

namespace {

constexpr int kLayerWidth = 120;
constexpr int kLayerHeight = 80;

// Blue, cut out: the left third transparent, the middle half-transparent.
Rgba cutOutPixel(int x, int /*y*/) {
  // With a width of 120 the alpha is 0 up to x = 39, 128 from 40 to 79 and 255 from 80 on. The
  // colour is the same throughout, so it is known even where the pixel is transparent.
  const uint8_t alpha = x < kLayerWidth / 3 ? 0 : (x < 2 * kLayerWidth / 3 ? 128 : 255);
  return {40, 80, 200, alpha};
}

// Returns the JSON form that a layer keeps. The black letters stand out from the blue, and the
// blurred shadow gives soft edges that would show up in the alpha if drawing touched it.
Value shadowedText(const char* string, double centerX) {
  KPTextData text;
  text.setText(string);
  text.setScale(0.4);
  text.setCenter({centerX, 0.5});
  text.setTextColor({0, 0, 0, 1});
  text.setShadowOpacity(1);
  text.setShadowBlurRadius(4);
  return text.getData();
}

std::vector<uint8_t> alphaOf(const std::vector<Rgba>& pixels) {
  std::vector<uint8_t> alpha;
  for (const auto& p : pixels) alpha.push_back(p[3]);
  return alpha;
}

// Pixels whose colour differs by more than the tolerance in some channel.
size_t changedColours(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int tolerance = 0) {
  // Compares the three colour channels and leaves out the alpha. Both images must have the same
  // size, as the second is read at the first one's indices. With a tolerance of 40 a difference of
  // 40 still passes and 41 counts.
  size_t changed = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    bool apart = false;
    for (int c = 0; c < 3; ++c) apart = apart || std::abs(int(a[i][c]) - int(b[i][c])) > tolerance;
    changed += apart;
  }
  return changed;
}

// Gives each test an open session with one layer written to its files, so that the image in memory
// and the stored one can be told apart.
class TextLayerTest : public EditorStateTest {
 protected:
  void SetUp() override {
    EditorStateTest::SetUp();
    testsupport::openWrittenSession();
    layer = testsupport::addWrittenLayer(testsupport::paintedImage(kLayerWidth, kLayerHeight, cutOutPixel),
                                         oZBlendInfoMakeDefault());
    // Started last, with the layer already in place, so that a test's own edit is what it undoes.
    testsupport::startHistory();
  }

  void TearDown() override {
    // Lets go of the layer before the session it belongs to is closed.
    layer.reset();
    testsupport::closeWrittenSession();
    EditorStateTest::TearDown();
  }

  std::shared_ptr<KPLayer> layer;
};

}  // namespace

TEST_F(TextLayerTest, TextsAreLaidOverTheColourAndTheAlphaStaysByteForByte) {
  const auto before = testsupport::pixelsOf(layer->image());
  layer->setTextData(Value::array({shadowedText("Left", 0.25), shadowedText("Right", 0.75)}));
  KPTextData::drawTextItemsOnLayer(*layer);
  const auto after = testsupport::pixelsOf(layer->image());
  EXPECT_EQ(alphaOf(after), alphaOf(before)) << "no box of opaque pixels round a text";
  EXPECT_GT(changedColours(before, after), 100u) << "the texts are drawn";
  // Black text shows as black on the colour, away from it the colour stays.
  const Rgba corner = after[0];
  EXPECT_EQ(corner, before[0]);
  const auto darkest = std::min_element(after.begin(), after.end(), [](const Rgba& a, const Rgba& b) {
    return a[0] + a[1] + a[2] < b[0] + b[1] + b[2];
  });
  // Blue is the strongest channel of the background, at 200, so a value below 20 can only come
  // from the text.
  EXPECT_LT((*darkest)[2], 20) << "black text is black, not the background";
}

TEST_F(TextLayerTest, AnEmptyListOrNoListLeavesTheLayerAlone) {
  const auto before = testsupport::pixelsOf(layer->image());
  const auto image = layer->image();
  // The first call has no list and the second an empty one. Both must return without replacing the
  // image, which the comparison of the pointers shows, even for a redraw on its own.
  KPTextData::renderLayerTextStandAlone(*layer, true);
  layer->setTextData(Value::array());
  KPTextData::renderLayerTextStandAlone(*layer, false);
  EXPECT_EQ(layer->image(), image);
  EXPECT_EQ(testsupport::pixelsOf(layer->image()), before);
}

TEST_F(TextLayerTest, ADamagedItemIsNotDrawn) {
  const auto before = testsupport::pixelsOf(layer->image());
  layer->setTextData(Value::array({Value::dictionary({{"scale", "big"}})}));
  KPTextData::renderLayerTextStandAlone(*layer, false);
  EXPECT_EQ(testsupport::pixelsOf(layer->image()), before);
}

TEST_F(TextLayerTest, AStandAloneRedrawTakesTheStoredColourUnderTheAlphaInMemory) {
  // Taken before the edit in memory, as the colour that the redraw has to bring back.
  const auto stored = testsupport::storedPixelsOf(*layer);
  // A mask edit in memory: the right column becomes transparent, and the
  // colour in memory is painted over (as a live preview would).
  auto edited = testsupport::pixelsOf(layer->image());
  for (int y = 0; y < kLayerHeight; ++y)
    edited[size_t(y * kLayerWidth + kLayerWidth - 1)] = {255, 255, 255, 0};
  layer->adoptPixels(*testsupport::paintedImage(kLayerWidth, kLayerHeight, [&](int x, int y) {
                        return edited[size_t(y * kLayerWidth + x)];
                      })->getPixelRepresentation());
  layer->setTextData(Value::array({shadowedText("Hi", 0.8)}));
  KPTextData::renderLayerTextStandAlone(*layer, true);
  const auto after = testsupport::pixelsOf(layer->image());
  EXPECT_EQ(alphaOf(after), alphaOf(edited)) << "the edited mask survives";
  EXPECT_EQ(after[0], (Rgba{stored[0][0], stored[0][1], stored[0][2], 0})) << "the stored colour is back";
  EXPECT_GT(changedColours(stored, after), 50u) << "and the text is drawn over it";

  // Without standAlone a second drawing lands on top of the first.
  const auto once = after;
  // The image already shows the text, so its half-transparent parts are laid on twice and the
  // colours change once more.
  KPTextData::renderLayerTextStandAlone(*layer, false);
  EXPECT_GT(changedColours(once, testsupport::pixelsOf(layer->image())), 0u);
}

TEST_F(TextLayerTest, AMergeStoresTheTextsAndItsUndoBringsThemBackEditable) {
  const Value texts = Value::array({shadowedText("Merge", 0.6)});
  layer->setAttributes(Value::dictionary({{"textData", texts}}));
  KPTextData::drawTextItemsOnLayer(*layer);
  // Writes the texts to the layer's files before the merge, so that they are stored as well as
  // held in memory.
  layer->serializeAttributes();
  const auto shown = testsupport::pixelsOf(layer->image());
  const int sequence = layer->editSequence();

  KPTextData::mergeText(*layer);
  EXPECT_FALSE(layer->attributes().contains("textData"));
  EXPECT_EQ(layer->editSequence(), sequence + 1);
  const auto history = oZAppData::getAppData()->history();
  ASSERT_TRUE(history->currentAction());
  EXPECT_EQ(history->currentAction()->actionName(), "Merge Text");
  EXPECT_EQ(history->currentAction()->actionType(), KPAction::kImageEditFilter);
  // The stored image now shows the texts (within its JPEG's error).
  const auto stored = testsupport::storedPixelsOf(*layer);
  ASSERT_EQ(stored.size(), shown.size());
  // The image has 9600 pixels; fewer than 96 of them may be off by more than 40 in a channel.
  EXPECT_LT(changedColours(stored, shown, 40), shown.size() / 100);

  ASSERT_TRUE(history->undo());
  // The layer is asked for again after the undo, not taken from the fixture, whose pointer need
  // not be the current layer any more.
  const auto undone = oZAppData::getAppData()->getCurrentLayer();
  ASSERT_TRUE(undone && undone->textData());
  EXPECT_EQ(*undone->textData(), texts) << "the texts are editable again";
  EXPECT_EQ(undone->editSequence(), sequence);
  EXPECT_EQ(alphaOf(testsupport::pixelsOf(undone->image())), alphaOf(shown));
  EXPECT_LT(changedColours(testsupport::pixelsOf(undone->image()), shown, 4), shown.size() / 100);

  // Redoing the merge takes the editable texts away again.
  ASSERT_TRUE(history->redo());
  EXPECT_FALSE(oZAppData::getAppData()->getCurrentLayer()->hasText());
}
