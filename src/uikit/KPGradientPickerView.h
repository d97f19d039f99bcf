#pragma once

// The bar on which a user edits a multi-stop gradient in place: the ramp
// over a checkerboard, one thumb (in the row above the ramp) and one line per
// stop, and a hint. Inner stops drag sideways; a tap on the ramp adds a stop
// (below ten stops) in the colour the ramp already has there; a tap on a
// thumb opens the floating colour picker for that stop; a long press (a held
// mouse button on the desktop) offers "Edit" and, for inner stops, "Delete".
// Every change is reported to the delegate.
//
// Stops stay ascending within 0..1: a dragged inner stop is kept between its
// neighbours and a tapped position is clamped into 0..1, so no stop leaves
// the bar. The end stops are never dragged or deleted. The owner calls
// updateGradient after giving a gradient or changing it from outside; until
// then nothing is drawn and taps add nothing. Main thread.

#include <memory>
#include <optional>

#include "core/oZImage.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "uikit/KPColorPickerOptions.h"
#include "uikit/KPFloatingColorPickerControllerDelegate.h"
#include "uikit/KPGradient.h"

namespace plat::ui {
class LongPressGestureRecognizer;
class MenuController;
}  // namespace plat::ui

class KPFloatingColorPicker;
class KPGradientPickerView;

// Told of the editor's changes; each call takes the editor.
class KPGradientPickerViewDelegate {
 public:
  virtual ~KPGradientPickerViewDelegate() = default;
  virtual void gradientWillChange(KPGradientPickerView& view) = 0;
  virtual void gradientChanging(KPGradientPickerView& view) = 0;
  virtual void gradientDidChange(KPGradientPickerView& view) = 0;
  virtual void gradientChangeCancelled(KPGradientPickerView& view) = 0;
};

class KPGradientPickerView : public plat::ui::View,
                             public plat::ui::GestureRecognizerDelegate,
                             public KPFloatingColorPickerControllerDelegate {
 public:
  static constexpr double kTouchThreshold = 20;
  static constexpr double kThumbSize = 18;
  static constexpr double kSliderWidth = 3;
  static constexpr int kMaxStops = 10;
  static constexpr int kMaxTapMoves = 4;
  static constexpr double kLongPressDuration = 0.6;
  static constexpr double kLongPressMovement = 5;
  static constexpr double kHintFontSize = 13;

  ~KPGradientPickerView() override;

  const std::shared_ptr<KPGradient>& gradient() const { return gradient_; }
  // Kept; nothing is redrawn until updateGradient.
  void setGradient(std::shared_ptr<KPGradient> gradient);
  uint64_t colorPickerOptions() const { return colorPickerOptions_; }
  void setColorPickerOptions(uint64_t options) { colorPickerOptions_ = options; }
  std::shared_ptr<KPGradientPickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPGradientPickerViewDelegate>& delegate) { delegate_ = delegate; }

  // Renders the gradient into a (width by 1) preview and redraws.
  void updateGradient();
  // The nearest stop within kTouchThreshold of x, or -1.
  int sliderIndexAt(double x) const;
  void editColorOfSliderAt(int index);
  void showEditMenuAt(plat::Point point);
  void editSlider();
  void deleteSlider();

  // Geometry of the bar (view coordinates).
  plat::Rect stripRect() const;
  double stopX(float position) const;

  const std::shared_ptr<oZImage>& previewImage() const { return mPreviewImage_; }
  const std::shared_ptr<KPFloatingColorPicker>& colorPicker() const { return mColorPicker_; }
  int currentSlider() const { return mCurrentSlider_; }
  int contextMenuIndex() const { return mContextMenuIndex_; }
  bool isMenuShown() const { return mContextMenu_ != nullptr; }
  const std::shared_ptr<plat::ui::LongPressGestureRecognizer>& longPressGestureRecognizer() const {
    return mLongPressGestureRecognizer_;
  }

  void colorPickerWillChange(KPFloatingColorPicker& picker) override;
  void colorPickerColorChanging(KPFloatingColorPicker& picker, const plat::graphics::Color& color) override;
  void colorPickerColorChanged(KPFloatingColorPicker& picker, const plat::graphics::Color& color) override;
  void colorPickerClosed(KPFloatingColorPicker& picker) override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool canBecomeFirstResponder() const override { return true; }

  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPGradientPickerView(plat::Rect frame = {});
  void didMake() override;

 private:
  void commonInit();
  void longPress(plat::ui::GestureRecognizer& recognizer);
  void didHideContentMenu();
  void drawHint(plat::graphics::GraphicsContext& context) const;
  void addStopAt(double x);
  void setEditedStopColor(const plat::graphics::Color& color);
  void notify(void (KPGradientPickerViewDelegate::*call)(KPGradientPickerView&));

  std::shared_ptr<KPGradient> gradient_ = std::make_shared<KPGradient>();
  uint64_t colorPickerOptions_ = KPColorPickerOptions::hue | KPColorPickerOptions::saturation |
                                 KPColorPickerOptions::intensity | KPColorPickerOptions::palette |
                                 KPColorPickerOptions::dropper;
  std::weak_ptr<KPGradientPickerViewDelegate> delegate_;
  std::shared_ptr<plat::ui::LongPressGestureRecognizer> mLongPressGestureRecognizer_;
  std::shared_ptr<oZImage> mPreviewImage_;
  int mCurrentSlider_ = -1;
  int mColorEditingPosition_ = -1;
  plat::Point mLastTouchPoint_;
  int mNumberOfMoves_ = 0;
  int mContextMenuIndex_ = -1;
  bool mIgnoreTouch_ = false;
  std::shared_ptr<KPFloatingColorPicker> mColorPicker_;
  plat::ui::MenuController* mContextMenu_ = nullptr;
  std::optional<plat::graphics::Image> mCheckerboard_;
};
