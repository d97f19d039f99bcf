#pragma once

// The picker's stock source: a search field over a masonry grid of photos
// from a stock web service, filled page by page (50 a page) as the last cell
// shows, with page answers kept for a day by the service's cache. Picking a
// photo downloads its largest version (the cell's wheel shows the progress,
// the interface is frozen meanwhile) and hands it to the picker, which
// offers it for cropping. Failures replace the grid by two texts, or, for a
// download, show a toast and leave the grid.
//
// Each service derives from this class and says how its requests are built
// and its answers read. A service without an address or key makes no
// request and says so in the error texts.
//
// One page request runs at a time; a new search cancels it and drops every
// answer of the searches before. Only 2xx answers of the service's shape
// are shown and cached. The download accepts 2xx answers of at most
// kMaxDownloadBytes that decode as an image, thumbnails those of at most
// kMaxThumbnailBytes; longer answers are cut off by their sessions.
//
// Main thread only; thumbnails decode on the source's serial queue.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/picker/KPPhotoSourceViewController.h"
#include "io/stock/KPStockPhotoBrowserDelegate.h"
#include "io/stock/KPStockServiceConfiguration.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TextFieldDelegate.h"
#include "uikit/KPCustomLayoutDelegate.h"

namespace plat {
class URLSession;
class URLSessionTask;
struct URLResponse;
struct URLError;
}  // namespace plat
namespace plat::ui {
class BarButtonItem;
class Button;
class CollectionView;
class Label;
class TextField;
class TextView;
}  // namespace plat::ui
class KPCustomCollectionViewLayout;
class KPPixabayImageCell;
class KPURLDataCache;

class KPStockPhotoBrowserContainer : public KPPhotoSourceViewController,
                                     public plat::ui::CollectionViewDataSource,
                                     public plat::ui::CollectionViewDelegate,
                                     public plat::ui::TextFieldDelegate,
                                     public KPCustomLayoutDelegate {
 public:
  static constexpr int64_t kImagesPerPage = 50;
  static constexpr double kMinimumInteritemSpacing = 2;
  static constexpr double kFallbackItemHeight = 150;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kSearchFieldHeight = 32;
  static constexpr size_t kMaxDownloadBytes = size_t{128} << 20;
  static constexpr size_t kMaxThumbnailBytes = size_t{8} << 20;
  // Seconds a full-size download may stall before it fails.
  static constexpr double kDownloadTimeout = 60;

  ~KPStockPhotoBrowserContainer() override;

  virtual int32_t sourceType() const = 0;
  // The full-size address of an entry; nothing when it names none.
  virtual std::optional<std::string> getHighestResolutionImageURLAt(
      const plat::ui::IndexPath& indexPath) const = 0;

  void resetAll() override {}

  void fetchCurrentPage();
  void updateCollectionViewWithItems(std::vector<plat::Value> items);
  // Nothing hides the texts and shows the grid.
  void showError(const std::optional<std::string>& description);
  static std::string createNoImageError();
  void searchBarSearchButtonClicked();
  void cancel();

  bool showCancelButton() const { return showCancelButton_; }
  void setShowCancelButton(bool show);
  std::shared_ptr<KPStockPhotoBrowserDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPStockPhotoBrowserDelegate>& delegate) { delegate_ = delegate; }

  const std::vector<plat::Value>& fetchedImageInfo() const { return fetchedImageInfo_; }
  int64_t numberOfImages() const { return numberOfImages_; }
  int64_t currentPage() const { return currentPage_; }
  const std::optional<std::string>& currentSearchTerm() const { return currentSearchTerm_; }
  bool pageRequestRunning() const { return dataTask_ != nullptr || pageQueued_; }
  const std::shared_ptr<plat::ui::TextField>& searchBar() const { return searchBar_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::Label>& headerLabel() const { return headerLabel_; }
  const std::shared_ptr<plat::ui::TextView>& descriptionLabel() const { return descriptionLabel_; }
  const std::shared_ptr<plat::ui::Button>& attributionButton() const { return attributionButton_; }
  const std::shared_ptr<KPCustomCollectionViewLayout>& layout() const { return layout_; }
  KPURLDataCache* urlCache() const { return URLCache_.get(); }
  const std::shared_ptr<KPPixabayImageCell>& loadingCell() const { return loadingCell_; }

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  double collectionViewHeightForItemAtWith(plat::ui::CollectionView& collectionView,
                                           const plat::ui::IndexPath& indexPath, double width) override;
  bool textFieldShouldReturn(plat::ui::TextField&) override;
  void scrollViewWillBeginDragging(plat::ui::ScrollView&) override;

 protected:
  struct Answer {
    int64_t total = 0;
    std::vector<plat::Value> entries;
  };

  KPStockPhotoBrowserContainer();
  void viewDidLoad() override;
  void loadView() override;
  void viewWillAppear(bool animated) override;

  KPStockServiceConfiguration configuration() const {
    return KPStockServiceConfiguration::forService(service());
  }

  // What each service says.
  virtual KPStockService service() const = 0;
  virtual std::optional<std::string> initialSearchTerm() const = 0;
  // The request for page `currentPage() + 1` of the current search.
  virtual std::string pageRequestURL(const KPStockServiceConfiguration& configuration) const = 0;
  // Nothing when the answer lacks the service's shape.
  virtual std::optional<Answer> readAnswer(const plat::Value& json) const = 0;
  // Whether a fresh answer without results shows "No photos found".
  virtual bool reportsZeroResults() const { return false; }
  virtual std::optional<std::string> thumbnailURL(const plat::Value& entry) const = 0;
  virtual plat::Size entrySize(const plat::Value& entry) const = 0;
  virtual const char* pageEventName() const = 0;
  virtual const char* downloadEventName() const = 0;
  virtual const char* cellIdentifier() const = 0;
  virtual const char* queueName() const = 0;
  virtual std::string attributionTitle() const = 0;
  virtual std::shared_ptr<KPPixabayImageCell> makeCell() const = 0;
  virtual std::unique_ptr<KPURLDataCache> makeCache() const = 0;
  // The attribution button was tapped.
  virtual void openAttribution() = 0;
  // A thumbnail request for the entry shown by `cell` ended.
  virtual void thumbnailFinished(KPPixabayImageCell& /*cell*/, const plat::Value& /*entry*/) {}
  // The full-size download of the entry has started.
  virtual void downloadStarted(const plat::ui::IndexPath& /*indexPath*/, uint64_t /*taskIdentifier*/) {}

  const plat::Value* entryAt(const plat::ui::IndexPath& indexPath) const;
  // Opens `url` with the desktop's handler; nothing while no root is configured.
  static void openLink(const std::optional<std::string>& url);

 private:
  void buildViews();
  // Places the views in the root's bounds and sets the column count.
  void viewDidLayoutSubviews();
  void scrollToTop();
  static long columnCount(const plat::Rect& bounds);
  void startPageRequest(const std::string& url);
  void pageRequestEnded(const std::string& url, const std::vector<uint8_t>& data,
                        const std::optional<plat::URLResponse>& response,
                        const std::optional<plat::URLError>& error);
  std::optional<Answer> parse(const std::vector<uint8_t>& data, std::string& error) const;
  void appendAnswer(Answer answer);
  void loadThumbnail(const std::shared_ptr<KPPixabayImageCell>& cell, const plat::Value& entry);
  void downloadReceivedData(const std::vector<uint8_t>& block);
  void downloadEnded(const std::optional<plat::URLResponse>& response,
                     const std::optional<plat::URLError>& error);
  void finishDownload(const std::optional<std::string>& error);
  std::shared_ptr<KPStockPhotoBrowserContainer> self();

  bool showCancelButton_ = false;
  std::weak_ptr<KPStockPhotoBrowserDelegate> delegate_;
  std::optional<plat::DispatchQueue> mBackgroundQueue_;
  std::shared_ptr<plat::ui::BarButtonItem> mRightButton_;
  std::shared_ptr<plat::ui::TextField> searchBar_;
  std::shared_ptr<plat::ui::View> searchBackground_;
  double topBarHeight_ = 0;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::Label> headerLabel_;
  std::shared_ptr<plat::ui::TextView> descriptionLabel_;
  std::shared_ptr<plat::ui::Button> attributionButton_;
  std::shared_ptr<KPCustomCollectionViewLayout> layout_;
  std::unique_ptr<KPURLDataCache> URLCache_;
  std::unique_ptr<plat::URLSession> pageSession_;
  std::unique_ptr<plat::URLSession> thumbnailSession_;
  std::unique_ptr<plat::URLSession> downloadSession_;
  std::vector<plat::Value> fetchedImageInfo_;
  int64_t numberOfImages_ = 0;
  int64_t currentPage_ = 0;
  std::optional<std::string> currentSearchTerm_;
  std::shared_ptr<plat::URLSessionTask> dataTask_;
  // Counts searches; an answer to an earlier one is dropped.
  uint64_t searchGeneration_ = 0;
  // A page fetch waits on the main queue.
  bool pageQueued_ = false;
  double expectedContentLength_ = -1;
  std::vector<uint8_t> fullImageData_;
  std::shared_ptr<plat::URLSessionTask> downloadTask_;
  std::shared_ptr<KPPixabayImageCell> loadingCell_;
};
