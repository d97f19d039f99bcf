#pragma once

class oZCurveControlView;

// What a curve editor tells its host during one touch: start once a point
// is picked or inserted, move after every accepted move, then end or
// cancel.
class oZCurveControlViewDelegate {
 public:
  virtual ~oZCurveControlViewDelegate() = default;
  virtual void curveControlViewStart(oZCurveControlView& view) = 0;
  virtual void curveControlViewMove(oZCurveControlView& view) = 0;
  virtual void curveControlViewEnd(oZCurveControlView& view) = 0;
  virtual void curveControlViewCancel(oZCurveControlView& view) = 0;
};
