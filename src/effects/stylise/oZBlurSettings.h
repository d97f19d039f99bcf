#pragma once

// The Blur panel: the blur radius in whole pixels, 0 to 100.

#include "effects/stylise/oZFilterSettings.h"

class oZBlurSettings : public oZFilterSettings {
 public:
  plat::Size getSize() const override { return {320, 85}; }

 protected:
  oZBlurSettings() = default;
  void viewDidLoad() override;
};
