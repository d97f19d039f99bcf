/*
 * Sets up the process-wide state that the stock source depends on, then lets a test steer the
 * answers through plain members. `SetUp` installs the date source, the service configurations and
 * the link backend, and registers handlers that build each page at the time of the request, so
 * changes to `total`, `pageDelay`, `failure` or `date` act on later requests. A test then
 * typically calls `launchStock`, `search` and `scrollToEnd`, and checks `pageTargets` or
 * `showsError`. `TearDown` undoes the shared settings before the base fixture goes, because some
 * of them capture this object.
 */
#pragma once

// The picker's stock source against a loopback server standing in for both
// stock services: page answers made from the query, thumbnails and full
// photos as small PNGs, and the cache on a virtual date.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "io/stock/KPPixabayImageCell.h"
#include "io/stock/KPStockPhotoBrowserContainer.h"
#include "io/stock/KPStockServiceConfiguration.h"
#include "io/stock/KPURLDataCache.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "support/FakeHttpServer.h"
#include "support/RecordingLinks.h"

class StockFixture : public PickerFixture {
 public:
  static constexpr const char* kPixabayKey = "12345678-0123456789abcdef01234567";
  static constexpr const char* kUnsplashKey = "ACCESS_key_0123456789";

 protected:
  void SetUp() override {
    PickerFixture::SetUp();
    // Only the idiom changes; the other values stay those of the desktop profile.
    auto phone = plat::DeviceProfile::desktop();
    phone.idiom = plat::InterfaceIdiom::Phone;
    plat::DeviceProfile::setCurrent(phone);
    // The shared source captures `this`, so it has to be cleared in `TearDown` before the fixture
    // is destroyed.
    KPURLDataCache::setSharedDateSource([this] { return date; });
    // Set before any page is served, because `entry` copies this address into every photo it
    // writes. The handler on the next line is registered without the query.
    downloadLocation = server.url("/photos/p1/download?ixid=7");
    server.on("GET", "/photos/p1/download", testsupport::CannedResponse{.body = "{}"});
    configure(true);
    links = std::make_shared<testsupport::RecordingLinks>();
    links->handled = {"http", "https"};
    plat::ui::LinkOpener::shared().setBackend(links);
    // The three page routes differ only in the member that holds the list: `hits`, `results`, or
    // none for a bare array.
    server.on("GET", "/api/",
              [this](const testsupport::RecordedRequest& request) { return page(request, "hits"); });
    server.on("GET", "/search/photos/",
              [this](const testsupport::RecordedRequest& request) { return page(request, "results"); });
    server.on("GET", "/photos/",
              [this](const testsupport::RecordedRequest& request) { return page(request, ""); });
    server.on("GET", "/thumb.png",
              testsupport::CannedResponse{.body = png(8, 6), .contentType = "image/png"});
    server.on("GET", "/full.png",
              testsupport::CannedResponse{.body = png(64, 48), .contentType = "image/png"});
  }
  void TearDown() override {
    KPStockServiceConfiguration::configureShared(KPStockService::Pixabay, std::nullopt);
    KPStockServiceConfiguration::configureShared(KPStockService::Unsplash, std::nullopt);
    KPURLDataCache::setSharedDateSource({});
    plat::ui::LinkOpener::shared().setBackend(nullptr);
    PickerFixture::TearDown();
  }

  // Passing false installs default-made configurations, which is not the same as the `nullopt`
  // that `TearDown` passes.
  void configure(bool withAddresses) {
    using Config = KPStockServiceConfiguration;
    KPStockServiceConfiguration::configureShared(
        KPStockService::Pixabay,
        withAddresses ? Config{server.url("/api"), kPixabayKey, "https://home.test"} : Config{});
    KPStockServiceConfiguration::configureShared(
        KPStockService::Unsplash,
        withAddresses ? Config{server.url(""), kUnsplashKey, "https://web.test"} : Config{});
  }

  // The colour varies with position, so the picture is not flat. Channels stay within a byte up to
  // 72 by 83 pixels: at 64 by 48 the largest are 40 + 63 * 3 = 229 and 90 + 47 * 2 = 184.
  static std::string png(int width, int height) {
    plat::graphics::Image image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.setPixelAt(x, y,
                         {static_cast<uint8_t>(40 + x * 3), static_cast<uint8_t>(90 + y * 2), 170, 255});
    const auto bytes = plat::imageio::RasterCodec::encode(image, plat::imageio::ImageFormat::Png, 1);
    return {bytes->begin(), bytes->end()};
  }

  // One entry of either service, photo `index` of its answer.
  std::string entry(int index) const {
    // Sizes vary so that the grid gets mixed shapes, and repeat every 12 entries. Index 5 gives
    // 300 + 2 * 100 = 500 by 200 + 1 * 90 = 290. These are only the announced sizes; the PNGs
    // served are much smaller.
    const int width = 300 + (index % 3) * 100;
    const int height = 200 + (index % 4) * 90;
    const std::string thumb = server.url("/thumb.png");
    const std::string full = server.url("/full.png");
    // One object carries the field names of both services, so the same entry works in each kind of
    // answer.
    return "{\"imageWidth\": " + std::to_string(width) + ", \"imageHeight\": " + std::to_string(height) +
           ", \"webformatURL\": \"" + thumb + "\", \"largeImageURL\": \"" + full +
           "\", \"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
           ", \"urls\": {\"thumb\": \"" + thumb + "\", \"full\": \"" + full +
           "\"}, \"links\": {\"download_location\": \"" + downloadLocation +
           "\"}, \"user\": {\"name\": \"Ann Example " + std::to_string(index) + "\", \"username\": \"ann" +
           std::to_string(index) + "\"}}";
  }

  // A page of `perPage` entries out of `total`; no key: the bare list.
  testsupport::CannedResponse page(const testsupport::RecordedRequest& request, const std::string& key) {
    // A set failure goes out as it stands, before `pageDelay` is applied; a slow failure needs its
    // own `delaySeconds`.
    if (failure.status) return failure;
    // The leading `&` keeps `per_page=` from matching, and 6 is the length of `&page=`. `stoi`
    // stops at the next `&`. A page number placed first, right after the `?`, would not be found
    // and would count as page 1.
    const auto pageAt = request.target.find("&page=");
    const int pageNumber = pageAt == std::string::npos ? 1 : std::stoi(request.target.substr(pageAt + 6));
    std::string items;
    // The page size is fixed at 50, whatever `per_page` asks for. With a total of 120, pages 1 and
    // 2 hold 50 entries, page 3 starts at 100 and holds 20, and page 4 starts at 150 and is an
    // empty list.
    const int first = (pageNumber - 1) * 50;
    for (int i = first; i < std::min(total, first + 50); ++i) items += (i > first ? "," : "") + entry(i);
    testsupport::CannedResponse response{
        .body = key.empty() ? "[" + items + "]"
                            : "{\"total\": " + std::to_string(total) + ", \"" + key + "\": [" + items + "]}",
        .contentType = "application/json"};
    response.delaySeconds = pageDelay;
    return response;
  }

  // Page requests (thumbnails and photos left out), as sent.
  std::vector<std::string> pageTargets() const {
    std::vector<std::string> targets;
    for (const auto& request : server.requests()) {
      // Only the two image paths are dropped, so requests to the download address are listed among
      // the pages. Targets keep their query, which lets tests compare parameters.
      if (request.path != "/thumb.png" && request.path != "/full.png") targets.push_back(request.target);
    }
    return targets;
  }

  std::shared_ptr<KPStockPhotoBrowserContainer> launchStock() {
    launch(KPPhotoBrowserViewController::kTypeStock, KPPhotoBrowserViewController::kTypeStock);
    // Gives null when the current source is of another type, so callers should check it before
    // use.
    return std::dynamic_pointer_cast<KPStockPhotoBrowserContainer>(picker->currentPhotoSource());
  }

  void search(KPStockPhotoBrowserContainer& source, const std::string& text) {
    source.searchBar()->setText(text);
    source.searchBarSearchButtonClicked();
  }

  // Alphas are compared exactly, so this is false while a fade is still running; let animations
  // finish first.
  static bool showsError(const KPStockPhotoBrowserContainer& source, const std::string& description) {
    return source.headerLabel()->alpha() == 1 && source.headerLabel()->text() == "Couldn't fetch photos" &&
           source.descriptionLabel()->alpha() == 1 && source.descriptionLabel()->text() == description &&
           source.collectionView()->alpha() == 0;
  }

  // Scrolls the grid to its end and lets the cells load.
  void scrollToEnd(KPStockPhotoBrowserContainer& source) {
    auto grid = source.collectionView();
    // Laid out first so that `contentSize` covers the entries that arrived last.
    grid->layoutIfNeeded();
    // A content height of 900 in a 600 high grid with a bottom inset of 20 gives 320. Content
    // shorter than the grid would give a negative offset, so it stops at 0.
    grid->setContentOffset({0, std::max(0.0, grid->contentSize().height - grid->bounds().height() +
                                                 grid->contentInset().bottom)});
    // The second layout makes the cells for the new offset, and the frame after it lets their work
    // start.
    grid->layoutIfNeeded();
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  testsupport::FakeHttpServer server;
  std::shared_ptr<testsupport::RecordingLinks> links;
  plat::Date date{800000000.0};
  // Not a multiple of 50, so the last page is a partial one.
  int total = 120;
  double pageDelay = 0;
  std::string downloadLocation = "";
  // Answers every page request when its status is set.
  testsupport::CannedResponse failure{.status = 0};
};
