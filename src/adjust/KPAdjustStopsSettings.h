#pragma once

// Base of the adjustment panels that edit a multi-stop colour ramp in place
// (Gradient and Color Map): a bar showing the ramp, a line and a square knob
// per stop above it, and a hint under it. While category 0 is selected a tap
// on the bar adds an inner stop in the colour the ramp already has there
// (refused closer than 0.1 to another inner stop), a drag moves the selected
// inner stop (kept in order with its colour, held within 0..1), a tap on the
// knob row opens the colour picker for the stop under it, and a long press
// offers "Edit" and, for inner stops, "Delete" (animated, touches blocked
// meanwhile). The end stops are never moved or deleted.
//
// The stops live in the adjustment: the inner positions ascending, and four
// colour numbers per stop for every stop, ends included; stop k's colour is
// at 4k. The panel writes them in place and tells the host as the editing
// protocol says; the one difference between the kinds, the message at the end
// of a touch, is the subclass's. Main thread only.

#include <memory>
#include <vector>

#include "features/KPToolSettings.h"
#include "platform/ui/GestureRecognizer.h"
#include "uikit/KPColorPickerDelegate.h"

namespace plat::ui {
class ImageView;
class Label;
class LongPressGestureRecognizer;
}  // namespace plat::ui
class KPColorPicker;
class oZImage;

class KPAdjustStopsSettings : public KPToolSettings,
                              public KPColorPickerDelegate,
                              public plat::ui::GestureRecognizerDelegate {
 public:
  static constexpr double kHitDistance = 0.05;
  static constexpr double kAddDistance = 0.1;
  static constexpr double kTapSlop = 12;
  static constexpr int kTapMoves = 9;
  static constexpr double kCountedMove = 2;
  static constexpr double kDeleteDuration = 0.2;
  static constexpr double kPickerFade = 0.2;
  static constexpr double kLongPressDuration = 0.2;
  static constexpr double kLongPressMovement = 5;
  static constexpr double kKnobSide = 16;
  static constexpr const char* kInstruction = "Tap to add more control points.";

  ~KPAdjustStopsSettings() override;

  void settingWillHideWithApply(bool apply) override;

  // The stop lists of the adjustment, or null for an adjustment of another kind.
  struct Stops {
    std::vector<double>* colors = nullptr;
    std::vector<double>* positions = nullptr;
    explicit operator bool() const { return colors && positions; }
  };
  virtual Stops stops() const = 0;

  void createPreviewImage();
  void showSliders();
  void recreateAllSliders();
  // Stop index k under a point of the bar, or -1.
  int getPositionIndexAt(plat::Point barPoint) const;
  void addControlAtPoint(plat::Point barPoint);
  void swapCurrentIndexIfNeeded(double position);
  void deleteControlPoint();
  static bool pointsAreNearBy(plat::Point a, plat::Point b);
  void editColorForPoint(plat::Point barPoint);
  void showColorPicker();
  void showContextMenuAtPoint(plat::Point barPoint);
  void menuItemEdit();
  void menuItemDelete();

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool canBecomeFirstResponder() const override { return true; }
  bool gestureRecognizerShouldReceiveTouch(plat::ui::GestureRecognizer& recognizer,
                                           const plat::ui::Touch& touch) override;

  void colorPickerColorChanging(const oZRGBAColor& color) override;
  void colorPickerColorChanged(const oZRGBAColor& color) override;
  bool handlesColorPickerClosed() const override { return true; }
  void colorPickerClosed() override;

  std::shared_ptr<plat::ui::ImageView> gradientPreview() const { return gradientPreview_.lock(); }
  std::shared_ptr<plat::ui::Label> instructionLabel() const { return instructionLabel_.lock(); }
  const std::vector<std::shared_ptr<plat::ui::View>>& sliders() const { return sliders_; }
  const std::vector<std::shared_ptr<plat::ui::View>>& thumbs() const { return thumbs_; }
  int movingSliderIndex() const { return movingSliderIndex_; }
  int editingSliderIndex() const { return editingSliderIndex_; }
  const std::shared_ptr<KPColorPicker>& colorPicker() const { return mColorPicker; }
  const std::shared_ptr<oZImage>& image() const { return image_; }
  const std::shared_ptr<plat::ui::LongPressGestureRecognizer>& longPressRecognizer() const {
    return mLongPressRecognizer;
  }

 protected:
  KPAdjustStopsSettings() = default;
  void loadView() override;
  // The stop editor's part of loading (after the base's loading).
  void loadStopEditor();
  void viewWillLayoutSubviews() override;
  // Shows or hides the bar, the hint and every stop view.
  void showStopEditor(bool show);
  // The message the host gets at the end of a touch on the bar.
  virtual void tellTouchEnded() = 0;
  // After every painting of the ramp (every change of the stops ends in one).
  virtual void rampPainted() {}
  // Adds an inner stop at a fraction of the bar; false when refused.
  bool addControlAt(double position);
  void setMovingSliderIndex(int index) { movingSliderIndex_ = index; }
  plat::Point barPointFromPanel(plat::Point panelPoint);

 private:
  int innerCount() const;
  void longPressed(plat::ui::GestureRecognizer& recognizer);
  void writePickerColor(const oZRGBAColor& color);
  void markChange(bool final, bool changed);
  void placeStopViews(size_t k, double position, bool selected);

  std::weak_ptr<plat::ui::ImageView> gradientPreview_;
  std::weak_ptr<plat::ui::Label> instructionLabel_;
  std::shared_ptr<oZImage> image_;
  std::vector<std::shared_ptr<plat::ui::View>> sliders_;
  std::vector<std::shared_ptr<plat::ui::View>> thumbs_;
  bool viewListsExist_ = false;
  int movingSliderIndex_ = 0;
  int editingSliderIndex_ = -1;
  int mContextMenuIndex_ = -1;
  plat::Point touchBeginPoint_;
  plat::Point mLastPoint_;
  int mMoveCount_ = 0;
  bool stopEditorShown_ = true;
  std::shared_ptr<KPColorPicker> mColorPicker;
  std::shared_ptr<plat::ui::LongPressGestureRecognizer> mLongPressRecognizer;
};
