/*
 * Runs the strip of photo albums on a test screen against libraries described in JSON, and checks
 * its list, its selection, its cells and its reports to the delegate. Each test sets up its
 * library first and then calls makeStrip, which waits for the album list to arrive. Thumbnails and
 * exact counts come later than the list, so the tests poll for them. Cells are looked up again by
 * item at each use, because scrolling can hand a cell to another album.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "PhotosScreenFixture.h"
#include "io/photos/KPAlbum.h"
#include "io/photos/oZAlbumViewCell.h"
#include "io/photos/oZPhotoAlbumListDelegate.h"
#include "io/photos/oZPhotoAlbumListView.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using plat::Rect;
using plat::ui::IndexPath;

namespace {

class RecordingListDelegate : public oZPhotoAlbumListDelegate {
 public:
  void photoAlbumSelected(int64_t index) override { chosen.push_back(index); }
  std::vector<int64_t> chosen;
};

class AlbumListTest : public PhotosScreenFixture {
 protected:
  std::shared_ptr<oZPhotoAlbumListView> makeStrip() {
    auto strip = plat::ui::View::make<oZPhotoAlbumListView>(Rect{0, 557, 375, 110});
    strip->setDelegate(delegate);
    screen->view()->addSubview(strip);
    // The optional separates a list that has not arrived from one that arrived empty, so a strip
    // without albums passes too. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_TRUE(waitUntil([&] { return strip->albums().has_value(); }));
    driver->advance(0.3);
    return strip;
  }
  std::shared_ptr<oZAlbumViewCell> cellAt(const oZPhotoAlbumListView& strip, int64_t item) {
    return std::dynamic_pointer_cast<oZAlbumViewCell>(
        strip.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(item, 0)));
  }
  std::vector<int64_t> selectedItems(const oZPhotoAlbumListView& strip) {
    std::vector<int64_t> items;
    for (const auto& path : strip.collectionView()->indexPathsForSelectedItems()) items.push_back(path.item);
    return items;
  }

  std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
};

TEST_F(AlbumListTest, OneRowOfAlbumsEightPointsApartFirstSelectedTapsReported) {
  std::string albums;
  // Each album holds a single asset, which is why the count label below reads "1".
  for (int i = 0; i < 6; ++i) {
    albums += (i ? "," : "") + std::string(R"({"id": "a)") + std::to_string(i) + R"(", "title": "Trip )" +
              std::to_string(i) + R"(", "assets": ["p)" + std::to_string(i) + "\"]}";
  }
  useLibrary(R"({"assets": [)" + assetsJson("p", 6) + R"(], "albums": [)" + albums + "]}");
  auto strip = makeStrip();
  ASSERT_EQ(strip->albums()->size(), 10u);  // all photos, favourites, six trips, selfies, screenshots
  EXPECT_EQ(selectedItems(*strip), (std::vector<int64_t>{0}));
  // Two smart albums come first, so the trips start at item 2.
  const auto first = cellAt(*strip, 2);
  const auto second = cellAt(*strip, 3);
  EXPECT_EQ(first->frame().y(), second->frame().y());
  EXPECT_EQ(second->frame().x() - first->frame().maxX(), oZPhotoAlbumListView::kLineSpacing);
  EXPECT_EQ(first->titleLabel()->text(), "Trip 0");
  EXPECT_EQ(first->infoLabel()->text(), "1");
  // Looks the cell up on every poll, so the check follows item 2 even if its cell is replaced
  // meanwhile.
  EXPECT_TRUE(waitUntil([&] { return !cellAt(*strip, 2)->imageView1()->image().isEmpty(); }));
  // With one asset there is nothing for the second picture, so it stays transparent.
  EXPECT_EQ(cellAt(*strip, 2)->imageView2()->alpha(), 0);
  EXPECT_FALSE(cellAt(*strip, 0)->gradientLayer()->isHidden());
  EXPECT_TRUE(first->gradientLayer()->isHidden());
  screenshot("photos_album_strip");

  driver->tapView(*cellAt(*strip, 3));
  // The report carries the item's place in the whole strip, smart albums included, and not its
  // place among the trips.
  EXPECT_EQ(delegate->chosen, (std::vector<int64_t>{3}));
}

TEST_F(AlbumListTest, AnOpenedSmartAlbumShowsItsExactCountAndStaysSelected) {
  useLibrary(R"({"assets": [)" + assetsJson("p", 3) + "]}");
  auto strip = makeStrip();
  strip->reloadAlbumsAndSelect(1);
  ASSERT_TRUE(waitUntil([&] { return selectedItems(*strip) == std::vector<int64_t>{1}; }));
  // The label stays blank until the album's assets have been fetched, so an unknown count is not
  // shown as zero.
  EXPECT_EQ(cellAt(*strip, 1)->infoLabel()->text(), "");
  // Atomic because the result block may run on another thread while the test polls.
  std::atomic<bool> fetched{false};
  strip->albums()->at(1)->queryAssetsWithResultBlock([&](const auto&, const auto&) { fetched = true; });
  ASSERT_TRUE(waitUntil([&] { return fetched && cellAt(*strip, 1)->infoLabel()->text() == "0"; }));
  EXPECT_EQ(selectedItems(*strip), (std::vector<int64_t>{1}));
}

TEST_F(AlbumListTest, NoAlbumsLeaveAnEmptyStripWithNothingSelected) {
  // Without access the library answers no collection at all.
  useLibrary(R"({"authorization": "denied", "authorizationOnRequest": "denied", "assets": []})");
  auto strip = makeStrip();
  EXPECT_TRUE(strip->albums()->empty());
  EXPECT_TRUE(selectedItems(*strip).empty());
  // Asks for item 0 of an empty list, which must select nothing.
  strip->reloadAlbumsAndSelect(0);
  driver->advance(0.2);
  EXPECT_TRUE(selectedItems(*strip).empty());
}

TEST_F(AlbumListTest, LateThumbnailsNeverLandInAReusedCell) {
  std::string assets;
  std::string albums;
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    // The red value names the album, 20 * i, and at most 220 it fits a byte. The delay of 0.4
    // keeps requests open while the strip is scrolled.
    assets += (i ? "," : "") + std::string(R"({"id": "t)") + n +
              R"(", "width": 20, "height": 20, "delay": 0.4,
               "color": [)" +
              std::to_string(20 * i) + R"(, 10, 10, 255], "created": )" + n + "}";
    // Two-digit titles keep alphabetical and numeric order the same.
    albums += (i ? "," : "") + std::string(R"({"id": "a)") + n + R"(", "title": "Album )" +
              (i < 10 ? "0" : "") + n + R"(", "assets": ["t)" + n + "\"]}";
  }
  useLibrary(R"({"assets": [)" + assets + R"(], "albums": [)" + albums + "]}");
  auto strip = makeStrip();
  strip->collectionView()->setContentOffset({700, 0});
  // Shorter than the 0.4 delay, so cells are reused while their first requests are still open. The
  // 2 further down then let all of them finish.
  driver->advance(0.1);
  strip->collectionView()->setContentOffset({1100, 0});
  driver->advance(2);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& path : strip->collectionView()->indexPathsForVisibleItems()) {
      // Items 2 to 13 are the twelve albums; the smart ones around them are not waited for.
      if (cellAt(*strip, path.item)->imageView1()->image().isEmpty() && path.item >= 2 && path.item < 14)
        return false;
    }
    return true;
  }));
  for (const auto& path : strip->collectionView()->indexPathsForVisibleItems()) {
    if (path.item < 2 || path.item >= 14) continue;  // the smart albums
    const auto& image = cellAt(*strip, path.item)->imageView1()->image();
    // Item 7 shows album 5, so red must be 20 * 5 = 100. A late picture from another album would
    // differ by at least 20.
    EXPECT_EQ(image.pixelAt(image.pixelWidth() / 2, image.pixelHeight() / 2).r, 20 * (path.item - 2))
        << path.item;
  }
}

}  // namespace
