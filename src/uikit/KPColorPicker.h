#pragma once

// The classic colour picker: a popup panel at the bottom of the top-most
// screen with the colour it was opened with beside the colour being chosen,
// an embedded rainbow panel, and an eyedropper that picks any colour on the
// screen. Every change goes to the delegate while a finger moves and once
// more when it lifts; a touch outside the panel asks the delegate to close
// it (the panel never removes itself).
//
// The eyedropper: a press on its handle fades the panel out over 0.3 s; at the
// end of the fade the screen is captured once at one pixel per point, a 44 by
// 44 preview square and the round cross-hair loupe follow the finger, and the
// lift picks the captured pixel under it. A lift before the fade ends brings
// the panel back and reports nothing. Main thread.

#include <cstdint>
#include <memory>

#include "core/oZAutorotateHandler.h"
#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/ui/ViewController.h"
#include "uikit/KPColorPickerDelegate.h"
#include "uikit/KPTouchObserverDelegate.h"
#include "uikit/oZColorPickerInternalDelegate.h"

namespace plat::ui {
class ImageView;
class Touch;
}  // namespace plat::ui

class KPTouchObserver;
class oZRainbowColorViewController;
class oZRoundMagnifierView;

class KPColorPicker : public plat::ui::ViewController,
                      public oZColorPickerInternalDelegate,
                      public oZAutorotateHandler,
                      public KPTouchObserverDelegate {
 public:
  static constexpr double kPanelHeight = 180;
  static constexpr double kFadeDuration = 0.3;
  static constexpr double kPreviewSide = 44;

  ~KPColorPicker() override;

  std::shared_ptr<KPColorPickerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPColorPickerDelegate>& delegate) { delegate_ = delegate; }

  // Places the panel `above` points over the bottom of the top-most screen
  // and shows the colour as both the old and the new one.
  void showColorPickerAboveWithColor(int above, const oZRGBAColor& color);
  // Where the eyedropper's preview square goes for the current orientation.
  plat::Rect getPreviewFrame() const;

  void colorChanging(const oZRGBAColor& color) override;
  void colorChanged(const oZRGBAColor& color) override;
  void touchedOutside(KPTouchObserver& observer) override;
  void changeOrientationTo(int64_t orientation) override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Outlets and state.
  const std::shared_ptr<oZRainbowColorViewController>& colorWheelViewController() const {
    return mColorWheelViewController_;
  }
  const std::shared_ptr<plat::ui::View>& colorViewOld() const { return colorViewOld_; }
  const std::shared_ptr<plat::ui::View>& colorViewNew() const { return colorViewNew_; }
  const std::shared_ptr<plat::ui::ImageView>& colorPickerView() const { return colorPickerView_; }
  const std::shared_ptr<plat::ui::View>& colorWheelContainer() const { return colorWheelContainer_; }
  std::shared_ptr<oZRoundMagnifierView> loup() const { return loup_.lock(); }
  std::shared_ptr<plat::ui::View> colorPreview() const { return colorPreview_.lock(); }
  bool isPickingColor() const { return isPickingColor_; }
  bool pickerCancelled() const { return pickerCancelled_; }
  int64_t currentOrientation() const { return currentOrientation_; }

 protected:
  KPColorPicker() = default;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void fadeOutEnded();
  void showSelf();
  void showMagnifyingGlassAtTouch(const plat::ui::Touch& touch);
  std::shared_ptr<plat::ui::View> topView() const;
  oZRGBAColor snapshotPixelAt(plat::Point point) const;

  std::shared_ptr<oZRainbowColorViewController> mColorWheelViewController_;
  std::shared_ptr<KPTouchObserver> mTouchObserver_;
  bool pickerCancelled_ = false;
  bool isPickingColor_ = false;
  std::weak_ptr<KPColorPickerDelegate> delegate_;
  std::shared_ptr<oZImage> screenShot_;
  std::shared_ptr<plat::ui::Touch> touch_;
  int64_t currentOrientation_ = 1;
  std::shared_ptr<plat::ui::View> colorViewOld_;
  std::shared_ptr<plat::ui::View> colorViewNew_;
  std::shared_ptr<plat::ui::ImageView> colorPickerView_;
  std::shared_ptr<plat::ui::View> colorWheelContainer_;
  std::weak_ptr<oZRoundMagnifierView> loup_;
  std::weak_ptr<plat::ui::View> colorPreview_;
  plat::Point touchBeganPoint_;
};
