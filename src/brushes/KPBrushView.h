#pragma once

// The touch view of the Paint, Effect, Smudge and Retouch brushes: every
// touch event becomes a dictionary for the brush pass ("point" in the
// current layer's 0-to-1 coordinates, "count", "type" 0 began, 1 moved,
// 2 ended, 3 cancelled, "zoom", "paramID", ...), moves at most one per
// 10 ms on the view's clock, the moves held back in between carried by the
// next dictionary (KPHeldMoves); the brush outline follows the finger; undo
// and redo cover the screen and become request dictionaries.

#include <memory>
#include "brushes/KPHeldMoves.h"
#include "features/KPToolView.h"

class KPBrushIndicator;

class KPBrushView : public KPToolView {
 public:
  static constexpr double kPublishIntervalMs = 10;
  // The outline is this much smaller than the brush.
  static constexpr double kOutlineInset = 5;

  ~KPBrushView() override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void undo() override;
  void redo() override;

  // True when a dictionary was pushed.
  bool computeAndPushEventsEventType(const plat::ui::TouchList& touches, int type);
  void showIndicatorAt(plat::Point point);
  const KPBrushIndicator& brushIndicator() const { return *mBrushIndicator; }

 protected:
  explicit KPBrushView(plat::Rect frame = {});
  double minimumPublishIntervalMs() const override { return kPublishIntervalMs; }

 private:
  void pushRequest(bool undo);

  std::unique_ptr<KPBrushIndicator> mBrushIndicator;
  KPHeldMoves mHeldMoves;
};
