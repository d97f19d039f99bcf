#include "platform/ui/TextureView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/Texture.h"
#include "platform/graphics/GraphicsContext.h"

namespace plat::ui {

TextureView::TextureView(Rect frame) : View(frame) {}

TextureView::~TextureView() = default;

void TextureView::setDevice(std::shared_ptr<gpu::Device> device) {
  if (device == device_) return;
  device_ = std::move(device);
  ring_.clear();
}

bool TextureView::setPixelFormat(gpu::PixelFormat format) {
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
  auto texture = ring_[next_ % ring_.size()];
  ++next_;
  return Drawable(std::move(texture), std::static_pointer_cast<TextureView>(shared_from_this()));
}

void TextureView::showTexture(std::shared_ptr<gpu::Texture> texture) {
  shown_ = std::move(texture);
  setNeedsDisplay();
}

// The CPU path: the texture read back (it holds premultiplied colour).
void TextureView::draw(graphics::GraphicsContext& context) {
  if (!shown_) return;
  std::vector<uint8_t> pixels = shown_->readAll();
  if (shown_->pixelFormat() == gpu::PixelFormat::BGRA8Unorm) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) std::swap(pixels[i], pixels[i + 2]);
  }
  const auto image = graphics::Image::fromPremultipliedRGBA(static_cast<int>(shown_->width()),
                                                            static_cast<int>(shown_->height()), pixels);
  if (image) context.drawImage(*image, bounds());
}

}  // namespace plat::ui
