#pragma once

// The ring the brush views show under the finger: clear inside, a 2-point
// border of white 0.8 at alpha 0.9. Shown only while the store's
// paintBrushShowOutline is on; its corner radius is set when it is first
// added to its host.

#include <memory>

#include "platform/graphics/Geometry.h"

namespace plat::ui {
class View;
}

class KPBrushIndicator {
 public:
  static constexpr double kInitialSide = 100;
  static constexpr double kInitialCornerRadius = 10;
  static constexpr double kBorderWidth = 2;

  KPBrushIndicator();
  ~KPBrushIndicator();
  KPBrushIndicator(const KPBrushIndicator&) = delete;
  KPBrushIndicator& operator=(const KPBrushIndicator&) = delete;

  // A square of `diameter` view points centred on `point` of `host`; a
  // diameter below 0 counts as 0.
  void showInAtWithDiameter(plat::ui::View& host, plat::Point point, double diameter);
  void hide();
  const std::shared_ptr<plat::ui::View>& view() const { return mView; }

 private:
  std::shared_ptr<plat::ui::View> mView;
};
