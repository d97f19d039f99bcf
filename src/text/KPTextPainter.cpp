/*
 * Paints a text image with colour, optional tile texture and blurred shadow into a target image.
 * setText stores the text and prepares a reduced, blurred copy for the shadow. Callers then set
 * the public parameters, and paintTextOn compares blur radius and tile index with the last ones
 * used, refreshes only what changed, and draws one quad on its own command buffer. Colours, offset
 * and opacity go in as uniforms on each paint, so changing them rebuilds no image.
 */
#include "text/KPTextPainter.h"

#include <array>
#include <string>

#include "core/oZImage.h"
#include "core/oZUtility.h"
#include "gpu/KPBlurTool.h"
#include "gpu/KPMetalContext.h"
#include "gpu/KPMetalImage.h"
#include "gpu/KPPassResources.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Semaphore.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/RenderPassDescriptor.h"
#include "platform/imageio/ImageSource.h"

using plat::graphics::Color;

namespace {

// Corners in triangle strip order: bottom left, bottom right, top left, top right. The texture
// corners below pair with them by index and run v downwards, so y = -1 takes v = 1 and the image
// stands upright.
constexpr std::array<float, 8> kCorners{-1, -1, 1, -1, -1, 1, 1, 1};
constexpr std::array<float, 8> kTextureCorners{0, 1, 1, 1, 0, 0, 1, 0};

void putColor(float (&out)[4], const Color& color) {
  out[0] = float(color.red), out[1] = float(color.green), out[2] = float(color.blue),
  out[3] = float(color.alpha);
}

}  // namespace

KPTextPainter::KPTextPainter()
    : inFlight_(std::make_shared<plat::Semaphore>(1)), blur_(std::make_unique<KPBlurTool>()) {
  const auto context = KPMetalContext::defaultContext();
  sampler_ = kppass::makeLinearClampSampler(*context, "Text painter sampler");
  std::string error;
  pipeline_ = kppass::makeRenderPipeline(*context,
                                         {.label = "Text painter",
                                          .vertexFunction = "text_painter_vertex_shader",
                                          .fragmentFunction = "text_painter_fragment_shader"},
                                         error);
  // The painter stays usable as an object after a failure; paintTextOn checks the pipeline and
  // draws nothing.
  if (!pipeline_) plat::logError("Error occurred : {}", error);
  // Loads the first tile up front, so a tile is normally there to bind even when none is selected.
  loadTextureForIndex(0);
}

KPTextPainter::~KPTextPainter() = default;

KPTextPainterUniforms KPTextPainter::uniformsFor(const std::optional<Color>& textColor,
                                                 const std::optional<Color>& shadowColor,
                                                 plat::Point shadowOffset, plat::Size blurredSize,
                                                 float shadowOpacity, int32_t tileTextureIndex) {
  KPTextPainterUniforms block{};
  const Color text = textColor.value_or(Color::white());
  putColor(block.textColor, text);
  // Without a shadow colour the shadow takes the text's colour, which is itself white when unset.
  putColor(block.shadowColor, shadowColor.value_or(text));
  // 0.5 means no shift. The distance from it is scaled by kOffsetReach and divided by the shadow
  // image's side, giving a fraction of that side: 0.75 on a side of 200 gives kOffsetReach / 800.
  // A side of 0, as before any shadow exists, gives 0.
  const auto offset = [](double component, double side) {
    return side > 0 ? float((component - 0.5) * kOffsetReach / side) : 0.0f;
  };
  block.shadowOffset[0] = offset(shadowOffset.x, blurredSize.width);
  block.shadowOffset[1] = offset(shadowOffset.y, blurredSize.height);
  block.shadowOpacity = shadowOpacity;
  block.useTexture = tileTextureIndex == -1 ? 0 : 1;
  return block;
}

KPTextPainterUniforms KPTextPainter::uniforms() const {
  return uniformsFor(textColor, shadowColor, shadowOffset,
                     blurredShadow_ ? blurredShadow_->size() : plat::Size{}, shadowOpacity, tileTextureIndex);
}

void KPTextPainter::loadTextureForIndex(int32_t index) {
  // -1 means no tile. The loaded tile and lastTileIndex are left alone, so going back to the same
  // index needs no reload.
  if (index == -1) return;
  // Recorded before the load is tried, so a missing file is logged once and not on every paint.
  // The previous tile then stays in place.
  lastTileIndex = float(index);
  // Indices count from 0 and file names from 1: index 0 loads "tile1".
  const std::string name = "tile" + std::to_string(index + 1);
  const auto path = plat::Bundle::pathForResource(name, "png");
  const auto source = path ? plat::imageio::ImageSource::createWithFile(*path) : std::nullopt;
  const auto image = source ? source->createUprightImage() : std::nullopt;
  const auto pixels = image ? oZImage::createWithImage(*image) : nullptr;
  if (!pixels) {
    plat::logError("The text painter cannot load the tile \"{}\"", name);
    return;
  }
  tile_ = KPMetalImage::createWithImage(*pixels);
}

void KPTextPainter::setText(std::shared_ptr<KPMetalImage> image) {
  text_ = std::move(image);
  // A null image clears the text, and paintTextOn then does nothing. The old shadow images are
  // kept for reuse.
  if (text_) createShadowImage();
}

void KPTextPainter::createShadowImage() {
  if (!text_) return;
  // The shadow is made from a copy limited to kShadowMaxSide, which bounds the cost of the blur
  // for large texts.
  const plat::Size size = oZUtility::getMaxSizeForMaxDimArbitrarySize(kShadowMaxSide, text_->size());
  if (!blurredShadow_ || blurredShadow_->size() != size) {
    shadowSource_ = KPMetalImage::createWithSize(size);
    blurredShadow_ = KPMetalImage::createWithSizeAndUsage(size, KPMetalImage::kReadWriteRenderUsage);
  }
  if (!shadowSource_ || !blurredShadow_) return;
  shadowSource_->copyImageWaitUntilCompleted(text_, false);
  blur_->blurImageBlurRadiusOnTarget(shadowSource_, shadowBlurRadius * kBlurScale, blurredShadow_);
  // Set only once the blur has been issued. An early return above leaves the old value, so a paint
  // with a differing radius tries again.
  lastBlurRadius = shadowBlurRadius;
}

void KPTextPainter::paintTextOn(const std::shared_ptr<KPMetalImage>& target) {
  if (!target || !text_) return;
  // setText has already blurred with the radius of that moment, so this runs only if the radius
  // was changed since.
  if (shadowBlurRadius != lastBlurRadius) createShadowImage();
  if (float(tileTextureIndex) != lastTileIndex) loadTextureForIndex(tileTextureIndex);
  if (!kppass::pipelineBuilt(pipeline_ != nullptr, "Text painter")) return;
  // Taken after the shadow refresh, because the offsets are divided by the size of blurredShadow_.
  const KPTextPainterUniforms block = uniforms();
  const auto context = KPMetalContext::defaultContext();
  kppass::runOnOwnCommandBuffer(
      *context, {.label = "Text painter", .inFlight = inFlight_, .keepAlive = text_},
      [&](const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
        plat::gpu::RenderPassDescriptor pass;
        pass.colorAttachment.texture = target->texture();
        // Clearing to transparent removes what an earlier paint left in the target.
        pass.colorAttachment.loadAction = plat::gpu::LoadAction::Clear;
        pass.colorAttachment.clearColor = {.red = 0, .green = 0, .blue = 0, .alpha = 0};
        auto encoder = commandBuffer->renderCommandEncoder(pass);
        if (!encoder) return;
        encoder->setLabel("Text painter");
        encoder->setRenderPipelineState(pipeline_);
        encoder->setVertexBytes(kCorners.data(), sizeof(kCorners), 0);
        encoder->setVertexBytes(kTextureCorners.data(), sizeof(kTextureCorners), 1);
        encoder->setFragmentBytes(&block, sizeof(block), 0);
        encoder->setFragmentTexture(text_->texture(), 0);
        // Slots 1 and 2 fall back to the text's own texture, so a missing shadow or tile does not
        // leave a slot without one.
        encoder->setFragmentTexture(blurredShadow_ ? blurredShadow_->texture() : text_->texture(), 1);
        encoder->setFragmentTexture(tile_ ? tile_->texture() : text_->texture(), 2);
        encoder->setFragmentSamplerState(sampler_, 0);
        // Four vertices as a strip make two triangles, 0-1-2 and 1-2-3, which cover the whole
        // target.
        encoder->drawPrimitives(plat::gpu::PrimitiveType::TriangleStrip, 0, 4);
        encoder->endEncoding();
      });
}
