#pragma once

// The transparent view over the canvas while a layer's mask is edited. It
// hands touches to the current mask tool as points in the current layer's
// normalised coordinates ((0, 0) top-left, (1, 1) bottom-right, whatever the
// layer's placement), forwards at most one move per 1/70 s (by the times the
// moves' events carry), routes the two-finger gestures of the shape and
// placement tools, and lets the tool draw its overlay in the layer's frame.
// Touches on a hidden layer reach no tool. Main thread only.

#include <memory>
#include <mutex>

#include "platform/ui/View.h"

class KPMaskViewDelegate;
class oZMaskTool;

namespace plat::ui {
class GestureRecognizer;
}

class KPMaskView : public plat::ui::View {
 public:
  static constexpr double kMoveInterval = 1.0 / 70;

  void installGestureRecognizers();
  void uninstallGestureRecognizers();
  bool isGestureEnabled() const { return isGestureEnabled_; }

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  // The current tool's overlay is this view's content.
  bool drawsContent() const override { return true; }
  void draw(plat::graphics::GraphicsContext& context) override;
  void setFrame(const plat::Rect& frame) override;

  std::shared_ptr<oZMaskTool> maskTool() const { return maskTool_.lock(); }
  void setMaskTool(const std::shared_ptr<oZMaskTool>& tool) { maskTool_ = tool; }
  bool ignoreTouch() const { return ignoreTouch_; }
  void setIgnoreTouch(bool ignore) { ignoreTouch_ = ignore; }
  double lastActivityTime() const { return lastActivityTime_; }
  void setLastActivityTime(double time) { lastActivityTime_ = time; }
  std::shared_ptr<KPMaskViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPMaskViewDelegate>& delegate) { delegate_ = delegate; }
  plat::Rect viewBounds() const;
  void setViewBounds(const plat::Rect& bounds);

  const std::shared_ptr<plat::ui::GestureRecognizer>& pinchRecognizer() const { return mPinchRecognizer; }
  const std::shared_ptr<plat::ui::GestureRecognizer>& rotationRecognizer() const {
    return mRotationRecognizer;
  }
  const std::shared_ptr<plat::ui::GestureRecognizer>& panRecognizer() const { return mPanRecognizer; }

 protected:
  explicit KPMaskView(plat::Rect frame = {});
  void layoutSubviews() override;

 private:
  enum class Phase { Began, Moved, Ended, Cancelled };
  void forward(Phase phase, const plat::ui::TouchList& touches, double eventTime);
  class RecognizerDelegate;

  std::shared_ptr<plat::ui::GestureRecognizer> mPinchRecognizer;
  std::shared_ptr<plat::ui::GestureRecognizer> mRotationRecognizer;
  std::shared_ptr<plat::ui::GestureRecognizer> mPanRecognizer;
  std::shared_ptr<RecognizerDelegate> recognizerDelegate_;
  double mLastDrawTime = 0;
  bool ignoreTouch_ = false;
  bool isGestureEnabled_ = false;
  std::weak_ptr<oZMaskTool> maskTool_;
  double lastActivityTime_ = 0;
  std::weak_ptr<KPMaskViewDelegate> delegate_;
  mutable std::mutex boundsLock_;
  plat::Rect viewBounds_;
};
