/*
 * Shows a fading row of tile thumbnails over the top-most screen and passes taps and the closing
 * to a weakly held delegate. Loading the view builds the row, starts watching for touches outside
 * it and makes this controller the row's data source and delegate; cells then fetch their images
 * by item index. The item size follows the row's height, so each layout pass checks whether a new
 * flow layout is due. Closing only takes the view off the screen, so the next showing frames and
 * fades in the same one.
 */
#include "text/KPTileTexturePicker.h"

#include <algorithm>

#include "core/oZUtility.h"
#include "io/picker/KPPlainImageCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "text/KPTileTextureDelegate.h"
#include "uikit/KPTouchObserver.h"

using plat::Rect;
using plat::graphics::Color;
namespace ui = plat::ui;

namespace {

constexpr double kDefaultWidth = 375;

// Read from the resources on every request, as the row asks for it.
std::optional<plat::graphics::Image> tileImage(int64_t index) {
  // Item 0 gives "tile1" and item 24 gives "tile25". A missing file or a failed decoding ends as
  // nullopt, which the cell code logs.
  const auto path = plat::Bundle::pathForResource("tile" + std::to_string(index + 1), "png");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  return source ? source->createUprightImage() : std::nullopt;
}

}  // namespace

void KPTileTexturePicker::loadView() {
  std::weak_ptr<KPTileTexturePicker> weakSelf =
      std::static_pointer_cast<KPTileTexturePicker>(shared_from_this());
  // The controller owns this view, so a strong pointer in the layout callback would keep both
  // alive for good.
  auto root = ui::View::make<ui::LayoutCallbackView>([weakSelf] {
    if (auto self = weakSelf.lock()) self->viewDidLayoutSubviews();
  });
  root->setFrame(Rect{0, 0, kDefaultWidth, kHeight});
  collection_ = ui::View::make<ui::CollectionView>(Rect{0, 0, kDefaultWidth, kHeight},
                                                   std::make_shared<ui::CollectionViewFlowLayout>());
  // The row starts 375 wide; this mask stretches it when showColorPickerAbove gives the strip the
  // screen's width.
  collection_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(collection_);
  setView(root);
}

void KPTileTexturePicker::viewDidLoad() {
  ViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<KPTileTexturePicker>(shared_from_this());
  view()->setBackgroundColor(Color::black());
  mTouchObserver = KPTouchObserver::create();
  mTouchObserver->addObserveView(view());
  // The pointer shares ownership with this controller but points at its delegate base, so the
  // controller has to be held by a shared_ptr.
  mTouchObserver->setDelegate(std::shared_ptr<KPTouchObserverDelegate>(self, this));
  collection_->setBackgroundColor(Color::clear());
  collection_->setAllowsMultipleSelection(false);
  collection_->setShowsHorizontalScrollIndicator(false);
  collection_->registerCellFactoryForReuseIdentifier(
      [] {
        return ui::View::make<KPPlainImageCell>(Rect{0, 0, kHeight, kHeight});
      },
      kCellIdentifier);
  updateFlowLayoutForSize(view()->bounds().size);
  collection_->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, this));
  collection_->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
}

void KPTileTexturePicker::viewDidLayoutSubviews() {
  // A new layout only when the row's height changed: installing one lays
  // the row out again.
  if (collectionFlow_ &&
      collectionFlow_->itemSize().height == std::max(1.0, collection_->bounds().size.height - kInset))
    return;
  updateFlowLayoutForSize(view()->bounds().size);
}

void KPTileTexturePicker::updateFlowLayoutForSize(plat::Size) {
  // Square items that fit the row less its bottom inset.
  const double side = std::max(1.0, collection_->bounds().size.height - kInset);
  collectionFlow_ = std::make_shared<ui::CollectionViewFlowLayout>();
  collectionFlow_->setScrollDirection(ui::ScrollDirection::Horizontal);
  collectionFlow_->setMinimumInteritemSpacing(1);
  collectionFlow_->setMinimumLineSpacing(1);
  collectionFlow_->setItemSize({side, side});
  collectionFlow_->setSectionInset({0, kInset, kInset, kInset});
  collection_->setCollectionViewLayout(collectionFlow_);
}

void KPTileTexturePicker::showColorPickerAbove(int above) {
  const auto top = oZUtility::topMostController();
  if (!top) {
    plat::logWarning("The tile strip has no screen to show on");
    return;
  }
  const auto& screen = top->view();
  const auto& strip = view();
  // With a screen 800 high and `above` 200, the top is 800 - 80 - 200 = 520 and the strip ends at
  // 600, 200 points over the bottom.
  strip->setFrame({0, screen->bounds().size.height - kHeight - above, screen->bounds().size.width, kHeight});
  strip->setAlpha(0);
  screen->addSubview(strip);
  ui::ViewAnimator::animateWithDuration(kFade, [strip] { strip->setAlpha(1); });
}

void KPTileTexturePicker::setSelectedTile(int32_t index) {
  // 40 becomes 24 and -7 becomes -1. The index is stored even before the view is loaded, but
  // collection_ does not exist until loadView has run, hence the early return.
  selectedTile_ = std::clamp(index, int32_t{-1}, kTileCount - 1);
  if (!isViewLoaded()) return;
  if (selectedTile_ < 0) {
    for (const auto& path : collection_->indexPathsForSelectedItems())
      collection_->deselectItemAtIndexPathAnimated(path, false);
    return;
  }
  collection_->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(selectedTile_, 0),
                                                           false, ui::ScrollPositionNone);
}

int64_t KPTileTexturePicker::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return kTileCount;
}

std::shared_ptr<ui::CollectionViewCell> KPTileTexturePicker::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& path) {
  auto cell = view.dequeueReusableCellWithReuseIdentifierForIndexPath(kCellIdentifier, path);
  if (auto imageCell = std::dynamic_pointer_cast<KPPlainImageCell>(cell)) {
    if (const auto image = tileImage(path.item))
      imageCell->imageView()->setImage(*image);
    else
      plat::logError("The tile texture {} cannot be loaded", path.item + 1);
  }
  return cell;
}

void KPTileTexturePicker::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                 const ui::IndexPath& path) {
  // selectedTile_ is left alone here; only setSelectedTile writes it.
  if (auto listener = delegate()) listener->tileSelected(static_cast<int32_t>(path.item));
}

void KPTileTexturePicker::touchedOutside(KPTouchObserver&) {
  const auto strip = view();
  // Only the first outside touch of a showing closes it.
  if (!strip->superview() || strip->alpha() == 0) return;
  std::weak_ptr<KPTileTexturePicker> weakSelf =
      std::static_pointer_cast<KPTileTexturePicker>(shared_from_this());
  // The completion holds the view strongly, so it is removed even if the picker has gone by then.
  // The picker is held weakly, and the delegate is told only if both still live; it then finds the
  // strip already off the screen.
  ui::ViewAnimator::animateWithDuration(
      kFade, [strip] { strip->setAlpha(0); },
      [weakSelf, strip](bool) {
        strip->removeFromSuperview();
        if (auto self = weakSelf.lock())
          if (auto listener = self->delegate()) listener->tilePickerClosed();
      });
}
