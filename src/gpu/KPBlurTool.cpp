/*
 * Blurs one image into another with a Gaussian kernel, either on the caller's command buffer or on
 * one committed here. Both forms end in encodeBlur, which takes a cached blur for the device and
 * radius and writes straight into the target when it can, or through a scratch image when it
 * can't. The cache is shared by all instances and guarded by a mutex.
 */
#include "gpu/KPBlurTool.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "core/oZCommon.h"
#include "gpu/KPMetalImage.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ProcessCache.h"
#include "platform/gpu/CommandBuffer.h"
#include "platform/gpu/GaussianBlur.h"

using namespace plat::gpu;

namespace {

// A blur compiles its programs on first use; the blurs of the radii used last
// are kept, so that a tool blurring again at one radius does not compile them
// again. All their work runs on the one GPU thread, in order, so one blur
// serves every caller.
constexpr size_t kKeptBlurs = 8;

struct KeptBlur {
  std::weak_ptr<Device> device;
  float radius = 0.0f;
  std::shared_ptr<GaussianBlur> blur;
};

std::shared_ptr<GaussianBlur> sharedBlur(const std::shared_ptr<Device>& device, float radius) {
  static std::mutex mutex;
  static plat::ProcessCache<std::deque<KeptBlur>> kept;
  std::lock_guard lock(mutex);
  auto& blurs = *kept;
  const auto found = std::find_if(blurs.begin(), blurs.end(), [&](const KeptBlur& entry) {
    // Radii must be exactly equal to share a blur. The device is held weakly, so the cache does
    // not keep it alive, and a new device at a freed one's address is not mistaken for it.
    return entry.radius == radius && entry.device.lock() == device;
  });
  if (found != blurs.end()) return found->blur;
  auto blur = std::make_shared<GaussianBlur>(device, radius);
  blurs.push_front({device, radius, blur});
  // A ninth entry pushes out the one made first; callers still holding that blur keep it alive
  // through their shared pointer.
  if (blurs.size() > kKeptBlurs) blurs.pop_back();
  return blur;
}

}  // namespace

KPBlurTool::KPBlurTool()
    : context_(KPMetalContext::defaultContext()), useCIFilter_(!oZCommon::isFastBlurSupported()) {}

void KPBlurTool::blurImageBlurRadiusOnTargetCommandBuffer(
    const std::shared_ptr<KPMetalImage>& source, float radius, const std::shared_ptr<KPMetalImage>& target,
    const std::shared_ptr<CommandBuffer>& commandBuffer) {
  // Here the caller's buffer is ignored and the blur is committed at once. Work the caller has
  // encoded but not yet committed, such as drawing the source, is therefore submitted after the
  // blur.
  if (useCIFilter_) {
    blurImageBlurRadiusOnTarget(source, radius, target);
    return;
  }
  if (commandBuffer) encodeBlur(source, radius, target, commandBuffer);
}

void KPBlurTool::blurImageBlurRadiusOnTarget(const std::shared_ptr<KPMetalImage>& source, float radius,
                                             const std::shared_ptr<KPMetalImage>& target) {
  auto commandBuffer = context_->newCommandBuffer();
  if (!commandBuffer) return;
  commandBuffer->setLabel("KPBlurTool");
  encodeBlur(source, radius, target, commandBuffer);
  commandBuffer->commit();
}

void KPBlurTool::encodeBlur(const std::shared_ptr<KPMetalImage>& source, float radius,
                            const std::shared_ptr<KPMetalImage>& target,
                            const std::shared_ptr<CommandBuffer>& commandBuffer) {
  if (!source || !source->texture() || !target || !target->texture()) {
    plat::logWarning("KPBlurTool: blur without a source or target texture skipped");
    return;
  }
  const auto& in = source->texture();
  const auto& out = target->texture();
  const auto blur = sharedBlur(context_->device(), radius);
  const bool direct = (out->usage() & TextureUsage::ShaderWrite) && out->width() == in->width() &&
                      out->height() == in->height() && out->pixelFormat() == in->pixelFormat();
  if (direct) {
    blur->encode(commandBuffer, in, out);
    return;
  }
  // The scratch image has the source's size, so the radius counts in source pixels: a 1000 x 800
  // source for a 500 x 400 target is blurred at full size and then scaled down by the copy.
  auto scratch = KPMetalImage::createWithSizeAndUsage(source->size(), KPMetalImage::kReadWriteRenderUsage);
  if (!scratch->texture()) return;
  blur->encode(commandBuffer, in, scratch->texture());
  target->copyImageCommandBuffer(scratch, commandBuffer);
}
