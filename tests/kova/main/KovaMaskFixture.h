#pragma once

// The Kova main screen with the mask section installed over a document of
// two photos (blue at the bottom, an orange one added over it and current),
// real touches on the canvas in layer-normalised points, and the mask and
// document histories read back.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/KPAppInfo.h"
#include "core/oZCommon.h"
#include "document/KPAction.h"
#include "document/KPActionHistory.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "extraction/KPBGRemovalServices.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPMetalImageView.h"
#include "kova/main/KPMaskSection.h"
#include "kova/main/KovaDocumentTest.h"
#include "masks/KPMaskView.h"
#include "masks/oZMaskHistory.h"
#include "masks/oZMaskTool.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Reachability.h"
#include "platform/graphics/Image.h"
#include "platform/imageio/RasterCodec.h"
#include "platform/ui/Label.h"
#include "support/FakeHttpServer.h"
#include "support/FlatPicture.h"
#include "support/FramesUntil.h"
#include "uikit/oZAppCoverView.h"
#include "uikit/oZInfoView.h"

class KovaMaskFixture : public KovaDocumentTest {
 protected:
  static constexpr plat::graphics::Rgba8 kBlue{40, 90, 220, 255};
  static constexpr plat::graphics::Rgba8 kOrange{250, 140, 30, 255};

  void TearDown() override {
    unsetenv(KPAppInfo::kOnlineSettingURLVariable);
    KPAppInfo::info().setBgRemoveType(KPBGRemovalType::None);
    plat::Reachability::shared().setOverride(std::nullopt);
    KovaDocumentTest::TearDown();
  }

  void SetUp() override {
    KovaDocumentTest::SetUp();
    KPMaskSection::install();
    // The toast outlives tests; an earlier test's message is not this one's.
    oZInfoView::showMessage("");
  }

  static std::shared_ptr<KPLayer> currentLayer() { return oZAppData::getAppData()->getCurrentLayer(); }
  static std::shared_ptr<oZMaskHistory> maskHistory() { return oZAppData::getAppData()->maskHistory(); }
  static std::shared_ptr<KPActionHistory> documentHistory() { return oZAppData::getAppData()->history(); }

  // The session screen's photo starts the document; a second one is added.
  void openTwoPhotos(plat::Size size = kPhone, plat::InterfaceIdiom idiom = plat::InterfaceIdiom::Phone) {
    presentIdle(size, idiom);
    screen->photoBrowserLoadImageWithCropRectFixedSize(testsupport::flatPicture(160, 120, kBlue),
                                                       {0, 0, 1, 1}, std::nullopt);
    finishAdd();
    screen->addImageLayer(testsupport::flatPicture(100, 100, kOrange));
    finishAdd();
    ASSERT_EQ(layers().numberOfLayers(), 2);
  }

  void finishAdd() {
    ASSERT_TRUE(runUntil([&] { return !oZAppCoverView::currentCover() && !screen->pauseRender(); }));
    settle(0.5);
  }

  std::shared_ptr<KPMaskSection> section() const {
    return std::dynamic_pointer_cast<KPMaskSection>(screen->currentSection());
  }

  void toggleMask() {
    screen->toggleMaskSection();
    settle(0.6);
  }

  // A layer-normalised point of the current layer in window coordinates.
  plat::Point onCanvas(plat::Point layerPoint) const {
    const auto view =
        KPDataUIInterface::getDataUIInterface()->convertCurrentLayerPointToViewPoint(layerPoint);
    EXPECT_TRUE(view);
    return screen->imageView()->convertPointToView(view.value_or(plat::Point{}), nullptr);
  }

  void stroke(const std::vector<plat::Point>& points) {
    const int id = driver->touchDown(onCanvas(points.front()));
    driver->advance(plat::ui::HeadlessDriver::kFrame);
    for (size_t i = 1; i < points.size(); ++i) {
      driver->touchMove(id, onCanvas(points[i]));
      driver->advance(plat::ui::HeadlessDriver::kFrame);
    }
    driver->touchUp(id);
    settle(0.3);
  }

  // One brush stroke across the middle of the current layer, committed.
  void erase() {
    const int before = maskHistory()->numberOfUndo();
    std::vector<plat::Point> points;
    for (int i = 0; i <= 12; ++i) points.push_back({0.2 + 0.05 * i, 0.5});
    stroke(points);
    ASSERT_TRUE(runUntil([&] { return maskHistory()->numberOfUndo() == before + 1; }));
  }

  // Waits until everything queued on the section's background queue ran,
  // and the main-thread hops it made.
  void drainSection() {
    const auto shown = section();
    ASSERT_TRUE(shown);
    const auto drained = std::make_shared<std::atomic<bool>>(false);
    shown->backgroundQueue().async([drained] { *drained = true; });
    ASSERT_TRUE(runUntil([&] { return drained->load(); }));
    settle(0.1);
  }

  size_t editMaskActions() const {
    const auto history = documentHistory();
    auto steps = history->undoList();
    if (history->currentAction()) steps.push_back(history->currentAction());
    size_t count = 0;
    for (const auto& action : steps) count += action->actionName() == "Edit Mask" ? 1 : 0;
    return count;
  }

  static std::vector<uint8_t> alphaOf(const std::shared_ptr<KPMetalImage>& image) {
    const auto pixels = image->getPixelRepresentation();
    std::vector<uint8_t> alpha;
    for (int y = 0; y < pixels->height(); ++y)
      for (int x = 0; x < pixels->width(); ++x) alpha.push_back(pixels->getPixelY(x, y)[3]);
    return alpha;
  }
  // The largest difference between two alpha planes of one size.
  static int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
  }
  static size_t countBelow(const std::vector<uint8_t>& alpha, uint8_t limit) {
    size_t count = 0;
    for (uint8_t a : alpha) count += a < limit ? 1 : 0;
    return count;
  }

  // The editor state made after this is the Kova edition's, whose remote
  // setting at the loopback server names the second service.
  static void useKovaEdition(testsupport::FakeHttpServer& server) {
    plat::Bundle::setBundleIdentifierForTesting(std::string(oZAppData::kKovaEditionIdentifier));
    server.on("GET", "/setting",
              testsupport::CannedResponse{200, R"({"automaskTool": "2"})", "application/json"});
    setenv(KPAppInfo::kOnlineSettingURLVariable, server.url("/setting").c_str(), 1);
  }
  // Until the remote setting has been read.
  void waitForOnlineSetting() {
    ASSERT_TRUE(runUntil([] { return KPAppInfo::info().bgRemoveType() == KPBGRemovalType::Service2; }));
  }

  // The second remote service at the loopback server.
  static constexpr const char* kServicePath = "/openapi/api/v1/matting/removebg";
  static void configureService(const testsupport::FakeHttpServer& server) {
    auto root = plat::Value::dictionary();
    root.getDictionary()->set("2", plat::Value::dictionary({{"url", server.url("")}, {"key", "a-key"}}));
    std::ofstream(oZCommon::getLibraryPathForFileForSession(KPBGRemovalServices::kConfigFileName, false))
        << *plat::Json::serialize(root);
  }
  // How many cut-outs the service was asked for.
  static size_t serviceRequests(const testsupport::FakeHttpServer& server) {
    size_t count = 0;
    for (const auto& request : server.requests()) count += request.path == kServicePath ? 1 : 0;
    return count;
  }
  // The service's cut-out: opaque on the left half, clear on the right.
  static std::string halfMaskPng() {
    plat::graphics::Image image(32, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) image.setPixelAt(x, y, {9, 9, 9, uint8_t(x < 16 ? 255 : 0)});
    const auto png = plat::imageio::RasterCodec::encode(image, plat::imageio::ImageFormat::Png, 1.0);
    return png ? std::string(png->begin(), png->end()) : std::string();
  }

  static std::string toastText() {
    const auto toast = oZInfoView::sharedToast();
    return toast && toast->label() ? toast->label()->text() : "";
  }

  static std::string analyticsLog() {
    std::ifstream in(plat::Analytics::logFilePath());
    return {std::istreambuf_iterator<char>(in), {}};
  }
};
