#pragma once

// The round snapshot loupe: floats liftBy points above the finger (below
// when the status bar is in the way) under a glass overlay, optionally with
// a cross-hair.

#include <memory>

#include "uikit/oZMagnifierView.h"

namespace plat::ui {
class ImageView;
}

class oZRoundMagnifierView : public oZMagnifierView {
 public:
  static constexpr int kDefaultSize = 130;
  static constexpr double kSideChangeDuration = 0.3;

  // The eyedropper's loupe: 130 points with a cross-hair overlay.
  static std::shared_ptr<oZRoundMagnifierView> createWithCrossHair();
  static std::shared_ptr<oZRoundMagnifierView> createWithSize(int size);

  void setTouchPoint(plat::Point point) override;
  std::shared_ptr<plat::ui::ImageView> theGlass() const { return theGlass_; }

 protected:
  explicit oZRoundMagnifierView(int size = kDefaultSize, const char* overlay = "magnifyingGlass");
  void insertSnapshot(const std::shared_ptr<plat::ui::View>& snapshot) override;

 private:
  std::shared_ptr<plat::ui::ImageView> theGlass_;
};
