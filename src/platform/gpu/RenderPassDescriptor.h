#pragma once

#include <memory>

#include "platform/gpu/GpuTypes.h"

namespace plat::gpu {

class Texture;

struct RenderPassColorAttachment {
  std::shared_ptr<Texture> texture;
  LoadAction loadAction = LoadAction::Load;
  ClearColor clearColor;
};

// One colour attachment; DontCare behaves as Load.
struct RenderPassDescriptor {
  RenderPassColorAttachment colorAttachment;
};

}  // namespace plat::gpu
