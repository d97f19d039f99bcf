/*
 * Runs a searchable, endlessly growing photo grid and the download of the photo the user taps. A
 * search or the display of the last cell leads to fetchCurrentPage, which takes the page from the
 * cache or the network, parses it through the subclass and appends its entries to
 * fetchedImageInfo_, the list the grid reads. Replies that come late are recognised by
 * searchGeneration_ for pages and by the cell's tag for thumbnails. Tapping a cell starts a single
 * download that freezes the UI until finishDownload, and its picture goes to the photo source
 * delegate.
 */
#include "io/stock/KPStockPhotoBrowserContainer.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "core/oZUtility.h"
#include "gpu/KPDataUIInterface.h"
#include "io/stock/KPPixabayImageCell.h"
#include "io/stock/KPURLDataCache.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URLSession.h"
#include "platform/graphics/Font.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/LinkOpener.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPCustomCollectionViewLayout.h"
#include "uikit/KPProgressWheel.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

using plat::Rect;
using plat::graphics::Color;
using namespace plat::ui;

namespace {

constexpr double kThumbnailFade = 0.3;
constexpr double kTextMargin = 20;
constexpr Color kBackground = Color::fromBytes(28, 28, 28);

// A missing response counts as a failure, so callers need no check of their own.
bool isSuccess(const std::optional<plat::URLResponse>& response) {
  return response && response->statusCode >= 200 && response->statusCode < 300;
}

std::string statusError(const std::optional<plat::URLResponse>& response) {
  // The format is translated at run time, so fmt cannot check it while compiling and needs
  // fmt::runtime. The translation has to keep the one placeholder. A missing response is reported
  // as status 0.
  return fmt::format(fmt::runtime(L("The server answered with status {}.")),
                     response ? response->statusCode : 0);
}

std::string unreadableAnswer() {
  return L("The data couldn't be read because it isn't in the correct format.");
}

// Takes the bytes by value so that a caller done with them can move them in. Empty data, an
// unknown format and an empty picture all end as nullopt, which leaves callers a single failure to
// handle.
std::optional<plat::graphics::Image> decodeImage(std::vector<uint8_t> data) {
  if (data.empty()) return std::nullopt;
  auto source = plat::imageio::ImageSource::createWithData(std::move(data));
  if (!source) return std::nullopt;
  auto image = source->createImage();
  if (!image || image->isEmpty()) return std::nullopt;
  return image;
}

}  // namespace

KPStockPhotoBrowserContainer::KPStockPhotoBrowserContainer() = default;

// The completions hold weak references, so one that still arrives after this finds no source and
// does nothing.
KPStockPhotoBrowserContainer::~KPStockPhotoBrowserContainer() {
  if (dataTask_) dataTask_->cancel();
  if (downloadTask_) downloadTask_->cancel();
}

// Works only while a shared_ptr owns the object, so not from the constructor or the destructor.
std::shared_ptr<KPStockPhotoBrowserContainer> KPStockPhotoBrowserContainer::self() {
  return std::static_pointer_cast<KPStockPhotoBrowserContainer>(shared_from_this());
}

std::string KPStockPhotoBrowserContainer::createNoImageError() {
  return L("No photos found");
}

// The order matters: fetchCurrentPage comes last because it uses the cache and the page session,
// and its outcome is written to the labels and the grid that buildViews creates.
void KPStockPhotoBrowserContainer::viewDidLoad() {
  KPPhotoSourceViewController::viewDidLoad();
  buildViews();
  currentPage_ = 0;
  fetchedImageInfo_.clear();
  currentSearchTerm_ = initialSearchTerm();
  mBackgroundQueue_.emplace(queueName());
  URLCache_ = makeCache();
  pageSession_ = std::make_unique<plat::URLSession>();
  thumbnailSession_ = std::make_unique<plat::URLSession>(
      plat::URLSessionConfiguration{.maximumResponseBytes = kMaxThumbnailBytes});
  // A body above this limit ends the task with DataLengthExceedsMaximum, for which downloadEnded
  // has its own message.
  downloadSession_ = std::make_unique<plat::URLSession>(
      plat::URLSessionConfiguration{.maximumResponseBytes = kMaxDownloadBytes});
  fetchCurrentPage();
}

void KPStockPhotoBrowserContainer::loadView() {
  // The callback is weak because the source owns the view and the view owns the callback; a strong
  // reference would keep both alive for good.
  std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
  setView(View::make<LayoutCallbackView>([weak] {
    if (auto source = weak.lock()) source->viewDidLayoutSubviews();
  }));
}

void KPStockPhotoBrowserContainer::buildViews() {
  const auto root = view();
  root->setBackgroundColor(kBackground);
  std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();

  layout_ = std::make_shared<KPCustomCollectionViewLayout>();
  layout_->setNumberOfColumns(columnCount(root->bounds()));
  layout_->setCellPadding(kMinimumInteritemSpacing);
  layout_->setDelegate(self());
  collectionView_ = View::make<CollectionView>(Rect{}, layout_);
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setAllowsMultipleSelection(false);
  collectionView_->registerCellFactoryForReuseIdentifier(
      [weak]() -> std::shared_ptr<CollectionViewCell> {
        // The grid may outlive the source, in which case there is no one left to make a cell.
        auto source = weak.lock();
        return source ? source->makeCell() : nullptr;
      },
      cellIdentifier());
  // The masonry layout sets the grid's insets itself; the grid starts below
  // the search bar, which is as high as the editor's top bar.
  const auto interface = KPDataUIInterface::getDataUIInterface();
  // Without an interface the height is 0 here, and viewDidLayoutSubviews raises it to
  // kSearchBarHeight.
  topBarHeight_ = interface ? interface->topBarHeight() : 0;
  collectionView_->setDelegate(self());
  collectionView_->setDataSource(self());
  // Added first, so the search bar, the button and the messages lie above the grid.
  root->addSubview(collectionView_);

  searchBackground_ = View::make<View>();
  searchBackground_->setBackgroundColor(kBackground);
  root->addSubview(searchBackground_);
  searchBar_ = View::make<TextField>();
  searchBar_->setPlaceholder(L("Search"));
  searchBar_->setBorderStyle(TextBorderStyle::RoundedRect);
  searchBar_->setDelegate(self());
  root->addSubview(searchBar_);

  attributionButton_ = View::make<Button>(ButtonType::Custom);
  attributionButton_->setTitleForState(attributionTitle(), ControlStateNormal);
  attributionButton_->setTitleColorForState(Color::white(), ControlStateNormal);
  attributionButton_->setTitleFont(plat::graphics::Font::namedOrSystem("Verdana", 12));
  attributionButton_->setBackgroundColor(Color::white(0.25));
  attributionButton_->setCornerRadius(5);
  attributionButton_->setClipsToBounds(true);
  attributionButton_->addTargetActionForControlEvents(
      this,
      [weak](Control&) {
        if (auto source = weak.lock()) source->openAttribution();
      },
      ControlEventTouchUpInside);
  root->addSubview(attributionButton_);

  headerLabel_ = View::make<Label>();
  headerLabel_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 19));
  headerLabel_->setTextColor(Color::white());
  headerLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  headerLabel_->setText(L("Couldn't fetch photos"));
  // Both message views start transparent; showError swaps them with the grid.
  headerLabel_->setAlpha(0);
  root->addSubview(headerLabel_);
  descriptionLabel_ = View::make<TextView>();
  descriptionLabel_->setFont(plat::graphics::Font::namedOrSystem("Verdana", 15));
  descriptionLabel_->setTextColor(Color::white(0.7));
  descriptionLabel_->setTextAlignment(plat::graphics::TextAlignment::Center);
  descriptionLabel_->setBackgroundColor(Color::clear());
  descriptionLabel_->setEditable(false);
  descriptionLabel_->setAlpha(0);
  root->addSubview(descriptionLabel_);
}

void KPStockPhotoBrowserContainer::viewDidLayoutSubviews() {
  // The root view can be laid out before buildViews has run; layout_ is the first thing created
  // there, and the views below are used without checks.
  if (!layout_) return;
  const Rect b = view()->bounds();
  const double barHeight = std::max(topBarHeight_, kSearchBarHeight);
  const double fieldTop = (barHeight - kSearchFieldHeight) / 2;
  collectionView_->setFrame({0, barHeight, b.width(), std::max(0.0, b.height() - barHeight)});
  searchBackground_->setFrame({0, 0, b.width(), barHeight});
  // At a width of 320 the field spans 8 to 220 and the button 228 to 312, which leaves gaps of 8.
  // The 108 here and the 92 and 84 of the button belong together. Narrow bounds are clamped to 0
  // rather than giving negative sizes.
  searchBar_->setFrame({8, fieldTop, std::max(0.0, b.width() - 108), kSearchFieldHeight});
  attributionButton_->setFrame({std::max(0.0, b.width() - 92), fieldTop, 84, kSearchFieldHeight});
  const double textTop = barHeight + 60;
  const double textWidth = std::max(0.0, b.width() - 2 * kTextMargin);
  headerLabel_->setFrame({kTextMargin, textTop, textWidth, 30});
  descriptionLabel_->setFrame({kTextMargin, textTop + 36, textWidth, 90});
  // A rotation or resize can change the column count, and the item heights depend on the width, so
  // the layout is computed anew.
  layout_->setNumberOfColumns(columnCount(b));
  layout_->invalidateLayout();
  // A grid that already has photos keeps its position.
  if (fetchedImageInfo_.empty()) scrollToTop();
}

void KPStockPhotoBrowserContainer::scrollToTop() {
  // The resting position lies above the content by the top inset: an inset of 12 needs an offset
  // of -12, while 0 would hide the inset.
  collectionView_->setContentOffset({0, -collectionView_->contentInset().top});
}

long KPStockPhotoBrowserContainer::columnCount(const Rect& bounds) {
  // Phones keep two columns in both orientations; other devices get four when wider than high and
  // three otherwise, a square included.
  if (plat::DeviceProfile::current().idiom == plat::InterfaceIdiom::Phone) return 2;
  return bounds.width() > bounds.height() ? 4 : 3;
}

void KPStockPhotoBrowserContainer::viewWillAppear(bool animated) {
  KPPhotoSourceViewController::viewWillAppear(animated);
  // Created once, at the first appearance. A setShowCancelButton(true) before that merely records
  // the wish, which is applied below.
  if (!mRightButton_) {
    std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
    mRightButton_ = BarButtonItem::withImage(
        oZUtility::imageNamed("cancelSmall").value_or(plat::graphics::Image{}), [weak](BarButtonItem&) {
          if (auto source = weak.lock()) source->cancel();
        });
  }
  if (showCancelButton_) navigationItem()->setRightBarButtonItems({mRightButton_});
}

void KPStockPhotoBrowserContainer::setShowCancelButton(bool show) {
  showCancelButton_ = show;
  navigationItem()->setRightBarButtonItems(
      show && mRightButton_ ? std::vector{mRightButton_} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void KPStockPhotoBrowserContainer::cancel() {
  if (auto d = delegate()) d->stockPhotoCancelled();
}

const plat::Value* KPStockPhotoBrowserContainer::entryAt(const IndexPath& indexPath) const {
  // The sign is tested before the cast, since a negative index would turn into a huge size_t. The
  // returned pointer is valid until fetchedImageInfo_ changes, so callers use it at once or copy
  // the entry.
  if (indexPath.item < 0 || static_cast<size_t>(indexPath.item) >= fetchedImageInfo_.size()) return nullptr;
  return &fetchedImageInfo_[static_cast<size_t>(indexPath.item)];
}

void KPStockPhotoBrowserContainer::openLink(const std::optional<std::string>& url) {
  if (url) LinkOpener::shared().openURL(*url);
}

// ---- Pages

void KPStockPhotoBrowserContainer::fetchCurrentPage() {
  // One page request runs at a time. searchBarSearchButtonClicked therefore drops the running task
  // before it calls this.
  if (dataTask_) return;
  const auto config = configuration();
  if (!config.canRequest()) {
    plat::logWarning("The stock service {} is not configured; no request is made", sourceType());
    showError(L("This stock service is not set up."));
    return;
  }
  // The full URL, with term and page number, is also the cache key, so the same page of the same
  // search is found again.
  const std::string url = pageRequestURL(config);
  if (const auto cached = URLCache_->getDataForURL(url)) {
    std::string error;
    // Cached bytes that no longer parse are not an error; the page is then requested from the
    // network.
    if (auto answer = parse(*cached, error)) {
      showError(std::nullopt);
      appendAnswer(std::move(*answer));
      return;
    }
  }
  startPageRequest(url);
}

void KPStockPhotoBrowserContainer::startPageRequest(const std::string& url) {
  plat::Analytics::logEvent(pageEventName());
  std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
  // The search this request belongs to. A newer search raises the counter, and the reply is then
  // ignored instead of mixing old photos into the new list or clearing the new dataTask_.
  const uint64_t generation = searchGeneration_;
  dataTask_ =
      pageSession_->dataTask(url, [weak, url, generation](const std::vector<uint8_t>& data,
                                                          const std::optional<plat::URLResponse>& response,
                                                          const std::optional<plat::URLError>& error) {
        auto source = weak.lock();
        if (!source || source->searchGeneration_ != generation) return;
        source->pageRequestEnded(url, data, response, error);
      });
  // Started after dataTask_ is assigned, so that the completion resets this very task.
  dataTask_->resume();
}

// The steps go from transport error to status to parsing, and each failure ends with its own
// message.
void KPStockPhotoBrowserContainer::pageRequestEnded(const std::string& url, const std::vector<uint8_t>& data,
                                                    const std::optional<plat::URLResponse>& response,
                                                    const std::optional<plat::URLError>& error) {
  // Cleared first, on success and failure alike; while it is set no further page can be fetched.
  dataTask_.reset();
  if (error) {
    // A cancelled request was given up on purpose and shows no message.
    if (error->code != plat::URLErrorCode::Cancelled) showError(error->localizedDescription());
    return;
  }
  if (!isSuccess(response)) {
    showError(statusError(response));
    return;
  }
  std::string parseError;
  auto answer = parse(data, parseError);
  if (!answer) {
    showError(parseError);
    return;
  }
  showError(std::nullopt);
  // Stored only after it was parsed, so error pages and broken answers never enter the cache.
  URLCache_->updateDataForURL(url, data);
  // Follows showError(nullopt), which would otherwise wipe the text. The empty answer is still
  // appended, so that the total is brought up to date.
  if (reportsZeroResults() && answer->total == 0) showError(createNoImageError());
  appendAnswer(std::move(*answer));
}

// Leaves the error text alone on success. Bad JSON and JSON the subclass cannot use get the same
// message.
std::optional<KPStockPhotoBrowserContainer::Answer> KPStockPhotoBrowserContainer::parse(
    const std::vector<uint8_t>& data, std::string& error) const {
  const auto json =
      plat::Json::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  auto answer = json ? readAnswer(*json) : std::nullopt;
  if (!answer) error = unreadableAnswer();
  return answer;
}

void KPStockPhotoBrowserContainer::appendAnswer(Answer answer) {
  // Set before the entries, because cells created by the update compute the last page from it.
  numberOfImages_ = answer.total;
  updateCollectionViewWithItems(std::move(answer.entries));
}

void KPStockPhotoBrowserContainer::updateCollectionViewWithItems(std::vector<plat::Value> items) {
  // The first page of a search replaces the grid's content and starts at the top; later pages are
  // inserted below, without moving what the user is looking at.
  if (fetchedImageInfo_.empty()) {
    fetchedImageInfo_ = std::move(items);
    collectionView_->reloadData();
    scrollToTop();
    return;
  }
  std::vector<IndexPath> inserted;
  for (auto& item : items) {
    // The index is taken before the entry is added: with 20 entries present, the next two get 20
    // and 21.
    inserted.push_back(IndexPath::forItemInSection(static_cast<int64_t>(fetchedImageInfo_.size()), 0));
    fetchedImageInfo_.push_back(std::move(item));
  }
  if (inserted.empty()) return;
  // The list has already grown at this point, since the grid asks the data source for its new item
  // count while it inserts.
  collectionView_->performBatchUpdatesCompletion([&] { collectionView_->insertItemsAtIndexPaths(inserted); },
                                                 {});
  layout_->recomputeLayout();
}

// Text and grid exclude each other: a description hides the grid, nullopt brings it back.
void KPStockPhotoBrowserContainer::showError(const std::optional<std::string>& description) {
  descriptionLabel_->setText(description.value_or(""));
  headerLabel_->setAlpha(description ? 1 : 0);
  descriptionLabel_->setAlpha(description ? 1 : 0);
  collectionView_->setAlpha(description ? 0 : 1);
}

void KPStockPhotoBrowserContainer::searchBarSearchButtonClicked() {
  searchBar_->resignFirstResponder();
  currentPage_ = 0;
  currentSearchTerm_ = searchBar_->text();
  // Emptying the list makes the next page count as a first one in updateCollectionViewWithItems.
  fetchedImageInfo_.clear();
  // Makes replies and queued fetches of the previous search stale, including those that cancelling
  // cannot stop any more.
  ++searchGeneration_;
  // The queued block returns at its generation check without clearing this flag, so it is cleared
  // here; otherwise the new search would never load a second page.
  pageQueued_ = false;
  if (dataTask_) {
    dataTask_->cancel();
    // The cancelled task's completion is ignored as stale and will not reset this, and
    // fetchCurrentPage refuses to start while it is set.
    dataTask_.reset();
  }
  scrollToTop();
  collectionView_->reloadData();
  fetchCurrentPage();
}

bool KPStockPhotoBrowserContainer::textFieldShouldReturn(TextField&) {
  searchBarSearchButtonClicked();
  return true;
}

void KPStockPhotoBrowserContainer::scrollViewWillBeginDragging(ScrollView&) {
  searchBar_->resignFirstResponder();
}

// ---- Grid

int64_t KPStockPhotoBrowserContainer::collectionViewNumberOfItemsInSection(CollectionView&, int64_t) {
  return static_cast<int64_t>(fetchedImageInfo_.size());
}

// Scales the photo's own proportions to the column width, so that photos of different shapes fit a
// column uncropped.
double KPStockPhotoBrowserContainer::collectionViewHeightForItemAtWith(CollectionView& collectionView,
                                                                       const IndexPath& indexPath, double) {
  const plat::Value* entry = entryAt(indexPath);
  if (!entry) return kFallbackItemHeight;
  const plat::Size size = entrySize(*entry);
  // A photo without a width has no shape to keep.
  if (!(size.width > 0) || !std::isfinite(size.height / size.width)) return kFallbackItemHeight;
  const auto columns = static_cast<double>(layout_->numberOfColumns());
  // There is one gap more than there are columns, as both edges have one. With a width of 400, 3
  // columns and a spacing of 10, a column is (400 - 40) / 3 = 120, and a 3000 by 2000 photo
  // becomes 80 high.
  const double columnWidth =
      (collectionView.bounds().width() - kMinimumInteritemSpacing * (columns + 1)) / columns;
  return size.height / size.width * columnWidth;
}

std::shared_ptr<CollectionViewCell> KPStockPhotoBrowserContainer::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<KPPixabayImageCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(cellIdentifier(), indexPath));
  cell->imageView()->setAlpha(0);
  // Raised before the new thumbnail is requested: whatever was still loading for the cell's former
  // entry now carries an old number.
  cell->setTag(cell->tag() + 1);
  cell->imageView()->setImage({});
  if (const plat::Value* entry = entryAt(indexPath)) loadThumbnail(cell, *entry);

  const auto count = static_cast<int64_t>(fetchedImageInfo_.size());
  // The index of the last page, counted from 0: with 20 photos per page, a total of 45 gives
  // ceil(2.25) - 1 = 2. A total of 0 gives -1, so nothing more is fetched.
  const auto lastPage = static_cast<int64_t>(
      std::ceil(static_cast<float>(numberOfImages_) / static_cast<float>(kImagesPerPage)) - 1);
  // The next page is due when the cell of the last loaded entry is asked for. The task and the
  // queued flag keep a repeated request for that cell from skipping a page.
  if (indexPath.item + 1 == count && !dataTask_ && !pageQueued_ && currentPage_ < lastPage) {
    ++currentPage_;
    // Not while the grid is placing cells: a cached page would change it at once.
    pageQueued_ = true;
    std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
    // A search started before the block runs has already reset the page and the flag, so an
    // outdated block must touch neither.
    plat::DispatchQueue::main().async([weak, generation = searchGeneration_] {
      auto source = weak.lock();
      if (!source || source->searchGeneration_ != generation) return;
      source->pageQueued_ = false;
      source->fetchCurrentPage();
    });
  }
  return cell;
}

void KPStockPhotoBrowserContainer::loadThumbnail(const std::shared_ptr<KPPixabayImageCell>& cell,
                                                 const plat::Value& entry) {
  // A reused cell may still be loading its former photo, which would be wasted work now.
  if (const auto& running = cell->currentTask()) running->cancel();
  cell->setCurrentTask(nullptr);
  const auto url = thumbnailURL(entry);
  if (!url) {
    // Subclasses are told that the thumbnail is done even if there was none to load.
    thumbnailFinished(*cell, entry);
    return;
  }
  // Copied now; the completion compares it with the tag the cell has by then. The entry is
  // captured by value too, since the list can change in the meantime.
  const int64_t tag = cell->tag();
  std::weak_ptr<KPPixabayImageCell> weakCell = cell;
  std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
  auto task = thumbnailSession_->dataTask(
      *url,
      [weakCell, weak, tag, entry](const std::vector<uint8_t>& data,
                                   const std::optional<plat::URLResponse>& response,
                                   const std::optional<plat::URLError>& error) {
        // On the source's queue: decoding stays off the main thread.
        auto image = !error && isSuccess(response) ? decodeImage(data) : std::nullopt;
        plat::DispatchQueue::main().async([weakCell, weak, tag, entry, image = std::move(image)] {
          auto shown = weakCell.lock();
          auto source = weak.lock();
          // The cell was reused or the source is gone. currentTask_ is left alone as well, because
          // it may already be the task of the new entry.
          if (!shown || !source || shown->tag() != tag) return;
          shown->setCurrentTask(nullptr);
          // Without a picture the image view stays transparent and the checkerboard remains
          // visible.
          if (image) {
            shown->imageView()->setImage(*image);
            const auto imageView = shown->imageView();
            ViewAnimator::animateWithDuration(kThumbnailFade, [imageView] { imageView->setAlpha(1); });
          }
          source->thumbnailFinished(*shown, entry);
        });
      },
      *mBackgroundQueue_);
  cell->setCurrentTask(task);
  task->resume();
}

// ---- The full-size download

void KPStockPhotoBrowserContainer::collectionViewDidSelectItemAtIndexPath(CollectionView& collectionView,
                                                                          const IndexPath& indexPath) {
  searchBar_->resignFirstResponder();
  // One download at a time: the buffer, the expected length and the loading cell exist once.
  if (downloadTask_) return;
  const auto url = getHighestResolutionImageURLAt(indexPath);
  // The grid can return no cell for the path, and without one there is no wheel to show progress
  // on.
  auto cell = std::dynamic_pointer_cast<KPPixabayImageCell>(collectionView.cellForItemAtIndexPath(indexPath));
  if (!url || !cell) {
    oZInfoView::showMessage(L("This photo cannot be downloaded."));
    return;
  }
  plat::Analytics::logEvent(downloadEventName());
  // Held strongly until finishDownload, which has to stop the wheel.
  loadingCell_ = cell;
  cell->progressWheeel()->start();
  oZAppCoverView::freezeUI();

  // Not known until a response arrives; downloadReceivedData shows no percentage while it is not
  // positive.
  expectedContentLength_ = -1;
  fullImageData_.clear();
  std::weak_ptr<KPStockPhotoBrowserContainer> weak = self();
  // The completion ignores its data argument, because the data handler below has collected the
  // body block by block.
  downloadTask_ = downloadSession_->dataTask(
      plat::URLRequest(*url, kDownloadTimeout),
      [weak](const std::vector<uint8_t>&, const std::optional<plat::URLResponse>& response,
             const std::optional<plat::URLError>& error) {
        if (auto source = weak.lock()) source->downloadEnded(response, error);
      });
  downloadTask_->setResponseHandler([weak](const plat::URLResponse& response) {
    auto source = weak.lock();
    if (!source) return;
    source->expectedContentLength_ = static_cast<double>(response.expectedContentLength);
    // The body starts afresh with each response, so bytes of an earlier one do not end up in the
    // picture.
    source->fullImageData_.clear();
  });
  downloadTask_->setDataHandler([weak](const std::vector<uint8_t>& block) {
    if (auto source = weak.lock()) source->downloadReceivedData(block);
  });
  // Both handlers are installed before the start, so no block can arrive unseen.
  downloadTask_->resume();
  downloadStarted(indexPath, downloadTask_->taskIdentifier());
}

void KPStockPhotoBrowserContainer::downloadReceivedData(const std::vector<uint8_t>& block) {
  fullImageData_.insert(fullImageData_.end(), block.begin(), block.end());
  // With 250000 of 1000000 bytes received the wheel shows 25. The size is converted to double
  // before dividing, which keeps the fraction.
  if (loadingCell_ && expectedContentLength_ > 0)
    loadingCell_->progressWheeel()->setPercent(
        static_cast<float>(static_cast<double>(fullImageData_.size()) / expectedContentLength_ * 100));
}

// Each way out passes through finishDownload exactly once; a return without it would leave the UI
// frozen and downloadTask_ set, blocking further downloads.
void KPStockPhotoBrowserContainer::downloadEnded(const std::optional<plat::URLResponse>& response,
                                                 const std::optional<plat::URLError>& error) {
  if (error && error->code == plat::URLErrorCode::DataLengthExceedsMaximum)
    return finishDownload(L("The photo is too large to download."));
  if (error) return finishDownload(error->localizedDescription());
  if (!isSuccess(response)) return finishDownload(statusError(response));
  // The buffer is given away here, and finishDownload brings it back to a defined empty state.
  const auto image = decodeImage(std::move(fullImageData_));
  if (!image) return finishDownload(L("The downloaded file is not an image."));
  // The picture is handed over while the UI is still frozen, so the user cannot tap another photo
  // in between.
  if (auto d = photoSourceDelegate()) d->photoSourcePhotoSelected(*this, *image);
  finishDownload(std::nullopt);
}

void KPStockPhotoBrowserContainer::finishDownload(const std::optional<std::string>& error) {
  fullImageData_.clear();
  // clear() alone keeps the memory, which for a full-size photo can be many megabytes.
  fullImageData_.shrink_to_fit();
  downloadTask_.reset();
  if (loadingCell_) loadingCell_->progressWheeel()->stop();
  loadingCell_.reset();
  // The counterpart of freezeUI in the selection handler; it precedes the message, so that this
  // appears on a usable screen.
  oZAppCoverView::unfreezeUI();
  if (error) oZInfoView::showMessage(*error);
}
