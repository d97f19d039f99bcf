/*
 * Runs the texture grid, the preview above it and the rendering of the final image. Two indices,
 * aspect and pattern, hold the whole choice: a tap or selectAspect changes one, updates the
 * preview and writes both to disk. The stored choice is read on the first layout pass, not in
 * viewDidLoad, and goes through the same selection methods. getImage draws the chosen texture at
 * full output size from those indices, independently of the preview.
 */
#include "io/picker/KPPatternPicker.h"

#include <algorithm>
#include <string>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZUtility.h"
#include "io/picker/KPPatternGridCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/imageio/ImageSource.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutCallbackView.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPPatternAspect.h"

using plat::Rect;
using plat::Size;
using plat::graphics::Color;
using plat::ui::CollectionView;
using plat::ui::IndexPath;
using plat::ui::View;

namespace {

constexpr double kGridHeight = 260;
constexpr const char* kAspectKey = "aspectType";
constexpr const char* kPatternKey = "patternIndex";

// Values other than 3 and 4, unknown ones included, count as portrait.
bool isLandscape(int64_t orientation) {
  return orientation == 3 || orientation == 4;
}

}  // namespace

// Indices count from 0 but the files from 1: index 0 loads "paperTexture1.jpg", or
// "paperTextureIcon1.jpg" for the icon. A missing or unreadable file gives nullopt. It uses no
// member state, which lets the grid call it from a background queue.
std::optional<plat::graphics::Image> KPPatternPicker::textureImage(int index, bool icon) {
  const std::string name = (icon ? "paperTextureIcon" : "paperTexture") + std::to_string(index + 1);
  const auto path = plat::Bundle::pathForResource(name, "jpg");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  return source ? source->createUprightImage() : std::nullopt;
}

std::filesystem::path KPPatternPicker::infoPath() {
  return oZCommon::getLibraryPathForFileForSession(kFileName, false);
}

// ---- The interface file

void KPPatternPicker::loadView() {
  // The root view reports its layout passes through this callback, which is what drives the
  // restoring of the stored choice and the sizing of the preview.
  auto root = View::make<plat::ui::LayoutCallbackView>([this] { viewDidLayoutSubviews(); });
  root->setFrame({0, 0, 375, 600});
  const Size size = root->bounds().size;
  previewView_ = View::make<plat::ui::ImageView>(Rect{10, kPreviewBandTop, 200, 200});
  root->addSubview(previewView_);
  collectionView_ =
      View::make<CollectionView>(Rect{11, size.height - kGridHeight, size.width - 22, kGridHeight},
                                 std::make_shared<plat::ui::CollectionViewFlowLayout>());
  collectionView_->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth |
                                       plat::ui::AutoresizingFlexibleTopMargin);
  root->addSubview(collectionView_);
  setView(root);
}

void KPPatternPicker::viewDidLoad() {
  ViewController::viewDidLoad();
  previewView_->setClipsToBounds(true);
  previewView_->setBackgroundColor(Color::clear());
  previewView_->setContentMode(plat::ui::ContentMode::ScaleAspectFill);
  colsInPortrait = 5;
  colsInLandscape = 6;
  minimumInteritemSpacing = 2;
  const int64_t orientation = oZAppData::getAppData()->currentOrientation();
  if (!oZCommon::isInterfaceiPhone()) {
    screenWidth = view()->bounds().width();
    screenHeight = collectionView_->bounds().height();
  } else if (!isLandscape(orientation)) {
    const auto top = oZUtility::topMostController();
    // The 22 points are the grid's side margins from loadView, 11 on each side.
    screenWidth = (top ? top->view()->bounds().width() : view()->bounds().width()) - 22;
    screenHeight = collectionView_->bounds().height();
  } else {
    // The two are swapped on a landscape phone: screenHeight takes the grid's width, and
    // collectionViewFlowLayoutForOrientation passes screenHeight to the landscape layout to match.
    // Change both places together.
    screenHeight = collectionView_->bounds().width();
    screenWidth = collectionView_->bounds().height();
  }
  // Column counts, spacing and screen sizes must be set before this call, since the layout it
  // creates is cached and not recomputed.
  collectionView_->setCollectionViewLayout(collectionViewFlowLayoutForOrientation(orientation));
  collectionView_->setBackgroundColor(Color::clear());
  collectionView_->setContentInset({});
  collectionView_->registerCellFactoryForReuseIdentifier(
      [] {
        return View::make<KPPatternGridCell>(Rect{0, 0, 60, 60});
      },
      KPPatternGridCell::kReuseIdentifier);
  const auto self = std::static_pointer_cast<KPPatternPicker>(shared_from_this());
  collectionView_->setDelegate(self);
  collectionView_->setDataSource(self);
  collectionView_->setAllowsMultipleSelection(false);
  // The stored choice has not been read yet, so this normally selects texture 0; deserialize
  // selects again on the first layout pass.
  selectCurrentTexture();
}

// Computes square cells with a whole-number side and spreads the rest between the lines. For a
// width of 351, 5 columns and a spacing of 2, the side is 343 / 5 = 68 after truncation, and the
// line spacing is (351 - 340) / 4 = 2.75. It needs at least two columns, because the spacing
// divides by columns - 1.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> KPPatternPicker::createLayout(double width,
                                                                                  int columns) const {
  auto layout = std::make_shared<plat::ui::CollectionViewFlowLayout>();
  layout->setMinimumInteritemSpacing(minimumInteritemSpacing);
  const int side = static_cast<int>(width - minimumInteritemSpacing * (columns - 1)) / columns;
  layout->setItemSize({static_cast<double>(side), static_cast<double>(side)});
  layout->setMinimumLineSpacing((width - side * columns) / (columns - 1));
  return layout;
}

// Creates each of the two layouts on first request and returns the same object afterwards, so
// later changes to the screen sizes or column counts do not reach a layout that already exists.
std::shared_ptr<plat::ui::CollectionViewFlowLayout> KPPatternPicker::collectionViewFlowLayoutForOrientation(
    int64_t orientation) {
  const bool phone = oZCommon::isInterfaceiPhone();
  if (isLandscape(orientation)) {
    if (!landscapeLayout) landscapeLayout = createLayout(phone ? screenHeight : screenWidth, colsInLandscape);
    return landscapeLayout;
  }
  if (!portraitLayout) portraitLayout = createLayout(screenWidth, colsInPortrait);
  return portraitLayout;
}

void KPPatternPicker::viewDidLayoutSubviews() {
  if (!mAspectSelected) {
    // Set before deserialize, which resizes the preview and selects a cell; a layout pass started
    // by that work must not read the file a second time.
    mAspectSelected = true;
    deserialize();
  }
  // Repeated on each pass because the preview's frame depends on the view's width and the grid's
  // top edge.
  setupPreviewSizeForCurrentAspect();
}

// ---- Grid

std::shared_ptr<plat::ui::CollectionViewCell> KPPatternPicker::collectionViewCellForItemAtIndexPath(
    CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KPPatternGridCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPPatternGridCell::kReuseIdentifier,
                                                                        indexPath));
  if (!cell) return cell;
  // The tag counts how often this cell has been handed out. If a request made at tag 3 finishes
  // after the cell was reused at tag 4, the comparison on the main queue fails and the picture is
  // dropped.
  const int64_t tag = cell->tag() + 1;
  cell->setTag(tag);
  // Clears the former row's texture, which would otherwise stay visible until the new one is
  // decoded, or for good if decoding fails.
  cell->imageView()->setImage(plat::graphics::Image());
  const int row = static_cast<int>(indexPath.item);
  // Held weakly so that a pending decode does not keep a discarded cell alive.
  std::weak_ptr<KPPatternGridCell> weakCell = cell;
  // Decoded off the main thread; a cell reused for another row meanwhile
  // has a newer tag and drops the picture.
  plat::DispatchQueue::global().async([weakCell, tag, row] {
    auto picture = textureImage(row, false);
    if (!picture) return;
    plat::DispatchQueue::main().async([weakCell, tag, picture = std::move(*picture)] {
      if (auto target = weakCell.lock(); target && target->tag() == tag)
        target->imageView()->setImage(picture);
    });
  });
  cell->setEnabled(true);
  // A reused cell may still carry the blue cover from its former row.
  cell->setSelected(false);
  return cell;
}

void KPPatternPicker::collectionViewDidSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // The preview uses the icon, not the full texture. If the icon can't be loaded the old preview
  // stays, yet the new index is still stored.
  if (auto icon = textureImage(static_cast<int>(indexPath.item), true)) previewView_->setImage(*icon);
  mCurrentPatternIndex = static_cast<int>(indexPath.item);
  serialize();
}

void KPPatternPicker::selectCurrentTexture() {
  const IndexPath path = IndexPath::forItemInSection(mCurrentPatternIndex, 0);
  plat::ui::ViewAnimator::performWithoutAnimation([&] {
    collectionView_->selectItemAtIndexPathAnimatedScrollPosition(path, false,
                                                                 plat::ui::ScrollPositionCenteredVertically);
  });
  // The cell is also marked directly so that its cover shows at once; a row without a cell at the
  // moment is skipped.
  if (auto cell = collectionView_->cellForItemAtIndexPath(path)) cell->setSelected(true);
  if (auto icon = textureImage(mCurrentPatternIndex, true)) previewView_->setImage(*icon);
}

// ---- Aspect and image

void KPPatternPicker::selectAspect(int index) {
  // Must be set before the animation block, which reads it to compute the new frame.
  mCurrentAspectIndex = index;
  plat::ui::ViewAnimator::animateWithDuration(kResizeDuration, [&] { setupPreviewSizeForCurrentAspect(); });
  previewView_->setNeedsDisplay();
  serialize();
}

// Centres the preview in the band between kPreviewBandTop and the grid. With a view 375 wide and
// the grid's top at 340, the band is 296 high and the side is min(375, 296) - 20 = 276. Factors of
// 1 by 0.5 would give a frame of 276 by 138 at x 49.5, y 123.
void KPPatternPicker::setupPreviewSizeForCurrentAspect() {
  const double gridTop = collectionView_->frame().y();
  const double side = std::min(view()->bounds().width(), gridTop - kPreviewBandTop) - 20;
  mDisplayMaxSize = {side, side};
  const Size factors = KPPatternAspect::previewFactors(mCurrentAspectIndex);
  const double w = side * factors.width;
  const double h = side * factors.height;
  previewView_->setFrame({view()->bounds().width() / 2 - w / 2,
                          (gridTop - kPreviewBandTop) / 2 + kPreviewBandTop - h / 2, w, h});
  previewView_->setAlpha(1);
}

// The same GPU limit is used twice: to derive the aspect's output size and as the maximum side
// when that size is fitted.
Size KPPatternPicker::getDimensionsFromAspect() const {
  const int m = oZCommon::getMaxSupportedGPUDim();
  return oZUtility::getMaxSizeForMaxDimArbitrarySize(m, KPPatternAspect::outputSize(mCurrentAspectIndex, m));
}

// Saves the choice, then renders it. It returns nullopt when no bitmap of the requested size can
// be created; a texture that fails to load only leaves the bitmap undrawn.
std::optional<plat::graphics::Image> KPPatternPicker::getImage() {
  serialize();
  const Size size = getDimensions();
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  auto context = plat::graphics::BitmapContext::create(width, height);
  if (!context) {
    plat::logError("KPPatternPicker: no bitmap of {} by {} for the image", width, height);
    return std::nullopt;
  }
  if (const auto texture = textureImage(mCurrentPatternIndex, false)) {
    // Scaled to fill: the texture keeps its proportions, cropped and centred.
    const double tw = texture->size().width;
    const double th = texture->size().height;
    // The larger of the two ratios makes the texture cover both sides. A texture of 1000 by 500 in
    // a 400 by 400 image gets max(0.4, 0.8) = 0.8, so it is drawn at 800 by 400 from x -200 and
    // loses 200 on each side.
    const double scale = std::max(width / tw, height / th);
    const Rect drawn{(width - tw * scale) / 2, (height - th * scale) / 2, tw * scale, th * scale};
    context->drawImage(*texture, drawn);
  }
  return context->makeImage();
}

// ---- "patternInfo"

void KPPatternPicker::serialize() const {
  plat::Value::Dictionary info;
  info.set(kAspectKey, plat::Value(static_cast<int64_t>(mCurrentAspectIndex)));
  info.set(kPatternKey, plat::Value(static_cast<int64_t>(mCurrentPatternIndex)));
  // A failed write is only logged; the choice stays valid in memory for this session.
  if (!plat::PropertyList::write(plat::Value(std::move(info)), infoPath()))
    plat::logWarning("KPPatternPicker: {} could not be written", kFileName);
}

// Loads both indices and applies them to the preview and grid. Without a readable dictionary the
// indices in memory are kept and applied again, which also holds for resetAll, since it only calls
// this method.
void KPPatternPicker::deserialize() {
  const auto stored = plat::PropertyList::read(infoPath());
  if (stored && stored->isDictionary()) {
    const auto& info = *stored->getDictionary();
    // Outside input: an index out of range would pick a resource that does
    // not exist or an aspect past the table; both keep their defaults.
    auto read = [&](const char* key, int limit, int& field) {
      const plat::Value* value = info.find(key);
      // A missing or non-integer entry leaves the field as it was, while an integer out of range
      // resets it to 0: a stored patternIndex of 12 fails the test against 9 and becomes 0.
      if (!value || !value->isInteger()) return;
      if (value->asInt() >= 0 && value->asInt() < limit) {
        field = static_cast<int>(value->asInt());
      } else {
        plat::logWarning("KPPatternPicker: stored {} {} is out of range; 0 is used", key, value->asInt());
        field = 0;
      }
    };
    read(kAspectKey, 9, mCurrentAspectIndex);
    read(kPatternKey, kTextureCount, mCurrentPatternIndex);
  }
  // Both indices must be read by now, because selectAspect writes both back. Called between the
  // two reads, it would overwrite the stored pattern with the one in memory. The write also
  // replaces any out-of-range value in the file.
  selectAspect(mCurrentAspectIndex);
  selectCurrentTexture();
}
