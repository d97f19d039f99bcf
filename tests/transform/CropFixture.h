#pragma once

// The import crop dialog's pieces on a headless phone: a navigation
// controller as the window's root, a delegate that records what the dialog
// reports, a photo made for the test, and screenshots left in
// screenshots/transform beside the test program.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/HeadlessDriver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "support/EditorStateTest.h"
#include "transform/oZCropViewDelegate.h"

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

class CropFixture : public EditorStateTest {
 protected:
  static constexpr plat::Size kPhone{375, 667};

  void SetUp() override {
    EditorStateTest::SetUp();
    driver = std::make_unique<plat::ui::HeadlessDriver>(
        plat::ui::HeadlessScreenOptions{kPhone, plat::InterfaceIdiom::Phone, 1});
    root = plat::ui::ViewController::make<plat::ui::ViewController>();
    root->view()->setBackgroundColor(plat::graphics::Color{0.2, 0.2, 0.25, 1});
    navigation = plat::ui::ViewController::make<plat::ui::NavigationController>(root);
    driver->window().setRootViewController(navigation);
    driver->advance(plat::ui::HeadlessDriver::kFrame);
  }

  void TearDown() override {
    navigation.reset();
    root.reset();
    driver.reset();
    EditorStateTest::TearDown();
  }

  void settle(double seconds = 0.5) { driver->advance(seconds); }

  void screenshot(const std::string& name) {
    const auto folder = std::filesystem::current_path() / "screenshots" / "transform";
    std::filesystem::create_directories(folder);
    const auto path = folder / (name + ".png");
    EXPECT_TRUE(driver->screenshotToPng(path)) << path;
  }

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

  std::unique_ptr<plat::ui::HeadlessDriver> driver;
  std::shared_ptr<plat::ui::ViewController> root;
  std::shared_ptr<plat::ui::NavigationController> navigation;
};
