// The shape preview: where it draws and what it keeps.

#include <gtest/gtest.h>

#include "shapes/KPShapeData.h"
#include "shapes/KPShapeObject.h"
#include "shapes/KPShapePreview.h"
#include "support/EditorStateTest.h"

namespace {

using ShapePreviewTest = EditorStateTest;

// The expected numbers describe a square centred in the bounds: (60 - 34) / 2 = 13 and (40 - 34) /
// 2 = 3, so 3 points stay free above and below it.
TEST_F(ShapePreviewTest, APreviewSixtyByFortyDrawsIntoA34PointSquareAt13And3) {
  const plat::Rect square = KPShapePreview::drawingSquare({60, 40});
  EXPECT_EQ(square.origin, (plat::Point{13, 3}));
  EXPECT_EQ(square.size, (plat::Size{34, 34}));
}

TEST_F(ShapePreviewTest, KeepsItsOwnCopyOfTheShape) {
  const auto preview = plat::ui::View::make<KPShapePreview>(plat::Rect{0, 0, 60, 40});
  EXPECT_FALSE(preview->data());
  KPShapeData shape;
  shape.setStrokeWidth(4);
  preview->drawWithShapeData(shape);
  // Changed after the hand-over: a preview that only referred to the caller's shape would now
  // report 9.
  shape.setStrokeWidth(9);
  ASSERT_TRUE(preview->data());
  EXPECT_EQ(preview->data()->strokeWidth(), 4);
}

TEST_F(ShapePreviewTest, AShapeObjectsDuplicateHasItsOwnDictionary) {
  KPShapeObject object;
  object.shapeID = 5;
  object.params = plat::Value::dictionary({{"a", 1}});
  const auto copy = object.duplicate();
  // The original now has an empty dictionary, and the copy must still hold "a".
  object.params = plat::Value::dictionary();
  EXPECT_EQ(copy->shapeID, 5);
  EXPECT_TRUE(copy->params.contains("a"));
}

}  // namespace
