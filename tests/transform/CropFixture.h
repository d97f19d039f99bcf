#pragma once

// The import crop dialog's pieces on a headless phone: a navigation
// controller over the kit's plain screen as the window's root, a delegate
// that records what the dialog reports, and a photo made for the test.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "transform/oZCropViewDelegate.h"
#include "uikit/UIKitScreenTest.h"

class RecordingCropDelegate : public oZCropViewDelegate {
 public:
  struct Crop {
    plat::graphics::Image image;
    plat::Rect rect;
    std::optional<KPNumberPair> fixedSize;
  };
  void imageCroppedCropRectFixedSize(const plat::graphics::Image& image, const plat::Rect& cropRect,
                                     std::optional<KPNumberPair> fixedSize) override {
    crops.push_back({image, cropRect, fixedSize});
  }
  void cropperCancelled() override { ++cancels; }

  std::vector<Crop> crops;
  int cancels = 0;
};

class CropFixture : public UIKitScreenTest {
 protected:
  void SetUp() override {
    UIKitScreenTest::SetUp();
    root = screen;
    navigation = plat::ui::ViewController::make<plat::ui::NavigationController>(root);
    driver->window().setRootViewController(navigation);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    navigation.reset();
    root.reset();
    UIKitScreenTest::TearDown();
  }

  void settle(double seconds = 0.5) { driver->advance(seconds); }

  // A photo with a colour ramp across and down and a grid every tenth of its
  // size, so crops and letterboxing show in screenshots.
  static plat::graphics::Image makePhoto(int width, int height) {
    plat::graphics::Image photo(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool line =
            (x * 10 / width) != ((x + 1) * 10 / width) || (y * 10 / height) != ((y + 1) * 10 / height);
        const auto r = static_cast<uint8_t>(line ? 255 : 40 + 180 * x / width);
        const auto g = static_cast<uint8_t>(line ? 255 : 60 + 120 * y / height);
        photo.setPixelAt(x, y, {r, g, static_cast<uint8_t>(line ? 255 : 140), 255});
      }
    }
    return photo;
  }

  std::shared_ptr<plat::ui::ViewController> root;
  std::shared_ptr<plat::ui::NavigationController> navigation;
};
