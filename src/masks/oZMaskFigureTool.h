#pragma once

// What the rectangle and ellipse, the three gradient and the texture mask
// tools share: a figure placed over the current layer instead of painted
// strokes. One finger edits it (multi-finger touches are left to the mask
// view's recognisers), taps toggle the two-finger gesture mode or, doubled,
// point at the accept button, and pinch, rotation and pan change the figure.
// The render-loop tasks (set up, render, cancel, commit) run on the main
// thread's display tick; the accept button commits the live preview in the
// mask target as one mask step.
//
// Timing of taps (on the run loop's clock): a touch of at most 0.3 s without
// a move is a tap; its action fires 0.2 s later unless a second tap ends
// within 200 ms and 50 view points of it.

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "masks/oZMaskTool.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

class KPMetalImage;

namespace plat {
class Timer;
}

class oZMaskFigureTool : public oZMaskTool, public std::enable_shared_from_this<oZMaskFigureTool> {
 public:
  enum Task : int { kTaskNone = 0, kTaskSetUp = 1, kTaskRender = 2, kTaskCancel = 3, kTaskCommit = 4 };
  static constexpr double kTapSeconds = 0.3;
  static constexpr double kSingleTapDelay = 0.2;
  static constexpr double kDoubleTapMilliseconds = 200;
  static constexpr double kDoubleTapDistance = 50;
  static constexpr double kGripRadius = 40;
  static constexpr const char* kAcceptedMessage = "Mask accepted";
  static constexpr const char* kMaskModeMessage = "Move/Scale mask";
  static constexpr const char* kImageModeMessage = "Move/Scale image";

  ~oZMaskFigureTool() override;

  bool needsApplyButton() const override { return true; }
  bool readyToApply() const override { return figureCreated(); }
  std::optional<std::string> buttonImageForIndex(int index) const override;
  bool isButtonEnabled(int index) const override;
  void buttonPressed(int index) override;
  void runMetalTask() override;
  void scaleView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) override;
  void rotateView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) override;
  void moveView(plat::ui::GestureRecognizer& recognizer, plat::ui::View& view) override;

  int currentTask() const { return currentTask_; }
  void setCurrentTask(int task) { currentTask_ = task; }
  // The quarter turn of a tap on the orthogonal grip: an angle that is
  // already a right angle turns a quarter clockwise, any other snaps to the
  // nearest right angle (radians in and out).
  static float rotateOrthogonal(float angle);
  static bool isNumberIsAbout(float number, float about) { return std::abs(number - about) < 0.01f; }
  void fireSingleTap();
  bool hasPendingSingleTap() const { return mSingleTapTimer != nullptr; }

 protected:
  oZMaskFigureTool() = default;

  // A figure exists that can be accepted.
  virtual bool figureCreated() const = 0;
  // Accept forgets the figure (and a gradient's placed points); cancel only
  // the created flag.
  virtual void forgetFigure(bool accepted) = 0;
  virtual bool cancelDisablesGestures() const { return false; }
  virtual void initTool() {}
  // True when it drew.
  virtual bool renderMask() { return false; }
  // The two-finger changes; only called while a figure exists.
  virtual void pinchBy(double) {}
  virtual void rotateBy(double) {}
  virtual void panBy(plat::Point) {}
  virtual bool handlesRotation() const { return true; }
  // After a gesture changed the figure.
  virtual void figureChangedByGesture();
  void doApplyFloatingMask() override;
  void acceptFigure();

  // Counts fingers down; false when the touch is to be ignored.
  bool countTouchesBegan(long touches);
  bool multipleTouches() const { return mNumberOfTouches > 1; }
  void countTouchesEnded(long touches);
  void countTouchesCancelled();
  // The taps at the end of a touch at a view point. False after a double
  // tap (the caller stops there). `ownTap` may claim a single tap for the
  // tool (true) instead of the timer.
  bool handleTapsAtEndOfTouch(plat::Point viewPoint, bool doubleTapAllowed,
                              const std::function<bool()>& ownTap = {});

  // Overlay painting shared by the tools: a grip icon of radius 10 in the
  // scheme colour over a white disc of radius 8, turned by `angle`; a line or
  // outline stroked 4 points wide in the scheme colour at alpha 0.4, then 1
  // point wide in white at `whiteAlpha` (dashed 3 on, 3 off when asked).
  static void drawGripOnContext(plat::graphics::GraphicsContext& context,
                                const std::optional<plat::graphics::Image>& image, plat::Point point,
                                float angle);
  static void strokeFigurePath(plat::graphics::GraphicsContext& context, const plat::graphics::Path& path,
                               double whiteAlpha, bool dashed = false);
  // A round handle of the gradients: cleared disc, stroked twice, and
  // filled with the scheme colour when asked.
  static void drawHandleOnContext(plat::graphics::GraphicsContext& context, plat::Point point, double radius,
                                  bool fill);

  // The target of the tool's size installed as the mask target, 1.0 everywhere.
  std::shared_ptr<KPMetalImage> installTargetWithMaxSide(int maxSide);
  static std::optional<plat::Point> viewPointOf(plat::Point layerPoint);
  static std::optional<plat::Point> layerPointOf(plat::Point viewPoint);
  static double now();
  void requestRedraw();
  void requestButtonUpdate();
  void setGesturesEnabled(bool enabled);
  bool gesturesEnabled() const;

  int64_t mMoveCount = 0;
  double mLastTapBeginTime = 0;
  std::shared_ptr<KPMetalImage> mRenderTarget;

 private:
  int currentTask_ = kTaskSetUp;
  long mNumberOfTouches = 0;
  double mLastTapTime = 0;
  plat::Point mLastTapPoint{-1e9, -1e9};
  std::shared_ptr<plat::Timer> mSingleTapTimer;
  double lastScale = 1;
  double lastRotation = 0;
  plat::Point lastTransPoint;
  plat::Point gestureCenter;

 protected:
  plat::Point gestureCentre() const { return gestureCenter; }
};
