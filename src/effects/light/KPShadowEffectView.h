#pragma once

// Base of the long and radial shadows' canvas views: one finger drags the
// view's handle by its movement from wherever it touches (a gesture that
// starts with two fingers moves nothing until only one is left); a drag
// publishes with finalChange NO, the end of a touch with YES. Releasing the
// view resets its effect's store group.

#include <string_view>
#include <vector>

#include "colortools/KPColorToolView.h"

class KPShadowEffectView : public KPColorToolView {
 public:
  static constexpr double kKnobRadius = 8;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  bool drawsContent() const override { return true; }

  int touchCount() const { return mTouchCount; }

 protected:
  KPShadowEffectView(plat::Rect frame, std::vector<std::string_view> keys, Reset reset);
  // Moves the handle by a finger's movement in view points.
  virtual void dragHandleBy(plat::Point delta) = 0;
  // The centre disc at `at`: cleared, a white rim, filled with the scheme's colour.
  static void drawKnob(plat::graphics::GraphicsContext& context, plat::Point at);

  int mTouchCount = 0;

 private:
  void finishTouch();
};
