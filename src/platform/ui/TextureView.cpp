/*
 * Hands out GPU textures to render into and shows the one presented last, with a CPU path that
 * reads it back. nextDrawable fills and then cycles through the ring, showTexture makes a texture
 * the shown one and records what changed, and draw or drawShownPart copies its pixels into a
 * graphics context. A change of device, format or size empties the ring but leaves the shown
 * texture in place until another is presented. The shown texture may therefore differ in size or
 * format from the current settings, so the reading code asks the texture itself.
 */
#include "platform/ui/TextureView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewRenderer.h"

namespace plat::ui {

TextureView::TextureView(Rect frame) : View(frame) {}

TextureView::~TextureView() = default;

void TextureView::setDevice(std::shared_ptr<gpu::Device> device) {
  if (device == device_) return;
  device_ = std::move(device);
  // The textures were made by the previous device, so the next drawables have to be created
  // afresh.
  ring_.clear();
}

bool TextureView::setPixelFormat(gpu::PixelFormat format) {
  // Both accepted formats have four bytes a pixel, which readBack counts on when it sizes its
  // rows.
  if (format != gpu::PixelFormat::RGBA8Unorm && format != gpu::PixelFormat::BGRA8Unorm) {
    logError("TextureView : drawables cannot be {}", gpu::pixelFormatName(format));
    return false;
  }
  if (format != pixelFormat_) ring_.clear();
  pixelFormat_ = format;
  return true;
}

void TextureView::setDrawableSize(gpu::Size2D size) {
  if (size.width == drawableSize_.width && size.height == drawableSize_.height) return;
  drawableSize_ = size;
  // Textures have a fixed size, so the old ones cannot be reused. Setting the same size again
  // returns earlier and keeps the ring.
  ring_.clear();
}

std::optional<Drawable> TextureView::nextDrawable() {
  if (!device_ || drawableSize_.width == 0 || drawableSize_.height == 0) return std::nullopt;
  const uint32_t largest = device_->limits().maxTextureSize;
  if (drawableSize_.width > largest || drawableSize_.height > largest) {
    logError("TextureView : no drawable of {} x {} (the GPU allows {} a side)", drawableSize_.width,
             drawableSize_.height, largest);
    return std::nullopt;
  }
  // The ring fills by one texture a call until it holds three, so a view that never asks for a
  // drawable allocates none. A failed allocation leaves the ring as it was, and a later call tries
  // again.
  if (ring_.size() < kRingSize) {
    auto texture =
        device_->newTexture({.pixelFormat = pixelFormat_,
                             .width = drawableSize_.width,
                             .height = drawableSize_.height,
                             .usage = gpu::TextureUsage::ShaderRead | gpu::TextureUsage::RenderTarget,
                             .label = "drawable"});
    if (!texture) return std::nullopt;
    ring_.push_back(std::move(texture));
  }
  // Skip the one on screen.
  if (ring_[next_ % ring_.size()] == shown_) ++next_;
  // The counter only grows and is reduced by the ring's size on use. With three textures and next_
  // at 4, slot 1 is due; if that one is on screen, next_ becomes 5 and slot 2 is handed out.
  auto texture = ring_[next_ % ring_.size()];
  ++next_;
  // shared_from_this needs the view to be owned by a shared_ptr already.
  return Drawable(std::move(texture), std::static_pointer_cast<TextureView>(shared_from_this()));
}

void TextureView::showTexture(std::shared_ptr<gpu::Texture> texture, std::optional<Regions> changed) {
  // A texture of another size may differ anywhere.
  if (!texture || !shown_ || texture->width() != shown_->width() || texture->height() != shown_->height())
    changed.reset();
  // Replaced only after the comparison above, which needs the sizes of both the old and the new
  // texture.
  shown_ = std::move(texture);
  shownChanges_.record(std::move(changed));
  setNeedsDisplay();
}

namespace {

// A region of the texture read back as an image (the texture holds
// premultiplied colour).
std::optional<graphics::Image> readBack(const gpu::Texture& texture, const gpu::Region& region) {
  // Widened to size_t before multiplying, so the byte count is not worked out in 32 bits.
  const size_t rowBytes = size_t(region.width) * 4;
  std::vector<uint8_t> pixels(rowBytes * region.height);
  if (!texture.getBytes(pixels.data(), rowBytes, region)) return std::nullopt;
  if (texture.pixelFormat() == gpu::PixelFormat::BGRA8Unorm) {
    // Swaps blue and red in place to get the RGBA order the image is built from; green and alpha
    // already sit in the right bytes.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  }
  return graphics::Image::fromPremultipliedRGBA(int(region.width), int(region.height), pixels);
}

// Whether `points` at `scale` is a whole number of pixels, `pixels`.
bool fillsWholePixels(double points, double scale, uint32_t pixels) {
  // Compared with a small tolerance because the product of two doubles can miss a whole number by
  // a rounding error.
  return std::abs(points * scale - double(pixels)) < 1e-9;
}

}  // namespace

// The CPU path: the texture read back.
void TextureView::draw(graphics::GraphicsContext& context) {
  if (!shown_) return;
  if (const auto image = readBack(*shown_, {0, 0, shown_->width(), shown_->height()}))
    context.drawImage(*image, bounds());
}

bool TextureView::drawShownPart(graphics::GraphicsContext& context, double scale, const Rect& shownBounds) {
  if (!shown_ || !needsDisplay()) return false;
  // The backing store holds the texture pixel for pixel only when the
  // bounds are whole pixels of the texture's size.
  const uint32_t width = shown_->width(), height = shown_->height();
  // Written as a negated comparison so that a NaN scale is turned away too.
  if (!(scale > 0) || !fillsWholePixels(bounds().width(), scale, width) ||
      !fillsWholePixels(bounds().height(), scale, height))
    return false;
  // The texture's size in points, placed as the content mode asks: 200 by 100 texels at scale 2
  // are laid out as 100 by 50 points.
  const Rect rect = ViewRenderer::contentRect({width / scale, height / scale}, shownBounds, contentMode());
  if (!(rect.width() > 0) || !(rect.height() > 0)) return false;
  // Texels per device pixel, to widen the part by the image filter's reach
  // so that the texels it mixes into the visible pixels are all read.
  const AffineTransform ctm = context.ctm();
  // The lengths of the transformed unit axes give the scale even under rotation. Taking the
  // smaller axis here, and the larger texel density below, errs towards a wider rim.
  const double pixelsPerPoint =
      std::min(std::hypot(ctm.a, ctm.b), std::hypot(ctm.c, ctm.d)) * context.scale();
  if (!(pixelsPerPoint > 0)) return false;
  const double texelsPerPoint = std::max(width / rect.width(), height / rect.height());
  // Shrinking mixes more texels into each pixel, so the rim grows with the ratio. At 2 texels and
  // 2 pixels a point it is 2 + 2 = 4; at 1 pixel a point it is 2 + 4 = 6.
  const double rim = 2 + std::ceil(2 * std::max(1.0, texelsPerPoint / pixelsPerPoint));
  // The clip in texels, widened by the rim and kept within the texture.
  const Rect clip = context.clipBoundingBox();
  // Clamped while still a double, because converting a negative or too large value to uint32_t is
  // undefined. With 2 texels a point and a rim of 4, a clip from 10 to 20 points inside the
  // content gives texels 16 to 44.
  const auto texel = [](double offset, double perPoint, double widen, uint32_t texels) {
    return std::clamp(offset * perPoint + widen, 0.0, double(texels));
  };
  const auto x0 = uint32_t(std::floor(texel(clip.minX() - rect.minX(), width / rect.width(), -rim, width)));
  const auto y0 =
      uint32_t(std::floor(texel(clip.minY() - rect.minY(), height / rect.height(), -rim, height)));
  const auto x1 = uint32_t(std::ceil(texel(clip.maxX() - rect.minX(), width / rect.width(), rim, width)));
  const auto y1 = uint32_t(std::ceil(texel(clip.maxY() - rect.minY(), height / rect.height(), rim, height)));
  // No texel lies under the clip, so there is nothing to draw and the work counts as done.
  if (x1 <= x0 || y1 <= y0) return true;
  if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) return false;
  const auto image = readBack(*shown_, {x0, y0, x1 - x0, y1 - y0});
  if (!image) {
    logError("TextureView : the shown texture's part {} x {} at {}, {} was not read back", x1 - x0, y1 - y0,
             x0, y0);
    return true;
  }
  // Maps the texels back to points, so the part lands where the full image would have put it: at
  // 0.5 points a texel, texels 16 to 44 cover points 8 to 22, a little more than the clip from 10
  // to 20.
  const double pointsPerTexelX = rect.width() / width, pointsPerTexelY = rect.height() / height;
  context.drawImage(*image, {rect.minX() + x0 * pointsPerTexelX, rect.minY() + y0 * pointsPerTexelY,
                             (x1 - x0) * pointsPerTexelX, (y1 - y0) * pointsPerTexelY});
  return true;
}

}  // namespace plat::ui
