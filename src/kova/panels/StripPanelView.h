#pragma once

// The view of a panel that shows one sliding strip: the panel frame's view
// with the root strip along its top, under the grab bar and above the
// title, stretching with the panel's width.

#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class View;
}  // namespace plat::ui

class KPSlidingStrip;

// Where the root strip sits in a panel of the design size.
inline constexpr plat::Rect kStripPanelStripFrame{0, 12, 375, 65};

// Adds the root strip to `root` and answers it.
std::shared_ptr<KPSlidingStrip> addRootStrip(plat::ui::View& root);
