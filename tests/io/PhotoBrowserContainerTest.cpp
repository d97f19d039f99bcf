/*
 * Tests the screen that shows photo albums: which album it starts on, how it follows taps and
 * deletions, and what it shows while access is refused or limited. Each test loads a JSON library
 * with useLibrary, puts a container on screen with show() and reads the resulting views after the
 * driver has advanced. Albums and assets may arrive later than the views, so checks on the grid's
 * album wait through gridShows. The first-appearance flag and the remembered album index are
 * static, so SetUp puts both back before a test begins.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PhotosScreenFixture.h"
#include "core/oZSettings.h"
#include "io/photos/KPAlbum.h"
#include "io/photos/oZAlbumViewCell.h"
#include "io/photos/oZPhotoAlbumListView.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "io/photos/oZPhotoGridView.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using plat::ui::IndexPath;

namespace {

// The change at 30 deletes Bay while its grid is on screen. Before that the test advances the
// driver by 1.1 seconds plus its waits, which leaves time to choose the album first.
constexpr const char* kTwoAlbums = R"({
  "assets": [
    {"id": "a0", "width": 60, "height": 40, "color": [200, 40, 40, 255], "created": 1},
    {"id": "a1", "width": 60, "height": 40, "color": [40, 200, 40, 255], "created": 2},
    {"id": "b0", "width": 60, "height": 40, "color": [40, 40, 200, 255], "created": 3},
    {"id": "b1", "width": 60, "height": 40, "color": [200, 200, 40, 255], "created": 4}],
  "albums": [{"id": "A", "title": "Alps", "assets": ["a0", "a1"]},
             {"id": "B", "title": "Bay", "assets": ["b0", "b1"]}],
  "changes": [{"at": 30, "deleteAlbums": ["B"]}]
})";

class PhotoBrowserContainerTest : public PhotosScreenFixture {
 protected:
  void SetUp() override {
    PhotosScreenFixture::SetUp();
    // Both values outlive a container, so without these two calls a test's result would depend on
    // which tests ran before it.
    oZPhotoBrowserContainer::resetFirstAppearance();
    oZPhotoBrowserView::setRememberedAlbumIndex(0);
  }
  void TearDown() override {
    // The shared services outlive a test, and the refused-access test gives them a handler that
    // refers to one of its local variables.
    plat::ui::DesktopServices::shared().reset();
    PhotosScreenFixture::TearDown();
  }

  // Each call builds a new container inside a new navigation controller and makes it the window's
  // root, so calling it again within a test stands for opening the screen afresh.
  std::shared_ptr<oZPhotoBrowserContainer> show() {
    auto container = plat::ui::ViewController::make<oZPhotoBrowserContainer>();
    navigation = plat::ui::ViewController::make<plat::ui::NavigationController>(container);
    driver->window().setRootViewController(navigation);
    driver->advance(0.5);
    return container;
  }

  // Waits for the grid to show `name` with its assets loaded.
  bool gridShows(const oZPhotoBrowserContainer& container, const std::string& name) {
    // The name alone is not enough, because the grid can know its album before the assets are
    // fetched. The count is cast since the fetch result's count is unsigned and the album's is
    // signed.
    return waitUntil([&] {
      const auto& browser = container.browserView();
      if (!browser || !browser->grid() || !browser->grid()->album()) return false;
      const auto& grid = *browser->grid();
      return grid.album()->name() == name &&
             static_cast<int64_t>(grid.fetchedAssets().count()) == grid.album()->count();
    });
  }

  // The browser view must already exist, as it is dereferenced unchecked. Sections are dropped
  // because the strip tests address section 0.
  std::vector<int64_t> stripSelection(const oZPhotoBrowserContainer& container) {
    std::vector<int64_t> items;
    for (const auto& path :
         container.browserView()->albumList()->collectionView()->indexPathsForSelectedItems())
      items.push_back(path.item);
    return items;
  }

  std::shared_ptr<plat::ui::NavigationController> navigation;
};

TEST_F(PhotoBrowserContainerTest, StripPicksTheGridAlbumAndADeletedAlbumFallsBackToTheFirst) {
  useLibrary(kTwoAlbums);
  auto container = show();
  ASSERT_TRUE(gridShows(*container, "All Photos"));
  driver->advance(0.3);
  const auto strip = container->browserView()->albumList();
  driver->tapView(*strip->collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(3, 0)));
  ASSERT_TRUE(gridShows(*container, "Bay"));
  EXPECT_EQ(oZPhotoBrowserView::rememberedAlbumIndex(), 3);
  driver->advance(0.3);
  screenshot("photos_source_phone");

  // Passes the library's change at 30, which removes the album now shown. The grid and the strip's
  // selection are then awaited separately, since one may follow the deletion before the other.
  driver->advance(30);
  ASSERT_TRUE(gridShows(*container, "All Photos"));
  ASSERT_TRUE(waitUntil([&] { return stripSelection(*container) == std::vector<int64_t>{0}; }));
  // The strip pointer was taken before the deletion, so this shows that the same list view was
  // updated in place.
  EXPECT_EQ(strip->albums()->size(), 5u);
}

TEST_F(PhotoBrowserContainerTest, ARememberedIndexBeyondTheListStartsOnTheFirstAlbum) {
  useLibrary(kTwoAlbums);
  oZPhotoBrowserView::setRememberedAlbumIndex(40);
  auto container = show();
  EXPECT_TRUE(gridShows(*container, "All Photos"));
  EXPECT_EQ(oZPhotoBrowserView::rememberedAlbumIndex(), 0);
}

TEST_F(PhotoBrowserContainerTest, RefusedAccessShowsTheNoticeUntilGrantedInTheSettings) {
  useLibrary(R"({"authorization": "notDetermined", "authorizationOnRequest": "denied", "assets": []})");
  int settingsOpened = 0;
  plat::ui::DesktopServices::shared().setSettingsPageHandler([&] { ++settingsOpened; });
  auto container = show();
  driver->advance(0.5);
  EXPECT_FALSE(container->browserView());
  for (const auto& label : container->labels()) EXPECT_TRUE(label->superview());
  EXPECT_EQ(container->labels()[0]->text(), "Can't access your photos");
  screenshot("photos_no_access");
  driver->tapView(*container->takeMeThereButton());
  EXPECT_EQ(settingsOpened, 1);

  // The status changes while the notice is up. The push and pop then make the container disappear
  // and appear again, and the browser view is expected after that return.
  library->setAuthorizationStatus(plat::photos::AuthorizationStatus::Authorized);
  navigation->pushViewControllerAnimated(plat::ui::ViewController::make<plat::ui::ViewController>(), false);
  driver->advance(0.5);
  navigation->popViewControllerAnimated(false);
  driver->advance(0.5);
  EXPECT_TRUE(container->browserView());
}

TEST_F(PhotoBrowserContainerTest, AccessGrantedOnRequestRemovesTheNoticeAndShowsTheAlbums) {
  useLibrary(R"({"authorization": "notDetermined", "authorizationOnRequest": "limited",
                 "limitedSelection": ["a1"], "assets": [{"id": "a1", "width": 30, "height": 30},
                                                         {"id": "a2", "width": 30, "height": 30}]})");
  auto container = show();
  ASSERT_TRUE(gridShows(*container, "All Photos"));
  // The labels still exist once access is granted. Having no superview is what shows that the
  // notice is gone.
  EXPECT_FALSE(container->labels()[0]->superview());
  // The library holds two assets but the limited selection names only a1, hence a count of 1.
  EXPECT_EQ(container->browserView()->grid()->fetchedAssets().count(), 1u);
}

TEST_F(PhotoBrowserContainerTest, LimitedAccessWarnsOnTheFirstAppearanceOnlyAndNeverAfterOkay) {
  useLibrary(R"({"authorization": "limited", "limitedSelection": ["a1"],
                 "assets": [{"id": "a1", "width": 30, "height": 30}]})");
  show();
  driver->advance(0.5);
  ASSERT_TRUE(std::dynamic_pointer_cast<plat::ui::AlertController>(navigation->presentedViewController()));
  screenshot("photos_limited_alert");
  ASSERT_TRUE(driver->pressAlertAction("Okay"));
  EXPECT_TRUE(oZSettings::getSettings().disablePhotoPermissionWarning());
  show();
  driver->advance(0.5);
  EXPECT_FALSE(navigation->presentedViewController());

  // A later run that has turned the warning off.
  oZPhotoBrowserContainer::resetFirstAppearance();
  // With the first-appearance flag cleared again, only the stored setting can hold the alert back
  // here.
  show();
  driver->advance(0.5);
  EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(PhotoBrowserContainerTest, ATabletShowsSixColumnsOfTheGridAboveTheStrip) {
  useLibrary(R"({"assets": [)" + assetsJson("p", 40) + "]}");
  // Releases the phone screen and its driver before the tablet driver is built; a plain assignment
  // would construct the new driver while the old one was alive.
  screen.reset();
  driver.reset();
  driver = std::make_unique<plat::ui::HeadlessDriver>(
      plat::ui::HeadlessScreenOptions{{1024, 768}, plat::InterfaceIdiom::Tablet, 1});
  auto container = show();
  ASSERT_TRUE(gridShows(*container, "All Photos"));
  const auto& grid = *container->browserView()->grid();
  ASSERT_TRUE(waitUntil([&] { return grid.collectionView() != nullptr; })) << grid.frame().width();
  driver->advance(0.3);
  const auto first = grid.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(0, 0));
  const auto sixth = grid.collectionView()->cellForItemAtIndexPath(IndexPath::forItemInSection(5, 0));
  ASSERT_TRUE(first && sixth);
  // Six cells of 169 take 1014 of the 1024 points, which leaves 10 for the five gaps, or 2 each.
  EXPECT_EQ(first->frame().size, (plat::Size{169, 169}));
  // An equal y puts items 0 and 5 in the same row, so the row has at least six columns.
  EXPECT_EQ(sixth->frame().y(), first->frame().y());
  screenshot("photos_source_tablet");
}

}  // namespace
