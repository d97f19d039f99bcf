#pragma once

// Base of the subject-aware blur panels: the "Image" section shows a
// "Foreground" / "Background" segment in the slider's place over the
// effect's foreground flag, and background blur needs a mask. When the
// tool starts the layer is checked for transparent pixels; without any, a
// stored background choice turns into foreground and picking "Background"
// snaps back to "Foreground" with the toast "Image has no mask". A segment
// choice is a final change and renders at once. Subclasses add sections and
// controls of their own.

#include <memory>
#include <string>
#include <vector>

#include "features/KPToolSettingsExtendedBase.h"
#include "uikit/oZSegmentedControl.h"
#include "uikit/oZSegmentedControlDelegate.h"

class KPBlurSubjectSettings : public KPToolSettingsExtendedBase, public oZSegmentedControlDelegate {
 public:
  static constexpr const char* kNoMaskMessage = "Image has no mask";

  void resetDefaultParams() override;
  void segmentControlSegmentSelected(oZSegmentedControl& control, int index) override;

  bool imageHasAlpha() const { return mImageHasAlpha; }
  const std::shared_ptr<oZSegmentedControl>& typeSegment() const { return typeSegment_; }

 protected:
  // `foregroundKey` names the store's flag.
  explicit KPBlurSubjectSettings(std::string foregroundKey);
  void loadView() override;
  void viewDidLoad() override;

  // A hidden segment in the slider's place, the panel its delegate once the
  // view has loaded.
  std::shared_ptr<oZSegmentedControl> addSegment(std::vector<oZSegmentedControl::Item> items);
  // A segment of the four focus shapes' icons (band, double band, circle,
  // inverted circle).
  std::shared_ptr<oZSegmentedControl> addShapeSegment();
  // Shows `shown` (or the slider when null) and hides the panel's other
  // controls.
  void showOnly(const std::shared_ptr<plat::ui::View>& shown);
  // The "Image" section: the segment from the store, and back.
  void showImageSegment();
  void applyImageSegment();
  bool storeIsForeground() const;

 private:
  std::string foregroundKey_;
  bool mImageHasAlpha = false;
  std::shared_ptr<oZSegmentedControl> typeSegment_;
  std::vector<std::shared_ptr<oZSegmentedControl>> segments_;
};
