#pragma once

// The brush designer: one floating panel for the whole run, standing on the
// bottom bars, tall enough for every row of its type where the room below
// the top bar allows (else for as many whole rows as fit, never less than
// 380 points' worth: the rest scroll), opened by the brush panels in one of
// four types (0 paint, 1 effect, 2 smudge, 3 clone). The user picks one to
// five tips, moves the parameter sliders the type uses, sees a preview
// stroke, makes custom tips from photos, deletes custom tips and saves the
// brush as a user preset (paint and effect only). Every change goes at once
// into the store's paint-brush group, which the brushes read at their next
// stroke.
//
// Deleting a custom tip deletes the user presets that use it and takes it
// out of the store's tip list (the first built-in tip when none is left),
// so the next stroke never asks for a tip that is gone.
//
// The preview draws with the painter's generator seeded at 100, so an
// unchanged brush draws the same pixels on every redraw. Main thread only;
// the photo-permission answer may come from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/KPRenderLoop.h"
#include "io/picker/KPPhotoAccess.h"
#include "io/picker/KPPhotoBrowserDelegate.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZSliderDelegate.h"

namespace plat::ui {
class AlertController;
class Button;
class CollectionView;
class CollectionViewFlowLayout;
class Label;
class LongPressGestureRecognizer;
class ScrollView;
}  // namespace plat::ui

class KPBezierPainter;
class KPBrushChooserDelegate;
class KPMTLImageView;
class KPMetalImage;
class KPPhotoBrowserViewController;
class KPTouchObserver;
class oZSlider;

class KPBrushChooser : public plat::ui::ViewController,
                       public KPTouchObserverDelegate,
                       public oZSliderDelegate,
                       public KPRenderLoop,
                       public plat::ui::CollectionViewDataSource,
                       public plat::ui::CollectionViewDelegate,
                       public KPPhotoBrowserDelegate,
                       public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kHeight = 380;
  static constexpr double kScrollTop = 210;
  static constexpr double kMaxWidth = 500;
  static constexpr double kAnimation = 0.2;
  static constexpr int kRowCount = 7;
  static constexpr float kCanvasWetnessScale = 50;
  static constexpr uint32_t kPreviewSeed = 100;
  static constexpr float kPreviewBrushSize = 20;
  // Sources of the picker: photos, stock photos and the pasteboard.
  static constexpr uint64_t kPickerSources = 19;
  // The tip the store names when the last of its tips was deleted.
  static constexpr const char* kFallbackTip = "brushPattern1.png";

  // The one designer, made on first use; null before.
  static std::shared_ptr<KPBrushChooser> sharedInstance();
  static void showBrushChooserWithType(int type);
  static void setDelegate(const std::shared_ptr<KPBrushChooserDelegate>& delegate);
  static double getHeight() { return kHeight; }
  // Drops the designer (tests: a new editor state).
  static void releaseSharedInstance();

  void show();
  void hide();
  void updateUIForCurrentSection();
  void runRenderLoop() override;
  void runPainter();
  void addCustomBrushTip();
  void saveCurrentSettings();
  void deleteCustomTip(int64_t row);
  void doDeleteCustomBrush(int64_t row);

  // The content height of the slider area for a type.
  static double contentHeightForType(int type);
  // How many slider rows a type uses.
  static int rowCountForType(int type);
  // The panel's height for a type with `room` points between the top bar
  // and the bottom bars: the preview, tips and every row where they fit,
  // else no row cut at the bottom edge.
  static double heightForTypeInRoom(int type, double room);

  // oZSliderDelegate
  void sliderValueWillChange(oZSlider& slider) override;
  void sliderValueChanging(oZSlider& slider, float value) override;
  void sliderValueChanged(oZSlider& slider, float value) override;
  // KPTouchObserverDelegate
  void touchedOutside(KPTouchObserver& observer) override;
  // Tip grid
  int64_t collectionViewNumberOfItemsInSection(plat::ui::CollectionView&, int64_t section) override;
  std::shared_ptr<plat::ui::CollectionViewCell> collectionViewCellForItemAtIndexPath(
      plat::ui::CollectionView& view, const plat::ui::IndexPath& indexPath) override;
  bool collectionViewShouldSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                                 const plat::ui::IndexPath& indexPath) override;
  bool collectionViewShouldDeselectItemAtIndexPath(plat::ui::CollectionView& view,
                                                   const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidSelectItemAtIndexPath(plat::ui::CollectionView& view,
                                              const plat::ui::IndexPath& indexPath) override;
  void collectionViewDidDeselectItemAtIndexPath(plat::ui::CollectionView& view,
                                                const plat::ui::IndexPath& indexPath) override;
  // KPPhotoBrowserDelegate
  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override;
  void photoBrowserMaskAtIndex(int32_t) override {}
  void photoBrowserCancelled() override;
  void photoBrowserWillCancel() override {}
  // The long press only hears touches inside the tip grid.
  bool gestureRecognizerShouldReceiveTouch(plat::ui::GestureRecognizer& recognizer,
                                           const plat::ui::Touch& touch) override;

  int type() const { return type_; }
  bool animating() const { return animating_; }
  bool dirty() const { return dirty_.load(); }
  bool actionSheetActive() const { return actionSheetActive_; }
  bool enabledMultipleBrushSelection() const { return enabledMultipleBrushSelection_; }
  int photoPermission() const { return photoAccess_.answer(); }
  bool isWaitingForPermission() const { return photoAccess_.isWaiting(); }
  std::shared_ptr<KPBrushChooserDelegate> delegate() const { return delegate_.lock(); }
  std::shared_ptr<oZSlider> slider(int row) const;
  std::shared_ptr<plat::ui::Label> sliderLabel(int row) const;
  const std::shared_ptr<plat::ui::CollectionView>& brushTipCollectionView() const { return tipGrid_; }
  const std::shared_ptr<plat::ui::ScrollView>& scrollView() const { return mScrollView; }
  const std::shared_ptr<plat::ui::Button>& addCustomBrushTipButton() const { return addTipButton_; }
  const std::shared_ptr<plat::ui::Button>& saveCurrentSettingsButton() const { return saveButton_; }
  const std::shared_ptr<KPMetalImage>& renderTarget() const { return mRenderTarget; }
  const std::shared_ptr<KPMTLImageView>& previewView() const { return mImageView; }
  const std::vector<plat::Point>& brushPoints() const { return mBrushPoints; }
  const std::shared_ptr<KPPhotoBrowserViewController>& photoBrowser() const {
    return mPhotoBrowserController;
  }
  // The delete question while it is up.
  std::shared_ptr<plat::ui::AlertController> deleteQuestion() const { return deleteQuestion_.lock(); }
  // Sees every preview drawn, before the target is cleared (tests).
  void setPreviewObserver(std::function<void(const std::shared_ptr<KPMetalImage>&)> observer) {
    previewObserver_ = std::move(observer);
  }

 protected:
  KPBrushChooser() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews();

 private:
  void setupPreview();
  void writeSliders();
  void rebuildTipSelection();
  void storeSelectedTips();
  void removeTipFromStore(const std::string& name);
  void launchNewPhotoBrowser();
  void addPickedPhoto(const plat::graphics::Image& image);
  void tipAdded();
  void placeOnScreen();
  template <class Interface>
  std::shared_ptr<Interface> as() {
    return std::shared_ptr<Interface>(shared_from_this(), static_cast<Interface*>(this));
  }

  std::shared_ptr<plat::ui::View> mBlurView;
  std::shared_ptr<plat::ui::CollectionViewFlowLayout> mBrushFlowLayout;
  std::shared_ptr<plat::ui::ScrollView> mScrollView;
  std::shared_ptr<KPMTLImageView> mImageView;
  std::shared_ptr<KPBezierPainter> mPainter;
  std::shared_ptr<KPMetalImage> mRenderTarget;
  std::vector<plat::Point> mBrushPoints;
  std::shared_ptr<KPTouchObserver> mTouchObserver;
  std::shared_ptr<KPPhotoBrowserViewController> mPhotoBrowserController;
  KPPhotoAccess photoAccess_;
  std::shared_ptr<plat::ui::LongPressGestureRecognizer> mLongPressRecognizer;
  bool animating_ = false;
  bool enabledMultipleBrushSelection_ = false;
  std::atomic<bool> dirty_{false};
  bool actionSheetActive_ = false;
  int type_ = 0;
  std::shared_ptr<plat::ui::CollectionView> tipGrid_;
  std::vector<std::shared_ptr<oZSlider>> sliders_;
  std::vector<std::shared_ptr<plat::ui::Label>> sliderLabels_;
  std::shared_ptr<plat::ui::Label> brushTipLabel_;
  std::shared_ptr<plat::ui::View> containerView_;
  std::shared_ptr<plat::ui::View> checkboardView_;
  std::shared_ptr<plat::ui::Button> addTipButton_;
  std::shared_ptr<plat::ui::Button> saveButton_;
  std::weak_ptr<KPBrushChooserDelegate> delegate_;
  std::weak_ptr<plat::ui::AlertController> deleteQuestion_;
  std::function<void(const std::shared_ptr<KPMetalImage>&)> previewObserver_;
};
