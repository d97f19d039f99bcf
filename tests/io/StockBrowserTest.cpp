/*
 * Drives the picker's stock photo source against a fake HTTP server and checks the grid, the
 * requests sent and what the user is told. `launchStock` opens the picker on the service chosen in
 * the settings, 1 for Pixabay and 0 for Unsplash. Tests then search, scroll or tap, wait with
 * `waitUntil` while frames pass, and compare `pageTargets` with the expected request paths. The
 * fixture's `failure`, `total`, `pageDelay` and `downloadLocation` shape the server's answers and
 * `date` is the clock the cache goes by, so they must be set before the action they are meant to
 * affect.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <string>
#include <vector>

#include "StockFixture.h"
#include "io/stock/KPUnsplashBrowserContainer.h"
#include "io/stock/KPUnsplashImageCell.h"
#include "platform/foundation/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "transform/oZCropViewController.h"
#include "uikit/KPCustomCollectionViewLayout.h"
#include "uikit/KPProgressWheel.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

namespace {

// In seconds, the unit of `date.secondsSinceReferenceDate`.
constexpr double kMinute = 60;
constexpr double kHour = 3600;

// Counts log lines holding the event name in quotes, so a longer name that merely contains it does
// not match. A log file that does not exist yet gives 0.
int analyticsCount(const std::string& event) {
  std::ifstream in(plat::Analytics::logFilePath());
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"" + event + "\"") != std::string::npos) ++count;
  }
  return count;
}

// `query` is either empty or a ready-encoded piece with its own ampersand, such as "&q=dogs", and
// goes in right after the key. Pages count from 1.
std::string pixabayPage(const std::string& query, int page) {
  return std::string("/api/?key=") + StockFixture::kPixabayKey + query +
         "&image_type=photo&safesearch=true&per_page=50&page=" + std::to_string(page);
}

class StockBrowserTest : public StockFixture {
 protected:
  bool thumbnailsShown(KPStockPhotoBrowserContainer& source) {
    return waitUntil([&] {
      const auto cells = source.collectionView()->visibleCells();
      // An empty grid would pass the loop below without a single check, so it counts as not shown
      // yet.
      if (cells.empty()) return false;
      for (const auto& cell : cells) {
        // The Unsplash tests come through here too, so this cast needs the cells of both services
        // to be of this type.
        auto stock = std::static_pointer_cast<KPPixabayImageCell>(cell);
        if (stock->imageView()->image().isEmpty() || stock->imageView()->alpha() < 1) return false;
      }
      // The fade-in ends.
      driver->advance(0.4);
      return true;
    });
  }

  std::shared_ptr<KPPixabayImageCell> firstCell(KPStockPhotoBrowserContainer& source) {
    return std::dynamic_pointer_cast<KPPixabayImageCell>(
        source.collectionView()->cellForItemAtIndexPath(plat::ui::IndexPath::forItemInSection(0, 0)));
  }

  // A tablet screen of `size` showing the picker.
  void useTablet(plat::Size size) {
    // What depends on the old driver is released before the driver itself, and the tablet profile
    // is in place before the new one is built.
    picker.reset();
    screen.reset();
    driver.reset();
    auto profile = plat::DeviceProfile::desktop();
    profile.idiom = plat::InterfaceIdiom::Tablet;
    plat::DeviceProfile::setCurrent(profile);
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{size, plat::InterfaceIdiom::Tablet, 1});
    screen = plat::ui::ViewController::make<plat::ui::ViewController>();
    driver->window().setRootViewController(screen);
    // The old delegate still holds the previous screen and would report its presentation state, so
    // a new one is made for the new screen.
    delegate = std::make_shared<RecordingPickerDelegate>(screen);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }
};

TEST_F(StockBrowserTest, PixabayBrowsesSearchesPagesAndRepeatsASearchFromItsCacheForADay) {
  auto source = launchStock();
  ASSERT_TRUE(source);
  EXPECT_EQ(source->sourceType(), 1);
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; }));
  EXPECT_EQ(pageTargets(), std::vector<std::string>{pixabayPage("", 1)});
  EXPECT_EQ(source->numberOfImages(), 120);
  EXPECT_EQ(source->layout()->numberOfColumns(), 2);
  ASSERT_TRUE(thumbnailsShown(*source));
  screenshot("stock_grid_phone_2_columns");

  // 120 results make three pages; the last cell asks for the next one.
  for (size_t shown : {100u, 120u}) {
    scrollToEnd(*source);
    ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == shown; })) << shown;
  }
  // All 120 photos are loaded, so reaching the end again must ask for nothing; the short advance
  // gives a stray fourth request time to show itself.
  scrollToEnd(*source);
  driver->advance(0.2);
  EXPECT_EQ(pageTargets(),
            (std::vector<std::string>{pixabayPage("", 1), pixabayPage("", 2), pixabayPage("", 3)}));
  // `currentPage` counts from 0 while the request counts from 1, so page 3 is 2 here.
  EXPECT_EQ(source->currentPage(), 2);

  search(*source, "red car");
  EXPECT_TRUE(source->fetchedImageInfo().empty());
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; }));
  EXPECT_EQ(pageTargets().back(), pixabayPage("&q=red%20car", 1));
  // Three list pages and one search so far, each logged as one analytics event.
  const size_t requests = pageTargets().size();
  EXPECT_EQ(analyticsCount("pixabay_api"), static_cast<int>(requests));

  // One minute short of a day after the search, its answer is still used. The size is checked
  // without waiting, because a cached answer fills the grid within the call.
  date.secondsSinceReferenceDate += 23 * kHour + 59 * kMinute;
  search(*source, "red car");
  EXPECT_EQ(source->fetchedImageInfo().size(), 50u) << "answered from the cache at once";
  EXPECT_EQ(pageTargets().size(), requests);
  EXPECT_EQ(analyticsCount("pixabay_api"), static_cast<int>(requests));

  // This minute makes the age exactly 24 hours, which already counts as expired, so a request goes
  // out.
  date.secondsSinceReferenceDate += kMinute;
  search(*source, "red car");
  ASSERT_TRUE(waitUntil([&] { return pageTargets().size() == requests + 1; }));

  // User text stays one query value.
  search(*source, "caf\xC3\xA9 & co");
  // The accented letter is two UTF-8 bytes and becomes %C3%A9. The ampersand must become %26, or "
  // co" would be read as a separate parameter.
  ASSERT_TRUE(waitUntil([&] { return pageTargets().size() == requests + 2; }));
  EXPECT_EQ(pageTargets().back(), pixabayPage("&q=caf%C3%A9%20%26%20co", 1));

  // An empty search asks for the unfiltered list again.
  date.secondsSinceReferenceDate += 25 * kHour;
  // The unfiltered first page was cached at the start; the 25 hours added above make sure it has
  // expired, since otherwise no request would be seen.
  search(*source, "");
  ASSERT_TRUE(waitUntil([&] { return pageTargets().size() == requests + 3; }));
  EXPECT_EQ(pageTargets().back(), pixabayPage("", 1));
  EXPECT_EQ(source->currentSearchTerm(), "");
}

TEST_F(StockBrowserTest, FailedPageAnswersShowTheErrorTextsAndAreNotCached) {
  struct Case {
    const char* name;
    testsupport::CannedResponse answer;
    std::string description;
  };
  // Shared by two cases: a body that is not JSON at all, and valid JSON that has a total but no
  // list of hits.
  const std::string unreadable = "The data couldn't be read because it isn't in the correct format.";
  const std::vector<Case> cases = {
      {"server error",
       {.status = 500, .body = R"({"error": "down"})"},
       "The server answered with status 500."},
      {"not json", {.status = 200, .body = "<html>"}, unreadable},
      {"wrong shape", {.status = 200, .body = R"({"total": 3})"}, unreadable},
  };
  auto source = launchStock();
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; }));
  for (const auto& c : cases) {
    failure = c.answer;
    search(*source, std::string("cats ") + c.name);
    ASSERT_TRUE(waitUntil([&] { return showsError(*source, c.description); })) << c.name;
    if (std::string(c.name) == "server error") screenshot("stock_error_texts");
    // Status 0 puts the server back to its normal answers. The same term is then searched again:
    // had the failure been cached, the error would come back in place of 50 photos.
    failure = {.status = 0};
    search(*source, std::string("cats ") + c.name);
    ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; })) << c.name;
    // The error state has to be undone as well: the grid is visible again and the message hidden.
    EXPECT_EQ(source->collectionView()->alpha(), 1) << c.name;
    EXPECT_EQ(source->headerLabel()->alpha(), 0) << c.name;
  }

  // No results: the texts say so; the cached answer later shows an empty grid.
  total = 0;
  search(*source, "nothing");
  ASSERT_TRUE(waitUntil([&] { return showsError(*source, "No photos found"); }));
  const size_t requests = pageTargets().size();
  // An empty result is a valid answer and is cached, unlike the failures above, so the repeat
  // sends no request.
  search(*source, "nothing");
  EXPECT_EQ(pageTargets().size(), requests);
  EXPECT_EQ(source->headerLabel()->alpha(), 0);
  EXPECT_TRUE(source->fetchedImageInfo().empty());
}

TEST_F(StockBrowserTest, OnePageRequestRunsAtATimeAndANewSearchDropsTheOldOne) {
  auto source = launchStock();
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; }));
  // Set after the first page has arrived, so the delay holds back page 2.
  pageDelay = 1.0;
  scrollToEnd(*source);
  ASSERT_TRUE(server.waitForRequests(1, 5));
  ASSERT_TRUE(waitUntil([&] { return pageTargets().size() == 2; }));
  // Scrolling away and back shows the last cell a second time while page 2 is still running, which
  // is what would trigger a duplicate request.
  source->collectionView()->setContentOffset({0, 0});
  driver->advance(plat::ui::HeadlessDriver::kFrame);
  scrollToEnd(*source);
  EXPECT_TRUE(source->pageRequestRunning());
  EXPECT_EQ(source->currentPage(), 1) << "showing the last cell again asks for nothing";

  // The search replaces page 2 in flight: its cancellation is no error, and
  // nothing of it reaches the grid.
  pageDelay = 0;
  // With the delay gone, the search is answered well before the held page 2 would be.
  search(*source, "dogs");
  ASSERT_TRUE(
      waitUntil([&] { return source->fetchedImageInfo().size() == 50 && !source->pageRequestRunning(); }));
  // Outwaits the one-second delay in both driver time and real time, as `letFramesPass` sleeps at
  // least 1.2 seconds in all. A late page 2 would then show up as more than 50 photos or as an
  // error.
  driver->advance(1.2);
  letFramesPass();
  EXPECT_EQ(source->fetchedImageInfo().size(), 50u);
  EXPECT_EQ(source->headerLabel()->alpha(), 0);
  EXPECT_EQ(source->collectionView()->alpha(), 1);
  EXPECT_EQ(pageTargets().back(), pixabayPage("&q=dogs", 1));
}

TEST_F(StockBrowserTest, ItemHeightsFollowThePhotoShapeAndFallBackWithoutAWidth) {
  // `failure` can carry a successful answer too; here it replaces the page with two photos of
  // chosen sizes.
  failure = {.status = 200, .body = R"({"total": 2, "hits": [{"imageWidth": 0, "imageHeight": 100},
                                              {"imageWidth": 400, "imageHeight": 300}]})"};
  auto source = launchStock();
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 2; }));
  auto& grid = *source->collectionView();
  const double column = (grid.bounds().width() - 2 * 3) / 2;
  using plat::ui::IndexPath;
  // A width of 0 gives no usable ratio, so the height falls back to 150.
  EXPECT_EQ(source->collectionViewHeightForItemAtWith(grid, IndexPath::forItemInSection(0, 0), column), 150);
  // 300 / 400 = 0.75 of the column width.
  EXPECT_DOUBLE_EQ(source->collectionViewHeightForItemAtWith(grid, IndexPath::forItemInSection(1, 0), column),
                   0.75 * column);
  // Only two photos exist, so item 5 has no shape to go by and gets the same fallback instead of
  // reading past the list.
  EXPECT_EQ(source->collectionViewHeightForItemAtWith(grid, IndexPath::forItemInSection(5, 0), column), 150);
}

TEST_F(StockBrowserTest, UnconfiguredServicesMakeNoRequestAndSaySo) {
  configure(false);
  for (int setting : {1, 0}) {
    oZSettings::getSettings().setStockPhotoSource(setting);
    auto source = launchStock();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sourceType(), setting);
    // Checked without waiting: the message has to be there as soon as the source appears, since no
    // answer will come to trigger it.
    EXPECT_TRUE(showsError(*source, "This stock service is not set up.")) << setting;
    // The attribution button is pressed as well, to show that it opens no link while the service
    // is not set up; the check on `links` follows the loop.
    source->attributionButton()->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
    if (setting == 1) screenshot("stock_not_configured");
    close();
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(links->opened.empty());
}

TEST_F(StockBrowserTest, PickingAPhotoShowsItsProgressAndReachesTheCropDialog) {
  // The photo goes out in blocks of an eighth of its size, rounded up, with a pause for each. A
  // file of 1001 bytes makes 126-byte blocks, eight in all. This stretches the download enough to
  // catch the wheel part way.
  const std::string photo = png(300, 200);
  server.on("GET", "/full.png",
            testsupport::CannedResponse{.body = photo,
                                        .contentType = "image/png",
                                        .blockBytes = photo.size() / 8 + 1,
                                        .blockDelaySeconds = 0.08});
  auto source = launchStock();
  ASSERT_TRUE(thumbnailsShown(*source));
  auto cell = firstCell(*source);
  ASSERT_TRUE(cell);
  driver->tapView(*cell);
  // The loading cell is set during the tap itself, whereas the freeze below is waited for.
  EXPECT_EQ(source->loadingCell(), cell);
  EXPECT_TRUE(cell->progressWheeel()->running());
  EXPECT_TRUE(waitUntil([] { return oZAppCoverView::isUIFrozen(); }));
  // Both bounds matter: above 20 shows that progress is reported, below 90 that it is seen before
  // the end.
  ASSERT_TRUE(waitUntil([&] {
    const float percent = cell->progressWheeel()->percent();
    return percent > 20 && percent < 90;
  }));
  screenshot("stock_download_in_progress");
  ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
  EXPECT_FALSE(source->loadingCell());
  EXPECT_FALSE(cell->progressWheeel()->running());
  // Waited for separately, because the interface may be released a little after the crop dialog
  // exists.
  ASSERT_TRUE(waitUntil([] { return !oZAppCoverView::isUIFrozen(); }));
  EXPECT_EQ(analyticsCount("pixabay_hd_load"), 1);
  screenshot("stock_crop_dialog");
}

TEST_F(StockBrowserTest, AFailedDownloadReleasesTheInterfaceWithAToastAndKeepsTheGrid) {
  struct Case {
    const char* name;
    testsupport::CannedResponse answer;
    std::string toast;
  };
  // The last case announces one byte more than 128 MiB but has a body of a single byte, so the
  // refusal must come from the announced length and not from the data received.
  const std::vector<Case> cases = {
      {"missing", {.status = 404, .body = "not here"}, "The server answered with status 404."},
      {"not an image", {.status = 200, .body = "plain words"}, "The downloaded file is not an image."},
      {"too large",
       {.status = 200, .body = "x", .announcedLength = (size_t{128} << 20) + 1},
       "The photo is too large to download."},
  };
  auto source = launchStock();
  ASSERT_TRUE(thumbnailsShown(*source));
  for (const auto& c : cases) {
    server.on("GET", "/full.png", c.answer);
    driver->tapView(*firstCell(*source));
    // The tap sets `loadingCell` at once, so this cannot hold before the download has started.
    // Both the cell and the freeze must be released, or the picker would stay unusable after an
    // error.
    ASSERT_TRUE(waitUntil([&] { return !source->loadingCell() && !oZAppCoverView::isUIFrozen(); })) << c.name;
    ASSERT_TRUE(oZInfoView::sharedToast()) << c.name;
    EXPECT_EQ(oZInfoView::sharedToast()->label()->text(), c.toast) << c.name;
    EXPECT_FALSE(picker->cropViewController()) << c.name;
    // A failed download reports nothing to the delegate, not even a cancellation.
    EXPECT_TRUE(delegate->results.empty()) << c.name;
    EXPECT_EQ(source->fetchedImageInfo().size(), 50u) << c.name;
    EXPECT_EQ(source->collectionView()->alpha(), 1) << c.name;
  }
}

TEST_F(StockBrowserTest, ThumbnailsLongerThanTheirLimitAreNotTaken) {
  // A picture that decodes, with padding after its end that takes it over the limit.
  const std::string padded = png(40, 40) + std::string(KPStockPhotoBrowserContainer::kMaxThumbnailBytes, ' ');
  server.on("GET", "/thumb.png", testsupport::CannedResponse{.body = padded, .contentType = "image/png"});
  auto source = launchStock();
  const auto visibleStockCells = [&] {
    std::vector<std::shared_ptr<KPPixabayImageCell>> cells;
    for (const auto& cell : source->collectionView()->visibleCells())
      cells.push_back(std::static_pointer_cast<KPPixabayImageCell>(cell));
    return cells;
  };
  // A cell without a current task has finished, with or without a picture. `all_of` is true for an
  // empty range, so the grid must have cells first.
  const auto everyThumbnailEnded = [&] {
    const auto cells = visibleStockCells();
    return !cells.empty() &&
           std::all_of(cells.begin(), cells.end(), [](const auto& cell) { return !cell->currentTask(); });
  };
  // The fake server answers a few requests at a time and holds on to each
  // refused answer until its write times out, so this takes several waits.
  bool ended = false;
  // Up to five full waits, ending with the first that succeeds.
  for (int round = 0; round < 5 && !ended; ++round) ended = waitUntil(everyThumbnailEnded);
  ASSERT_TRUE(ended);
  // The tasks have ended and the images are still empty, so the answers were refused and not
  // merely late. The photo list itself is unaffected.
  for (const auto& cell : visibleStockCells()) EXPECT_TRUE(cell->imageView()->image().isEmpty());
  EXPECT_EQ(source->fetchedImageInfo().size(), 50u);
}

TEST_F(StockBrowserTest, UnsplashListsSearchesCreditsAndNotifiesOnlyItsOwnHost) {
  oZSettings::getSettings().setStockPhotoSource(0);
  auto source = std::dynamic_pointer_cast<KPUnsplashBrowserContainer>(launchStock());
  ASSERT_TRUE(source);
  ASSERT_TRUE(waitUntil([&] { return source->fetchedImageInfo().size() == 50; }));
  const std::string key = kUnsplashKey;
  EXPECT_EQ(pageTargets(), std::vector<std::string>{"/photos/?client_id=" + key +
                                                    "&content_filter=high&per_page=50&page=1"});
  // The plain list shows 50000 as its size, while the search further down shows 120.
  EXPECT_EQ(source->numberOfImages(), 50000);
  ASSERT_TRUE(thumbnailsShown(*source));
  auto cell = std::dynamic_pointer_cast<KPUnsplashImageCell>(firstCell(*source));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->creditNameButton()->titleForState(plat::ui::ControlStateNormal), "Ann Example 0");
  screenshot("stock_unsplash_credits");
  cell->creditNameButton()->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  source->attributionButton()->sendActionsForControlEvents(plat::ui::ControlEventTouchUpInside);
  EXPECT_EQ(links->opened,
            (std::vector<std::string>{"https://web.test/@ann0?utm_source=Vorandel%20X&utm_medium=referral",
                                      "https://web.test/terms?utm_source=Vorandel%20X&utm_medium=referral"}));

  // An empty search here goes to the search address with an empty query, whereas Pixabay returns
  // to its unfiltered list and leaves the term out.
  search(*source, "");
  // Both conditions are needed: the request count rises before the answer has filled the grid.
  ASSERT_TRUE(
      waitUntil([&] { return pageTargets().size() == 2 && source->fetchedImageInfo().size() == 50; }));
  EXPECT_EQ(pageTargets().back(),
            "/search/photos/?client_id=" + key + "&query=&content_filter=high&per_page=50&page=1");
  EXPECT_EQ(source->numberOfImages(), 120);

  ASSERT_TRUE(thumbnailsShown(*source));
  driver->tapView(*firstCell(*source));
  ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
  // The download notice is sent beside the photo download, so it is waited for on its own. It goes
  // to the location given with the photo, which already has a query, so the key is joined on with
  // an ampersand.
  ASSERT_TRUE(waitUntil([&] { return pageTargets().size() == 3; }));
  EXPECT_EQ(pageTargets().back(), "/photos/p1/download?ixid=7&client_id=" + key);
  EXPECT_NE(source->imageDownloadTaskID(), 0);
  EXPECT_EQ(analyticsCount("unsplash_hd_load"), 1);
}

TEST_F(StockBrowserTest, UnsplashSendsNoNoticeToAnotherHost) {
  testsupport::FakeHttpServer elsewhere;
  elsewhere.on("GET", "/steal", testsupport::CannedResponse{.body = "{}"});
  // The photo now names a second server for its download notice. The notice carries the client
  // key, so it must not go there.
  downloadLocation = elsewhere.url("/steal?ixid=1");
  oZSettings::getSettings().setStockPhotoSource(0);
  auto source = launchStock();
  ASSERT_TRUE(thumbnailsShown(*source));
  driver->tapView(*firstCell(*source));
  ASSERT_TRUE(waitUntil([&] { return picker->cropViewController() != nullptr; }));
  // A check that nothing arrives needs time for something to arrive, so frames pass after the crop
  // dialog is up. The one request on the main server is the first page.
  driver->advance(0.3);
  letFramesPass();
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(pageTargets().size(), 1u);
}

TEST_F(StockBrowserTest, ChangingTheSettingShowsTheOtherServiceAtTheNextAppearance) {
  auto first = launchStock();
  ASSERT_TRUE(waitUntil([&] { return first->fetchedImageInfo().size() == 50; }));
  EXPECT_EQ(first->sourceType(), 1);
  // The picker is closed before the setting changes, since the service is chosen when the source
  // next appears.
  close();
  oZSettings::getSettings().setStockPhotoSource(0);
  auto second = launchStock();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->sourceType(), 0);
  ASSERT_TRUE(waitUntil([&] { return second->fetchedImageInfo().size() == 50; }));
  // Each service keeps its cache in a file of its own, so the answers of one are not taken for the
  // other's.
  EXPECT_TRUE(std::filesystem::exists(oZCommon::getLibraryPathForFileForSession("pixabayURLDataMap", false)));
  EXPECT_TRUE(
      std::filesystem::exists(oZCommon::getLibraryPathForFileForSession("unsplashURLDataMap", false)));
}

TEST_F(StockBrowserTest, TabletsShowThreeColumnsUprightAndFourOnTheirSide) {
  struct Case {
    plat::Size size;
    long columns;
    const char* shot;
  };
  for (const auto& c : {Case{{768, 1024}, 3, "stock_grid_tablet_3_columns"},
                        Case{{1024, 768}, 4, "stock_grid_tablet_4_columns"}}) {
    useTablet(c.size);
    // SetUp clears this state once per test, but the loop launches a picker on two different
    // screens, so it is cleared again for each.
    KPPhotoBrowserViewController::resetProcessState();
    auto source = launchStock();
    ASSERT_TRUE(source);
    ASSERT_TRUE(thumbnailsShown(*source)) << c.shot;
    EXPECT_EQ(source->layout()->numberOfColumns(), c.columns) << c.shot;
    screenshot(c.shot);
    close();
  }
}

}  // namespace
