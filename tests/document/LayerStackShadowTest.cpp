#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/oZImage.h"
#include "document/KPLayer.h"
#include "document/KPLayerStack.h"
#include "document/KPShadowParams.h"
#include "effects/light/KPShadowMaker.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Texture.h"
#include "support/TempDir.h"

namespace {

class LayerStackShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::Paths::setDataDirectory(folder_.path());
    context_ = KPMetalContext::defaultContext();
    if (!context_ || !context_->device()) GTEST_SKIP() << "no headless GPU";
  }
  void TearDown() override { plat::Paths::setDataDirectory({}); }

  // Opaque where `opaque` says so, transparent elsewhere.
  static std::shared_ptr<KPMetalImage> coverage(int width, int height,
                                                const std::function<bool(int, int)>& opaque) {
    oZImage pixels(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = pixels.getPixelY(x, y);
        p[0] = p[1] = p[2] = 120;
        p[3] = opaque(x, y) ? 255 : 0;
      }
    return KPMetalImage::createWithImage(pixels);
  }

  // A whole-canvas layer with a sharp red shadow, alone in the stack.
  std::shared_ptr<KPLayer> addShadowedLayer(const std::shared_ptr<KPMetalImage>& image) {
    auto layer = KPLayer::initDummyWithImage(image, nullptr);
    layer->setBlendInfo(oZBlendInfoMakeDefault());
    auto params = std::make_shared<KPShadowParams>();
    params->setRed(255);
    params->setBlurRadius(0);
    layer->setShadowParams(params);
    stack_.addLayer(layer);
    return layer;
  }

  void finishGpuWork() {
    auto commandBuffer = context_->newCommandBuffer();
    commandBuffer->commit();
    commandBuffer->waitUntilCompleted();
  }

  // Alpha of the shadow image at a fraction of its width and height.
  uint8_t shadowAlphaAt(const KPLayer& layer, double fx, double fy) {
    finishGpuWork();
    const auto& image = layer.shadowImage();
    const auto bytes = image->texture()->readAll();
    const auto width = size_t(image->size().width);
    const size_t x = size_t(fx * image->size().width);
    const size_t y = size_t(fy * image->size().height);
    return bytes[(y * width + x) * 4 + 3];
  }

  testsupport::TempDir folder_;
  std::shared_ptr<KPMetalContext> context_;
  KPLayerStack stack_;
};

const auto leftHalf = [](int x, int) { return x < 16; };

}  // namespace

TEST_F(LayerStackShadowTest, ShadowImageIsTheCanvasFittedTo1024AndKeepsItsTextureWhileTheSizeHolds) {
  auto layer = addShadowedLayer(coverage(32, 8, leftHalf));
  stack_.updateBaseSize({2048, 512});
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  const auto first = layer->shadowImage();
  ASSERT_TRUE(first && first->texture());
  EXPECT_EQ(first->size().width, 1024);
  EXPECT_EQ(first->size().height, 256);
  EXPECT_EQ(shadowAlphaAt(*layer, 0.25, 0.5), 255);
  EXPECT_EQ(shadowAlphaAt(*layer, 0.75, 0.5), 0);
  const auto maker = stack_.shadowMaker();
  ASSERT_TRUE(maker);

  // Same size: a new image on the same texture, drawn on the caller's buffer,
  // which the stack neither commits nor waits for.
  layer->shadowParams()->setPointTLX(1);
  layer->shadowParams()->setPointTRX(-1);
  layer->shadowParams()->setPointBLX(1);
  layer->shadowParams()->setPointBRX(-1);
  auto commandBuffer = context_->newCommandBuffer();
  stack_.updateShadowImageForLayerCommandBuffer(layer, commandBuffer);
  EXPECT_NE(layer->shadowImage(), first);
  EXPECT_EQ(layer->shadowImage()->texture(), first->texture());
  EXPECT_EQ(stack_.shadowMaker(), maker);
  commandBuffer->commit();
  EXPECT_EQ(shadowAlphaAt(*layer, 0.25, 0.5), 0) << "mirrored by the corners";
  EXPECT_EQ(shadowAlphaAt(*layer, 0.75, 0.5), 255);

  // A smaller canvas is never enlarged and needs a new texture.
  stack_.updateBaseSize({300, 200});
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_EQ(layer->shadowImage()->size().width, 300);
  EXPECT_EQ(layer->shadowImage()->size().height, 200);
  EXPECT_NE(layer->shadowImage()->texture(), first->texture());
}

// The shadow editor renders on a background queue. A render that waits for
// the stack's buffer in flight while the main thread takes the shadow away
// must not bring a shadow image back: the parameters are read only under
// the lock they are changed under. The buffer in flight is held by a
// completion handler that waits for the test.
TEST_F(LayerStackShadowTest, ARenderWaitingForItsBufferSeesTheShadowTakenAwayMeanwhile) {
  auto layer = addShadowedLayer(coverage(32, 8, leftHalf));
  stack_.updateBaseSize({64, 16});
  std::promise<void> gate;
  const auto held = gate.get_future().share();
  auto holder = context_->newCommandBuffer();
  holder->addCompletedHandler([held](plat::gpu::CommandBuffer&) { held.wait(); });
  holder->commit();
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  ASSERT_TRUE(layer->shadowImage()) << "the stack's one buffer is now in flight behind the holder";

  plat::DispatchQueue background("shadow editor");
  std::promise<void> rendered;
  background.async([&] {
    stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
    rendered.set_value();
  });
  // Time for the render to reach the wait for the buffer in flight.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stack_.setShadowParamsOfLayer(layer, nullptr);
  layer->setShadowImage(nullptr);
  gate.set_value();
  ASSERT_EQ(rendered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  finishGpuWork();
  EXPECT_FALSE(layer->shadowImage()) << "a layer without shadow parameters has no shadow image";
}

TEST_F(LayerStackShadowTest, RecreatingDropsTheMakerSoThatNewPixelsAreTaken) {
  auto layer = addShadowedLayer(coverage(32, 8, leftHalf));
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  const auto maker = stack_.shadowMaker();
  layer->updateTexture(coverage(32, 8, [](int, int) { return true; }));

  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_EQ(shadowAlphaAt(*layer, 0.75, 0.5), 0) << "same size: the old silhouette is kept";
  stack_.recreateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_NE(stack_.shadowMaker(), maker);
  EXPECT_EQ(shadowAlphaAt(*layer, 0.75, 0.5), 255);
}

TEST_F(LayerStackShadowTest, LayersWithoutShadowOrImageGetNoShadowImage) {
  // Not in the stack yet: the stack has no layer, nothing happens.
  auto layer = KPLayer::initDummyWithImage(coverage(8, 8, leftHalf), nullptr);
  layer->setShadowParams(std::make_shared<KPShadowParams>());
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_FALSE(layer->shadowImage());
  EXPECT_FALSE(stack_.shadowMaker());

  stack_.addLayer(layer);
  auto imageless = std::make_shared<KPLayer>();
  imageless->setShadowParams(std::make_shared<KPShadowParams>());
  stack_.updateShadowImageForLayerCommandBuffer(imageless, nullptr);
  EXPECT_FALSE(imageless->shadowImage());

  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_TRUE(layer->shadowImage());
  layer->setShadowParams(nullptr);
  stack_.updateShadowImageForLayerCommandBuffer(layer, nullptr);
  EXPECT_FALSE(layer->shadowImage()) << "removing the shadow drops its image";
}
