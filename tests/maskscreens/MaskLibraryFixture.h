#pragma once

// Mask library tests on a headless phone: an open session whose current
// layer has its colour file written, the library in the data folder, mails
// written to a folder of the test and the desktop's openers recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "maskscreens/oZMaskLibrary.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/FileUtils.h"
#include "platform/ui/DesktopServices.h"
#include "platform/ui/FileThumbnail.h"
#include "platform/ui/MailComposeViewController.h"
#include "uikit/UIKitScreenTest.h"

class MaskLibraryFixture : public UIKitScreenTest {
 protected:
  using Files = std::map<std::string, std::vector<uint8_t>>;

  void SetUp() override {
    UIKitScreenTest::SetUp();
    oZCommon::setSessionFolder("session");
    std::filesystem::create_directories(oZCommon::getLibraryFolder(true));
    plat::ui::MailComposeViewController::setOutboxDirectory(folder_.path() / "outbox");
    plat::ui::FileThumbnail::setCacheDirectory(folder_.path() / "thumbnails");
    plat::ui::DesktopServices::shared().setOpener(
        [this](const std::string& target, plat::ui::DesktopServices::Completion done) {
          opened.push_back(target);
          done(true);
        });
  }
  void TearDown() override {
    plat::ui::DesktopServices::shared().setOpener({});
    plat::ui::FileThumbnail::setCacheDirectory(std::nullopt);
    plat::ui::MailComposeViewController::setOutboxDirectory(std::nullopt);
    oZCommon::setSessionFolder("");
    UIKitScreenTest::TearDown();
  }

  // A width × height layer, its colour a gradient and its alpha a ramp
  // across (or opaque only on the right half), written to the session and
  // made current in a new stack.
  std::shared_ptr<KPLayer> makeCurrentLayer(int width, int height, uint8_t shade = 0, bool hardEdge = false) {
    oZImage pixels(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto alpha = hardEdge ? static_cast<uint8_t>(x < width / 2 ? 0 : 255)
                                    : static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
        pixels.setPixelAndAlphaXY(
            oZRGBAColor{static_cast<uint8_t>(x * 7 + shade), static_cast<uint8_t>(y * 5), 120, alpha}, x, y);
      }
    }
    auto layer = KPLayer::initWithPixels(pixels);
    EXPECT_TRUE(layer && layer->serializeLayerImage());
    auto stack = std::make_shared<KPLayerStack>();
    stack->setCurrentLayerIndex(stack->addLayer(layer));
    oZAppData::getAppData()->setLayerStack(stack);
    return layer;
  }

  // Every file directly in the folder, by name.
  static Files filesIn(const std::filesystem::path& folder) {
    Files files;
    for (const auto& path : plat::FileUtils::contentsOfDirectory(folder)) {
      files[path.filename().string()] = plat::FileUtils::readFile(path).value_or(std::vector<uint8_t>{});
    }
    return files;
  }

  // Every entry below the folder, with its path relative to it.
  static std::vector<std::string> treeOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& path : plat::FileUtils::contentsOfDirectory(folder, plat::FileUtils::Depth::Recursive))
      names.push_back(std::filesystem::relative(path, folder).string());
    return names;
  }

  // The attachments of a written mail by file name, decoded.
  static Files attachmentsOf(const std::string& mail) {
    Files attachments;
    const std::string marker = "filename=\"";
    for (size_t at = mail.find(marker); at != std::string::npos; at = mail.find(marker, at + 1)) {
      const size_t nameEnd = mail.find('"', at + marker.size());
      const std::string name = mail.substr(at + marker.size(), nameEnd - at - marker.size());
      const size_t body = mail.find("\r\n\r\n", nameEnd) + 4;
      const size_t end = mail.find("\r\n--", body);
      std::string text;
      for (char c : mail.substr(body, end - body)) {
        if (c != '\r' && c != '\n') text.push_back(c);
      }
      attachments[name] = plat::Base64::decode(text).value_or(std::vector<uint8_t>{});
    }
    return attachments;
  }

  static std::filesystem::path library() { return oZMaskLibrary::getMaskLibraryPath(); }
  static std::filesystem::path documents() { return oZCommon::getDocFolder(); }

  std::vector<std::string> opened;
};
