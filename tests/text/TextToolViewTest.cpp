// The text tool view on the Tools page: opening, selection, the host's
// buttons, the undo records and their replay, list and view forms on a
// turned layer, and the text image.

#include <cmath>
#include <numbers>

#include "platform/gpu/Texture.h"
#include "platform/graphics/BitmapContext.h"
#include "text/TextToolFixture.h"

using texttooltest::store;
using texttooltest::text;
using texttooltest::wordsOf;

namespace {

// The text image's bytes equal the first `count` items drawn once each.
bool textImageHoldsExactly(KPTextRenderView& view, size_t count) {
  // Draws the first `count` items of the list into a fresh bitmap of the texture's size and
  // compares the pixels byte for byte. One item too many, one missing or one drawn twice over
  // itself can all change the bytes. `count` must not exceed the size of the list, since the items
  // are read by index without a check.
  const auto image = view.textImage();
  const auto& texture = *image->texture();
  const int width = int(texture.width());
  const int height = int(texture.height());
  auto expected = plat::graphics::BitmapContext::create(
      width, height,
      {.kind = plat::graphics::BitmapKind::PremultipliedLast, .origin = plat::graphics::Origin::BottomLeft});
  // The context starts at the bottom left, so these two calls together map y to height - y: in an
  // image 100 high, y 10 goes to 90. Their order matters, because the reverse would give -y -
  // height and put every item outside the bitmap.
  expected->scaleBy(1, -1);
  expected->translateBy(0, -height);
  // List order is bottom to top, so a later item covers an earlier one where they overlap.
  for (size_t i = 0; i < count; ++i)
    KPTextData::applyTextOnContextOnBuffer(*view.shapeList()[i], *expected, true);
  const uint8_t* actual = image->rawData();
  // Rows are compared one at a time because the texture and the bitmap may pad their rows
  // differently. Just the width * 4 bytes of pixels count.
  for (int y = 0; y < height; ++y)
    if (!std::equal(actual + size_t(y) * texture.cpuBytesPerRow(),
                    actual + size_t(y) * texture.cpuBytesPerRow() + size_t(width) * 4,
                    expected->data().data() + size_t(y) * size_t(expected->bytesPerRow())))
      return false;
  return true;
}

// Counts the pixels whose alpha, the fourth of four bytes, is above zero. A result of 0 means that
// the text image is blank, whatever the list holds.
size_t coveredPixels(KPTextRenderView& view) {
  const auto image = view.textImage();
  const auto& texture = *image->texture();
  const uint8_t* bytes = image->rawData();
  size_t covered = 0;
  for (uint32_t y = 0; y < texture.height(); ++y)
    for (uint32_t x = 0; x < texture.width(); ++x)
      covered += bytes[y * texture.cpuBytesPerRow() + x * 4 + 3] > 0;
  return covered;
}

}  // namespace

TEST_F(TextToolScreenTest, ALayerWithoutTextOpensWithOneDefaultItemThatUndoRemoves) {
  presentTextSession();
  ASSERT_TRUE(startText());
  const auto v = view();
  ASSERT_TRUE(v);
  ASSERT_EQ(v->shapeList().size(), 1U);
  EXPECT_EQ(v->shapeList().back()->text(), "Double tap to edit");
  EXPECT_TRUE(v->isShapeSelected());
  EXPECT_FALSE(v->zoomEnabled());
  // The default item is filed as an add, which is why a single undo can empty the list.
  ASSERT_EQ(v->undoQueue().size(), 1U);
  EXPECT_EQ(v->undoQueue().back()->actionType(), KPTextAction::kAdd);
  EXPECT_TRUE(filter()->supportsUndoRedo());
  EXPECT_EQ(coveredPixels(*v), 0U) << "the selected item is not in the text image";
  screenshot("text_selected_item");

  page()->undo();
  EXPECT_TRUE(v->shapeList().empty());
  EXPECT_FALSE(v->isShapeSelected());
  // Redoing the add must select the item again as well as put it back in the list.
  page()->redo();
  ASSERT_EQ(v->shapeList().size(), 1U);
  EXPECT_TRUE(v->isShapeSelected());
  page()->toolbarCancel();
  settle();
}

// Selecting an item moves it to the end of the list, which is the top, and the record keeps the
// index it came from. Opening selects C at index 2, where it already stands. The later tap selects
// A at index 0, and the order changes from A, B, C to B, C, A.
TEST_F(TextToolScreenTest, ThreeItemsOpenWithTheLastSelectedAndItsSelectRecordUndoesAndRedoes) {
  presentTextSession(oZBlendInfoMakeDefault(),
                     {text("A", {0.3, 0.25}), text("B", {0.5, 0.5}), text("C", {0.7, 0.75})});
  ASSERT_TRUE(startText());
  const auto v = view();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(v->getCurrentTextData()->text(), "C");
  ASSERT_EQ(v->undoQueue().size(), 1U);
  EXPECT_EQ(v->undoQueue().back()->actionType(), KPTextAction::kSelect);
  EXPECT_EQ(v->undoQueue().back()->objectIndex(), 2);
  // The selected item is left out of the text image, so of three items just A and B are in it.
  EXPECT_TRUE(textImageHoldsExactly(*v, 2));
  screenshot("text_three_items_one_selected");

  // Undoing this record puts C back at index 2, which is the top already, so neither the order nor
  // the current item changes.
  page()->undo();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(v->getCurrentTextData()->text(), "C");
  page()->redo();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"A", "B", "C"}));

  // After C is accepted, a tap on A selects it and puts it on top.
  v->invokeShapeAccepted();
  EXPECT_FALSE(v->isShapeSelected());
  EXPECT_TRUE(v->zoomEnabled());
  // With nothing selected, the image takes in C too, so all three items are drawn.
  EXPECT_TRUE(textImageHoldsExactly(*v, 3));
  EXPECT_FALSE(v->customButtonPressed(2)) << "delete with nothing selected";
  // The item's place is given in fractions of the layer, while a tap needs a point of the view.
  const auto a = KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint({0.3, 0.25});
  ASSERT_TRUE(a);
  tapAt(*a);
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(v->getCurrentTextData()->text(), "A");
  // The index is the one A had before the tap. An undo needs it to put A back below B and C.
  EXPECT_EQ(v->undoQueue().back()->objectIndex(), 0);
  EXPECT_TRUE(textImageHoldsExactly(*v, 2));
  accept();
  const auto stored = photo->textData();
  // The size is checked before the third element is read. The stored array keeps the list's order,
  // so A comes last as the top item.
  ASSERT_TRUE(stored && stored->size() == 3);
  EXPECT_EQ(KPTextData::fromData((*stored->getArray())[2])->text(), "A");
}

// The queue holds three records here: the default item's add, the second add and the move. Each
// undo must take back one step, and each redo must replay one with the values it had at that time.
TEST_F(TextToolScreenTest, AddMoveUndoTwiceRedoTwice) {
  presentTextSession();
  ASSERT_TRUE(startText());
  const auto v = view();
  // Without snapping, the drag's end is not pulled to another position.
  store()->setTextToolEnableSnap(false);
  page()->rightButton2Tapped();
  ASSERT_EQ(v->shapeList().size(), 2U);
  EXPECT_TRUE(textImageHoldsExactly(*v, 1)) << "the earlier item once";
  // The centre is copied as a value, since the drag and the undo change the item in the list.
  const plat::Point added = v->shapeList().back()->center();
  dragBy(selectedCentre(), {3, 2}, 10);
  const plat::Point moved = v->shapeList().back()->center();
  ASSERT_NE(moved, added);
  EXPECT_EQ(v->undoQueue().back()->actionType(), KPTextAction::kTransform);

  page()->undo();
  EXPECT_EQ(v->shapeList().back()->center(), added);
  page()->undo();
  EXPECT_EQ(v->shapeList().size(), 1U);
  page()->redo();
  ASSERT_EQ(v->shapeList().size(), 2U);
  // The first redo replays the add alone, so the item returns to where it was added and not to
  // where it was dragged.
  EXPECT_EQ(v->shapeList().back()->center(), added);
  page()->redo();
  EXPECT_EQ(v->shapeList().back()->center(), moved);
  // The list item and the item being edited are checked separately, as a replay has to bring both
  // to the same place.
  EXPECT_EQ(v->getCurrentTextData()->center(), moved);
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolScreenTest, DeleteSelectsTheItemBelowAndUndoBringsTheDeletedBackOnTop) {
  presentTextSession(oZBlendInfoMakeDefault(), {text("A", {0.3, 0.3}), text("B", {0.6, 0.6})});
  ASSERT_TRUE(startText());
  const auto v = view();
  page()->leftButton3Tapped();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"A"}));
  EXPECT_EQ(v->getCurrentTextData()->text(), "A");
  // A is now the one item left and it is selected, so the text image is blank.
  EXPECT_EQ(coveredPixels(*v), 0U);
  page()->undo();
  EXPECT_EQ(wordsOf(v->shapeList()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(v->getCurrentTextData()->text(), "B");
  EXPECT_TRUE(textImageHoldsExactly(*v, 1));

  // Deleting both leaves an empty list, which the accept writes.
  page()->leftButton3Tapped();
  page()->leftButton3Tapped();
  EXPECT_TRUE(v->shapeList().empty());
  EXPECT_FALSE(v->isShapeSelected());
  accept();
  const auto stored = photo->textData();
  // An accepted empty list may be stored as no value or as an empty array; both pass.
  EXPECT_TRUE(!stored || stored->size() == 0);
}

// Undoing a change restores the item as it was before that change, also
// where the record before it belongs to another item or was dropped.
TEST_F(TextToolScreenTest, UndoingAChangeRestoresTheItemsOwnEarlierState) {
  presentTextSession(oZBlendInfoMakeDefault(), {text("A", {0.3, 0.3}), text("B", {0.6, 0.6})});
  ASSERT_TRUE(startText());
  const auto v = view();
  store()->setTextToolEnableSnap(false);

  // After a delete, A is selected without a record of its own.
  page()->leftButton3Tapped();
  // A duplicate is needed, because the drag may change the list's own item and the comparison
  // would then be with itself.
  const auto before = v->shapeList().back()->duplicate();
  dragBy(selectedCentre(), {2, 3}, 10);
  ASSERT_NE(v->shapeList().back()->center(), before->center());
  // The record before this move is the delete of B. Restoring from that record would give A the
  // content of B.
  page()->undo();
  EXPECT_TRUE(v->shapeList().back()->isEqual(*before)) << "A keeps its own content";
  EXPECT_EQ(v->getCurrentTextData()->text(), "A");

  // A change whose predecessor was undone and dropped.
  page()->undo();  // the delete
  page()->undo();  // the select record: B goes back to index 1
  ASSERT_TRUE(v->undoQueue().empty());
  // With the queue empty, no earlier record holds this state, so the undo below must get it from
  // the change's own record.
  const auto b = v->shapeList().back()->duplicate();
  store()->setTextToolColor(plat::graphics::Color{1, 0, 0, 1});
  v->paramsChanged();
  ASSERT_EQ(v->undoQueue().size(), 1U);
  EXPECT_EQ(v->undoQueue().back()->actionType(), KPTextAction::kStyle);
  v->paramsChanged();
  EXPECT_EQ(v->undoQueue().size(), 1U) << "a change that changes nothing files nothing";
  page()->undo();
  EXPECT_TRUE(v->shapeList().back()->isEqual(*b));
  EXPECT_EQ(v->shapeList().back()->text(), "B");
  page()->toolbarCancel();
  settle();
}

// A new item stands level on screen: in the list it is turned back by the
// layer's angle. No step adds the layer's angle twice.
TEST_F(TextToolScreenTest, OnATurnedLayerTheListKeepsTheAngleRelativeToTheLayer) {
  const float turn = float(30 * std::numbers::pi / 180);
  presentTextSession(classictest::placement(0.8, 0.1, turn));
  ASSERT_TRUE(startText());
  const auto v = view();
  store()->setTextToolEnableSnap(false);
  // Checks the same angle in three places. With a turn of 30 degrees, the list items and the
  // records hold -30 degrees, while the item being edited holds 0, because it is shown level.
  // Adding the layer's angle once too often in any step would shift one of them by 30 degrees.
  const auto expectListAngles = [&](const std::string& step) {
    SCOPED_TRACE(step);
    for (const auto& item : v->shapeList()) EXPECT_NEAR(item->angle(), -turn, 1e-6);
    for (const auto& record : v->undoQueue()) EXPECT_NEAR(record->textData()->angle(), -turn, 1e-6);
    EXPECT_NEAR(v->getCurrentTextData()->angle(), 0, 1e-6);
  };
  expectListAngles("opened");
  dragBy(selectedCentre(), {2, 1}, 10);
  expectListAngles("moved");
  page()->rightButton2Tapped();
  expectListAngles("added");
  // These undo the add and then the move, so the first item's record and its list entry are what
  // remains to be checked.
  page()->undo();
  page()->undo();
  expectListAngles("undone");
  page()->redo();
  page()->redo();
  expectListAngles("redone");

  // The layer shown alone: the default placement, the list angle.
  const plat::Point centre = v->shapeList().back()->center();
  // The view takes the switch when it draws.
  oZAppData::getAppData()->setViewOnlyLayer(true);
  v->setNeedsDisplay();
  screenshot("text_turned_layer_alone");
  // Shown alone, the layer is not turned, so the edited item takes the list's angle of -30 degrees
  // unchanged.
  EXPECT_NEAR(v->getCurrentTextData()->angle(), -turn, 1e-6);
  oZAppData::getAppData()->setViewOnlyLayer(false);
  v->setNeedsDisplay();
  screenshot("text_turned_layer");
  EXPECT_NEAR(v->getCurrentTextData()->angle(), 0, 1e-6);
  EXPECT_EQ(v->shapeList().back()->center(), centre) << "switching the view leaves the item in place";
  page()->toolbarCancel();
  settle();
}

TEST_F(TextToolScreenTest, TheSnapButtonTogglesTheStoreAndItsImageFollows) {
  presentTextSession();
  ASSERT_TRUE(startText());
  // This name also shows that snapping is on when the test starts, so the tap below must switch it
  // off.
  EXPECT_EQ(filter()->customRightButton1(), "transformSectionSnapToEdgeOn");
  EXPECT_EQ(filter()->customRightButton1Label(), "Snap");
  EXPECT_EQ(filter()->customLeftButton3(), "deleteBin");
  EXPECT_EQ(filter()->customRightButton2(), "add");
  page()->rightButton1Tapped();
  EXPECT_FALSE(store()->textToolEnableSnap());
  EXPECT_EQ(filter()->customRightButton1(), "transformSectionSnapToEdgeOff");
  page()->toolbarCancel();
  settle();
  EXPECT_FALSE(store()->textToolEnableSnap()) << "the store keeps it after the tool closed";
}

TEST_F(TextToolScreenTest, APendingAcceptanceIsDroppedWhenTheHostTakesTheList) {
  presentTextSession();
  ASSERT_TRUE(startText());
  const auto v = view();
  // A tap on the selected item does not accept it at once but leaves an acceptance pending.
  tapAt(selectedCentre());
  ASSERT_TRUE(v->hasPendingAcceptance());
  // The list is copied before the accept, to be compared afterwards with both the view's list and
  // the photo's stored value.
  const auto taken = v->getEditedText();
  accept();
  EXPECT_FALSE(v->hasPendingAcceptance());
  // Gives a pending acceptance that was not dropped the time to fire and clear the selection.
  settle(0.5);
  EXPECT_TRUE(v->isShapeSelected()) << "nothing changed the taken items";
  EXPECT_EQ(v->getEditedText(), taken);
  ASSERT_TRUE(photo->textData());
  EXPECT_EQ(*photo->textData(), plat::Value(plat::Value::Array(taken.begin(), taken.end())));
}
