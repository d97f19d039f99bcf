#pragma once

// Base of the lookup-table kinds. A refresh computes the kind's table into a
// CPU image of lookupImageSize() (every row alike, column j answering the
// value j / 255), uploads it and copies it stretched into the layer image.
// Only red, green and blue are copied: the layer image's alpha is the layer's
// mask and survives every refresh.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "adjust/KPLayerAdjustKind.h"

class oZImage;

class KPLayerAdjustLookup : public KPLayerAdjustKind {
 public:
  using Entry = std::array<uint8_t, 3>;

  KPLayerAdjustLookup();
  ~KPLayerAdjustLookup() override;

  int implementation() const override { return kLookupImage; }
  void fillParamsInto(const std::shared_ptr<KPMetalImage>& image) override;
  void fillParamsIntoLookup(const std::shared_ptr<KPMetalImage>& image);
  // Writes the kind's table into the CPU lookup image.
  virtual void fillLookupImage(oZImage& image) const = 0;

 protected:
  // Every row of the image's first 256 columns gets entry(j) and alpha 255.
  static void fillColumns(oZImage& image, const std::function<Entry(int)>& entry, int firstColumn = 0);

 private:
  std::unique_ptr<oZImage> mLooupImage;
  std::shared_ptr<KPMetalImage> mLookupTexture;
};
