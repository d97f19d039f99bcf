#pragma once

// The panel host's root view: it takes touches only inside its touchable
// view (the panel's container), so every touch elsewhere reaches the canvas
// and its overlay beneath.

#include <memory>

#include "platform/ui/View.h"

class KPFilterSettingsView : public plat::ui::View {
 public:
  std::shared_ptr<plat::ui::View> touchableView() const { return touchableView_.lock(); }
  void setTouchableView(std::weak_ptr<plat::ui::View> view) { touchableView_ = std::move(view); }
  bool pointInsideWithEvent(plat::Point point, const plat::ui::Event* event) const override;

 protected:
  explicit KPFilterSettingsView(plat::Rect frame = {}) : plat::ui::View(frame) {}

 private:
  std::weak_ptr<plat::ui::View> touchableView_;
};
