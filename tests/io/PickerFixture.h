/*
 * Starts each test from cleared picker state and turns delegate callbacks into a list a test can
 * read. A test installs its photos with `useLibrary`, calls `launch`, acts on `picker`, and then
 * looks at `delegate->results`, where entries stand in the order they were reported. The picker's
 * static state and the general pasteboard outlive a single picker, so they are reset both before
 * and after a test.
 */
#pragma once

// The image picker over a manifest library and a memory pasteboard on a
// headless phone, with a delegate that records what the picker reports and
// whether the picker was still on screen when it did.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PhotosScreenFixture.h"
#include "io/photos/oZPhotoBrowserContainer.h"
#include "io/photos/oZPhotoBrowserView.h"
#include "io/picker/KPPasteBoardContainer.h"
#include "io/picker/KPPhotoBrowserViewController.h"
#include "platform/photos/MemoryPasteboardBackend.h"
#include "platform/photos/Pasteboard.h"

// A pixel's channels by index, red first.
inline std::array<int, 4> channelsOf(plat::graphics::Rgba8 pixel) {
  return {pixel.r, pixel.g, pixel.b, pixel.a};
}

class RecordingPickerDelegate : public KPPhotoBrowserDelegate {
 public:
  // Which fields count depends on `kind`: "asset" fills the identifier, "image" the image, and
  // both carry the crop and fixed size. "mask" stores its index as text in `assetIdentifier`, so
  // index 3 reads "3". The callbacks fill this struct by position, so a change in field order must
  // be made there too.
  struct Result {
    std::string kind;  // "asset", "image", "mask" or "cancelled"
    std::string assetIdentifier;
    plat::graphics::Image image;
    plat::Rect cropRect;
    std::optional<plat::Size> fixedSize;
    bool pickerStillPresented = false;
  };
  explicit RecordingPickerDelegate(std::shared_ptr<plat::ui::ViewController> host) : host_(std::move(host)) {}

  void photoBrowserLoadAssetWithCropRectFixedSize(const std::string& assetIdentifier,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override {
    results.push_back({"asset", assetIdentifier, {}, cropRect, fixedSize, presented()});
  }
  void photoBrowserLoadImageWithCropRectFixedSize(const plat::graphics::Image& image,
                                                  const plat::Rect& cropRect,
                                                  std::optional<plat::Size> fixedSize) override {
    results.push_back({"image", {}, image, cropRect, fixedSize, presented()});
  }
  void photoBrowserMaskAtIndex(int32_t index) override {
    results.push_back({"mask", std::to_string(index), {}, {}, {}, presented()});
  }
  void photoBrowserCancelled() override { results.push_back({"cancelled", {}, {}, {}, {}, presented()}); }
  // Leaves no entry, so a cancelled picker is recorded through `photoBrowserCancelled` alone.
  void photoBrowserWillCancel() override {}

  std::vector<Result> results;

 private:
  // Asked while the callback runs, so the answer is the state at the moment of the report, not at
  // the end of the test.
  bool presented() const { return host_->presentedViewController() != nullptr; }
  std::shared_ptr<plat::ui::ViewController> host_;
};

class PickerFixture : public PhotosScreenFixture {
 protected:
  // The base runs first because the delegate made at the end keeps `screen`, which is not created
  // here.
  void SetUp() override {
    PhotosScreenFixture::SetUp();
    KPPhotoBrowserViewController::resetProcessState();
    KPPasteBoardContainer::resetLastCheck();
    oZPhotoBrowserContainer::resetFirstAppearance();
    oZPhotoBrowserView::setRememberedAlbumIndex(0);
    plat::photos::Pasteboard::general().setBackend(std::make_shared<plat::photos::MemoryPasteboardBackend>());
    delegate = std::make_shared<RecordingPickerDelegate>(screen);
  }
  void TearDown() override {
    // The picker goes first, while the screen and library it was launched over are still there;
    // the base class, which drops both the shared manager and the shared library, goes last.
    picker.reset();
    KPPhotoBrowserViewController::resetProcessState();
    plat::photos::Pasteboard::general().setBackend(std::make_shared<plat::photos::MemoryPasteboardBackend>());
    PhotosScreenFixture::TearDown();
  }

  void launch(KPPhotoSourceType types, KPPhotoSourceType active) {
    picker = KPPhotoBrowserViewController::launchPhotoBrowserWithDelegateForTypesActiveType(delegate, types,
                                                                                            active);
    // One second of driver time lets the presentation run before the test touches the picker.
    driver->advance(1);
  }
  // Cancels the shown picker and lets the dismissal finish.
  void close() {
    picker->cancel();
    driver->advance(1);
  }

  std::shared_ptr<RecordingPickerDelegate> delegate;
  std::shared_ptr<KPPhotoBrowserViewController> picker;
};
