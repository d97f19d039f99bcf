#pragma once

// The square snapshot loupe: sits in a corner of the screen and moves to the
// other corner when the finger comes near.

#include <memory>

#include "uikit/oZMagnifierView.h"

class oZSquareMagnifierView : public oZMagnifierView {
 public:
  static constexpr int kDefaultSize = 130;
  static constexpr double kCornerChangeDuration = 0.2;

  static std::shared_ptr<oZSquareMagnifierView> createWithSize(int size);

  void setTouchPoint(plat::Point point) override;

 protected:
  explicit oZSquareMagnifierView(int size = kDefaultSize);
  void insertSnapshot(const std::shared_ptr<plat::ui::View>& snapshot) override;
};
