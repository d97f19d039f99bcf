/*
 * Shows one GPU image in a child render view that draws on request. The setters record state and
 * ask for a redraw, and drawInRenderView does the work. It compares what the frame is drawn from
 * with the last frame; when only known parts of the image changed, it brings the older drawable up
 * to date by copying and redraws just those parts, otherwise it draws everything. The records of
 * earlier frames are advanced only once a frame has been encoded, so an abandoned draw loses no
 * pending change.
 */
#include "gpu/KPMetalImageView.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/RenderCommandEncoder.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/TextureRegionCopy.h"
#include "platform/ui/ChangedParts.h"
#include "platform/ui/Window.h"

KPMetalImageView::KPMetalImageView(plat::Rect frame) : View(frame), viewBounds_(bounds()) {}

// Done here and not in the constructor because shared_from_this() needs the object to be owned by
// a shared_ptr already.
void KPMetalImageView::didMake() {
  View::didMake();
  resizingMode_ = 0;
  auto renderView = plat::ui::View::make<plat::ui::RenderView>(bounds());
  renderView->setAutoresizingMask(plat::ui::AutoresizingFlexibleWidth | plat::ui::AutoresizingFlexibleHeight);
  renderView->setDelegate(std::static_pointer_cast<KPMetalImageView>(shared_from_this()));
  renderView->setPaused(true);
  renderView->setEnableSetNeedsDisplay(true);
  renderView->setContentMode(contentMode());
  renderView->setPreferredFramesPerSecond(60);
  addSubview(renderView);
  // Only a weak reference is kept, so the render view lives on as a subview; the other methods
  // check for null. It must be set before setOpaque, which forwards through it.
  renderView_ = renderView;
  setOpaque(true);
}

void KPMetalImageView::setMetalContext(std::shared_ptr<KPMetalContext> context) {
  metalContext_ = std::move(context);
  if (auto view = renderView()) view->setDevice(metalContext_ ? metalContext_->device() : nullptr);
  // With a null context this returns at once and the old resources stay, but drawInRenderView then
  // stops at its own context check.
  makeRenderPipelineState();
}

// The vertex buffer, sampler and pipeline, made together for the pixel format.
void KPMetalImageView::makeRenderPipelineState() {
  if (!metalContext_) return;
  resources_ = kpimageview::makeResources(*metalContext_, colorPixelFormat());
}

void KPMetalImageView::setImage(std::shared_ptr<KPMetalImage> image,
                                std::optional<plat::ui::Regions> changedParts) {
  // No value means the image may differ anywhere. Once in that state, parts given later for the
  // same image cannot narrow it; only a finished draw resets it to an empty list.
  if (image != image_ || !changedParts) {
    imageChange_.reset();
  } else if (imageChange_) {
    // Several sets can come before one draw, so their parts add up instead of replacing each
    // other.
    imageChange_->insert(imageChange_->end(), changedParts->begin(), changedParts->end());
    imageChange_ = plat::ui::ChangedParts::folded(std::move(*imageChange_));
  }
  imageSetSinceDraw_ = true;
  image_ = std::move(image);
  updateContentScaleFactor();
  setNeedsRedraw();
}

void KPMetalImageView::setNeedsRedraw() {
  if (auto view = renderView()) view->setNeedsDraw();
}

plat::Rect KPMetalImageView::getImageRect() const {
  if (!image_) return {};
  const plat::Size size = image_->size();
  return kpimageview::fittedImageRect(size.width, size.height, viewBounds());
}

kpimageview::ScaleMatrix KPMetalImageView::scaleMatrixForScalingModeTextureSizeViewSize(
    int32_t mode, plat::Size textureSize, plat::Size viewSize) {
  return kpimageview::scaleMatrixForScalingMode(mode, textureSize, viewSize);
}

plat::gpu::PixelFormat KPMetalImageView::colorPixelFormat() const {
  auto view = renderView();
  return view ? view->pixelFormat() : plat::gpu::PixelFormat::BGRA8Unorm;
}

void KPMetalImageView::setColorPixelFormat(plat::gpu::PixelFormat format) {
  auto view = renderView();
  if (!view || view->pixelFormat() == format) return;
  // When the view refuses the format, the pipeline stays as it is and still matches the view.
  if (!view->setPixelFormat(format)) return;
  makeRenderPipelineState();
  setNeedsRedraw();
}

plat::gpu::ClearColor KPMetalImageView::clearColor() const {
  auto view = renderView();
  return view ? view->clearColor() : plat::gpu::ClearColor{};
}

void KPMetalImageView::setClearColor(plat::gpu::ClearColor color) {
  auto view = renderView();
  if (!view) return;
  const plat::gpu::ClearColor old = view->clearColor();
  if (old.red == color.red && old.green == color.green && old.blue == color.blue && old.alpha == color.alpha)
    return;
  view->setClearColor(color);
  setNeedsRedraw();
}

void KPMetalImageView::didMoveToWindow() {
  const plat::ui::Window* host = window();
  screenScale_ = host ? host->screen().scale() : 1.0;
}

void KPMetalImageView::layoutSubviews() {
  // Stored before the redraw is requested, since drawing takes its scale matrix from viewBounds().
  viewBounds_.store(bounds());
  updateContentScaleFactor();
  setNeedsRedraw();
}

void KPMetalImageView::setFrame(const plat::Rect& frame) {
  View::setFrame(frame);
  viewBounds_.store(bounds());
  setNeedsRedraw();
}

void KPMetalImageView::setContentMode(plat::ui::ContentMode mode) {
  View::setContentMode(mode);
  if (auto view = renderView()) view->setContentMode(mode);
  setNeedsRedraw();
}

void KPMetalImageView::setOpaque(bool opaque) {
  if (opaque == isOpaque()) return;
  View::setOpaque(opaque);
  if (auto view = renderView()) view->setOpaque(opaque);
  setNeedsRedraw();
}

void KPMetalImageView::setHidden(bool hidden) {
  const bool wasHidden = isHidden();
  View::setHidden(hidden);
  // Draws are skipped while hidden, so the drawable may be out of date when the view is shown
  // again. setAlpha does the same for an alpha of zero.
  if (wasHidden) setNeedsRedraw();
}

void KPMetalImageView::setAlpha(double alpha) {
  const double previous = this->alpha();
  View::setAlpha(alpha);
  if (previous <= 0) setNeedsRedraw();
}

void KPMetalImageView::updateContentScaleFactor() {
  auto view = renderView();
  if (!view || !image_ || !window()) return;
  const plat::Rect frame = view->frame();
  const plat::Size size = image_->size();
  if (frame.width() <= 0 || frame.height() <= 0 || size.width <= 0 || size.height <= 0) return;
  // The larger ratio of image pixels to points wins. A 600 x 300 image in a 400 x 400 frame gives
  // 1.5 and 0.75, so 1.5; a 1200 x 900 one gives 3, cut to 2 on a screen of scale 2. The inner max
  // keeps the upper bound from falling below the lower, which std::clamp requires.
  const double wanted = std::clamp(std::max(size.width / frame.width(), size.height / frame.height()), 1.0,
                                   std::max(1.0, screenScale_));
  if (std::abs(wanted - view->contentScaleFactor()) > 0.00001) view->setContentScaleFactor(wanted);
}

// Nothing to do: the drawable's size is part of DrawnFrom, so the next draw sees a new size and
// draws everything.
void KPMetalImageView::renderViewDrawableSizeWillChange(plat::ui::RenderView&, plat::Size) {}

// Gathers what decides the pixels apart from the texture's contents. The texture pointer owns
// nothing: it is followed only for the frame being drawn, and in stored records it is just
// compared.
KPMetalImageView::DrawnFrom KPMetalImageView::drawnFrom(const plat::gpu::Texture& target,
                                                        const plat::gpu::ClearColor& clear) const {
  DrawnFrom drawn{nullptr,
                  {},
                  target.width(),
                  target.height(),
                  {clear.red, clear.green, clear.blue, clear.alpha},
                  target.pixelFormat()};
  if (image_ && image_->texture()) {
    const auto& texture = image_->texture();
    drawn.texture = texture.get();
    // The mode and bounds enter through the matrix, so changing either makes the record unequal
    // and forces a whole redraw.
    drawn.matrix = kpimageview::scaleMatrixForScalingMode(
        resizingMode_, {double(texture->width()), double(texture->height())}, viewBounds().size);
  }
  return drawn;
}

std::optional<plat::ui::Regions> KPMetalImageView::drawableRegionsOfTexels(const plat::ui::Regions& texels,
                                                                           const DrawnFrom& drawn) {
  plat::ui::Regions regions;
  for (const plat::gpu::Region& part : texels) {
    const auto region = kpimageview::drawableRegionOfTexels(
        part, {drawn.texture->width(), drawn.texture->height()}, drawn.matrix, {drawn.width, drawn.height});
    // One part that cannot be mapped voids the whole answer, as a shorter list would hide changed
    // pixels. An empty input gives an empty list, which means no change, not unknown.
    if (!region) return std::nullopt;
    regions.push_back(*region);
  }
  return regions;
}

std::optional<plat::ui::Regions> KPMetalImageView::partUnlikeShown(
    const plat::ui::RenderView& view, const std::shared_ptr<plat::gpu::Texture>& target,
    const DrawnFrom& drawn) const {
  const auto kept = std::find_if(drawables_.begin(), drawables_.end(),
                                 [&](const KeptDrawable& k) { return k.texture.lock() == target; });
  // A drawable not on record, or drawn from something else, may differ anywhere.
  if (kept == drawables_.end() || !(kept->drawnFrom == drawn)) return std::nullopt;
  // If the target was last shown at count 3 and the view is now at 5, the parts changed by frames
  // 4 and 5 are what it lacks.
  return view.changedPartsSince(kept->shownCount);
}

bool KPMetalImageView::takeLastFrame(const plat::ui::RenderView& view,
                                     const std::shared_ptr<plat::gpu::Texture>& target,
                                     const DrawnFrom& drawn,
                                     const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) const {
  const auto shown = view.contentTexture();
  // Without a shown drawable there is nothing to copy; when the target is the shown one, it
  // already holds the last frame.
  if (!shown || shown == target) return shown != nullptr;
  // An unknown difference copies the whole texture. Parts keep their position, which relies on
  // both textures having the same size; the caller has checked that through lastDrawn_.
  const plat::ui::Regions parts =
      partUnlikeShown(view, target, drawn).value_or(plat::gpu::Region{0, 0, shown->width(), shown->height()});
  // A failure midway may leave some copies recorded, which does no harm because the caller then
  // draws the whole frame.
  for (const plat::gpu::Region& part : parts)
    if (!plat::gpu::encodeTextureRegionCopy(*commandBuffer, shown, part, target, part.x, part.y))
      return false;
  return true;
}

// The texel a clear to the clear colour writes, written by such a clear.
const std::shared_ptr<plat::gpu::Texture>& KPMetalImageView::clearTexel(
    const plat::gpu::ClearColor& clear, plat::gpu::PixelFormat format,
    const std::shared_ptr<plat::gpu::CommandBuffer>& commandBuffer) {
  const std::array<double, 4> colour{clear.red, clear.green, clear.blue, clear.alpha};
  // The texel is reused until the colour or the format changes.
  if (clearTexel_ && clearTexel_->pixelFormat() == format && clearTexelColour_ == colour) return clearTexel_;
  clearTexel_ = metalContext_->device()->newTexture(
      {.pixelFormat = format,
       .width = 1,
       .height = 1,
       .usage = plat::gpu::TextureUsage::ShaderRead | plat::gpu::TextureUsage::RenderTarget,
       .label = "canvas clear texel"});
  clearTexelColour_ = colour;
  if (!clearTexel_) return clearTexel_;
  plat::gpu::RenderPassDescriptor descriptor;
  descriptor.colorAttachment = {clearTexel_, plat::gpu::LoadAction::Clear, clear};
  // The pass has no draws; its load action alone writes the colour. Being recorded on the frame's
  // command buffer ahead of the frame's own pass, it is filled before it is sampled.
  if (auto encoder = commandBuffer->renderCommandEncoder(descriptor)) encoder->endEncoding();
  return clearTexel_;
}

void KPMetalImageView::drawInRenderView(plat::ui::RenderView& view) {
  if (isHidden() || alpha() <= 0 || !metalContext_) return;
  auto descriptor = view.currentRenderPassDescriptor();
  const plat::ui::Drawable* drawable = view.currentDrawable();
  if (!descriptor || !drawable) return;
  auto commandBuffer = metalContext_->newCommandBuffer();
  if (!commandBuffer) return;
  const auto& target = drawable->texture();
  const plat::gpu::ClearColor clear = view.clearColor();
  const DrawnFrom drawn = drawnFrom(*target, clear);
  // Drawn from what the last drawable was, it differs only where the image
  // was said to change; a redraw for any other cause may show anything new.
  std::optional<plat::ui::Regions> changed;
  // imageSetSinceDraw_ is needed because imageChange_ is left empty after each draw: without it, a
  // plain redraw request would pass for a frame in which nothing changed.
  if (lastDrawn_ == drawn && imageSetSinceDraw_ && imageChange_ && drawn.texture)
    changed = drawableRegionsOfTexels(*imageChange_, drawn);
  // A drawable of the ring holds an earlier frame: where that differs from
  // the drawable on screen (the last frame, drawn from the same) it takes a
  // copy of it, and only what changed since the last frame is drawn again,
  // cleared and drawn as a whole frame is.
  std::optional<plat::gpu::Region> redraw;
  std::shared_ptr<plat::gpu::Texture> texel;
  if (changed && takeLastFrame(view, target, drawn, commandBuffer))
    redraw = plat::ui::ChangedParts::united(*changed);
  if (redraw) texel = clearTexel(clear, target->pixelFormat(), commandBuffer);
  // Without a texel the changed part could not be cleared, so the frame falls back to a whole
  // redraw with the descriptor's own load action.
  if (!texel) redraw.reset();
  // The last frame copied into the target must survive the start of the pass.
  if (redraw) descriptor->colorAttachment.loadAction = plat::gpu::LoadAction::Load;
  lastDrawnPart_ = redraw;
  auto encoder = commandBuffer->renderCommandEncoder(*descriptor);
  if (!encoder) return;
  encoder->setLabel("ImageViewCE");
  // An empty part means the image was set but nothing changed: no draw is recorded, and the target
  // is presented as the last frame.
  if (!redraw || (redraw->width > 0 && redraw->height > 0)) {
    if (redraw) {
      // A load-action clear covers the whole attachment whatever the scissor, so the changed part
      // is cleared by drawing the texel over it. The image must come after, or the fill would
      // cover it.
      encoder->setScissorRect(*redraw);
      kpimageview::encodeTexelFill(*encoder, resources_, texel);
    }
    if (drawn.texture) kpimageview::encodeTextureDraw(*encoder, resources_, drawn.matrix, image_->texture());
  }
  encoder->endEncoding();
  lastDrawn_ = drawn;
  // An empty list, not a reset: from here on nothing has changed, whereas no value would mean
  // anything might have.
  imageChange_ = plat::ui::Regions{};
  imageSetSinceDraw_ = false;
  // The changed parts are passed on even when the whole drawable was redrawn, since the picture
  // still differs from the last frame only there.
  drawable->present(std::move(changed));
  // Comes after present so that the count stored includes this drawable.
  keepDrawable(target, view.shownCount(), drawn);
  commandBuffer->commit();
  commandBuffer->waitUntilScheduled();
}

void KPMetalImageView::keepDrawable(const std::shared_ptr<plat::gpu::Texture>& target, uint64_t shownCount,
                                    const DrawnFrom& drawn) {
  // Drops the target's earlier record and those of freed textures, so each live drawable has one
  // entry and the list cannot outgrow the ring.
  std::erase_if(drawables_, [&](const KeptDrawable& k) {
    const auto texture = k.texture.lock();
    return !texture || texture == target;
  });
  drawables_.push_back({target, shownCount, drawn});
}
