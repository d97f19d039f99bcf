#pragma once

// What the compositor and the document need of a layer's saved colour filter
// (the stylise subsystem implements it over the layer's attribute
// dictionary): which operations are on, the values that feed them, and the
// reset of every group. That subsystem installs the maker; until then no
// layer has a filter. Baking a filter into an image is the compositor's
// filter blend, so it lives here: one bake of a filter object at a time, the
// source left as it was, the target given the filtered colour under the
// source's alpha.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/Value.h"

class KPMetalImage;
namespace plat {
class Semaphore;
}

class KPActiveFilter : public std::enable_shared_from_this<KPActiveFilter> {
 public:
  using Maker = std::function<std::shared_ptr<KPActiveFilter>(const plat::Value& params)>;

  virtual ~KPActiveFilter() = default;

  virtual bool isLookupFilterActive() const = 0;
  virtual bool isGrayFilterActive() const = 0;
  virtual bool isSaturationFilterActive() const = 0;
  virtual bool isHueFilterActive() const = 0;
  // Whether the values that feed the lookup table equal the other's; false for null.
  virtual bool areLookupParamsEqual(const KPActiveFilter* other) const = 0;
  // A copy of the parameter dictionary; nothing when there is none.
  virtual std::optional<plat::Value> duplicateParams() const = 0;
  // Every group back to its neutral values, in the dictionary the filter
  // holds (duplicateParams() then answers the reset dictionary).
  virtual void resetAllFilters() = 0;
  // Sets the parameters from a project file's filter object, keeping only
  // entries of the expected types; false when the object is unusable. A
  // filter that cannot read one (the default) answers false.
  virtual bool updateWithJSONData(const plat::Value&) { return false; }
  // The project file's filter object; empty for a filter that writes none.
  virtual plat::Value getData() const { return plat::Value::dictionary(); }
  // Drops, with a log line each, entries of the dictionary that a filter
  // cannot use (read from a file); the others stay. Nothing by default.
  virtual void removeDamagedEntries() {}
  virtual bool isBlurFilterActive() const { return blurRadius() != 0; }

  // The lookup, saturation, hue or blur group is on.
  bool isFilterActive() const;
  // Renders the filter of `source` over `target` with the merge blend, on a
  // command buffer of its own. A filter not held by a shared_ptr, or a
  // missing image, renders nothing (logged).
  void filterImageOnTarget(const std::shared_ptr<KPMetalImage>& source,
                           const std::shared_ptr<KPMetalImage>& target) {
    filterImageOnTargetWaitForCompletion(source, target, false);
  }
  void filterImageOnTargetWaitForCompletion(const std::shared_ptr<KPMetalImage>& source,
                                            const std::shared_ptr<KPMetalImage>& target, bool wait);
  // `image` as a layer with these filter parameters shows it while live
  // filters are on: the filter rendered into a new image of its size,
  // finished on the GPU. `image` itself when no filter is on, or when the new
  // image cannot be made (logged).
  static std::shared_ptr<KPMetalImage> imageUnderLiveFilter(const std::shared_ptr<KPMetalImage>& image,
                                                            const plat::Value& params);

  virtual float red() const { return 1; }
  virtual float green() const { return 1; }
  virtual float blue() const { return 1; }
  virtual float brightness() const { return 0; }
  virtual float contrast() const { return 0; }
  virtual float exposure() const { return 1; }
  virtual float saturation() const { return 1; }
  virtual float hue() const { return 0; }
  virtual float blurRadius() const { return 0; }
  virtual float effectStrenght() const { return 0; }
  virtual int effectIndex() const { return 0; }
  virtual bool invertRed() const { return false; }
  virtual bool invertGreen() const { return false; }
  virtual bool invertBlue() const { return false; }
  // Flat lists of integer x, y pairs on 0..255; the straight line by default.
  virtual std::vector<int> valueCurve() const { return {0, 0, 255, 255}; }
  virtual std::vector<int> redCurve() const { return {0, 0, 255, 255}; }
  virtual std::vector<int> greenCurve() const { return {0, 0, 255, 255}; }
  virtual std::vector<int> blueCurve() const { return {0, 0, 255, 255}; }

  // The filter over the dictionary, or null when no maker is installed.
  static std::shared_ptr<KPActiveFilter> initWithParams(const plat::Value& params);
  // Null removes the maker.
  static void setMaker(Maker maker);

 private:
  std::shared_ptr<KPMetalImage> dummyMask();

  std::mutex bakeMutex_;
  std::shared_ptr<KPMetalImage> mDummyMask_;
  std::shared_ptr<plat::Semaphore> inFlightSemaphore_;
};
