#pragma once

// Mask tool 0: the user paints a thick loop round an object in one or more
// strokes. On accept the strokes are drawn into a picture whose colours
// encode stroke width, the loop marker turns it into a trimap, and on a copy
// of the layer at most 1024 pixels long the tool samples colour likelihoods
// in circles along the strokes, measures geodesic distances from the two
// seed regions, keeps the pixels nearer the foreground and refines that mask
// by matting. The result is committed as one merged mask step; the tool keeps
// the object and has no negative mode.
//
// The working copy, its features and blurred source are made once per tool,
// so later extractions see the layer as it was at set-up.

#include <array>
#include <memory>
#include <vector>

#include "core/oZImage8Bit.h"
#include "extraction/oZFigTreeKDE1DCircle.h"
#include "masks/KPPaintedStrokeTool.h"
#include "uikit/oZImageMessageBoxDelegate.h"

class oZImageMessageBox;

class oZMaskMagicLasso : public KPPaintedStrokeTool,
                         public oZImageMessageBoxDelegate,
                         public std::enable_shared_from_this<oZMaskMagicLasso> {
 public:
  static constexpr int kTaskExtract = 4;
  static constexpr int kTaskCommit = 5;
  static constexpr int kFeatures = 6;
  static constexpr const char* kIncompleteLoopMessage =
      "The loop is incomplete. Please look for broken sections and fix them.";
  static constexpr const char* kIncompleteLoopToast = "Incomplete loop";

  // `seed` repeats the density estimator's random draws (tests).
  explicit oZMaskMagicLasso(std::optional<uint32_t> seed = std::nullopt);
  ~oZMaskMagicLasso() override;

  void runMetalTask() override;
  std::optional<std::string> buttonImageForIndex(int index) const override;
  void buttonPressed(int index) override;
  void drawOnContextWithDrawScaleZoomScaleAndCanvasSize(plat::graphics::GraphicsContext& context,
                                                        plat::Size drawScale, float zoomScale,
                                                        plat::Size canvasSize) override;
  void imageMessageBoxOkayed(oZImageMessageBox& box, bool okayed) override;

  void initialize();
  void initInput();
  void runAutoMasking();
  void prepareMatter();
  void computeRegionalLikelyhood();
  void computeLikelyhoodAtRadius(plat::Point point, int32_t radius);
  void normalizeLikelyhood();
  void computeDistances();
  void updateMaskFromDistances();
  void showIncompleteLoopError();
  void doShowIncompleteLoopError();
  // Blue below 7 pixels, green below 16, red from 16 on.
  static void getColorForStrokeSizeRedGreenBlue(float size, float* red, float* green, float* blue);
  // The six features of a pixel from its red, green and blue bytes.
  static std::array<float, kFeatures> featuresOf(uint8_t red, uint8_t green, uint8_t blue);
  // Whether a pixel without likelihoods takes them from the marked picture.
  static bool takesFallbackLikelyhood(uint8_t red, uint8_t green, uint8_t blue);

  const std::vector<plat::Point>& samplingCentres() const { return samplingCentres_; }
  const std::shared_ptr<oZImage>& pixels() const { return mPixels; }
  const std::shared_ptr<oZImageMessageBox>& messageBox() const { return mMessageBox; }

 protected:
  void doApplyFloatingMask() override;
  plat::graphics::Color bitmapColorForStrokeSize(float strokeSize) const override;
  float screenSizeForZoom(float zoom) const override;
  bool keepsOriginalPoints() const override { return true; }
  void decorateScreenStroke(plat::graphics::GraphicsContext& context,
                            const plat::graphics::Path& path) const override;

 private:
  bool incompleteLoopErrorDisabled() const;

  int32_t mCircleRadius = 80;
  float mCircleDistanceFactor = 0.9f;
  oZFigTreeKDE1DCircle mFigTree;
  oZImage8Bit mBGMask, mFGMask;
  std::vector<float> mPixelData;
  std::vector<float> mFGLikelyhood, mBGLikelyhood;
  std::vector<float> mFGDistances, mBGDistances;
  std::shared_ptr<KPMetalImage> mTheImage;
  std::shared_ptr<oZImage> mPixels;
  std::shared_ptr<oZImageMessageBox> mMessageBox;
  std::vector<plat::Point> samplingCentres_;
};
