#pragma once

// The Photos source's views on a headless phone over a photo library built
// from a manifest, with the album service rebuilt over it for each test.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "io/photos/KPPhotoLibraryManager.h"
#include "platform/foundation/Json.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/FramesUntil.h"
#include "support/TempDir.h"
#include "uikit/UIKitScreenTest.h"

class PhotosScreenFixture : public UIKitScreenTest {
 protected:
  void TearDown() override {
    UIKitScreenTest::TearDown();
    KPPhotoLibraryManager::resetShared();
    plat::photos::PhotoLibrary::setShared(nullptr);
  }

  void useLibrary(const std::string& manifestJson) {
    library = plat::photos::PhotoLibrary::fromManifest(*plat::Json::parse(manifestJson), folder.path());
    ASSERT_TRUE(library);
    plat::photos::PhotoLibrary::setShared(library);
    KPPhotoLibraryManager::resetShared();
  }

  // Lets frames pass until `done` holds: answers come from other threads.
  // Lets a fixed run of frames pass, for checks that something does not happen.
  void letFramesPass(int frames = 600) {
    for (int frame = 0; frame < frames; ++frame) {
      driver->advance(plat::ui::HeadlessDriver::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool waitUntil(const std::function<bool()>& done) {
    return testsupport::framesUntil(done, [&] { driver->advance(plat::ui::HeadlessDriver::kFrame); });
  }

  // `count` flat photos "p0".. "p<count-1>", oldest first, each a shade of its own.
  static std::string assetsJson(const std::string& prefix, int count, int firstDate = 1000) {
    std::string json;
    for (int i = 0; i < count; ++i) {
      if (i) json += ",";
      json += R"({"id": ")" + prefix + std::to_string(i) + R"(", "width": 60, "height": 40, "color": [)" +
              std::to_string(40 + (i * 37) % 200) + "," + std::to_string(200 - (i * 53) % 160) +
              R"(, 120, 255],
                "created": )" +
              std::to_string(firstDate + i) + "}";
    }
    return json;
  }
  static std::string idsJson(const std::string& prefix, int count) {
    std::string json;
    for (int i = 0; i < count; ++i) json += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\"";
    return json;
  }

  testsupport::TempDir folder;
  std::shared_ptr<plat::photos::PhotoLibrary> library;
};
