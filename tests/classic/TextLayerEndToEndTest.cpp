// Texts on a cut-out layer through the whole life of a session: drawn over
// the layer, written, reopened, undone and redone, merged and unmerged, and
// the merge question; each time the canvas shows the same picture and the
// layer keeps its mask.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "classic/ClassicFixture.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPActionTextEdit.h"
#include "platform/ui/AlertController.h"
#include "support/StackComposite.h"
#include "support/WrittenSession.h"
#include "text/KPTextData.h"
#include "uikit/YBBlurButton.h"

namespace {

// Takes texts on a soft-edged disc over a grey canvas through accept, reopen, undo, redo and
// merge, then through the answers to the merge question. The session is written first, the screen
// is shown over it and the history is started last; acceptTexts then files an edit as one step.
// The mask and the composites taken early in the test are the references that later states are
// compared with. The helpers work on whichever layer is current, so the disc has to stay the
// current one.
constexpr plat::Size kTextCanvas{240, 180};

// Orange, cut out: a cutOutDisc with a soft edge.
testsupport::Rgba cutOutDisc(int x, int y) {
  const double d = std::hypot(x - 80.0, y - 60.0);
  // Opaque up to 52 pixels from the centre and clear from 58 on; at 55 the alpha is 0.5, stored as
  // 128. The disc thus ends inside its 160 x 120 picture.
  const double alpha = std::clamp((58.0 - d) / 6.0, 0.0, 1.0);
  return {240, 140, 30, uint8_t(std::lround(alpha * 255))};
}

// The centre is a fraction of the layer, not pixels. `style` runs last, so it can override the
// defaults set here; being a plain function pointer, it takes only lambdas without captures.
plat::Value textItem(const char* string, plat::Point center, void (*style)(KPTextData&)) {
  KPTextData item;
  item.setText(string);
  item.setCenter(center);
  item.setScale(0.45);
  item.setTextColor({1, 1, 1, 1});
  style(item);
  return item.getData();
}

plat::Value threeTextItems() {
  return plat::Value::array({
      textItem("Shadow", {0.5, 0.25},
               [](KPTextData& t) {
                 t.setShadowOpacity(0.9);
                 t.setShadowOffset({0.6, 0.6});
               }),
      textItem("Outline", {0.5, 0.5},
               [](KPTextData& t) {
                 t.setOutlineWidth(-4);
                 t.setOutlineColor({0.1, 0.1, 0.6, 1});
                 t.setAngle(-0.2);
               }),
      textItem("Round and\nround", {0.5, 0.78},
               [](KPTextData& t) {
                 t.setCurvature(0.4);
                 t.setTextTextureIndex(2);
               }),
  });
}

std::vector<uint8_t> maskOf(const std::shared_ptr<KPLayer>& layer) {
  std::vector<uint8_t> alpha;
  for (const auto& p : testsupport::pixelsOf(layer->image())) alpha.push_back(p[3]);
  return alpha;
}

// Largest channel difference of two composites, and the share of pixels
// that differ by more than `tolerance`.
struct CanvasDifference {
  int largest = 0;
  double shareBeyond = 0;
};

// Counts single channel values, four to a pixel: on the 240 x 180 canvas a share of 0.01 means
// 1728 of 172800. The sizes come from `a` alone, so `b` must have the same ones.
CanvasDifference canvasDifference(const oZImage& a, const oZImage& b, int tolerance) {
  CanvasDifference d;
  const size_t bytes = size_t(a.width()) * size_t(a.height()) * 4;
  size_t beyond = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const int step = std::abs(int(a.pixelArray()[i]) - int(b.pixelArray()[i]));
    d.largest = std::max(d.largest, step);
    beyond += step > tolerance;
  }
  d.shareBeyond = double(beyond) / double(bytes);
  return d;
}

class TextLayerEndToEndTest : public ClassicScreenTest {
 protected:
  // The screen and its driver go first, while the session they show is still open.
  void TearDown() override {
    screen.reset();
    driver.reset();
    testsupport::closeWrittenSession();
    ClassicScreenTest::TearDown();
  }

  // A grey canvas under a cut-out orange disc, written as a session.
  void presentSession() {
    startDriver();
    testsupport::openWrittenSession();
    const auto grey = [](int, int) { return testsupport::Rgba{90, 100, 110, 255}; };
    testsupport::addWrittenLayer(testsupport::paintedImage(240, 180, grey), oZBlendInfoMakeDefault());
    // Added last, so this is the layer that cutOut() finds as the current one.
    testsupport::addWrittenLayer(testsupport::paintedImage(160, 120, cutOutDisc),
                                 classictest::placement(0.6, 0.2));
    showScreen();
    testsupport::startHistory();
    settle();
  }

  static std::shared_ptr<KPLayer> cutOut() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<oZImage> canvas() {
    return testsupport::screenComposite(*oZAppData::getAppData()->getLayerStack(), kTextCanvas);
  }
  static std::shared_ptr<KPActionHistory> history() { return oZAppData::getAppData()->history(); }

  // As the text tool's accept files an edit: the texts drawn over the layer,
  // the stack written, one "Text edit" step.
  static void acceptTexts(const plat::Value& items) {
    const auto layer = cutOut();
    // Read before the new texts replace it: the step needs both states, the old one for undo and
    // the new one for redo.
    const auto old = layer->textData();
    layer->setTextData(items);
    KPTextData::drawTextItemsOnLayer(*layer);
    oZAppData::getAppData()->getLayerStack()->serialize();
    layer->drawCompletedOnLayer();
    history()->addAction(std::make_shared<KPActionTextEdit>(*layer, old, layer->textData()));
  }

  // The canvas as expected within rounding, or, for stored texts, within
  // what their JPEG colour file keeps: coloured edges lose some colour.
  enum class Stored { Exact, AsJpeg };
  void expectCanvas(const oZImage& expected, Stored stored, const char* when) {
    const auto shown = canvas();
    ASSERT_TRUE(shown) << when;
    const bool jpeg = stored == Stored::AsJpeg;
    // A step of up to 4 counts as rounding, and fewer than 0.2% of the values may exceed it; for
    // JPEG colours the step is 40 and the share 1%. A small share is allowed, rather than none,
    // because text edges can be far off in a few places.
    const CanvasDifference d = canvasDifference(*shown, expected, jpeg ? 40 : 4);
    EXPECT_LT(d.shareBeyond, jpeg ? 0.01 : 0.002) << when << ": largest difference " << d.largest;
  }

  // The canvas drawn afresh, then the screen.
  void canvasShot(const std::string& name) {
    EXPECT_FALSE(screen->pauseRender());
    // The count taken before the request proves that a new frame was drawn, so the screenshot
    // can't show a stale one.
    const int before = screen->renderCount();
    KPDataUIInterface::getDataUIInterface()->setNeedsRender(true);
    settle(0.2);
    EXPECT_GT(screen->renderCount(), before);
    screenshot(name);
  }

  void tapUndo() {
    driver->tapView(*screen->rowButton(0));
    settle(0.5);
  }
  void tapRedo() {
    driver->tapView(*screen->rowButton(1));
    settle(0.5);
  }

  // Null when the topmost controller is something other than an alert, which is how a test checks
  // that no question is shown.
  std::shared_ptr<plat::ui::AlertController> shownAlert() const {
    return std::dynamic_pointer_cast<plat::ui::AlertController>(
        plat::ui::ViewController::topMostController());
  }
};

}  // namespace

TEST_F(TextLayerEndToEndTest, ThreeTextsOnACutOutLayerSurviveReopenUndoRedoAndMerge) {
  presentSession();
  ASSERT_TRUE(cutOut());
  const auto mask = maskOf(cutOut());
  const auto plain = canvas();
  ASSERT_TRUE(plain);

  acceptTexts(threeTextItems());
  settle();
  const auto withTexts = canvas();
  ASSERT_TRUE(withTexts);
  EXPECT_EQ(maskOf(cutOut()), mask) << "the texts leave the mask alone";
  // Without this, texts that never appeared would let the later comparisons with `withTexts` pass.
  EXPECT_GT(canvasDifference(*withTexts, *plain, 8).shareBeyond, 0.01) << "the texts show";
  canvasShot("text_layer_three_texts_phone");

  reopenLastSession();
  ASSERT_TRUE(cutOut() && cutOut()->hasText());
  EXPECT_EQ(*cutOut()->textData(), threeTextItems());
  EXPECT_EQ(maskOf(cutOut()), mask);
  expectCanvas(*withTexts, Stored::Exact, "reopened");
  canvasShot("text_layer_reopened_phone");

  // The history was read back with the session, so this undoes a step filed before the reopen.
  tapUndo();
  EXPECT_FALSE(cutOut()->hasText());
  EXPECT_EQ(maskOf(cutOut()), mask);
  expectCanvas(*plain, Stored::Exact, "undone after the reopen");
  tapRedo();
  EXPECT_TRUE(cutOut()->hasText());
  EXPECT_EQ(maskOf(cutOut()), mask);
  expectCanvas(*withTexts, Stored::Exact, "redone");

  // The merge stores the texts as pixels (its colour file is a JPEG).
  KPTextData::mergeText(*cutOut());
  settle();
  EXPECT_FALSE(cutOut()->attributes().contains("textData"));
  EXPECT_EQ(history()->currentAction()->actionName(), "Merge Text");
  // Still exact, since the layer in memory holds the drawn pixels; only the reopen below reads
  // them from the JPEG.
  expectCanvas(*withTexts, Stored::Exact, "merged");
  reopenLastSession();
  EXPECT_FALSE(cutOut()->hasText());
  EXPECT_EQ(maskOf(cutOut()), mask);
  expectCanvas(*withTexts, Stored::AsJpeg, "merged and reopened");
  tapUndo();
  ASSERT_TRUE(cutOut()->hasText()) << "undoing the merge gives the texts back editable";
  EXPECT_EQ(*cutOut()->textData(), threeTextItems());
  EXPECT_EQ(maskOf(cutOut()), mask);
  expectCanvas(*withTexts, Stored::Exact, "merge undone");
  // The redo brings back the stored merged pixels, hence the wider JPEG tolerance, while the undo
  // above redrew the texts from their data.
  tapRedo();
  EXPECT_FALSE(cutOut()->hasText());
  expectCanvas(*withTexts, Stored::AsJpeg, "merge redone");
  canvasShot("text_layer_merged_phone");
}

TEST_F(TextLayerEndToEndTest, TheMergeQuestionAnswersNoTextCancelDeleteOrMerged) {
  presentSession();
  std::vector<int> answers;
  const auto record = [&answers](int answer) { answers.push_back(answer); };
  // Checked without settling: with no texts the callback has to run within the call itself.
  KPTextData::confirmMergeText(record);
  EXPECT_EQ(answers, std::vector<int>{0}) << "no texts: answered at once";
  EXPECT_FALSE(shownAlert());

  acceptTexts(threeTextItems());
  // The merge comes last because it removes the texts, and each round needs them for the question
  // to appear.
  const std::pair<const char*, int> choices[] = {
      {"Cancel", 1}, {"Delete the text", 3}, {"Yes, merge it.", 2}};
  for (const auto& [choice, answer] : choices) {
    SCOPED_TRACE(choice);
    // Emptied each round, so the comparison below also catches a callback that runs twice.
    answers.clear();
    KPTextData::confirmMergeText(record);
    settle(0.4);
    const auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Merge Text");
    EXPECT_EQ(alert->message(), "This layer has text. Do you want to merge down the text?");
    ASSERT_EQ(alert->actions().size(), 3u);
    EXPECT_EQ(alert->actions()[0]->title(), "Yes, merge it.");
    EXPECT_EQ(alert->actions()[2]->style(), plat::ui::AlertActionStyle::Cancel);
    if (answer == 1) screenshot("text_merge_question_phone");
    alert->pressAction(alert->actionWithTitle(choice));
    settle(0.4);
    EXPECT_EQ(answers, std::vector<int>{answer});
    // Answer 3 only reports the choice: the texts are still on the layer afterwards, and removing
    // them is left to the caller.
    EXPECT_EQ(cutOut()->hasText(), answer != 2) << "only the merge removes the texts";
  }
  EXPECT_EQ(history()->currentAction()->actionName(), "Merge Text");
}
