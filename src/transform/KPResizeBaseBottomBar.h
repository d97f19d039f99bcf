#pragma once

// The Home tool that sets the canvas size in pixels, the size at which the
// composition is saved. The user types a width or a height, linked to the
// canvas's aspect or not; nothing changes until accept, which keeps every
// layer's size relative to the canvas's matching side, centred, and records
// one resize action. `updateBaseSizeTo` is the one place the canvas size
// changes this way: the editors' "fix the canvas size" offers call it too.
//
// Sides stay within 1 and the GPU's largest side. The size buttons rise above
// the keyboard while a side is typed. Main thread only.

#include <memory>

#include "classic/pages/KPHomeToolsBottomBar.h"
#include "document/oZBlendInfo.h"
#include "document/oZBlendInfoSnapShot.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/TextFieldDelegate.h"

namespace plat::ui {
class Button;
class Label;
class TextField;
class View;
}  // namespace plat::ui

class KPResizeBaseBottomBar : public KPHomeToolsBottomBar, public plat::ui::TextFieldDelegate {
 public:
  static constexpr double kLiftDuration = 0.2;

  // Re-places every layer for a canvas of `size`, changes the canvas, saves
  // and records the resize with `oldSnapshot` as the state before. Does not
  // mark the session; callers do.
  static void updateBaseSizeToOldSnapshot(plat::Size size, const oZBlendInfoSnapShot& oldSnapshot);
  static oZBlendInfo computeBlendInfoWithOldSizeAndOldBlendInfoForCropRect(plat::Size size,
                                                                           const oZBlendInfo& info,
                                                                           plat::Rect cropRect);
  // The part of a W by H canvas that becomes the new canvas, as fractions.
  static plat::Rect keptRectForNewSize(plat::Size oldSize, plat::Size newSize);

  void editWidth();
  void editHeight();
  void aspectLockUnlock();
  void widthDidChange();
  void heightDidChange();
  void computeHeightAndWidthForNewWidth(int32_t width);
  void computeHeightAndWidthForNewHeight(int32_t height);
  void correctAndUpdateNewSize();
  void moveTextFieldsUp();
  void moveTextFieldsDown();
  void textFieldDidEndEditing(plat::ui::TextField&) override { moveTextFieldsDown(); }
  void homeToolToolbarClose() override;
  void homeToolToolbarAccept() override;

  plat::Size editedSize() const { return mEditedSize; }
  bool aspectLocked() const { return aspectLocked_; }
  bool textFieldsAreUp() const { return textFieldsAreUp_; }
  std::shared_ptr<plat::ui::Button> widthButton() const { return widthButton_; }
  std::shared_ptr<plat::ui::Button> heightButton() const { return heightButton_; }
  std::shared_ptr<plat::ui::TextField> textFieldWidth() const { return textFieldWidth_; }
  std::shared_ptr<plat::ui::TextField> textFieldHeight() const { return textFieldHeight_; }
  std::shared_ptr<plat::ui::View> buttonContainer() const { return buttonContainer_; }

 protected:
  KPResizeBaseBottomBar() = default;
  void loadView() override;
  void viewDidLoad() override;

 private:
  void showSides();
  void startEditing(const std::shared_ptr<plat::ui::TextField>& field,
                    const std::shared_ptr<plat::ui::Button>& active,
                    const std::shared_ptr<plat::ui::Button>& other);
  void removeContainer();

  plat::Size mEditedSize;
  oZBlendInfoSnapShot mOldSnapshot;
  bool aspectLocked_ = true;
  bool textFieldsAreUp_ = false;
  plat::Rect downFrame_;
  std::shared_ptr<plat::ui::Button> widthButton_;
  std::shared_ptr<plat::ui::Button> heightButton_;
  std::shared_ptr<plat::ui::TextField> textFieldWidth_;
  std::shared_ptr<plat::ui::TextField> textFieldHeight_;
  std::shared_ptr<plat::ui::Button> aspectLockButton_;
  std::shared_ptr<plat::ui::Label> widthLabel_;
  std::shared_ptr<plat::ui::Label> heightLabel_;
  std::shared_ptr<plat::ui::Label> infoLabel_;
  std::shared_ptr<plat::ui::View> buttonContainer_;
};
