#pragma once

// The application's window. While the tap-indicator preference is on it
// puts a marker under each new touch after dispatching the event, moves it
// with the finger, and lets it burst once the platform lets go of the touch
// (for demonstrations and screen recordings). Main thread only.

#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"

class NRWindow : public plat::ui::Window {
 public:
  void sendEvent(const plat::ui::Event& event) override;
  // The custom image when set, else the resource "NRTouchImage".
  plat::graphics::Image imageForTouch() const;
  const std::optional<plat::graphics::Image>& touchRepresentationCustomImage() const { return customImage_; }
  void setTouchRepresentationCustomImage(std::optional<plat::graphics::Image> image) {
    customImage_ = std::move(image);
  }
  // Touches begun while the markers were on; never counts down.
  int numberOfTouches() const { return numberOfTouches_; }

 protected:
  explicit NRWindow(std::shared_ptr<plat::ui::Screen> screen);

 private:
  void showMarkers(const plat::ui::Event& event);

  std::optional<plat::graphics::Image> customImage_;
  int numberOfTouches_ = 0;
};
