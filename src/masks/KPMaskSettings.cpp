/*
 * Gives the mask settings their defaults through one reset per tool, which the constructor runs in
 * turn, and finds the settings object in use.
 */
#include "masks/KPMaskSettings.h"

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "platform/ui/DeviceProfile.h"

KPMaskSettings::KPMaskSettings() {
  resetMagicWand();
  resetLasso();
  resetBrush();
  resetSmartBrush();
  resetShape();
  resetMagicLasso();
  resetImage();
  resetText();
  resetEllipse();
  resetPeopleMask();
  // Every system this program runs on has the segmentation model, so the
  // automatic masks use it; older hardware skips the first crop pass.
  peopleMaskUseDIS_ = true;
  const bool phone = plat::DeviceProfile::current().idiom == plat::InterfaceIdiom::Phone;
  // Has to come after resetPeopleMask, which sets this flag to false.
  if (!(phone ? oZCommon::isiPhone6sOrAbove() : oZCommon::isiPadProOrAbove())) peopleMaskDisableCrop_ = true;
}

// Without an editor state object each call makes a new one, so values set on it vanish with the
// returned pointer.
std::shared_ptr<KPMaskSettings> KPMaskSettings::current() {
  auto value = oZAppData::getAppData()->maskSettings();
  return value ? value : std::make_shared<KPMaskSettings>();
}

void KPMaskSettings::resetMagicWand() {
  magicWandThreshold_ = 55;
  magicWandEdgeMode_ = 1;
}

// The magnet switch is left alone and outlives a lasso reset.
void KPMaskSettings::resetLasso() {
  lassoSelectInside_ = true;
  lassoEnableAutoComplete_ = false;
  lassoFeatherRadius_ = 0;
}

void KPMaskSettings::resetMagicLasso() {
  disableIncompleteLoopError_ = false;
}

void KPMaskSettings::resetRefineHair() {}

void KPMaskSettings::resetBrush() {
  brushSize_ = 80;
  brushSmoothness_ = 0.1f;
}

// The size is shared with the plain brush, so resetting either tool resets it for both.
void KPMaskSettings::resetSmartBrush() {
  brushSize_ = 80;
  smartBrushThreshold_ = 55;
}

void KPMaskSettings::resetShape() {
  shapeFeatherAmount_ = 0;
  shapeCornerRadius_ = 0;
}

void KPMaskSettings::resetImage() {
  imageInvertColors_ = false;
  imageBrightness_ = 0.5f;
  imageContrast_ = 0.5f;
}

void KPMaskSettings::resetText() {
  textString_ = kDefaultText;
  textFont_ = kDefaultFont;
}

void KPMaskSettings::resetEllipse() {
  ellipseType_ = 0;
}

void KPMaskSettings::resetPeopleMask() {
  peopleMaskDisableCrop_ = false;
  peopleMaskDisableMatting_ = false;
  peopleMaskMinScore_ = 0.4f;
  peopleMaskMaxScore_ = 0.8f;
}
