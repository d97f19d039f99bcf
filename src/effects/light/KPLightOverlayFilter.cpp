/*
 * Picks a light image by category and index, keeps it as a GPU texture and binds it with the
 * placement and blend values for each draw. updateLightTexture() decides when to load again, and
 * loadImageForCatagoryAndIndex() falls back to one shared blank image. The placement and blend
 * values come from paramOrStore(); the vertex block has its own buffer beside the fragment block
 * that goes through the base.
 */
#include "effects/light/KPLightOverlayFilter.h"

#include <array>
#include <cstring>

#include "core/oZAppData.h"
#include "core/oZCommon.h"
#include "core/oZImage.h"
#include "effects/light/KPLightTextureResources.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Analytics.h"
#include "platform/foundation/Log.h"
#include "platform/gpu/Buffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/imageio/ImageSource.h"

namespace {

// Indexed by category number; the words start the texture names, so their order must stay.
constexpr std::array<const char*, KPLightOverlayFilter::kCategoryCount> kCategoryWords = {
    "light_leak", "lens_flare", "north_light", "light_bokeh"};

}  // namespace

KPLightOverlayFilter::KPLightOverlayFilter(std::shared_ptr<KPMetalContext> context)
    : KPColorToolFilter(sizeof(KPLightOverlayFSUniforms), std::move(context)),
      mDummyTexture(std::make_shared<oZImage>(kDummySide, kDummySide)) {
  setFastBlurSupported(oZCommon::isFastBlurSupported());
  mDummyTexture->forceDirty();
  resources_ = KPLightTextureResources::create();
}

std::string KPLightOverlayFilter::textureName(int category, int index) {
  if (category < 0 || category >= kCategoryCount || index < 0) return {};
  return kCategoryWords[size_t(category)] + std::to_string(index + 1);
}

int KPLightOverlayFilter::textureCount(int category) {
  return category == 1 ? 26 : 25;
}

std::shared_ptr<oZImage> KPLightOverlayFilter::loadImageForCatagoryAndIndex(int category, int index) {
  const std::string name = textureName(category, index);
  if (index < KPLightTextureResources::kBuiltInCount || resources_->resourcesAvailable()) {
    const auto path = resources_->pathForTexture(name, index);
    // A missing path, an unreadable file and a failed decode all end as an empty picture, so one
    // branch below handles them.
    const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
    const auto picture = source ? source->createUprightImage() : std::nullopt;
    if (!picture) {
      plat::Analytics::logEvent("no_light_texture", plat::Value::dictionary({{"name", name + ".jpg"}}));
      plat::logWarning("Light texture \"{}.jpg\" is missing; the light stays blank", name);
      return mDummyTexture;
    }
    return oZImage::createWithImageWithMaxResolution(*picture, kMaxTextureSide);
  }
  // Reached only for an index past the built-in ones while the pack is not available.
  resources_->textureNotYetHere();
  return mDummyTexture;
}

KPLightOverlayVSUniforms KPLightOverlayFilter::makeVertexBlock(plat::Size textureSize, plat::Size inputSize,
                                                               plat::Point offset, float angle, float scale) {
  // A zero height counts as a square. One factor stays 1 and the other is the ratio of the two
  // proportions: a 2:1 texture on a square input gives (1, 2), a square texture on a 2:1 input
  // gives (2, 1).
  const double a = textureSize.height > 0 ? textureSize.width / textureSize.height : 1;
  const double b = inputSize.height > 0 ? inputSize.width / inputSize.height : 1;
  KPLightOverlayVSUniforms block{};
  block.aspect[0] = b <= a ? 1.0f : float(b / a);
  block.aspect[1] = b <= a ? float(a / b) : 1.0f;
  block.offset[0] = float(offset.x);
  block.offset[1] = float(offset.y);
  block.angle = angle;
  // A scale of 0 gives 0 instead of dividing by zero.
  block.invScale = scale != 0 ? 1.0f / scale : 0.0f;
  return block;
}

KPLightOverlayVSUniforms KPLightOverlayFilter::vertexBlockFor(plat::Size textureSize,
                                                              plat::Size inputSize) const {
  return makeVertexBlock(textureSize, inputSize,
                         {paramOrStore("lightOverlayOffsetX"), paramOrStore("lightOverlayOffsetY")},
                         paramOrStore("lightOverlayAngle"), paramOrStore("lightOverlayScale"));
}

KPLightOverlayFSUniforms KPLightOverlayFilter::fragmentBlock() const {
  return {paramOrStore("lightOverlayAmount"), paramOrStore("lightOverlayModifyAlpha")};
}

void KPLightOverlayFilter::initUniformBuffers() {
  KPColorToolFilter::initUniformBuffers();
  // Without a device mVSUniforms stays null, and composeCommandEncoderForInput() then skips the
  // vertex block.
  if (!metalContext() || !metalContext()->device()) return;
  mVSUniforms = metalContext()->device()->newBuffer(sizeof(KPLightOverlayVSUniforms));
}

void KPLightOverlayFilter::updateLightTexture() {
  const int category = int(paramOrStore("lightOverlayCatagory"));
  const int index = int(paramOrStore("lightOverlayIndex"));
  // Called ahead of the test so that short-circuiting cannot skip it when the category or index
  // has changed too.
  const bool reload = resources_->takeHadToDownloadTexture();
  if (mLightTexture && category == lastCatagory_ && index == lastIndex_ && !reload) return;
  mLightTexture = KPMetalImage::createWithImage(*loadImageForCatagoryAndIndex(category, index));
  // Remembered even when the blank image came back, so a texture missing from an available pack is
  // not looked up and logged again on each frame.
  lastCatagory_ = category;
  lastIndex_ = index;
  // A built-in texture is loaded again each frame until the pack is known.
  if (index < KPLightTextureResources::kBuiltInCount && !resources_->resourcesAvailable()) lastIndex_ = -1;
}

void KPLightOverlayFilter::composeCommandEncoderForInput(plat::gpu::RenderCommandEncoder& encoder,
                                                         const KPFilterProjectorInput& input) {
  // Must come first: the vertex block needs the size of the texture chosen for this draw.
  updateLightTexture();
  const KPLightOverlayFSUniforms fragment = fragmentBlock();
  bindBlock(encoder, &fragment, sizeof(fragment));
  if (mVSUniforms) {
    const KPLightOverlayVSUniforms vertex = vertexBlockFor(mLightTexture->size(), input.inputImage->size());
    std::memcpy(mVSUniforms->contents(), &vertex, sizeof(vertex));
    encoder.setVertexBuffer(mVSUniforms, 0, kVertexUniformIndex);
  }
  encoder.setFragmentTexture(mLightTexture->texture(), 1);
}
