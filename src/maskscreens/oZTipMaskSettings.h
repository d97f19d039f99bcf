#pragma once

// A settings panel that only shows a tip: the tools behind it (magic lasso,
// hair refine, the three gradients) have nothing to set.

#include <memory>
#include <string>

#include "maskscreens/oZMaskSettings.h"

class oZTipMaskSettings : public oZMaskSettings {
 public:
  std::shared_ptr<plat::ui::Label> tipLabel() const { return tipLabel_.lock(); }

 protected:
  explicit oZTipMaskSettings(std::string tip) : tip_(std::move(tip)) {}
  void loadView() override;

 private:
  std::string tip_;
  std::weak_ptr<plat::ui::Label> tipLabel_;
};
