/*
 * Tests the photo grid at two levels: its pure geometry, with tables of widths and rectangles, and
 * the live view, filled from a JSON library. For the live tests showAlbum queries the albums,
 * hands one to a new grid and returns once its assets are fetched. The tests then scroll or tap
 * the collection view and read back cells, preheated areas or the delegate's record. The
 * remembered scroll position is static on the grid class and so does not belong to one grid.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PhotosScreenFixture.h"
#include "io/photos/KPAlbum.h"
#include "io/photos/YBGridViewCell.h"
#include "io/photos/oZPhotoBrowserViewDelegate.h"
#include "io/photos/oZPhotoGridView.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/ui/ImageView.h"

using plat::Rect;
using plat::ui::IndexPath;

namespace {

// Records the identifiers of picked assets in order, so a test can compare them as plain strings.
// The originating view is ignored.
class RecordingBrowserDelegate : public oZPhotoBrowserViewDelegate {
 public:
  void assetSelectedFromView(const std::shared_ptr<const plat::photos::Asset>& asset,
                             plat::ui::View*) override {
    picked.push_back(asset->localIdentifier());
  }
  void photoBrowserViewCancelled() override { ++cancels; }
  std::vector<std::string> picked;
  int cancels = 0;
};

TEST(PhotoGridGeometry, ColumnsAndGapsFollowTheWidth) {
  struct Row {
    double width;
    bool phone;
    int columns;
    double side;
    double lineSpacing;
  };
  // The rows all fit one rule: the side is the largest whole number that leaves gaps of at least
  // 2, and the rest is shared among the gaps. At 375 with four columns, (375 - 6) / 4 is 92.25, so
  // the side is 92 and the 7 points left over make three gaps of 7/3.
  for (const Row& row : std::vector<Row>{{375, true, 4, 92, 7.0 / 3},
                                         {320, true, 4, 78, 8.0 / 3},
                                         {1024, false, 6, 169, 2},
                                         {768, false, 4, 190, 8.0 / 3},
                                         {200, false, 2, 99, 2}}) {
    const auto metrics = oZPhotoGridView::metricsForWidth(row.width, row.phone);
    EXPECT_EQ(metrics.columns, row.columns) << row.width;
    EXPECT_EQ(metrics.side, row.side) << row.width;
    EXPECT_NEAR(metrics.lineSpacing, row.lineSpacing, 1e-9) << row.width;
  }
}

TEST(PhotoGridGeometry, PreheatDifferenceIsTheUncoveredAndLeftBands) {
  struct Row {
    Rect oldRect;
    Rect newRect;
    std::vector<Rect> added;
    std::vector<Rect> removed;
  };
  // In the first row the old area spans y 0 to 200 and the new one 50 to 250, so 200 to 250 is
  // added and 0 to 50 removed. Lists are compared whole, so an extra empty band would fail too.
  const std::vector<Row> table{
      // Down: the band below is new, the band above is left.
      {{0, 0, 100, 200}, {0, 50, 100, 200}, {{0, 200, 100, 50}}, {{0, 0, 100, 50}}},
      // Up: the reverse.
      {{0, 100, 100, 200}, {0, 40, 100, 200}, {{0, 40, 100, 60}}, {{0, 240, 100, 60}}},
      // No overlap: whole rectangles.
      {{0, 0, 100, 200}, {0, 900, 100, 200}, {{0, 900, 100, 200}}, {{0, 0, 100, 200}}},
  };
  for (const Row& row : table) {
    const auto difference = oZPhotoGridView::computeDifferenceBetweenRects(row.oldRect, row.newRect);
    EXPECT_EQ(difference.added, row.added);
    EXPECT_EQ(difference.removed, row.removed);
  }
}

class PhotoGridTest : public PhotosScreenFixture {
 protected:
  std::shared_ptr<oZPhotoGridView> showAlbum(const std::string& manifest, size_t albumIndex = 0) {
    useLibrary(manifest);
    std::shared_ptr<KPAlbum> album;
    KPPhotoLibraryManager::shared()->queryAlbumsWithResultBlock(
        [&, albumIndex](const KPPhotoLibraryManager::Albums& list) {
          // The result is stored on the main queue, so waitUntil does not read the pointer while
          // another thread writes it. The list is captured by value because the block runs after
          // the callback, and its reference parameter, have ended. An index past the end makes
          // at() throw.
          plat::DispatchQueue::main().async([&, list, albumIndex] { album = list.at(albumIndex); });
        });
    // EXPECT is used because this helper returns a value, and a failing ASSERT would need a plain
    // return.
    EXPECT_TRUE(waitUntil([&] { return album != nullptr; }));
    auto grid = plat::ui::View::make<oZPhotoGridView>(screen->view()->bounds());
    grid->setDelegate(delegate);
    // The album and delegate are set before the reload, which starts the fetch awaited below.
    grid->setAlbum(album);
    screen->view()->addSubview(grid);
    grid->reloadPhotos();
    EXPECT_TRUE(
        waitUntil([&] { return static_cast<int64_t>(grid->fetchedAssets().count()) == album->count(); }));
    driver->advance(0.5);
    return grid;
  }

  // Gives null for an item that has no cell, such as one off screen; the wheel test relies on
  // this.
  std::shared_ptr<YBGridViewCell> cellAt(const oZPhotoGridView& grid, int64_t item) {
    return std::dynamic_pointer_cast<YBGridViewCell>(
        grid.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
  }

  std::shared_ptr<RecordingBrowserDelegate> delegate = std::make_shared<RecordingBrowserDelegate>();
};

TEST_F(PhotoGridTest, ShowsTheAlbumNewestFirstAndReportsTheTappedAsset) {
  auto grid = showAlbum(R"({"assets": [)" + assetsJson("p", 30) + "]}");
  EXPECT_EQ(cellAt(*grid, 0)->asset()->localIdentifier(), "p29");
  EXPECT_EQ(cellAt(*grid, 0)->frame().size, (plat::Size{92, 92}));
  EXPECT_FALSE(cellAt(*grid, 0)->imageView()->image().isEmpty());
  EXPECT_TRUE(cellAt(*grid, 0)->cloudIcon()->isHidden());
  screenshot("photos_grid_phone");
  driver->tapView(*cellAt(*grid, 1));
  EXPECT_EQ(delegate->picked, (std::vector<std::string>{"p28"}));
}

// An asset with 4 failures succeeds on the fifth request, while one with 5 has used up its
// requests by then. The newer asset, "fifth", is item 0.
TEST_F(PhotoGridTest, CloudThumbnailsAreAskedForAgainUpToFiveTimes) {
  auto grid = showAlbum(R"({"assets": [
      {"id": "gives-up", "width": 40, "height": 40, "cloudOnly": true, "failures": 5, "created": 1},
      {"id": "fifth", "width": 40, "height": 40, "cloudOnly": true, "failures": 4, "created": 2}]})");
  ASSERT_TRUE(waitUntil([&] { return !cellAt(*grid, 0)->imageView()->image().isEmpty(); }));
  EXPECT_EQ(cellAt(*grid, 0)->asset()->localIdentifier(), "fifth");
  // Leaves time for a further request, which would succeed and fill the cell if the grid asked a
  // sixth time.
  driver->advance(1);
  EXPECT_TRUE(cellAt(*grid, 1)->imageView()->image().isEmpty());
}

TEST_F(PhotoGridTest, PreheatingMovesOnlyAfterAThirdOfAScreen) {
  auto grid = showAlbum(R"({"assets": [)" + assetsJson("p", 400) + "]}");
  auto& collection = *grid->collectionView();
  const double height = collection.bounds().height();
  collection.setContentOffset({0, 0});
  grid->updateCachedAssets();
  const Rect first = grid->previousPreheatRect();
  // The preheated area is two screens high and starts half a screen above the visible part: for a
  // height of 600 at offset 0 it runs from -300 to 900.
  EXPECT_EQ(first, (Rect{0, -height / 2, collection.bounds().width(), 2 * height}));

  // A quarter of a screen is below the threshold of a third, so the old area must stay exactly as
  // it was.
  collection.setContentOffset({0, height / 4});
  grid->updateCachedAssets();
  EXPECT_EQ(grid->previousPreheatRect(), first);

  collection.setContentOffset({0, height * 6});
  grid->updateCachedAssets();
  EXPECT_EQ(grid->previousPreheatRect().y(), height * 6 - height / 2);
}

// The desktop's wheel scrolls the grid by whole steps and fine touchpad
// steps, never past its ends, and the rows it brings in are filled.
TEST_F(PhotoGridTest, TheWheelScrollsTheGridWithinItsEnds) {
  auto grid = showAlbum(R"({"assets": [)" + assetsJson("p", 200) + "]}");
  auto& collection = *grid->collectionView();
  const plat::Point over = driver->centerOfView(collection);
  // The starting offset is remembered instead of assuming 0, so the upper limit holds whatever
  // inset the collection has.
  const double top = collection.contentOffset().y;
  EXPECT_FALSE(cellAt(*grid, 40)) << "off screen at first";
  driver->wheel(over, {0, -10});
  driver->wheel(over, {0, -0.5});
  // A negative wheel value scrolls down, and the fractional turn adds to the whole ones: 10 + 0.5
  // steps.
  EXPECT_EQ(collection.contentOffset().y, top + 10.5 * plat::ui::DesktopInput::kWheelScrollStep);
  driver->advance(0.1);
  EXPECT_TRUE(cellAt(*grid, 40)) << "the rows scrolled in are made";
  driver->wheel(over, {0, 1000});
  EXPECT_EQ(collection.contentOffset().y, top);
  driver->wheel(over, {0, -1000});
  EXPECT_EQ(collection.contentOffset(), collection.maximumContentOffset());
}

TEST_F(PhotoGridTest, TheRememberedPositionReturnsAfterScrollToLastPosition) {
  auto grid = showAlbum(R"({"assets": [)" + assetsJson("p", 200) + "]}");
  auto& collection = *grid->collectionView();
  collection.setContentOffset({0, 940});
  // Setting the offset in code is not a user's scroll, so the test reports the end of the movement
  // itself; that call stores the position.
  grid->scrollViewDidEndDecelerating(collection);
  EXPECT_EQ(oZPhotoGridView::rememberedOffset(), (plat::Point{0, 940}));
  // Rows start 92 + 7/3 points apart on a grid 375 wide, so row 10 begins near 943 and row 9 is
  // still the top one at 940. Its first item is 9 * 4 = 36.
  EXPECT_EQ(oZPhotoGridView::rememberedTopItem(), 36);  // row 9 still shows its last 3 points

  collection.setContentOffset({0, 0});
  grid->scrollToLastPosition();
  grid->setNeedsLayout();
  // The offset is compared only after a layout pass, which the previous line asks for and this
  // step lets run.
  driver->advance(0.1);
  EXPECT_EQ(collection.contentOffset(), (plat::Point{0, 940}));
}

}  // namespace
