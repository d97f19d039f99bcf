/*
 * Keeps one plain value per tool option behind a getter and a setter, with no range checks and no
 * notice to the tools. A tool sees a change when it next reads the value, usually through
 * current(). Defaults stand both in the member initialisers and in the reset methods, so a changed
 * default has to be edited in both places.
 */
#pragma once

// The parameters of every mask tool and of the automatic masks, in memory
// only: every launch starts from the defaults. Panels write them, tools read
// them; setters only store. No lock: a value read on another thread while
// a panel changes it may be seen old or new.

#include <memory>
#include <string>
#include <utility>

class KPMaskSettings {
 public:
  // The two text defaults reach their members through resetText alone, as the strings have no
  // initialisers of their own.
  static constexpr const char* kDefaultText = "Enter text";
  static constexpr const char* kDefaultFont = "Verdana-Bold";

  // Runs every reset, then picks the automatic masks' model for the device.
  KPMaskSettings();
  // The editor state's settings; the defaults when it has none.
  static std::shared_ptr<KPMaskSettings> current();

  // Each reset touches just its own tool's values, apart from the brush size, which two of them
  // set. The lasso and polygon magnets, the soft brush switch and the smart brush's initial colour
  // switch belong to no reset and keep their value until set again.
  void resetMagicWand();
  void resetLasso();
  void resetMagicLasso();
  // Has no values to restore; the body is empty.
  void resetRefineHair();
  void resetBrush();
  void resetSmartBrush();
  void resetShape();
  void resetImage();
  void resetText();
  void resetEllipse();
  void resetPeopleMask();

  // Read when the outline is applied, so switching it while drawing still affects the strokes
  // already made.
  bool lassoSelectInside() const { return lassoSelectInside_; }
  void setLassoSelectInside(bool value) { lassoSelectInside_ = value; }
  // When on, the lasso applies its outline as soon as a long enough stroke ends, which leaves no
  // chance to add further strokes.
  bool lassoEnableAutoComplete() const { return lassoEnableAutoComplete_; }
  void setLassoEnableAutoComplete(bool value) { lassoEnableAutoComplete_ = value; }
  // Read for each touched point, so switching it in mid-stroke affects only the points that
  // follow.
  bool lassoEnableMagnet() const { return lassoEnableMagnet_; }
  void setLassoEnableMagnet(bool value) { lassoEnableMagnet_ = value; }
  bool polygonEnableMagnet() const { return polygonEnableMagnet_; }
  void setPolygonEnableMagnet(bool value) { polygonEnableMagnet_ = value; }
  bool brushIsSoft() const { return brushIsSoft_; }
  void setBrushIsSoft(bool value) { brushIsSoft_ = value; }
  bool smartBrushUseInitalColor() const { return smartBrushUseInitalColor_; }
  void setSmartBrushUseInitalColor(bool value) { smartBrushUseInitalColor_ = value; }
  bool disableIncompleteLoopError() const { return disableIncompleteLoopError_; }
  void setDisableIncompleteLoopError(bool value) { disableIncompleteLoopError_ = value; }
  bool imageInvertColors() const { return imageInvertColors_; }
  void setImageInvertColors(bool value) { imageInvertColors_ = value; }
  bool peopleMaskDisableCrop() const { return peopleMaskDisableCrop_; }
  void setPeopleMaskDisableCrop(bool value) { peopleMaskDisableCrop_ = value; }
  bool peopleMaskDisableMatting() const { return peopleMaskDisableMatting_; }
  void setPeopleMaskDisableMatting(bool value) { peopleMaskDisableMatting_ = value; }
  // Starts false and is turned on by the constructor; resetPeopleMask leaves it alone.
  bool peopleMaskUseDIS() const { return peopleMaskUseDIS_; }
  void setPeopleMaskUseDIS(bool value) { peopleMaskUseDIS_ = value; }
  float magicWandThreshold() const { return magicWandThreshold_; }
  void setMagicWandThreshold(float value) { magicWandThreshold_ = value; }
  int magicWandEdgeMode() const { return magicWandEdgeMode_; }
  void setMagicWandEdgeMode(int value) { magicWandEdgeMode_ = value; }
  // Handed to the rasteriser together with the inside choice; 0 is the default.
  int lassoFeatherRadius() const { return lassoFeatherRadius_; }
  void setLassoFeatherRadius(int value) { lassoFeatherRadius_ = value; }
  // Shared by the brush and the smart brush. The stroke overlay uses it as a diameter: 80 reaches
  // 40 to each side of the touch.
  float brushSize() const { return brushSize_; }
  void setBrushSize(float value) { brushSize_ = value; }
  float brushSmoothness() const { return brushSmoothness_; }
  void setBrushSmoothness(float value) { brushSmoothness_ = value; }
  float smartBrushThreshold() const { return smartBrushThreshold_; }
  void setSmartBrushThreshold(float value) { smartBrushThreshold_ = value; }
  float shapeFeatherAmount() const { return shapeFeatherAmount_; }
  void setShapeFeatherAmount(float value) { shapeFeatherAmount_ = value; }
  float shapeCornerRadius() const { return shapeCornerRadius_; }
  void setShapeCornerRadius(float value) { shapeCornerRadius_ = value; }
  // Selects the fragment function of the figure tool. The setter stores any integer, so the range
  // is up to the caller.
  int ellipseType() const { return ellipseType_; }
  void setEllipseType(int value) { ellipseType_ = value; }
  float imageBrightness() const { return imageBrightness_; }
  void setImageBrightness(float value) { imageBrightness_ = value; }
  float imageContrast() const { return imageContrast_; }
  void setImageContrast(float value) { imageContrast_ = value; }
  float peopleMaskMinScore() const { return peopleMaskMinScore_; }
  void setPeopleMaskMinScore(float value) { peopleMaskMinScore_ = value; }
  float peopleMaskMaxScore() const { return peopleMaskMaxScore_; }
  void setPeopleMaskMaxScore(float value) { peopleMaskMaxScore_ = value; }
  // Returns a reference into this object, so keep the shared pointer from current() while using
  // it: with no editor state that pointer may be the sole owner. Setting a new text changes what
  // the reference shows.
  const std::string& textString() const { return textString_; }
  void setTextString(std::string value) { textString_ = std::move(value); }
  const std::string& textFont() const { return textFont_; }
  void setTextFont(std::string value) { textFont_ = std::move(value); }

 private:
  // These initialisers repeat the reset values, and the constructor's resets run after them, so
  // for a value that has a reset it is the reset that decides.
  bool lassoSelectInside_{true};
  bool lassoEnableAutoComplete_{false};
  bool lassoEnableMagnet_{false};
  bool polygonEnableMagnet_{false};
  bool brushIsSoft_{false};
  bool smartBrushUseInitalColor_{false};
  bool disableIncompleteLoopError_{false};
  bool imageInvertColors_{false};
  bool peopleMaskDisableCrop_{false};
  bool peopleMaskDisableMatting_{false};
  bool peopleMaskUseDIS_{false};
  float magicWandThreshold_{55};
  int magicWandEdgeMode_{1};
  int lassoFeatherRadius_{0};
  float brushSize_{80};
  float brushSmoothness_{0.1f};
  float smartBrushThreshold_{55};
  float shapeFeatherAmount_{0};
  float shapeCornerRadius_{0};
  int ellipseType_{0};
  float imageBrightness_{0.5f};
  float imageContrast_{0.5f};
  float peopleMaskMinScore_{0.4f};
  float peopleMaskMaxScore_{0.8f};
  std::string textString_;
  std::string textFont_;
};
