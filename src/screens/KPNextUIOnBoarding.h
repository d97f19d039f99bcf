#pragma once

// The offer of the Kova interface to users of the classic one, in two
// stages: a live preview of the Kova main screen with "Later" and "Let me
// try!", then a preview of the settings screen, where the choice can be
// changed later, with "Back" and "Continue". Continuing closes the screen
// and hands the last choice to the completion. Nothing presents it on its
// own: the interface is chosen in the settings screen.

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"
#include "screens/KPNextUIOnBoardingDelegate.h"

class KPGradientButton;
class KPKovaViewController;
class KPSettingsViewController;
namespace plat::ui {
class GradientLayer;
class Label;
class View;
}  // namespace plat::ui

class KPNextUIOnBoarding : public plat::ui::ViewController {
 public:
  using Completion = std::function<void(bool accepted)>;
  static constexpr double kPreviewInset = 2;
  static constexpr double kSettingsFade = 0.2;

  // Never shows the screen: the completion runs at once with false, and the
  // answer is false.
  static bool showIfRequired(const Completion& completion);

  // "Later" / "Back".
  void tapButton1();
  // "Let me try!" / "Continue".
  void tapButton2();
  void showSettingsSample(bool show);

  bool nextUIAccepted() const { return nextUIAccepted_; }
  int stage() const { return stage_; }
  void setBlock(Completion block) { block_ = std::move(block); }
  std::shared_ptr<KPNextUIOnBoardingDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPNextUIOnBoardingDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<KPGradientButton>& button1() const { return button1_; }
  const std::shared_ptr<KPGradientButton>& button2() const { return button2_; }
  const std::shared_ptr<plat::ui::Label>& infoLabel() const { return infoLabel_; }
  const std::shared_ptr<plat::ui::View>& previewImage() const { return previewImage_; }
  const std::shared_ptr<plat::ui::GradientLayer>& gradientButton1() const { return gradientButton1_; }
  const std::shared_ptr<plat::ui::GradientLayer>& gradientButton2() const { return gradientButton2_; }
  const std::shared_ptr<KPKovaViewController>& uiSample() const { return uiSample_; }
  const std::shared_ptr<KPSettingsViewController>& settingsSample() const { return settingsSample_; }

 protected:
  KPNextUIOnBoarding() = default;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void layoutViews();
  void showStage(int stage);
  // A preview's view inside the frame, taking no touches.
  void embedPreview(const std::shared_ptr<plat::ui::View>& preview);
  void styleButtons();

  bool nextUIAccepted_ = false;
  int stage_ = 0;
  std::shared_ptr<KPGradientButton> button1_;
  std::shared_ptr<KPGradientButton> button2_;
  std::shared_ptr<plat::ui::Label> infoLabel_;
  std::shared_ptr<plat::ui::View> previewImage_;
  std::shared_ptr<plat::ui::GradientLayer> gradientButton1_;
  std::shared_ptr<plat::ui::GradientLayer> gradientButton2_;
  std::weak_ptr<KPNextUIOnBoardingDelegate> delegate_;
  Completion block_;
  std::shared_ptr<KPKovaViewController> uiSample_;
  std::shared_ptr<KPSettingsViewController> settingsSample_;
};
