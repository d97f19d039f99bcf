/*
 * Feeds the projected layer pass its overlay: a one-float uniform block and a text image, both
 * bound while a frame is encoded. The image is read from the settings store for each frame, with a
 * cleared dummy kept as fallback. Without the block or a texture, nothing is bound and an error is
 * logged.
 */
#include "text/KPTextRenderFilter.h"

#include "core/oZAppData.h"
#include "features/oZFeatureSettingsStore.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"

std::optional<std::string> KPTextRenderFilter::customRightButton1() const {
  return oZAppData::getAppData()->featureSettings()->textToolEnableSnap() ? "transformSectionSnapToEdgeOn"
                                                                          : "transformSectionSnapToEdgeOff";
}

std::optional<std::string> KPTextRenderFilter::customRightButton1Label() const {
  return L("Snap");
}

void KPTextRenderFilter::initUniformBuffers() {
  // Without a device the block stays null, which composeCommandEncoderForInput tests before it
  // writes through contents().
  if (!metalContext() || !metalContext()->device()) return;
  mFSUniforms = metalContext()->device()->newBuffer(sizeof(float));
}

std::shared_ptr<KPMetalImage> KPTextRenderFilter::textImageForFrame() {
  if (auto image = oZAppData::getAppData()->featureSettings()->textToolTextImage(); image && image->texture())
    return image;
  // Made on first need and then reused, so the blocking fill does not run again for each frame
  // without text.
  if (!mDummyTexture) {
    mDummyTexture = KPMetalImage::createWithSize({kDummySide, kDummySide});
    mDummyTexture->fillWithColorRedGreenBlueAlphaChannelsWaitUntilCompleted(0, 0, 0, 0, 0xF, true);
  }
  return mDummyTexture;
}

void KPTextRenderFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                       const KPFilterProjectorInput&) {
  const auto image = textImageForFrame();
  if (!mFSUniforms || !image || !image->texture()) {
    plat::logError("{}: no uniform block or text image; the frame shows the layer alone", passName());
    return;
  }
  *static_cast<float*>(mFSUniforms->contents()) = 1.0f;
  // Buffers and textures are numbered separately, so both can use index 1.
  encoder.setFragmentBuffer(mFSUniforms, 0, 1);
  encoder.setFragmentTexture(image->texture(), 1);
}
