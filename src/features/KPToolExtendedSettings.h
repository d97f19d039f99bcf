#pragma once

// The floating panel that some settings panels show above themselves, on a
// dark blurred backdrop. It closes itself when a touch begins anywhere but on
// it or in the band below it (the settings bar), and can hide everything
// around one of its controls while that control is dragged.
//
// One show or hide animation runs at a time; requests during one are
// ignored (isAnimating). Subclasses add their controls and set them from the
// store in syncSliders.

#include <map>
#include <memory>

#include "core/KPTouchEventObserver.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class VisualEffectView;
}

class KPLayerAdjust;
class oZAppData;
class KPToolSettingsDelegate;

class KPToolExtendedSettings : public plat::ui::ViewController, public KPTouchEventObserver {
 public:
  static constexpr double kAnimation = 0.2;
  static constexpr double kHiddenScale = 0.9;

  ~KPToolExtendedSettings() override;

  virtual bool showAtStart() const { return true; }
  bool isShown() const { return mIsShown; }
  bool isAnimating() const { return isAnimating_; }
  virtual void syncSliders() {}
  virtual double getHeight() const { return 150; }
  void eventOccured(const plat::ui::Event& event) override;
  void showSettings();
  void hideSettings();
  virtual void hideBackground() {}
  void hideAllBut(const std::shared_ptr<plat::ui::View>& view);
  void unhide() { unhideAnimated(true); }
  void unhideAnimated(bool animated);

  std::shared_ptr<KPToolSettingsDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPToolSettingsDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<KPLayerAdjust>& adjust() const { return adjust_; }
  void setAdjust(std::shared_ptr<KPLayerAdjust> adjust) { adjust_ = std::move(adjust); }
  const std::shared_ptr<plat::ui::VisualEffectView>& blurView() const { return mBlurView; }

 protected:
  KPToolExtendedSettings() = default;
  void viewDidLoad() override;

  std::shared_ptr<plat::ui::VisualEffectView> mBlurView;
  std::shared_ptr<plat::ui::View> mContainerView;

 private:
  bool mIsShown = false;
  bool isAnimating_ = false;
  std::map<const plat::ui::View*, double> mViewAlphas;
  bool hasHiddenViews_ = false;
  std::weak_ptr<plat::ui::View> mUIView;
  std::weak_ptr<plat::ui::View> mUISuperview;
  std::weak_ptr<KPToolSettingsDelegate> delegate_;
  std::shared_ptr<KPLayerAdjust> adjust_;
  std::weak_ptr<oZAppData> registeredWith_;
};
