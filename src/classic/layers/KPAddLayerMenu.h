#pragma once

// The small floating list of what kind of layer to add. It adds nothing: it
// fades out and then reports the chosen row to its delegate (an adjustment
// layer goes through the adjustment chooser first), or that it closed
// without a choice. A touch outside it closes it. In the landscape
// orientations the menu is turned a quarter so that it reads upright; its
// frame is that of the unturned view. Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "classic/layers/KPLayerAdjustSelectorDelegate.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"

namespace plat::ui {
class TableView;
class VisualEffectView;
}  // namespace plat::ui
class KPAddLayerMenuDelegate;
class KPTouchObserver;

class KPAddLayerMenu : public plat::ui::ViewController,
                       public plat::ui::TableViewDataSource,
                       public plat::ui::TableViewDelegate,
                       public KPTouchObserverDelegate,
                       public KPLayerAdjustSelectorDelegate {
 public:
  enum Row { kPhotos = 0, kStock, kMaskLib, kColors, kPaste, kAdjustment, kEmpty, kRowCount };
  static constexpr double kWidth = 160;
  static constexpr double kRowHeight = 44;
  static constexpr double kGap = 5;
  static constexpr double kFade = 0.2;
  static constexpr double kRotation = 0.3;
  static constexpr uint64_t kMaxAdjustmentType = 17;

  struct RowInfo {
    const char* image;
    const char* title;
  };
  static const std::array<RowInfo, kRowCount>& rows();
  static plat::Size getSize() { return {kWidth, kRowHeight * static_cast<double>(kRowCount)}; }
  // Where `show` puts the menu for an origin button's rectangle (in the
  // top-most screen's coordinates) and that screen's bounds.
  static plat::Rect frameForOrientation(int64_t orientation, plat::Rect button, plat::Rect screen);
  static plat::Rect frameAtPoint(plat::Point point);

  ~KPAddLayerMenu() override;

  void show();
  void showAt(plat::Point point);
  void changeTo(plat::Point point);
  void hide();
  void deviceOrientationDidChange(int64_t deviceOrientation);
  void changeOrientationTo(int64_t orientation);

  // --- table
  int64_t tableViewNumberOfRowsInSection(plat::ui::TableView&, int64_t) override { return kRowCount; }
  std::shared_ptr<plat::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      plat::ui::TableView& table, const plat::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(plat::ui::TableView& table, const plat::ui::IndexPath& path) override;
  // Chooses row `row` as a tap on it would.
  void selectRow(int row);

  void touchedOutside(KPTouchObserver& observer) override;
  void layerAdjustmentSelectedWithType(uint64_t type) override;
  void layerAdjustmentDismissed() override;

  std::shared_ptr<plat::ui::View> originButton() const { return originButton_.lock(); }
  void setOriginButton(std::weak_ptr<plat::ui::View> button) { originButton_ = std::move(button); }
  std::shared_ptr<KPAddLayerMenuDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPAddLayerMenuDelegate> delegate) { delegate_ = std::move(delegate); }
  uint64_t adjustmentType() const { return adjustmentType_; }
  int32_t selectedItem() const { return mSelectedItem; }
  const std::shared_ptr<plat::ui::TableView>& menuTableView() const { return menuTableView_; }

 protected:
  KPAddLayerMenu() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void present(plat::Rect frame);
  void applyOrientationTurn();
  plat::Rect frameForCurrentOrientation() const;
  void reportChoice();

  std::weak_ptr<plat::ui::View> originButton_;
  std::weak_ptr<KPAddLayerMenuDelegate> delegate_;
  std::shared_ptr<plat::ui::TableView> menuTableView_;
  uint64_t adjustmentType_ = 0;
  std::shared_ptr<KPTouchObserver> mTouchObserver;
  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  int32_t mSelectedItem = -1;
};
