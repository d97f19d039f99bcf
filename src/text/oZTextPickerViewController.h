#pragma once

// The full-screen text entry dialog: the words of a text in an editable
// view near the top over a dark blur, an alignment bar and three tabs above
// the keyboard, and in the keyboard's place the keyboard, the embedded
// font list or a colour palette. It starts from the store's text group
// (textToolText, textToolFont, textToolTextAlignment, textToolColor) and
// on accept writes back what changed:
// - a text that still has characters once spaces are removed, if it differs;
// - a chosen font that differs (textToolUsingCustomFont becomes NO);
// - the alignment and the colour, if they differ;
// then tells its delegate textPickerTextModified when anything changed, and
// textPickerClosed whenever it goes. The cross discards everything.
//
// One dialog at a time: show() makes it (or keeps the one there) on the
// top-most screen, hide() closes it. The areas follow the keyboard's frame
// until a font or colour tab has been opened; a keyboard frame that runs
// past the bottom (a hardware keyboard) leaves a 300-point area. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ViewController.h"
#include "text/oZFontPickerDelegate.h"
#include "uikit/oZColorPickerInternalDelegate.h"
#include "uikit/oZSegmentedControlDelegate.h"

namespace plat::ui {
class Button;
class TextView;
class VisualEffectView;
}  // namespace plat::ui
class oZFontPickerViewController;
class oZPaletteColorViewController;
class oZSegmentedControl;
class oZTextPickerViewControllerDelegate;

class oZTextPickerViewController : public plat::ui::ViewController,
                                   public oZFontPickerDelegate,
                                   public oZColorPickerInternalDelegate,
                                   public oZSegmentedControlDelegate {
 public:
  enum Section : int32_t { kKeyboardSection = 0, kFontSection = 1, kColorSection = 2 };
  static constexpr double kTabBarHeight = 44;
  static constexpr double kAlignmentBarHeight = 40;
  static constexpr double kExternalKeyboardArea = 300;
  static constexpr double kFade = 0.3;
  static constexpr double kTextSize = 22;
  static constexpr double kCornerButtonSide = 25;
  static constexpr double kCornerButtonGap = 10;

  ~oZTextPickerViewController() override;

  // --- the one dialog
  static void show();
  // Shows and preselects the font (none: the font list opens without one).
  static void showWithFont(const std::optional<std::string>& fontName);
  static void setDelegate(const std::shared_ptr<oZTextPickerViewControllerDelegate>& delegate);
  static void hide();
  static std::shared_ptr<oZTextPickerViewController> current();

  // Segment index and alignment are the same number within 1..4, else 0.
  static int64_t alignmentToIndex(int64_t alignment);
  static int64_t indexToAlignment(int64_t index);

  void selectFont(const std::optional<std::string>& fontName);
  // Tabs and buttons.
  void keyboard();
  void font();
  void color();
  void accept();
  void crossButtonPressed();
  void checkButtonPressed() { accept(); }
  void setColorForSelectedButton();
  void keyboardWillShow(const plat::Notification& notification);
  void keyboardDidShow(const plat::Notification& notification);

  void fontPickedFontName(oZFontPickerViewController& picker, const std::string& fontName) override;
  void fontPickerClosed(oZFontPickerViewController&) override {}
  void colorChanged(const oZRGBAColor& color) override;
  void colorChanging(const oZRGBAColor&) override {}
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  // --- views and state
  const std::shared_ptr<plat::ui::TextView>& textView() const { return textView_; }
  const std::shared_ptr<plat::ui::View>& topPanelView() const { return topPanelView_; }
  const std::shared_ptr<plat::ui::View>& basePanelView() const { return basePanelView_; }
  const std::shared_ptr<plat::ui::Button>& keyboardButton() const { return keyboardButton_; }
  const std::shared_ptr<plat::ui::Button>& fontButton() const { return fontButton_; }
  const std::shared_ptr<plat::ui::Button>& colorButton() const { return colorButton_; }
  const std::shared_ptr<plat::ui::Button>& acceptButton() const { return acceptButton_; }
  const std::shared_ptr<plat::ui::Button>& crossButton() const { return crossButton_; }
  const std::shared_ptr<plat::ui::Button>& checkButton() const { return checkButton_; }
  const std::shared_ptr<oZSegmentedControl>& alignmentSegment() const { return alignmentSegment_; }
  const std::shared_ptr<oZFontPickerViewController>& fontPicker() const { return mFontPicker; }
  const std::shared_ptr<oZPaletteColorViewController>& colorPicker() const { return mColorPicker; }
  const std::optional<std::string>& fontName() const { return mFontName; }
  int64_t alignment() const { return mAlighnment; }
  const plat::graphics::Color& textColor() const { return mTextColor; }
  int32_t selectedSection() const { return mSelectedSection; }
  bool isVisible() const { return mIAmVisible; }
  bool tabChanged() const { return mTabChanged; }
  bool hasExternalKeyboard() const { return hasExternalKeyboard_; }
  std::shared_ptr<oZTextPickerViewControllerDelegate> delegate() const { return delegate_.lock(); }

 protected:
  oZTextPickerViewController() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  // A tab showing the named icon (tinted), its title the accessibility
  // label; the title itself where the icon cannot be loaded or none is named.
  std::shared_ptr<plat::ui::Button> makeTab(const std::string& title, const std::string& icon,
                                            void (oZTextPickerViewController::*action)());
  void showInBasePanel(const std::shared_ptr<plat::ui::View>& content);

  std::shared_ptr<oZFontPickerViewController> mFontPicker;
  std::shared_ptr<oZPaletteColorViewController> mColorPicker;
  std::optional<std::string> mFontName;
  int64_t mAlighnment = 0;
  plat::graphics::Color mTextColor = plat::graphics::Color::white();
  int32_t mSelectedSection = kKeyboardSection;
  plat::graphics::Color mSchemeColor;
  std::shared_ptr<plat::ui::VisualEffectView> mBackgroundView;
  bool mIAmVisible = false;
  bool mTabChanged = false;
  bool hasExternalKeyboard_ = false;
  std::weak_ptr<oZTextPickerViewControllerDelegate> delegate_;
  plat::NotificationCenter::Observation willShowObservation_;
  plat::NotificationCenter::Observation didShowObservation_;

  std::shared_ptr<plat::ui::TextView> textView_;
  std::shared_ptr<plat::ui::View> topPanelView_;
  std::shared_ptr<plat::ui::View> basePanelView_;
  std::shared_ptr<plat::ui::View> alignmentPlaceholder_;
  std::shared_ptr<plat::ui::Button> keyboardButton_;
  std::shared_ptr<plat::ui::Button> fontButton_;
  std::shared_ptr<plat::ui::Button> colorButton_;
  std::shared_ptr<plat::ui::Button> acceptButton_;
  std::shared_ptr<plat::ui::Button> crossButton_;
  std::shared_ptr<plat::ui::Button> checkButton_;
  std::shared_ptr<oZSegmentedControl> alignmentSegment_;
};
