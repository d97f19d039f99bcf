/*
 * Saves the current layer as a mask and reads the item back, both from its files and through
 * oZMaskLibrary. A test makes a layer current, builds a library object over the fixture's folder,
 * saves, and then inspects names, alpha and icon. Library objects over one folder share only what
 * is on disk: each lists what was there when it was built plus its own saves, so a new object is
 * needed to see everything. A failed save must leave the folder empty.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MaskLibraryFixture.h"
#include "core/oZImage8Bit.h"
#include "platform/imageio/ImageSource.h"

namespace fs = std::filesystem;

namespace {

using MaskSaveTest = MaskLibraryFixture;

}  // namespace

TEST_F(MaskSaveTest, SavedItemHoldsTheColourFileTheAlphaAndASmallBlurredIcon) {
  makeCurrentLayer(20, 10);
  auto layer = makeCurrentLayer(600, 200);
  // Both objects are built before either one saves. That is why the second still counts a single
  // item although the folder holds two.
  oZMaskLibrary older(library());
  oZMaskLibrary saving(library());
  ASSERT_TRUE(older.saveCurrentMask());
  ASSERT_TRUE(saving.saveCurrentMask());

  // The saving instance appends; a fresh listing puts the newest first.
  ASSERT_EQ(saving.getMaskItemCount(), 1);
  const std::string name = saving.itemNames().back();
  EXPECT_EQ(name.size(), 36u);
  EXPECT_EQ(name, [&] {
    std::string upper = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  }());
  oZMaskLibrary fresh(library());
  ASSERT_EQ(fresh.getMaskItemCount(), 2);
  EXPECT_EQ(fresh.itemNames().front(), name);

  const fs::path item = library() / name;
  EXPECT_EQ(treeOf(item), (std::vector<std::string>{"maskAlpha", "maskIcon.png", "maskImage.jpg"}));
  EXPECT_EQ(plat::FileUtils::readFile(item / "maskImage.jpg"),
            plat::FileUtils::readFile(*layer->getImagePathForRead()));

  const auto alpha = fresh.getMaskAtIndex(0);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->size(), (plat::Size{600, 200}));
  EXPECT_EQ(alpha->getPixelY(0, 5), 0);
  EXPECT_EQ(alpha->getPixelY(599, 5), 255);
  // The alpha rises from 0 at the left to 255 at column 599, so column 300 lies near 127.7.
  EXPECT_NEAR(alpha->getPixelY(300, 100), 127, 1);

  const auto icon = plat::imageio::ImageSource::createWithFile(item / "maskIcon.png");
  ASSERT_TRUE(icon);
  // The icon's longer side is 300, so 600 by 200 is halved.
  EXPECT_EQ(icon->pixelWidth(), 300);
  EXPECT_EQ(icon->pixelHeight(), 100);
  EXPECT_EQ(icon->properties().find("HasAlpha")->asBool(), true);
  EXPECT_EQ(fresh.currentMaskFolder(), item);
}

TEST_F(MaskSaveTest, IconAlphaIsBlurredAcrossAHardEdge) {
  makeCurrentLayer(600, 200, 0, true);
  oZMaskLibrary saving(library());
  ASSERT_TRUE(saving.saveCurrentMask());
  const auto icon = saving.getIconImageAtIndex(0);
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->pixelWidth(), 300);
  const int row = 50;
  EXPECT_EQ(icon->pixelAt(100, row).a, 0);
  EXPECT_EQ(icon->pixelAt(200, row).a, 255);
  // Unblurred, the edge would jump from 0 to 255 between two columns.
  int between = 0;
  // The layer's edge at column 300 falls at column 150 of the half-size icon, in the middle of
  // this range. The stored alpha checked below stays sharp.
  for (int x = 140; x < 160; ++x) {
    const int a = icon->pixelAt(x, row).a;
    if (a > 0 && a < 255) ++between;
  }
  EXPECT_GE(between, 2);
  const auto alpha = saving.getMaskAtIndex(0);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->getPixelY(299, 5), 0);
  EXPECT_EQ(alpha->getPixelY(300, 5), 255);
}

// The icon is only ever scaled down here: 40 by 30 is under the limit and stays as it is.
TEST_F(MaskSaveTest, SmallLayerKeepsItsSizeInTheIcon) {
  makeCurrentLayer(40, 30);
  oZMaskLibrary saving(library());
  ASSERT_TRUE(saving.saveCurrentMask());
  const auto icon = saving.getIconImageAtIndex(0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixelWidth(), 40);
  EXPECT_EQ(icon->pixelHeight(), 30);
}

TEST_F(MaskSaveTest, FailedSaveAnswersNoAndLeavesNothing) {
  oZMaskLibrary saving(library());
  EXPECT_FALSE(saving.saveCurrentMask());  // no layer

  auto layer = makeCurrentLayer(30, 20);
  fs::remove(*layer->getImagePathForRead());  // the colour file is gone
  EXPECT_FALSE(saving.saveCurrentMask());
  EXPECT_EQ(saving.getMaskItemCount(), 0);
  // An item count of 0 would not reveal a half-written folder, so the directory itself is checked
  // too.
  EXPECT_TRUE(treeOf(library()).empty());
}
