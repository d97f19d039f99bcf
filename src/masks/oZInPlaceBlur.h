#pragma once

// Blurs an image in place from a duplicate of itself, as the selection tools
// do. With the fast blur it runs on a command buffer of its own behind the
// owner's in-flight semaphore (signalled when the GPU has finished) and is
// not waited for; without it the synchronous blur runs.

#include <memory>

class KPBlurTool;
class KPMetalImage;

namespace plat {
class Semaphore;
}

class oZInPlaceBlur {
 public:
  static void blurImageWithRadius(KPBlurTool& blurTool, const std::shared_ptr<KPMetalImage>& image,
                                  float radius, bool fastBlur,
                                  const std::shared_ptr<plat::Semaphore>& inFlight);
};
