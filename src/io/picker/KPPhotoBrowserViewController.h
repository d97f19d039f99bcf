#pragma once

// The image picker: one image source at a time above a strip of source
// buttons. Stand-alone it is presented in its own navigation controller and
// reports after its dismissal; embedded (the sessions screen) it reports at
// once. Photos and stock images go through the import crop dialog first.
//
// Source types are bits (1 Photos, 2 stock, 4 mask library, 8 colours,
// 16 pasteboard); the strip lists the bits of the set in that order. Each
// type has a slot that makes its one source for the process; a slot nobody
// filled shows an empty source that offers nothing. The stock slot is told
// the stock-service setting and is made again when the setting changes.
// Process-wide state (last type, sources, shown flag, override title) is
// main-thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/oZAutorotateHandler.h"
#include "io/picker/KPPhotoBrowserDelegate.h"
#include "io/picker/KPPhotoSourceDelegate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "transform/oZCropViewDelegate.h"

namespace plat::ui {
class BarButtonItem;
class NavigationController;
}  // namespace plat::ui
class KPPhotoSourceViewController;
class oZCropViewController;

using KPPhotoSourceType = uint64_t;

class KPPhotoBrowserViewController : public plat::ui::ViewController,
                                     public KPPhotoSourceDelegate,
                                     public oZCropViewDelegate,
                                     public plat::ui::CollectionViewDataSource,
                                     public plat::ui::CollectionViewDelegate,
                                     public oZAutorotateHandler {
 public:
  static constexpr KPPhotoSourceType kTypePhotos = 1;
  static constexpr KPPhotoSourceType kTypeStock = 2;
  static constexpr KPPhotoSourceType kTypeMaskLibrary = 4;
  static constexpr KPPhotoSourceType kTypeColors = 8;
  static constexpr KPPhotoSourceType kTypePasteboard = 16;
  static constexpr KPPhotoSourceType kAllTypes = 255;
  static constexpr double kStripHeight = 47;
  static constexpr double kBottomBarHeight = 50;

  // Makes a type's source; the stock slot is given the stock-service setting.
  using SourceFactory = std::function<std::shared_ptr<KPPhotoSourceViewController>(int stockSetting)>;
  static void setSourceFactory(KPPhotoSourceType type, SourceFactory factory);

  // Presents a new picker over the top-most controller; 0 as active type
  // means the last one used. The caller keeps the returned picker.
  static std::shared_ptr<KPPhotoBrowserViewController> launchPhotoBrowserWithDelegateForTypesActiveType(
      const std::shared_ptr<KPPhotoBrowserDelegate>& delegate, KPPhotoSourceType types,
      KPPhotoSourceType activeType);
  // Makes the mask-library source reload its list.
  static void updateMaskLibrary();
  // Makes a shown pasteboard source check the pasteboard again.
  static void updatePasteboard();
  // A title every source shows instead of its own; nullopt for none.
  static void overrideTile(std::optional<std::string> title);
  // Whether a picker is on screen (cleared by markHidden).
  static bool isShown();
  static KPPhotoSourceType lastSourceType();
  // The process's source of a type, if made yet.
  static std::shared_ptr<KPPhotoSourceViewController> cachedSource(KPPhotoSourceType type);
  // Forgets the process-wide state: sources, last type, flag, title (tests).
  static void resetProcessState();

  void launchPhotoBrowserForTypesActiveType(KPPhotoSourceType types, KPPhotoSourceType activeType);

  std::shared_ptr<KPPhotoBrowserDelegate> browserDelegate() const { return browserDelegate_.lock(); }
  void setBrowserDelegate(const std::shared_ptr<KPPhotoBrowserDelegate>& delegate) {
    browserDelegate_ = delegate;
  }
  bool modePreheat() const { return modePreheat_; }
  void setModePreheat(bool preheat);
  void markHidden();
  KPPhotoSourceType inputTypes() const { return inputTypes_; }
  bool standAlone() const { return standAlone_; }
  int64_t currentCategory() const { return mCurrentCatagory_; }
  // The strip's types in order.
  std::vector<KPPhotoSourceType> stripTypes() const;
  const std::shared_ptr<KPPhotoSourceViewController>& currentPhotoSource() const {
    return currentPhotoSource_;
  }
  const std::shared_ptr<oZCropViewController>& cropViewController() const { return mCropViewController_; }
  const std::shared_ptr<plat::ui::CollectionView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<plat::ui::NavigationController>& childNavigationController() const {
    return childNavigationController_;
  }

  void acceptCurrentSelection();
  void cancel();
  void deselectAll();
  void warnPhotoPermission();

  void photoSourcePhotoAvailable(KPPhotoSourceViewController& source, bool available) override;
  void photoSourcePhotoSelected(KPPhotoSourceViewController& source,
                                const plat::graphics::Image& image) override;
  void photoSourceAssetSelected(KPPhotoSourceViewController& source,
                                const std::shared_ptr<const plat::photos::Asset>& asset) override;
  void imageCroppedCropRectFixedSize(const plat::graphics::Image& image, const plat::Rect& cropRect,
                                     std::optional<KPNumberPair> fixedSize) override;
  void cropperCancelled() override;

  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& collectionView, const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView&,
                                              const plat::ui::IndexPath& indexPath) override;
  void changeOrientationTo(int64_t orientation) override;
  void willMoveToParentViewController(plat::ui::ViewController* parent) override;

 protected:
  KPPhotoBrowserViewController() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  static double bottomMargin();
  void createSourceArrayWithTypes(KPPhotoSourceType types);
  void layoutStrip();
  void activateCurrentType();
  void showSourceOfType(KPPhotoSourceType type);
  void recreatePhotoSourceIfNeeded();
  void showCropViewControllerWithImageOfOriginalSize(plat::graphics::Image image, plat::Size originalSize);
  std::shared_ptr<oZCropViewController> makeCropViewController(const plat::graphics::Image& image,
                                                               plat::Size originalSize);
  // Runs `deliver` after the stand-alone dismissal, or at once when embedded.
  void refreshBar();
  void finish(std::function<void(KPPhotoBrowserDelegate&)> deliver);
  std::shared_ptr<KPPhotoBrowserViewController> self();

  std::shared_ptr<oZCropViewController> mCropViewController_;
  int64_t mCurrentOrientation_ = 1;
  std::vector<std::string> mIconNames_;
  std::vector<std::string> mToolNames_;
  int64_t mCurrentCatagory_ = -1;
  std::shared_ptr<plat::ui::BarButtonItem> mLeftButton_;
  std::shared_ptr<plat::ui::BarButtonItem> mWarningRightButton_;
  std::array<KPPhotoSourceType, 6> mInputTypes_{};
  size_t mInputTypeCount_ = 0;
  bool modePreheat_ = false;
  bool hasRootViewController_ = false;
  bool standAlone_ = false;
  bool pushingChildViewController_ = false;
  std::weak_ptr<KPPhotoBrowserDelegate> browserDelegate_;
  std::shared_ptr<const plat::photos::Asset> asset_;
  std::shared_ptr<plat::ui::CollectionView> collectionView_;
  std::shared_ptr<plat::ui::View> bottomBarView_;
  std::shared_ptr<plat::ui::NavigationController> childNavigationController_;
  int64_t selctionSequence_ = 0;
  std::shared_ptr<KPPhotoSourceViewController> currentPhotoSource_;
  KPPhotoSourceType inputTypes_ = kAllTypes;
};
