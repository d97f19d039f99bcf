#pragma once

// The text buttons of the Camera Fill panel and bar ("Swap", "Snap",
// "Retake"): a thin light border, rounded corners, centred in their slot as
// the slot's row stretches.

#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class Button;
}

class KPCameraButton {
 public:
  static std::shared_ptr<plat::ui::Button> make(plat::Rect frame, const char* title, const char* identifier);
};
