#pragma once

// Lets the user point at a second layer: the screen is dimmed with an
// instruction, and a copy of the panel's rows is shown where the panel was.
// A tap on another, non-adjustment layer answers its stack index; a touch
// outside the rows answers -1. The answer is sent once the views are gone.
// The list takes no drags. Main thread only.

#include <cstdint>
#include <memory>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZVListDelegate.h"

namespace plat::ui {
class Label;
class VisualEffectView;
}  // namespace plat::ui
class KPLayerSelectorDelegate;
class KPTouchObserver;
class oZAppData;
class oZVListView;

class KPLayerSelectorViewController : public plat::ui::ViewController,
                                      public KPTouchObserverDelegate,
                                      public oZAutorotateHandler,
                                      public oZVListDelegate {
 public:
  static constexpr double kFade = 0.2;
  static constexpr double kChooseDelay = 0.1;
  static constexpr double kDimAlpha = 0.7;

  ~KPLayerSelectorViewController() override;

  void show(plat::Rect rect);
  void updateStack();
  void hideWithIndex(int32_t index);
  static int getWidth();
  int invertIndex(int index) const;
  void changeOrientationTo(int64_t orientation) override;
  void changeCellOrientation(int64_t orientation);
  void touchedOutside(KPTouchObserver& observer) override;

  int numberOfItems(oZVListView& list) override;
  std::optional<plat::graphics::Image> listViewImageAtIndex(oZVListView& list, int index) override;
  double listViewImageScaleAt(oZVListView& list, int index) override;
  void listViewCustomizeCellAtIndex(oZVListView& list, oZVListCell& cell, int index) override;
  bool listViewIsItemSelectable(oZVListView& list, int index) override;
  void listViewItemSelected(oZVListView& list, int index) override;

  std::shared_ptr<KPLayerSelectorDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPLayerSelectorDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<oZVListView>& layerList() const { return layerList_; }
  const std::shared_ptr<plat::ui::View>& backgroundView() const { return mBackgroundView; }
  const std::shared_ptr<plat::ui::Label>& infoLabel() const { return mInfoLabel; }

 protected:
  KPLayerSelectorViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<plat::ui::View> mBackgroundView;
  std::shared_ptr<plat::ui::Label> mInfoLabel;
  std::shared_ptr<KPTouchObserver> mTouchObserver;
  std::weak_ptr<KPLayerSelectorDelegate> delegate_;
  std::shared_ptr<oZVListView> layerList_;
  std::shared_ptr<plat::ui::VisualEffectView> blurView_;
  bool hiding_ = false;
  std::weak_ptr<oZAppData> registeredWith_;
};
