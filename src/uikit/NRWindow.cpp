/*
 * Dispatches an event as a plain window would and then, with the preference on, walks the event's
 * touches to add or move their markers. Between events the marker and watcher stay on the touch,
 * so the window keeps just the custom image and a count.
 */
#include "uikit/NRWindow.h"

#include <utility>

#include "core/oZSettings.h"
#include "core/oZUtility.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "uikit/KPTouchWatcher.h"
#include "uikit/NRTouch.h"

NRWindow::NRWindow(std::shared_ptr<plat::ui::Screen> screen) : plat::ui::Window(std::move(screen)) {}

plat::graphics::Image NRWindow::imageForTouch() const {
  if (customImage_) return *customImage_;
  auto resource = oZUtility::imageNamed("NRTouchImage");
  if (!resource) plat::logWarning("No resource image \"NRTouchImage\"");
  // A missing resource gives an empty image, so the touch still gets its marker view and watcher.
  return resource.value_or(plat::graphics::Image());
}

void NRWindow::sendEvent(const plat::ui::Event& event) {
  Window::sendEvent(event);
  if (oZSettings::getSettings().debugEnableTapIndicator()) showMarkers(event);
}

void NRWindow::showMarkers(const plat::ui::Event& event) {
  for (const auto& touch : event.allTouches()) {
    const plat::Point location = touch->locationInView(this);
    if (touch->phase() == plat::ui::TouchPhase::Began) {
      const auto marker = nrtouch::makeMarker(imageForTouch(), location);
      nrtouch::setTouchRepresentationView(*touch, marker);
      addSubview(marker);
      auto watcher = std::make_shared<KPTouchWatcher>();
      watcher->setTouchView(marker);
      nrtouch::setTouchWatcher(*touch, std::move(watcher));
      ++numberOfTouches_;
    } else if (touch->phase() == plat::ui::TouchPhase::Moved) {
      // A touch that began while the markers were off has none, and its moves are passed over.
      if (const auto marker = nrtouch::touchRepresentationView(*touch))
        nrtouch::centerMarker(*marker, location);
    }
  }
}
