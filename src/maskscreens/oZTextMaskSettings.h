#pragma once

// The settings of the mask from text: the line of text (entered in an
// alert, trimmed; a blank entry changes nothing), its font (from the
// floating font list) and invert. A new text or font covers the app with
// "Creating..." and the next render tick draws the text black on white, as
// large as the current layer allows (at most the largest mask side), and
// hands the picture to the texture tool. Invert is only written: the tool
// reads it whenever it renders. Main thread only.

#include <memory>
#include <string>

#include "core/KPRenderLoop.h"
#include "maskscreens/oZMaskSettings.h"
#include "text/oZFontPickerDelegate.h"

class oZFontPickerViewController;
class oZImage;

class oZTextMaskSettings : public oZMaskSettings, public KPRenderLoop, public oZFontPickerDelegate {
 public:
  static constexpr double kFontButtonSize = 13;
  static constexpr double kPickerAnimation = 0.15;
  static constexpr double kPickerMargin = 44;
  static constexpr double kPickerShrunkScale = 0.9;
  // Rows at the bottom of every text picture painted white.
  static constexpr int kWhiteBottomRows = 3;

  ~oZTextMaskSettings() override;

  // Spaces and tabs off both ends.
  static std::string trimmed(const std::string& text);
  // The text picture for the current settings with the given longer side;
  // null for blank text.
  static std::shared_ptr<oZImage> textPicture(int maxDim);
  // The longer side for the current layer: its own, at most the largest
  // mask side; 0 without a layer.
  static int pictureSideForCurrentLayer();

  void textEntered();
  // What the entry alert's OK does with the typed text.
  void acceptEnteredText(const std::string& text);
  void chooseFont();
  void showFontPicker();
  void hideFontPicker();
  bool needsCreateImage() const { return needsCreateImage_; }

  std::shared_ptr<plat::ui::Button> textButton() const { return textButton_.lock(); }
  std::shared_ptr<plat::ui::Button> fontButton() const { return fontButton_.lock(); }
  std::shared_ptr<oZCheckButtonView> invertSwitch() const { return invertSwitch_.lock(); }
  std::shared_ptr<plat::ui::Label> textLabel() const { return textLabel_.lock(); }
  std::shared_ptr<plat::ui::Label> fontLabel() const { return fontLabel_.lock(); }
  const std::shared_ptr<oZFontPickerViewController>& fontPickerViewController() const {
    return fontPickerViewController_;
  }

  void runRenderLoop() override;
  void fontPickedFontName(oZFontPickerViewController& picker, const std::string& fontName) override;
  void fontPickerClosed(oZFontPickerViewController& picker) override;

 protected:
  oZTextMaskSettings() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void showFontName(const std::string& name);

  std::weak_ptr<plat::ui::Button> textButton_;
  std::weak_ptr<plat::ui::Button> fontButton_;
  std::weak_ptr<oZCheckButtonView> invertSwitch_;
  std::weak_ptr<plat::ui::Label> textLabel_;
  std::weak_ptr<plat::ui::Label> fontLabel_;
  std::shared_ptr<oZFontPickerViewController> fontPickerViewController_;
  bool needsCreateImage_ = false;
};
