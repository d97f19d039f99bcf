#pragma once

// The 256 x 1 colour lookup table of a layer's saved colour filter: channel
// gains, brightness, contrast, exposure, inversion, a preset effect and four
// tone curves folded into one table, on the CPU and on the GPU. Rebuilt only
// when the filter's lookup values change. The blend filter projector and the
// layer screen renderer each keep one.

#include <memory>
#include <vector>

#include "core/oZImage.h"

class KPActiveFilter;
class KPMetalImage;
class oZCurve;

class KPFilterLookupTable {
 public:
  KPFilterLookupTable();
  ~KPFilterLookupTable();

  // Makes the identity table when there is no GPU table.
  void initLookupImage();
  void updateLookupTextures(const KPActiveFilter& filter);
  // The next update rebuilds whatever the values.
  void forgetLastFilter() { mLastFilter_ = nullptr; }

  const std::shared_ptr<KPMetalImage>& lookupImage() const { return mLookupImage_; }
  const oZImage& lookupPixels() const { return mLookupPixels_; }

  // The table entries (r, g, b, 255) for the filter's values.
  static oZImage buildTable(const KPActiveFilter& filter);
  // Each channel through its own curve, then through the value curve;
  // identity without a curve database.
  static oZImage createMappingForCurveArraysRedGreenBlue(const std::vector<int>& value,
                                                         const std::vector<int>& red,
                                                         const std::vector<int>& green,
                                                         const std::vector<int>& blue);
  static std::unique_ptr<oZCurve> createCurveFromArray(const std::vector<int>& points);
  static void createToneMapFromRedGreenBlueValueMap(oZCurve& red, oZCurve& green, oZCurve& blue,
                                                    oZCurve& value, oZImage& map);

 private:
  std::shared_ptr<KPActiveFilter> mLastFilter_;
  oZImage mLookupPixels_;
  std::shared_ptr<KPMetalImage> mLookupImage_;
};
