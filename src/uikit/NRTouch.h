#pragma once

// What the tap indicators attach to a platform touch for its whole life: the
// marker under the finger and the watcher that bursts the marker when the
// platform lets go of the touch. Also the marker's look and place, shared by
// the window and the one-shot animator. Main thread only.

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

class KPTouchWatcher;

namespace nrtouch {

inline constexpr double kMarkerSide = 40;

std::shared_ptr<plat::ui::View> touchRepresentationView(const plat::ui::Touch& touch);
void setTouchRepresentationView(plat::ui::Touch& touch, std::shared_ptr<plat::ui::View> view);
std::shared_ptr<KPTouchWatcher> touchWatcher(const plat::ui::Touch& touch);
void setTouchWatcher(plat::ui::Touch& touch, std::shared_ptr<KPTouchWatcher> watcher);

// A marker of the image, 40 by 40 points centred on `center`; it takes no touches.
std::shared_ptr<plat::ui::View> makeMarker(const plat::graphics::Image& image, plat::Point center);
void centerMarker(plat::ui::View& marker, plat::Point center);

}  // namespace nrtouch
