/*
 * Keeps a marker and a watcher on the touch itself, under two keys, so both can be found again
 * from the touch alone. The setters and getters share those keys and one typed reader, and the
 * marker helpers build and place the view.
 */
#include "uikit/NRTouch.h"

#include <any>

#include "platform/ui/ImageView.h"
#include "uikit/KPTouchWatcher.h"

namespace nrtouch {

namespace {

constexpr const char* kRepresentationKey = "touchRepresentationView";
constexpr const char* kWatcherKey = "touchWatcher";

template <typename T>
std::shared_ptr<T> attached(const plat::ui::Touch& touch, const char* key) {
  // Null comes back both for a missing attachment and for one of another type, since any_cast on a
  // pointer does not throw. The match is exact: a marker stored as a pointer to ImageView would
  // not be found as a View.
  const std::any* value = touch.attachment(key);
  const auto* pointer = value ? std::any_cast<std::shared_ptr<T>>(value) : nullptr;
  return pointer ? *pointer : nullptr;
}

}  // namespace

std::shared_ptr<plat::ui::View> touchRepresentationView(const plat::ui::Touch& touch) {
  return attached<plat::ui::View>(touch, kRepresentationKey);
}

void setTouchRepresentationView(plat::ui::Touch& touch, std::shared_ptr<plat::ui::View> view) {
  touch.setAttachment(kRepresentationKey, std::move(view));
}

std::shared_ptr<KPTouchWatcher> touchWatcher(const plat::ui::Touch& touch) {
  return attached<KPTouchWatcher>(touch, kWatcherKey);
}

void setTouchWatcher(plat::ui::Touch& touch, std::shared_ptr<KPTouchWatcher> watcher) {
  touch.setAttachment(kWatcherKey, std::move(watcher));
}

std::shared_ptr<plat::ui::View> makeMarker(const plat::graphics::Image& image, plat::Point center) {
  auto marker = plat::ui::View::make<plat::ui::ImageView>(image);
  marker->setContentMode(plat::ui::ContentMode::Redraw);
  marker->setUserInteractionEnabled(false);
  centerMarker(*marker, center);
  return marker;
}

void centerMarker(plat::ui::View& marker, plat::Point center) {
  // A centre of (100, 200) gives the frame (80, 180, 40, 40).
  marker.setFrame({center.x - kMarkerSide / 2, center.y - kMarkerSide / 2, kMarkerSide, kMarkerSide});
}

}  // namespace nrtouch
