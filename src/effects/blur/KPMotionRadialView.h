#pragma once

// Zoom blur's canvas view: a knob at the blur's centre and a ring of radius
// sampleDist x the on-screen image width around it. One finger moves the
// centre (on or inside the ring, or within 18 points of the centre) or
// resizes the ring (outside it); a pinch scales the ring, a two-finger pan
// moves the centre. A tap (all fingers lifted after at most 7 moves)
// toggles zoom mode, in which nothing is drawn or edited and the canvas
// under the view pans and zooms. A 0.3 s timer republishes; releasing the
// view resets the store's MotionRadial group.

#include <memory>

#include "effects/blur/KPCanvasHandleView.h"
#include "features/KPToolView.h"

namespace plat {
class Timer;
}  // namespace plat

class KPMotionRadialView : public KPCanvasHandleView<KPToolView> {
 public:
  enum Action : int { kMoveCentre = 1, kResizeRing = 2 };
  static constexpr double kKnobRadius = 8;
  static constexpr double kCentreGrab = 18;
  static constexpr double kHighResInterval = 0.3;

  ~KPMotionRadialView() override;

  // The centre and the ring's radius in view coordinates; the on-screen
  // image width.
  plat::Point centreInView() const;
  double ringRadius() const;
  double imageWidthOnScreen() const;

  int getActionAtPoint(plat::Point point) const;
  void publishParams() override;
  void updateHighResPreview();
  const std::shared_ptr<plat::Timer>& highResTimer() const { return mUpdateHighResolutionTimer; }

  void draw(plat::graphics::GraphicsContext& context) override;

 protected:
  explicit KPMotionRadialView(plat::Rect frame);
  void didMake() override;
  void touchBegan(plat::Point point) override;
  void touchMoved(plat::Point from, plat::Point to) override;
  void touchesFinished(bool cancelled) override;
  void scaleBy(float factor) override;
  void moveFromTo(plat::Point from, plat::Point to) override;
  void gestureChanged(bool isFinal) override;

 private:
  // Stores the centre given in view coordinates.
  void storeCentre(plat::Point centre);

  int mActionType = kMoveCentre;
  std::shared_ptr<plat::Timer> mUpdateHighResolutionTimer;
};
