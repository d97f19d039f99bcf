/*
 * Lets the user pick a ready-made shape as the mask picture. A tap only stores the shape's index
 * in oZAppData, covers the app and sets needsCreateImage_; a later runRenderLoop pass builds the
 * picture, hands it to oZAppData and lifts the cover. Shape indexes count from 1 while list items
 * count from 0, so each crossing between the two adds or subtracts one.
 */
#include "maskscreens/oZObjectMaskSettings.h"

#include <fmt/format.h>

#include "core/oZAppData.h"
#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPMetalImage.h"
#include "masks/KPMaskSettings.h"
#include "maskscreens/KPMaskToolCell.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/ImageView.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZCheckButtonView.h"

using plat::Rect;
using plat::ui::IndexPath;
using plat::ui::View;
namespace ui = plat::ui;

namespace {
constexpr double kCellSide = 48;
}

void oZObjectMaskSettings::loadView() {
  oZMaskSettings::loadView();
  // The rows follow one another down the panel: caption 2 to 20, list 22 to 70, invert switch 78
  // to 108.
  textLabel_ = addLabel(L("Shape"), fullRowFrame(2, 18));
  auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
  layout->setScrollDirection(ui::ScrollDirection::Horizontal);
  layout->setItemSize({kCellSide, kCellSide});
  layout->setMinimumLineSpacing(4);
  layout->setMinimumInteritemSpacing(4);
  layout->setSectionInset({0, 0, 0, 0});
  auto list = View::make<ui::CollectionView>(fullRowFrame(22, kCellSide), layout);
  list->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  view()->addSubview(list);
  objectList_ = list;
  // The switch starts from the stored setting, and the callback captures nothing: it writes
  // through settings() at the moment of the change.
  invertSwitch_ =
      addCheckButton(L("Invert mask"), fullRowFrame(78, 30), settings()->imageInvertColors(),
                     [](oZMaskSettings&, bool checked) { settings()->setImageInvertColors(checked); });
}

void oZObjectMaskSettings::viewDidLoad() {
  oZMaskSettings::viewDidLoad();
  const auto self = std::static_pointer_cast<oZObjectMaskSettings>(shared_from_this());
  const auto list = objectList();
  list->registerCellFactoryForReuseIdentifier([] { return View::make<KPMaskToolCell>(); },
                                              KPMaskToolCell::kReuseIdentifier);
  // These pointers share ownership with self but point to the interface base; a shared_ptr built
  // from the bare `this` would have its own count and delete the panel twice.
  list->setDelegate(std::shared_ptr<ui::CollectionViewDelegate>(self, this));
  list->setDataSource(std::shared_ptr<ui::CollectionViewDataSource>(self, this));
  list->setBackgroundColor(plat::graphics::Color::clear());
  list->setShowsHorizontalScrollIndicator(false);
  // The registration is what connects the panel to the render loop; the tap handler relies on
  // runRenderLoop being called to build the picture and lift the cover.
  oZAppData::getAppData()->registerRenderObject(std::shared_ptr<KPRenderLoop>(self, this));
  // Containers add the panel's view without an appearance transition.
  selectCurrentShape();
}

void oZObjectMaskSettings::viewWillAppear(bool animated) {
  oZMaskSettings::viewWillAppear(animated);
  selectCurrentShape();
}

void oZObjectMaskSettings::selectCurrentShape() {
  const int index = oZAppData::getAppData()->maskShapeIndex();
  const auto list = objectList();
  // An index below 1 means no shape is chosen, so the list stays without a selection. Shape 5
  // selects item 4.
  if (index < 1 || !list) return;
  list->selectItemAtIndexPathAnimatedScrollPosition(IndexPath::forItemInSection(index - 1, 0), false,
                                                    ui::ScrollPositionCenteredHorizontally);
}

int64_t oZObjectMaskSettings::collectionViewNumberOfItemsInSection(ui::CollectionView&, int64_t) {
  return kShapeCount;
}

std::shared_ptr<ui::CollectionViewCell> oZObjectMaskSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& collectionView, const IndexPath& indexPath) {
  auto cell = std::static_pointer_cast<KPMaskToolCell>(
      collectionView.dequeueReusableCellWithReuseIdentifierForIndexPath(KPMaskToolCell::kReuseIdentifier,
                                                                        indexPath));
  // Icon files are numbered like the shapes, from 1: item 0 shows shapeIcon1.png.
  if (const auto icon = oZUtility::imageNamed(fmt::format("shapeIcon{}.png", indexPath.item + 1)))
    cell->imageView()->setImage(*icon);
  cell->imageView()->setTemplate(true);
  cell->setOrientation(oZAppData::getAppData()->currentOrientation());
  return cell;
}

void oZObjectMaskSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView&,
                                                                  const IndexPath& indexPath) {
  const auto appData = oZAppData::getAppData();
  const auto index = static_cast<int32_t>(indexPath.item + 1);
  // Tapping the current shape stops here, before the cover goes up, because no new picture would
  // be requested to bring it down again.
  if (appData->maskShapeIndex() == index) return;
  appData->setMaskShapeIndex(index);
  // The picture is left to the render loop, so this handler returns quickly with the cover already
  // requested. Every cover raised here needs the flag below, as the pass that consumes it does the
  // uncovering.
  oZAppCoverView::coverAppWithMessageShowActivity("Creating...", true);
  needsCreateImage_ = true;
}

// Answers null for an index below 1 and, with a log entry, for a picture that cannot be found.
std::shared_ptr<oZImage> oZObjectMaskSettings::shapePicture(int index) {
  if (index < 1) return nullptr;
  const auto image = oZUtility::imageNamed(fmt::format("shape{}.png", index));
  if (!image) {
    plat::logError("oZObjectMaskSettings: no picture for shape {}", index);
    return nullptr;
  }
  auto picture = oZImage::createWithImage(*image);
  // Dark where the figure is: the tool turns luminance into the mask.
  const size_t count = static_cast<size_t>(picture->width()) * static_cast<size_t>(picture->height());
  uint8_t* bytes = picture->pixelArray();
  for (size_t i = 0; i < count; ++i) {
    uint8_t* pixel = bytes + 4 * i;
    // The picture's own colours are replaced by its inverted alpha: opaque pixels turn black (255
    // - 255 = 0), clear ones white, and an alpha of 64 gives grey 191. The alpha byte itself
    // stays.
    pixel[0] = pixel[1] = pixel[2] = static_cast<uint8_t>(255 - pixel[3]);
  }
  return picture;
}

void oZObjectMaskSettings::runRenderLoop() {
  // Most passes have nothing to do; the flag is cleared first so that one tap builds one picture.
  if (!needsCreateImage_) return;
  needsCreateImage_ = false;
  const auto picture = shapePicture(oZAppData::getAppData()->maskShapeIndex());
  // A missing picture sets a null mask image instead of returning early, so the cover is still
  // lifted below.
  oZAppData::getAppData()->setMaskImageMask(picture ? KPMetalImage::createWithImage(*picture) : nullptr);
  oZAppCoverView::uncover();
}
