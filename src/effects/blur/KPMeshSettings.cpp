/*
 * Turns a tap on the mode strip into warp settings in the store. What the strip shows comes from
 * the virtual stripModes and what a tap does from the virtual selectMode, so a derived panel can
 * replace both and keep the strip handling. loadView must have built the strip before viewDidLoad
 * attaches cells to it, and viewDidLoad ends by applying row 0. Collection view calls about other
 * views go on to KPToolSettings.
 */
#include "effects/blur/KPMeshSettings.h"

#include <array>

#include "core/oZAppData.h"
#include "core/oZUtility.h"
#include "effects/blur/KPMeshView.h"
#include "features/oZFeatureSettingsStore.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimator.h"
#include "uikit/KPBottomStripCell.h"
#include "uikit/oZSlider.h"

namespace ui = plat::ui;

namespace {

// A mode's position here is the row selectMode receives, so reorder the two together. The names
// are passed through L only when a cell is filled.
constexpr std::array<KPMeshSettings::StripMode, KPMeshSettings::kModeCount> kModes{
    {{"Coarse", "warpLarge"}, {"Refine", "warpSmall"}, {"Restore", "warpReset"}}};

}  // namespace

std::span<const KPMeshSettings::StripMode> KPMeshSettings::stripModes() const {
  return kModes;
}

std::optional<std::vector<std::string>> KPMeshSettings::getSettingNames() {
  return std::vector<std::string>{L("Warp")};
}

void KPMeshSettings::loadView() {
  KPToolSettings::loadView();
  const auto slider = sliderView();
  modeStrip_.load(*view(), slider ? slider->frame() : plat::Rect{});
  // Hidden rather than removed, since the strip occupies its frame.
  if (slider) slider->setAlpha(0);
}

void KPMeshSettings::viewDidLoad() {
  KPToolSettings::viewDidLoad();
  const auto self = std::static_pointer_cast<KPMeshSettings>(shared_from_this());
  modeStrip_.attach(
      self, [](plat::Rect frame) { return ui::View::make<KPBottomStripCell>(frame); },
      KPBottomStripCell::kReuseIdentifier);
  modeStrip_.setLayout(view()->bounds().size.width / kVisibleModes, 1);
  const auto appData = oZAppData::getAppData();
  appData->registerAutorotateObject(
      std::shared_ptr<oZAutorotateHandler>(self, static_cast<oZAutorotateHandler*>(this)));
  // Read before the reload below, because the cell callback turns each cell to this orientation.
  mCurrentOrientation = appData->currentOrientation();
  if (const auto strip = toolCollectionView()) {
    strip->reloadData();
    strip->selectItemAtIndexPathAnimatedScrollPosition(ui::IndexPath::forItemInSection(0, 0), false, 0);
  }
  // Run even without a strip, so the store receives the first mode's values; being virtual, it
  // applies a derived panel's own first mode.
  selectMode(0);
}

void KPMeshSettings::viewWillLayoutSubviews() {
  KPToolSettings::viewWillLayoutSubviews();
  // Replaces the width set in viewDidLoad, now by the actual number of modes: three modes in a
  // view 310 wide get 100 each, with a tenth of a cell left over.
  modeStrip_.setItemWidth(view()->bounds().size.width / (double(stripModes().size()) + 0.1));
}

void KPMeshSettings::selectMode(int64_t row) {
  auto& store = *oZAppData::getAppData()->featureSettings();
  // The first two rows share one brush type and differ only in distance. Rows beyond 2 change
  // nothing, so a panel with more modes must override this too.
  if (row == 0 || row == 1) {
    store.setMeshDistortType(KPMeshView::kRefine);
    store.setMeshDistortDistance(row == 0 ? 150.0f : 75.0f);
  } else if (row == 2) {
    store.setMeshDistortType(KPMeshView::kReset);
  }
}

void KPMeshSettings::changeOrientationTo(int64_t orientation) {
  if (orientation == mCurrentOrientation) return;
  mCurrentOrientation = orientation;
  const auto strip = toolCollectionView();
  if (!strip) return;
  // Held weakly, so the animation doesn't keep the strip alive. Only visible cells are turned
  // here; others get mCurrentOrientation when they are dequeued.
  const std::weak_ptr<ui::CollectionView> weakStrip = strip;
  ui::ViewAnimator::animateWithDuration(kOrientationDuration, [weakStrip, orientation] {
    if (const auto view = weakStrip.lock())
      for (const auto& cell : view->visibleCells())
        if (const auto stripCell = std::dynamic_pointer_cast<KPBottomStripCell>(cell))
          stripCell->setOrientation(orientation);
  });
}

bool KPMeshSettings::isModeStrip(const ui::CollectionView& view) const {
  // Compared by address; while there is no strip, no view matches.
  return toolCollectionView().get() == &view;
}

int64_t KPMeshSettings::collectionViewNumberOfItemsInSection(ui::CollectionView& view, int64_t section) {
  return isModeStrip(view) ? int64_t(stripModes().size())
                           : KPToolSettings::collectionViewNumberOfItemsInSection(view, section);
}

std::shared_ptr<ui::CollectionViewCell> KPMeshSettings::collectionViewCellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath) {
  if (!isModeStrip(view)) return KPToolSettings::collectionViewCellForItemAtIndexPath(view, indexPath);
  auto cell =
      view.dequeueReusableCellWithReuseIdentifierForIndexPath(KPBottomStripCell::kReuseIdentifier, indexPath);
  const auto row = size_t(indexPath.item);
  const auto modes = stripModes();
  // A cell of another type or a row past the modes is returned unfilled; the cast to size_t makes
  // a negative item fail the same test.
  if (const auto strip = std::dynamic_pointer_cast<KPBottomStripCell>(cell); strip && row < modes.size()) {
    strip->label()->setText(L(modes[row].name));
    if (const auto image = oZUtility::imageNamed(modes[row].image)) strip->imageView()->setImage(*image);
    strip->imageView()->setTemplate(true);
    strip->setExpandedCell(false);
    // A reused cell may still have the orientation it was last shown in.
    strip->setOrientation(mCurrentOrientation);
  }
  return cell;
}

void KPMeshSettings::collectionViewDidSelectItemAtIndexPath(ui::CollectionView& view,
                                                            const ui::IndexPath& indexPath) {
  if (!isModeStrip(view)) {
    KPToolSettings::collectionViewDidSelectItemAtIndexPath(view, indexPath);
    return;
  }
  selectMode(indexPath.item);
}
