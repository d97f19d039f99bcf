#pragma once

// A fixed grid of up to 102 colour buttons in a scroll view, rebuilt after
// each layout: as many 32-point buttons a row as fit in 42-point steps, and
// as many whole rows as the table fills. Pressing a button reports its colour
// (opaque) with colorChanged and shows a fading glow over it. A view too
// narrow for one button a row (as before its first real layout) shows none.
// Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/oZColorFunctions.h"
#include "core/oZImage.h"
#include "platform/ui/ViewController.h"
#include "uikit/oZColorPickerInternalDelegate.h"

namespace plat::ui {
class Button;
class ImageView;
class ScrollView;
}  // namespace plat::ui

class oZPaletteColorViewController : public plat::ui::ViewController {
 public:
  static constexpr size_t kColorCount = 102;
  static constexpr int kHaloSide = 20;
  static constexpr double kHaloFade = 0.4;

  // The table, RRGGBB.
  static const std::array<uint32_t, kColorCount>& paletteColors();
  // Entry `index` as an opaque colour.
  static oZRGBAColor paletteColor(size_t index);

  const std::shared_ptr<plat::ui::ScrollView>& theScrollView() const { return theScrollView_; }
  const std::vector<std::shared_ptr<plat::ui::Button>>& buttons() const { return mButtonArray_; }
  const std::shared_ptr<plat::ui::ImageView>& haloImageView() const { return haloImageView_; }
  const oZImage& haloImage() const { return haloImage_; }
  const oZRGBAColor& newColor() const { return newColor_; }
  // Stored only; the grid does not read it.
  const oZRGBAColor& currentColor() const { return currentColor_; }
  void setCurrentColor(const oZRGBAColor& color) { currentColor_ = color; }
  std::shared_ptr<oZColorPickerInternalDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<oZColorPickerInternalDelegate>& delegate) { delegate_ = delegate; }

  void colorButtonClicked(const plat::ui::Button& button);

 protected:
  oZPaletteColorViewController() = default;

  void loadView() override;
  void viewDidLoad() override;

 private:
  void viewDidLayoutSubviews();
  void createColorButtons();
  void drawHalo();
  void showHaloOnView(const plat::ui::View& button);

  std::shared_ptr<plat::ui::ScrollView> theScrollView_;
  oZImage haloImage_;
  std::shared_ptr<plat::ui::ImageView> haloImageView_;
  oZRGBAColor newColor_;
  std::vector<std::shared_ptr<plat::ui::Button>> mButtonArray_;
  oZRGBAColor currentColor_;
  std::weak_ptr<oZColorPickerInternalDelegate> delegate_;
};
