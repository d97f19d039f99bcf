#pragma once

// The top bar above the canvas while a feature runs: the feature's name,
// cancel and accept, the layer toggle and the tutorial button. In the Kova
// interface the settings panel carries cancel and apply, so the bar hides
// its own and puts the tutorial button where cancel was.

#include <memory>

#include "core/oZAutorotateHandler.h"
#include "platform/ui/ViewController.h"

namespace plat::ui {
class Button;
class Label;
}  // namespace plat::ui

class KPEditorToolbarDelegate;

class KPEditorToolbar : public plat::ui::ViewController, public oZAutorotateHandler {
 public:
  static constexpr double kHeight = 44;

  bool disabled() const { return disabled_; }
  void setDisabled(bool disabled);
  bool disableToggleButton() const { return disableToggleButton_; }
  void setDisableToggleButton(bool disable);
  bool showTutorialButton() const { return showTutorialButton_; }
  void setShowTutorialButton(bool show);

  void accept();
  void cancel();
  void toggleViewLayer();
  void showTutorial();
  void refreshToggleButtonAnimated(bool animated);
  void changeOrientationTo(int64_t orientation) override { changeOrientationToAnimated(orientation, true); }
  void changeOrientationToAnimated(int64_t orientation, bool animated);

  std::shared_ptr<KPEditorToolbarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPEditorToolbarDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<plat::ui::Label> toolNameLabel() const { return toolNameLabel_.lock(); }
  std::shared_ptr<plat::ui::Button> acceptButton() const { return acceptButton_.lock(); }
  std::shared_ptr<plat::ui::Button> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<plat::ui::Button> viewLayerButton() const { return viewLayerButton_.lock(); }
  std::shared_ptr<plat::ui::Button> tutorialButton() const { return tutorialButton_.lock(); }

 protected:
  KPEditorToolbar() = default;
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void applyToggleAlpha();

  bool disabled_ = false;
  bool showTutorialButton_ = false;
  bool disableToggleButton_ = false;
  std::weak_ptr<KPEditorToolbarDelegate> delegate_;
  std::weak_ptr<plat::ui::Label> toolNameLabel_;
  std::weak_ptr<plat::ui::Button> acceptButton_;
  std::weak_ptr<plat::ui::Button> cancelButton_;
  std::weak_ptr<plat::ui::Button> viewLayerButton_;
  std::weak_ptr<plat::ui::Button> tutorialButton_;
};
