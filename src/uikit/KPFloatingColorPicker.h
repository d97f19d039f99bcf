#pragma once

// The colour picker of the second interface: a floating panel that edits one
// colour with alpha. Its controls follow its options: a preset row, a
// colour field with a cross-hair (hue across and saturation up in the usual
// configuration), an intensity strip, an alpha strip over a checkerboard, the
// new colour above the starting one, and an eyedropper that reads the screen
// under a ring-shaped loupe.
//
// Inside, colours are true colours, and every change passes through 8 bits a
// channel and HSL (0..1 each). At the interface (the delegate, originalColor
// and currentColor) red and blue are exchanged while isBGRAFormat is set.
// A marker follows the finger's movement from wherever it was; the colour is
// then computed from the three marker positions. The field and strip images
// are drawn by the GPU in points, made once at the panel's size, and
// stretched to their views. The delegate hears, for a drag: will-change,
// changing (unchanged colour), changing per move, changed; for the
// eyedropper: changing at touch-down, will-change once the screen has been
// captured, changing per move, changed after the panel is back; for a preset:
// will-change, changed. An eyedropper touch that ends before the capture
// (the 0.2 s fade-out) is over gets no capture. Main thread.

#include <cstdint>
#include <memory>

#include "core/oZImage.h"
#include "platform/graphics/Color.h"
#include "uikit/FloatingViewController.h"
#include "uikit/KPColorPaletteRenderer.h"
#include "uikit/KPColorPaletteViewDelegate.h"
#include "uikit/KPColorPickerOptions.h"
#include "uikit/KPFloatingColorPickerControllerDelegate.h"

namespace plat::ui {
class ImageView;
}  // namespace plat::ui

class KPColorPaletteView;
class KPGradientView;
class KPMetalImage;
class KPMetalImageView;

enum class KPFloatingColorPicekrMoveType : uint8_t {
  none = 0,
  HSI = 1,
  intensityStrip = 2,
  alpha = 3,
  dropper = 4
};

class KPFloatingColorPicker : public FloatingViewController, public KPColorPaletteViewDelegate {
 public:
  static constexpr double kPaletteViewHeight = 44;
  static constexpr double kHSIViewHeight = 120;
  static constexpr double kSIViewHeight = 36;
  static constexpr double kLeftPanelWidth = 50;
  static constexpr double kMargin = 5;
  static constexpr double kCrossHairSize = 35;
  static constexpr double kMaxWidth = 500;
  static constexpr double kDropperFade = 0.2;
  static constexpr double kLoupeSide = 140;
  static constexpr double kLoupeRing = 16;
  // What a picker made without options (from an archive) carries.
  static constexpr uint64_t kCoderOptions = 15;

  // In the caller's channel order. Setting the original colour sets the
  // current one too; neither refreshes a view.
  plat::graphics::Color originalColor() const;
  void setOriginalColor(const plat::graphics::Color& color);
  plat::graphics::Color currentColor() const;
  void setCurrentColor(const plat::graphics::Color& color);
  KPColorPickerOptions options() const { return options_; }
  // Takes effect when the view is built.
  void setOptions(KPColorPickerOptions options) { options_ = options; }
  double panelHeight() const;
  bool isBGRAFormat() const { return isBGRAFormat_; }
  void setIsBGRAFormat(bool bgra) { isBGRAFormat_ = bgra; }
  std::shared_ptr<KPFloatingColorPickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KPFloatingColorPickerControllerDelegate>& delegate) {
    delegate_ = delegate;
  }

  plat::Size preferredSize() const override;
  void didDismiss() override;

  void applyBorder(plat::ui::View& view) const;
  void updateColorSwatches();
  void updateImages();
  void renderFieldImage();
  void updateAlphaGradient();
  void renderStripImage();
  void updateMarkers();
  void setupLoupe();
  void moveLoupeTo(plat::Point point);
  struct MarkerCenters {
    plat::Point field;
    plat::Point strip;
    plat::Point alpha;
  };
  MarkerCenters markerCenters() const;
  // The current colour with the components the three markers set (only the
  // x of the strip positions is used).
  plat::graphics::Color colorFromMarkers(plat::Point field, plat::Point strip, plat::Point alpha) const;
  void startDropperAt(plat::Point point);
  void sampleScreenAt(plat::Point point);

  void colorPaletteViewColorSelected(KPColorPaletteView& palette,
                                     const plat::graphics::Color& color) override;

  void touchesBeganWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesMovedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesEndedWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;
  void touchesCancelledWithEvent(const plat::ui::TouchList& touches, const plat::ui::Event& event) override;

  // Parts, for the owner's and tests' eyes.
  const std::shared_ptr<KPColorPaletteView>& paletteView() const { return paletteView_; }
  const std::shared_ptr<KPMetalImageView>& hsiView() const { return mHSIView_; }
  const std::shared_ptr<KPMetalImageView>& siView() const { return mSIView_; }
  const std::shared_ptr<plat::ui::View>& alphaView() const { return mAlphaView_; }
  const std::shared_ptr<KPGradientView>& alphaCoverView() const { return mAlphaCoverView_; }
  const std::shared_ptr<KPMetalImage>& hsiImage() const { return mHSIImage_; }
  const std::shared_ptr<KPMetalImage>& siImage() const { return mSIImage_; }
  const std::shared_ptr<plat::ui::View>& oldColorView() const { return oldColorView_; }
  const std::shared_ptr<plat::ui::View>& newColorView() const { return newColorView_; }
  const std::shared_ptr<plat::ui::ImageView>& dropperView() const { return dropperView_; }
  const std::shared_ptr<plat::ui::View>& pickerCrossHair() const { return pickerCrossHair_; }
  const std::shared_ptr<plat::ui::ImageView>& hsiCenterView() const { return hsiCenterView_; }
  const std::shared_ptr<plat::ui::ImageView>& siCenterView() const { return siCenterView_; }
  const std::shared_ptr<plat::ui::ImageView>& alphaCenterView() const { return alphaCenterView_; }
  const std::shared_ptr<oZImage>& screenSnapshot() const { return screenShapshot_; }
  KPFloatingColorPicekrMoveType movingItemType() const { return movingItemType_; }
  // The renderer mode of the field for the options.
  int fieldMode() const;

 protected:
  explicit KPFloatingColorPicker(KPColorPickerOptions options = {kCoderOptions});

  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewDidLayoutSubviews();
  void buildField(double& y, double& x0);
  void buildLeftColumn();
  void endDropper();
  void report(void (KPFloatingColorPickerControllerDelegate::*call)(KPFloatingColorPicker&,
                                                                    const plat::graphics::Color&));
  void reportWillChange();
  plat::graphics::Color toCaller(const plat::graphics::Color& color) const;
  std::shared_ptr<plat::ui::View> topView() const;

  KPColorPaletteRenderer mRenderer_;
  std::shared_ptr<KPColorPaletteView> paletteView_;
  std::shared_ptr<KPMetalImageView> mHSIView_;
  std::shared_ptr<KPMetalImageView> mSIView_;
  std::shared_ptr<plat::ui::View> mAlphaView_;
  std::shared_ptr<KPGradientView> mAlphaCoverView_;
  std::shared_ptr<KPMetalImage> mHSIImage_;
  std::shared_ptr<KPMetalImage> mSIImage_;
  std::shared_ptr<plat::ui::View> oldColorView_;
  std::shared_ptr<plat::ui::View> oldColorAlphaView_;
  std::shared_ptr<plat::ui::View> newColorView_;
  std::shared_ptr<plat::ui::View> newColorAlphaView_;
  std::shared_ptr<plat::ui::ImageView> dropperView_;
  std::shared_ptr<plat::ui::View> pickerCrossHair_;
  std::shared_ptr<oZImage> screenShapshot_;
  std::shared_ptr<plat::ui::ImageView> hsiCenterView_;
  std::shared_ptr<plat::ui::ImageView> siCenterView_;
  std::shared_ptr<plat::ui::ImageView> alphaCenterView_;
  plat::graphics::Color originalColorInternal_ = plat::graphics::Color::black();
  plat::graphics::Color currentColorInternal_ = plat::graphics::Color::black();
  plat::Point currentHSICenter_;
  plat::Point currentSICenter_;
  plat::Point currentAlphaCenter_;
  KPFloatingColorPicekrMoveType movingItemType_ = KPFloatingColorPicekrMoveType::none;
  KPColorPickerOptions options_;
  bool isBGRAFormat_ = true;
  // Set while an eyedropper touch is down, so that a capture finishing after
  // the lift does nothing.
  bool dropperTouchDown_ = false;
  std::weak_ptr<KPFloatingColorPickerControllerDelegate> delegate_;
};
