#pragma once

// The display the interface is shown on: its bounds in points (origin at the
// top-left, the current orientation's width first), pixels per point, the
// insets that system bars and rounded corners take, and the interface idiom.
// A desktop window's size or a test's choice sets it.

#include <optional>

#include "platform/graphics/Geometry.h"
#include "platform/ui/DeviceProfile.h"
#include "platform/ui/ViewTypes.h"

namespace plat::ui {

enum class InterfaceOrientation { Portrait, Landscape };

class Screen {
 public:
  explicit Screen(const DeviceProfile& profile = DeviceProfile::current());

  Rect bounds() const { return {0, 0, size_.width, size_.height}; }
  double scale() const { return scale_; }
  InterfaceIdiom idiom() const { return idiom_; }
  // The profile's insets for the current orientation, unless set here.
  EdgeInsets safeAreaInsets() const;
  // Landscape when wider than tall.
  InterfaceOrientation orientation() const;

  // Sizes that are not positive are refused (false and a log line).
  bool setSize(Size size);
  void setScale(double scale);
  void setSafeAreaInsets(std::optional<EdgeInsets> insets) { safeAreaInsets_ = insets; }

 private:
  Size size_;
  double scale_ = 1;
  InterfaceIdiom idiom_ = InterfaceIdiom::Desktop;
  EdgeInsets portraitInsets_;
  EdgeInsets landscapeInsets_;
  std::optional<EdgeInsets> safeAreaInsets_;
};

}  // namespace plat::ui
