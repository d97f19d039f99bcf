#pragma once

// Base of the stylise passes whose block is one number: the dictionary's
// value under the effect's key, else the store's value of the same name,
// written as it is. Projected passes; eraser selection at texture 1.

#include <memory>
#include <string>

#include "colortools/KPColorToolFilter.h"

class KPStyliseValueFilter : public KPColorToolFilter {
 public:
  bool isTypeProjected() const override { return true; }
  std::string getFragmentShader() const override { return fragmentShader_; }

  float value() const { return paramOrStore(key_); }

 protected:
  KPStyliseValueFilter(std::string key, std::string fragmentShader, std::shared_ptr<KPMetalContext> context);
  void composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                     const KPFilterProjectorInput& input) override;

 private:
  std::string key_;
  std::string fragmentShader_;
};
