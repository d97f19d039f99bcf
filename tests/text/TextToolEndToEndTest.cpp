// The Text feature from end to end on the classic Tools page: the default
// item edited in the entry dialog, moved, turned, pinched and snapped, items
// added and deleted, undone and redone, accepted as one history step that
// keeps the texts in the layer's attributes and leaves its image file alone;
// the step undone and the session reopened with the same canvas.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/KPActionHistory.h"
#include "platform/foundation/FileUtils.h"
#include "platform/graphics/FontRegistry.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "support/SourceTree.h"
#include "support/StackComposite.h"
#include "text/KPTextSettings.h"
#include "text/TextToolFixture.h"
#include "text/oZFontPickerViewController.h"
#include "text/oZTextPickerViewController.h"

using plat::Point;
using texttooltest::store;
using texttooltest::wordsOf;

namespace {

size_t historySteps() {
  const auto history = oZAppData::getAppData()->history();
  return history->undoList().size() + (history->currentAction() ? 1 : 0);
}

std::vector<testsupport::Rgba> canvas() {
  auto& stack = oZAppData::getAppData()->layerStack();
  const auto shown = testsupport::screenComposite(stack, stack.baseSize());
  if (!shown) return {};
  std::vector<testsupport::Rgba> pixels(size_t(shown->width() * shown->height()));
  std::memcpy(pixels.data(), shown->pixelArray(), pixels.size() * 4);
  return pixels;
}

// Channels that differ by more than one step; -1 for different sizes.
int offByMoreThanOne(const std::vector<testsupport::Rgba>& a, const std::vector<testsupport::Rgba>& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int off = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c) off += std::abs(int(a[i][c]) - int(b[i][c])) > 1;
  return off;
}

}  // namespace

TEST_F(TextToolScreenTest, EditMoveTurnPinchSnapAddDeleteUndoRedoAcceptThenUndoAndReopen) {
  presentTextSession();
  // The layer as its files give it back, as every undo and reopen reads it.
  ASSERT_TRUE(photo->reloadStoredColourKeepingAlpha());
  photo->drawCompletedOnLayer();
  const auto imageFile = photo->getImagePathForRead();
  ASSERT_TRUE(imageFile);
  const auto imageBytes = plat::FileUtils::readFile(*imageFile);
  const int32_t sequence = photo->editSequence();
  const size_t steps = historySteps();
  const auto before = canvas();
  ASSERT_FALSE(before.empty());

  ASSERT_TRUE(startText());
  const auto v = view();
  ASSERT_EQ(v->shapeList().size(), 1U);

  // The entry dialog, opened by a double tap inside the item.
  tapAt(selectedCentre());
  tapAt(selectedCentre(), 2);
  const auto dialog = oZTextPickerViewController::current();
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(driver->typeText("Vorandel"));
  dialog->accept();
  settle();
  EXPECT_EQ(v->shapeList().back()->text(), "Vorandel");

  // Move, turn by the right handle, pinch.
  const Point start = v->shapeList().back()->center();
  dragBy(selectedCentre(), {-3, -2}, 12);
  EXPECT_NE(v->shapeList().back()->center(), start);
  const plat::Rect box = v->getTextRectForTextData(*v->getCurrentTextData());
  const Point right{box.origin.x + box.size.width + KPTextRenderView::kRightHandleDistance,
                    box.origin.y + box.size.height / 2};
  dragBy(right, {0, 4}, 10);
  EXPECT_GT(v->shapeList().back()->angle(), 0.1) << "turned clockwise";
  const double scaleBefore = v->shapeList().back()->scale();
  const auto pinch = v->pinchRecognizer();
  for (const auto& [state, s] :
       {std::pair{plat::ui::GestureState::Began, 1.0}, std::pair{plat::ui::GestureState::Changed, 1.4},
        std::pair{plat::ui::GestureState::Ended, 1.4}}) {
    pinch->applyState(state);
    pinch->setScale(s);
    v->scale(*pinch);
  }
  EXPECT_NEAR(v->shapeList().back()->scale(), scaleBefore * 1.4, 1e-9);

  // Snap: the box centre dragged to 1.5 points off the canvas's vertical
  // centre line lands on it.
  const plat::Rect onScreen = KPDataUIInterface::getDataUIInterface()->getImageRectOnScreen();
  const double centreLine = onScreen.origin.x + onScreen.size.width / 2;
  const auto corners = v->computeVertices();
  const double boxCentre = (corners[0].x + corners[2].x) / 2;
  std::vector<Point> path(KPTextRenderView::kIgnoredMoves + 1, selectedCentre());
  path.push_back({path.back().x + centreLine + 1.5 - boxCentre, path.back().y});
  dragThrough(path);
  const auto snapped = v->computeVertices();
  EXPECT_NEAR((snapped[0].x + snapped[2].x) / 2, centreLine, 1e-3);
  screenshot("text_edited_item");

  // A curved look from the panel.
  store()->setTextToolCurvature(0.6f);
  v->paramsChanging();
  v->paramsChanged();
  settle(0.05);
  screenshot("text_curved_item");

  // Add, delete, add, undo, redo.
  page()->rightButton2Tapped();
  EXPECT_EQ(v->shapeList().size(), 2U);
  page()->leftButton3Tapped();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"Vorandel"}));
  page()->rightButton2Tapped();
  page()->undo();
  EXPECT_EQ(v->shapeList().size(), 1U);
  page()->redo();
  ASSERT_EQ(v->shapeList().size(), 2U);
  const auto edited = v->getEditedText();

  accept();
  EXPECT_FALSE(page()->isRunning());
  EXPECT_EQ(historySteps(), steps + 1);
  ASSERT_TRUE(photo->textData());
  EXPECT_EQ(*photo->textData(), plat::Value(plat::Value::Array(edited.begin(), edited.end())));
  EXPECT_EQ(plat::FileUtils::readFile(*imageFile), imageBytes) << "the image file is not rewritten";
  EXPECT_EQ(photo->editSequence(), sequence);
  const auto withTexts = canvas();
  EXPECT_GT(offByMoreThanOne(withTexts, before), 0) << "the texts show on the canvas";
  screenshot("text_after_accept");

  // The texts are in the layer's attributes file.
  photo->setTextData(std::nullopt);
  photo->deserializeAttributes();
  ASSERT_TRUE(photo->textData());
  EXPECT_EQ(*photo->textData(), plat::Value(plat::Value::Array(edited.begin(), edited.end())));

  page()->undo();
  EXPECT_FALSE(photo->hasText());
  const auto undone = canvas();
  EXPECT_EQ(offByMoreThanOne(undone, before), 0);
  application.reset();
  reopenLastSession();
  EXPECT_EQ(offByMoreThanOne(canvas(), undone), 0) << "the reopened session shows the same canvas";
}

// A font picked from the panel's font list draws the text on the canvas,
// here a Type 1 font (no OpenType tables), which once left only an empty
// selection box; the accepted layer shows the text too.
TEST_F(TextToolScreenTest, AFontPickedFromTheListDrawsTheText) {
  ASSERT_TRUE(
      plat::graphics::FontRegistry::addFontsFolder(testsupport::sourcePath("tests/text/fixtures/fonts")));
  presentTextSession();
  const auto before = canvas();
  ASSERT_TRUE(startText());
  const auto panel = std::dynamic_pointer_cast<KPTextSettings>(page()->toolSettings());
  ASSERT_TRUE(panel);
  panel->selectCategory(KPTextSettings::kFont);
  panel->systemFontOld();
  settle(0.3);
  const auto list = panel->fontPickerViewController();
  ASSERT_TRUE(list);
  const auto& names = oZFontPickerViewController::fillInFontNames();
  ASSERT_NE(std::find(names.begin(), names.end(), "VorandelBlocks-Bold"), names.end());
  panel->fontPickedFontName(*list, "VorandelBlocks-Bold");
  settle(0.3);
  EXPECT_EQ(view()->getCurrentTextData()->fontName(), "VorandelBlocks-Bold");
  screenshot("text_type1_font_picked");
  accept();
  EXPECT_GT(offByMoreThanOne(canvas(), before), 20) << "the text shows in the picked font";
}
