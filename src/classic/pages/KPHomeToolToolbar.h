#pragma once

// The top bar of an open Home tool: the tool's title, cancel and accept,
// the view-layer toggle (only when the tool offers it) and the tutorial
// button (only when the tool has a tutorial). In the Kova interface the
// bottom bar carries cancel and accept, so the toolbar hides its own and
// moves the tutorial button to cancel's place. Main thread only.

#include <memory>
#include <string>

#include "core/oZAutorotateHandler.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class Label;
}  // namespace plat::ui
class KPHomeToolToolbarDelegate;

class KPHomeToolToolbar : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  static constexpr double kActionButtonsDuration = 0.2;
  static constexpr double kTutorialAlpha = 0.8;

  void close();
  void accept();
  void toggleViewLayer();
  void tutorial();
  void showActionButtons(bool show);
  void refreshToggleButtonAnimated(bool animated);
  void enableAcceptButton(bool enable);
  void changeOrientationTo(int64_t orientation) override { changeOrientationToAnimated(orientation, true); }
  void changeOrientationToAnimated(int64_t orientation, bool animated);

  std::shared_ptr<KPHomeToolToolbarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KPHomeToolToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
  bool enableToggleViewLayerButton() const { return enableToggleViewLayerButton_; }
  void setEnableToggleViewLayerButton(bool enable) { enableToggleViewLayerButton_ = enable; }
  std::shared_ptr<plat::ui::Label> shadowLabel() const { return shadowLabel_.lock(); }
  std::shared_ptr<plat::ui::Button> acceptButton() const { return acceptButton_.lock(); }
  std::shared_ptr<plat::ui::Button> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<plat::ui::Button> viewLayerButton() const { return viewLayerButton_.lock(); }
  std::shared_ptr<plat::ui::Button> tutorialButton() const { return tutorialButton_.lock(); }
  plat::Rect tutorialButtonRect() const { return tutorialButtonRect_; }

 protected:
  KPHomeToolToolbar() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::weak_ptr<KPHomeToolToolbarDelegate> delegate_;
  bool enableToggleViewLayerButton_ = false;
  std::weak_ptr<plat::ui::Label> shadowLabel_;
  std::weak_ptr<plat::ui::Button> acceptButton_;
  std::weak_ptr<plat::ui::Button> cancelButton_;
  std::weak_ptr<plat::ui::Button> viewLayerButton_;
  std::weak_ptr<plat::ui::Button> tutorialButton_;
  plat::Rect tutorialButtonRect_;
};
